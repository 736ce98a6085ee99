#pragma once

#include <irrlicht.h>

class CDravelSerializer;
class CDravelDeserializer;

//! One typed metadata entry attached to a node. Entries are reference counted and may be
//! shared by several containers (a node and its clones).
class IDravelMetaDataEntry : public virtual irr::IReferenceCounted
{
public:
	~IDravelMetaDataEntry() override {}

	//! The entry type number stored in front of the payload.
	virtual irr::s32 getType() const = 0;

	//! Writes the payload, exactly the bytes readPayload consumes.
	virtual void writePayload(CDravelSerializer* writer) = 0;

	//! Reads the payload; the reader stands at its first byte and its current end is the
	//! end of the entry record.
	virtual void readPayload(CDravelDeserializer* reader) = 0;

	//! A new entry with the same content, with one reference for the caller.
	virtual IDravelMetaDataEntry* clone() const = 0;
};
