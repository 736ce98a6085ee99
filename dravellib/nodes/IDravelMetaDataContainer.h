#pragma once

#include <irrlicht.h>

class IDravelMetaDataEntry;

//! An ordered list of shared metadata entries.
//!
//! The payload pair (writePayload / readPayload) lives on CDravelMetaDataContainer and is
//! deliberately not virtual: mesh nodes derive from both the container and
//! IDravelSerializationSupport, whose payload pair has the same signatures. As virtuals
//! the node's own payload reader would override the metadata reader too.
class IDravelMetaDataContainer
{
public:
	virtual ~IDravelMetaDataContainer() {}

	virtual irr::s32 getEntryCount() const = 0;

	//! The entry, or null when index is negative or not below the count.
	virtual IDravelMetaDataEntry* getEntry(irr::s32 index) const = 0;

	//! Ignores null; otherwise grabs the entry and appends it.
	virtual void addEntry(IDravelMetaDataEntry* entry) = 0;

	//! Finds the entry by identity, drops it and closes the gap, keeping the order.
	//! Ignores null and entries it does not hold.
	virtual void removeEntry(IDravelMetaDataEntry* entry) = 0;

	//! A new entry of the given type with one reference for the caller, or null for an
	//! unknown type.
	virtual IDravelMetaDataEntry* createEntry(irr::s32 type) = 0;

	//! Ignores null; otherwise drops all own entries and then shares every entry of other.
	virtual void copyFrom(const IDravelMetaDataContainer* other) = 0;
};
