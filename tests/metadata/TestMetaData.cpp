/*
 * Tests the metadata container, its room mesh entries and how mesh scene nodes share them. The
 * container holds reference-counted entries: addEntry grabs and removeEntry releases. copyFrom and
 * node cloning share the same entry objects, while an entry's own clone copies its cells and grabs
 * its textures. Reading consumes a tag 31 record of tag 32 entries, each an entry type followed by
 * a payload. The tests check entry order, skipping of unknown records, writer round trips and bad
 * grid sizes.
 */
#include "format/CDravelSerializer.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelMetaDataContainer.h"
#include "nodes/CDravelMetaDataEntryRoomMesh.h"
#include "support/MeshTestSupport.h"

#include <gtest/gtest.h>

using namespace irr;

namespace
{
CDravelMetaDataEntryRoomMesh* asRoomMesh(IDravelMetaDataEntry* entry)
{
	// dynamic_cast yields null for an entry of any other class, which lets tests check the created
	// type.
	return dynamic_cast<CDravelMetaDataEntryRoomMesh*>(entry);
}

//! A room mesh entry payload with no textures.
void putRoomMesh(CFixtureBytes& b, s32 width, s32 height, std::initializer_list<u8> cells, s32 mode,
                 f32 value)
{
	// Payload layout: a leading 0, width, height, the cell bytes, 21 empty strings, mode, one more
	// string, value and vector. The cell list must hold width * height bytes or every later field
	// shifts.
	b.i32(0).i32(width).i32(height);
	for (u8 cell : cells)
		b.u8(cell);
	for (int i = 0; i < 21; ++i)
		b.str("");
	b.i32(mode).str("").f32(value).vec3(1, 2, 3);
}

//! Reads bytes (a tag 31 record) into container.
void readMetaDataRecord(IrrlichtDevice* device, const std::vector<u8>& bytes,
                        CDravelMetaDataContainer& container)
{
	CDravelDeserializer* reader = createReader(device, bytes);
	reader->readTag();
	container.readPayload(reader);
	reader->drop();
}

//! Reads bytes (a tag 32 record: type, then payload) into entry.
void readEntryRecord(IrrlichtDevice* device, const std::vector<u8>& bytes,
                     CDravelMetaDataEntryRoomMesh* entry)
{
	CDravelDeserializer* reader = createReader(device, bytes);
	reader->readTag();
	// Consumes the entry type so that readPayload starts at the payload itself.
	reader->readInt();
	entry->readPayload(reader);
	reader->drop();
}
} // namespace

TEST(MetaDataContainer, EntryOperations)
{
	CDravelMetaDataContainer container;
	// Only type 0 creates an entry here; type 1 gives null.
	EXPECT_EQ(nullptr, container.createEntry(1));
	IDravelMetaDataEntry* a = container.createEntry(0);
	IDravelMetaDataEntry* b = container.createEntry(0);
	IDravelMetaDataEntry* c = container.createEntry(0);
	ASSERT_TRUE(asRoomMesh(a));
	EXPECT_EQ(0, a->getType());

	// The null entry is ignored, so the three real adds give a count of three.
	container.addEntry(nullptr);
	container.addEntry(a);
	container.addEntry(b);
	container.addEntry(c);
	ASSERT_EQ(3, container.getEntryCount());
	// One reference from createEntry and one taken by addEntry.
	EXPECT_EQ(2, a->getReferenceCount());
	EXPECT_EQ(nullptr, container.getEntry(-1));
	EXPECT_EQ(nullptr, container.getEntry(3));

	IDravelMetaDataEntry* stranger = container.createEntry(0);
	// Removing an entry that is not in the container, or null, changes nothing.
	container.removeEntry(stranger);
	container.removeEntry(nullptr);
	EXPECT_EQ(3, container.getEntryCount());
	container.removeEntry(b);
	ASSERT_EQ(2, container.getEntryCount());
	EXPECT_EQ(a, container.getEntry(0));
	EXPECT_EQ(c, container.getEntry(1));
	// Removal releases the container's reference and keeps the remaining entries in order.
	EXPECT_EQ(1, b->getReferenceCount());

	stranger->drop();
	a->drop();
	b->drop();
	c->drop();
}

