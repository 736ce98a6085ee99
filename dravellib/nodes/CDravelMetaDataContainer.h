#pragma once

#include "IDravelMetaDataContainer.h"
#include "format/DravelFormat.h"

class CDravelSerializer;
class CDravelDeserializer;

//! The metadata list of a node: entries read from the node's metadata record (tag 31),
//! shared with clones through copyFrom and dropped with the container.
class CDravelMetaDataContainer : public IDravelMetaDataContainer
{
public:
	//! Record tags of the metadata record and of one entry inside it.
	enum
	{
		MetaDataTag = DravelFormat::EDRT_METADATA,
		EntryTag = DravelFormat::EDRT_METADATA_ENTRY
	};

	CDravelMetaDataContainer();
	~CDravelMetaDataContainer() override;

	irr::s32 getEntryCount() const override;
	IDravelMetaDataEntry* getEntry(irr::s32 index) const override;
	void addEntry(IDravelMetaDataEntry* entry) override;
	void removeEntry(IDravelMetaDataEntry* entry) override;
	IDravelMetaDataEntry* createEntry(irr::s32 type) override;
	void copyFrom(const IDravelMetaDataContainer* other) override;

	//! Writes the whole tag 31 record (header included): one tag 32 record per entry,
	//! each the entry type followed by the entry's payload.
	void writePayload(CDravelSerializer* writer);

	//! Reads a tag 31 payload: the reader stands at its first byte and its current end
	//! is the record's end. Entries of unknown types and other tags are skipped.
	void readPayload(CDravelDeserializer* reader);

	//! Drops every entry.
	void removeAllEntries();

private:
	CDravelMetaDataContainer(const CDravelMetaDataContainer&);
	CDravelMetaDataContainer& operator=(const CDravelMetaDataContainer&);

	irr::core::array<IDravelMetaDataEntry*> Entries;
};
