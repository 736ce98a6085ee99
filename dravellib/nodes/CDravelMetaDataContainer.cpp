/*
 * Keeps a list of grabbed metadata entries and writes them as one metadata record with a nested
 * entry record per entry, each starting with its type code. On reading, entries of known types are
 * created and appended to the current list.
 */
#include "CDravelMetaDataContainer.h"
#include "CDravelMetaDataEntryRoomMesh.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

CDravelMetaDataContainer::CDravelMetaDataContainer() {}

CDravelMetaDataContainer::~CDravelMetaDataContainer()
{
	removeAllEntries();
}

s32 CDravelMetaDataContainer::getEntryCount() const
{
	return (s32)Entries.size();
}

IDravelMetaDataEntry* CDravelMetaDataContainer::getEntry(s32 index) const
{
	if (index < 0 || index >= (s32)Entries.size())
		return 0;
	return Entries[(u32)index];
}

void CDravelMetaDataContainer::addEntry(IDravelMetaDataEntry* entry)
{
	if (!entry)
		return;
	// The container holds its own reference, released by removeEntry or removeAllEntries.
	entry->grab();
	Entries.push_back(entry);
}

void CDravelMetaDataContainer::removeEntry(IDravelMetaDataEntry* entry)
{
	if (!entry)
		return;
	for (u32 i = 0; i < Entries.size(); ++i)
	{
		if (Entries[i] == entry)
		{
			// Only the first match is removed; a duplicate added twice keeps its other slot.
			Entries.erase(i);
			entry->drop();
			return;
		}
	}
}

IDravelMetaDataEntry* CDravelMetaDataContainer::createEntry(s32 type)
{
	if (type == CDravelMetaDataEntryRoomMesh::Type)
		return new CDravelMetaDataEntryRoomMesh();
	// Unknown types give null, and readPayload then skips their records.
	return 0;
}

void CDravelMetaDataContainer::copyFrom(const IDravelMetaDataContainer* other)
{
	// Copying from itself would drop the entries it is about to share.
	if (!other || other == this)
		return;
	removeAllEntries();
	const s32 count = other->getEntryCount();
	for (s32 i = 0; i < count; ++i)
		addEntry(other->getEntry(i));
}

void CDravelMetaDataContainer::removeAllEntries()
{
	core::array<IDravelMetaDataEntry*> old;
	// Entries is emptied before any drop runs, so nothing reached through a drop sees released
	// entries.
	old.swap(Entries);
	for (u32 i = 0; i < old.size(); ++i)
		old[i]->drop();
}

void CDravelMetaDataContainer::writePayload(CDravelSerializer* writer)
{
	writer->beginRecord(MetaDataTag);
	for (u32 i = 0; i < Entries.size(); ++i)
	{
		writer->beginRecord(EntryTag);
		writer->writeInt(Entries[i]->getType());
		Entries[i]->writePayload(writer);
		writer->endRecord();
	}
	writer->endRecord();
}

void CDravelMetaDataContainer::readPayload(CDravelDeserializer* reader)
{
	const long end = reader->getCurrentEnd();
	while (!reader->isAtEnd() && reader->getPos() < end)
	{
		const u16 tag = reader->readTag();
		const long recordEnd = reader->getCurrentEnd();
		if (tag == EntryTag)
		{
			// The type code comes first in each entry record; the entry reads the rest, and
			// addEntry's grab plus this drop leave the container as the sole holder.
			IDravelMetaDataEntry* entry = createEntry(reader->readInt());
			if (entry)
			{
				entry->readPayload(reader);
				addEntry(entry);
				entry->drop();
			}
		}
		reader->seek(recordEnd);
	}
}