// Clones share the entries: a change through one container shows through the other, and
// each container holds its own reference.
TEST(MetaDataContainer, CopyFromSharesEntries)
{
	CDravelMetaDataContainer source;
	IDravelMetaDataEntry* entry = source.createEntry(0);
	source.addEntry(entry);

	CDravelMetaDataContainer copy;
	IDravelMetaDataEntry* old = copy.createEntry(0);
	copy.addEntry(old);
	copy.copyFrom(&source);
	// copyFrom releases the entries copy held before, leaving old with only its creation
	// reference.
	EXPECT_EQ(1, old->getReferenceCount());
	ASSERT_EQ(1, copy.getEntryCount());
	EXPECT_EQ(entry, copy.getEntry(0));
	// Three references: creation, source and copy.
	EXPECT_EQ(3, entry->getReferenceCount());

	asRoomMesh(copy.getEntry(0))->setMode(2);
	EXPECT_EQ(2, asRoomMesh(source.getEntry(0))->getMode());

	copy.copyFrom(nullptr);
	// A null source and the container itself as source both leave the one entry in place.
	copy.copyFrom(&copy);
	EXPECT_EQ(1, copy.getEntryCount());

	old->drop();
	entry->drop();
}

// A mesh node's clone shares the node's entries and keeps them after the node is gone.
TEST(MetaDataContainer, MeshNodeClonesShareEntries)
{
	CTestDevice device;
	scene::ISceneNode* root = device.smgr()->getRootSceneNode();
	CDravelMeshSceneNode* node = new CDravelMeshSceneNode(0, root, device.smgr(), 1);
	IDravelMetaDataEntry* entry = node->createEntry(0);
	node->getMetaDataContainer()->addEntry(entry);
	// From here the node's container holds the entry's only reference until the clone takes a
	// second.
	entry->drop();

	CDravelMeshSceneNode* clone = dynamic_cast<CDravelMeshSceneNode*>(node->clone());
	ASSERT_TRUE(clone);
	ASSERT_EQ(1, clone->getEntryCount());
	EXPECT_EQ(entry, clone->getEntry(0));
	asRoomMesh(node->getEntry(0))->setValue(9.f);
	EXPECT_FLOAT_EQ(9.f, asRoomMesh(clone->getEntry(0))->getValue());

	node->remove();
	node->drop();
	// With the node gone, the clone's container holds the last reference, and the shared value 9
	// is still visible.
	ASSERT_EQ(1, entry->getReferenceCount());
	EXPECT_FLOAT_EQ(9.f, asRoomMesh(clone->getEntry(0))->getValue());
	clone->remove();
}

TEST(MetaDataContainer, ReadsEntriesInFileOrderAndSkipsUnknownOnes)
{
	CTestDevice device;
	CFixtureBytes b;
	b.open(31);
	b.open(32).i32(0);
	putRoomMesh(b, 3, 2, {1, 2, 3, 4, 5, 6}, 1, 2.5f);
	b.close();
	// Unknown entry type 7 and the non-entry tag 40 are skipped without adding anything, so only
	// the two room meshes count.
	b.open(32).i32(7).u32(0xFFFFFFFFu).close();
	b.open(40).i32(0).close();
	b.open(32).i32(0);
	putRoomMesh(b, 1, 1, {9}, 5, 0.5f);
	b.close();
	b.close();

	CDravelMetaDataContainer container;
	readMetaDataRecord(device.get(), b.Bytes, container);
	ASSERT_EQ(2, container.getEntryCount());

	CDravelMetaDataEntryRoomMesh* first = asRoomMesh(container.getEntry(0));
	ASSERT_TRUE(first);
	EXPECT_EQ(3, first->getGridWidth());
	EXPECT_EQ(2, first->getGridHeight());
	// Cells are row major. With width 3, getCell(1, 1) reads index 1 * 3 + 1 = 4, the fifth cell,
	// 5. getCell(2, 0) reads index 2, value 3. x = 3 is past the width and yields 0.
	EXPECT_EQ(5, first->getCell(1, 1));
	EXPECT_EQ(3, first->getCell(2, 0));
	EXPECT_EQ(0, first->getCell(3, 0));
	EXPECT_EQ(1, first->getMode());
	EXPECT_FLOAT_EQ(2.5f, first->getValue());
	EXPECT_EQ(core::vector3df(1, 2, 3), first->getVector());

	CDravelMetaDataEntryRoomMesh* second = asRoomMesh(container.getEntry(1));
	EXPECT_EQ(9, second->getCell(0, 0));
	EXPECT_EQ(0, second->getMode()) << "mode 5 keeps the previous mode";
	EXPECT_FLOAT_EQ(0.5f, second->getValue());
}

TEST(MetaDataContainer, RoundTripsThroughTheWriterWithTextures)
{
	CTestDevice device;
	video::IVideoDriver* driver = device.get()->getVideoDriver();
	// The read entry must come back with these same texture pointers from the driver.
	video::ITexture* grass = driver->addTexture(core::dimension2du(4, 4), "grass.png");
	video::ITexture* stone = driver->addTexture(core::dimension2du(4, 4), "stone.png");

	CDravelMetaDataContainer source;
	IDravelMetaDataEntry* created = source.createEntry(0);
	CDravelMetaDataEntryRoomMesh* entry = asRoomMesh(created);
	entry->setGridSize(2, 3);
	entry->setCell(1, 2, 42);
	entry->setCellTexture(1, grass);
	entry->setCellTexture(20, stone);
	entry->setCellTexture(0, stone);
	entry->setMode(2);
	entry->setTexture(grass);
	entry->setValue(7.f);
	entry->setVector(core::vector3df(4, 5, 6));
	// The entry is added twice and two entries are read back; entry 1 is the one checked.
	source.addEntry(entry);
	source.addEntry(entry);
	created->drop();

	CDravelSerializer* writer = new CDravelSerializer();
	source.writePayload(writer);
	CDravelMetaDataContainer copy;
	readMetaDataRecord(device.get(), writer->getBytes(), copy);
	writer->drop();

	ASSERT_EQ(2, copy.getEntryCount());
	CDravelMetaDataEntryRoomMesh* got = asRoomMesh(copy.getEntry(1));
	EXPECT_EQ(2, got->getGridWidth());
	EXPECT_EQ(3, got->getGridHeight());
	EXPECT_EQ(42, got->getCell(1, 2));
	EXPECT_EQ(nullptr, got->getCellTexture(0));
	EXPECT_EQ(grass, got->getCellTexture(1));
	EXPECT_EQ(nullptr, got->getCellTexture(2));
	EXPECT_EQ(stone, got->getCellTexture(20));
	EXPECT_EQ(2, got->getMode());
	EXPECT_EQ(grass, got->getTexture());
	EXPECT_FLOAT_EQ(7.f, got->getValue());
	EXPECT_EQ(core::vector3df(4, 5, 6), got->getVector());
}

TEST(RoomMeshEntry, CloneCopiesCellsAndSharesTextures)
{
	CTestDevice device;
	video::ITexture* grass =
	    device.get()->getVideoDriver()->addTexture(core::dimension2du(4, 4), "grass.png");
	CDravelMetaDataEntryRoomMesh* entry = new CDravelMetaDataEntryRoomMesh();
	entry->setGridSize(2, 2);
	entry->setCell(0, 1, 3);
	entry->setCellTexture(5, grass);
	entry->setTexture(grass);
	entry->setMode(1);
	entry->setValue(0.25f);
	// Baseline taken after the entry itself has grabbed grass for slot 5 and the main texture.
	const s32 references = grass->getReferenceCount();

	CDravelMetaDataEntryRoomMesh* clone = asRoomMesh(entry->clone());
	ASSERT_TRUE(clone);
	// The clone grabs grass once for cell slot 5 and once for the main texture.
	EXPECT_EQ(references + 2, grass->getReferenceCount());
	EXPECT_EQ(3, clone->getCell(0, 1));
	EXPECT_EQ(grass, clone->getCellTexture(5));
	EXPECT_EQ(grass, clone->getTexture());
	EXPECT_EQ(1, clone->getMode());
	EXPECT_FLOAT_EQ(0.25f, clone->getValue());

	clone->setCell(0, 1, 8);
	// Cells are copied, so changing the clone leaves the original's cell at 3.
	EXPECT_EQ(3, entry->getCell(0, 1));
	clone->drop();
	entry->drop();
	// Dropping both entries releases all four grabs, two below a baseline that already included
	// the original's two.
	EXPECT_EQ(references - 2, grass->getReferenceCount());
}

// Grid sizes: a stored size that is not positive keeps the previous grid, and a cell block
// that cannot fit in the record is never allocated.
TEST(RoomMeshEntry, GridBounds)
{
	CTestDevice device;
	struct SCase
	{
		const char* Name;
		s32 Width, Height;
		std::vector<u8> Cells;
		s32 ExpectedWidth, ExpectedHeight;
		u8 ExpectedFirstCell;
		s32 ExpectedMode;
	};
	// Every case starts from a 1 x 1 grid holding 7 and mode 0; the payload stores mode 2.
	const SCase cases[] = {
	    {"new size", 2, 2, {1, 2, 3, 4}, 2, 2, 1, 2},
	    {"zero width keeps the grid", 0, 5, {}, 1, 1, 7, 2},
	    {"negative sizes keep the grid and step over the block",
	     -2,
	     -3,
	     {4, 5, 6, 7, 8, 9},
	     1,
	     1,
	     4,
	     2},
	    {"one negative size reads no block", -2, 3, {}, 1, 1, 7, 2},
	    {"block larger than the record", 100000, 100000, {1, 2, 3}, 1, 1, 7, 0},
	    {"product overflowing 32 bits", 65536, 65537, {1}, 1, 1, 7, 0},
	};
	// In the overflow case, 65536 * 65537 = 4295032832 wraps in 32 bits to 65536, a size that
	// looks plausible. Like the 100000 x 100000 case, the test expects the block to be refused.
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.Name);
		CDravelMetaDataEntryRoomMesh* entry = new CDravelMetaDataEntryRoomMesh();
		entry->setGridSize(1, 1);
		entry->setCell(0, 0, 7);

		CFixtureBytes b;
		// The first i32(0) is the entry type consumed by readEntryRecord; the second is the
		// payload's leading field.
		b.open(32).i32(0).i32(0).i32(c.Width).i32(c.Height);
		for (u8 cell : c.Cells)
			b.u8(cell);
		for (int i = 0; i < 21; ++i)
			b.str("");
		b.i32(2).str("").f32(3.f).vec3(0, 0, 0);
		b.close();
		// Mode 0 marks the cases where the rest of the payload is not applied. There the test
		// expects the fresh entry's value 1.5 instead of the stored 3.
		const bool payloadSkipped = c.ExpectedMode == 0;
		readEntryRecord(device.get(), b.Bytes, entry);

		EXPECT_EQ(c.ExpectedWidth, entry->getGridWidth());
		EXPECT_EQ(c.ExpectedHeight, entry->getGridHeight());
		EXPECT_EQ(c.ExpectedFirstCell, entry->getCell(0, 0));
		EXPECT_EQ(c.ExpectedMode, entry->getMode());
		EXPECT_FLOAT_EQ(payloadSkipped ? 1.5f : 3.f, entry->getValue());
		entry->drop();
	}
}
