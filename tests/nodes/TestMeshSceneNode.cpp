// The mesh node: payload, material regimes, attribute sets and cloning.
#include "NodeTestSupport.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/IDravelMetaDataEntry.h"

using namespace irr;
using namespace nodetest;

namespace
{
//! A mesh of `count` one-triangle buffers; buffer i has shininess i and the given type.
scene::SMesh* makeMesh(u32 count, video::E_MATERIAL_TYPE type = video::EMT_SOLID)
{
	// Buffer i gets shininess i and puts its third vertex at z = i, so each buffer is told apart
	// by its material and the boxes grow with i; makeMesh(3) gives shininess 0, 1 and 2 and a mesh
	// box reaching z = 2.
	scene::SMesh* mesh = new scene::SMesh();
	for (u32 i = 0; i < count; ++i)
	{
		scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
		buffer->Vertices.push_back(
		    video::S3DVertex(0, 0, 0, 0, 0, -1, video::SColor(255, 255, 255, 255), 0, 0));
		buffer->Vertices.push_back(
		    video::S3DVertex(1, 0, 0, 0, 0, -1, video::SColor(255, 255, 255, 255), 1, 0));
		buffer->Vertices.push_back(
		    video::S3DVertex(0, 1, (f32)i, 0, 0, -1, video::SColor(255, 255, 255, 255), 0, 1));
		buffer->Indices.push_back(0);
		buffer->Indices.push_back(1);
		buffer->Indices.push_back(2);
		buffer->Material.MaterialType = type;
		buffer->Material.Shininess = (f32)i;
		buffer->recalculateBoundingBox();
		mesh->addMeshBuffer(buffer);
		// SMesh::addMeshBuffer takes its own reference, so after this drop the mesh is the
		// buffer's only owner.
		buffer->drop();
	}
	// The mesh box must be rebuilt after all buffers are added; tests compare a node's box with
	// this one.
	mesh->recalculateBoundingBox();
	return mesh;
}

class MeshNode : public ::testing::Test
{
protected:
	CDravelMeshSceneNode* add(scene::IMesh* mesh = 0)
	{
		// The node hangs under the root with ID 7, position (1, 2, 3), rotation (0, 90, 0) and
		// scale (2, 2, 2); tests check the ID and position against these values.
		CDravelMeshSceneNode* node = new CDravelMeshSceneNode(
		    0, Device.smgr()->getRootSceneNode(), Device.smgr(), 7, core::vector3df(1, 2, 3),
		    core::vector3df(0, 90, 0), core::vector3df(2, 2, 2), mesh);
		// The parent keeps its own reference, so the returned pointer stays valid for as long as
		// the scene tree of Device keeps the node.
		node->drop();
		return node;
	}
	CTestDevice Device;
};
} // namespace

TEST_F(MeshNode, DefaultsAndTypeCode)
{
	CDravelMeshSceneNode* node = add();
	EXPECT_EQ(MAKE_IRR_ID('d', 'm', 's', 'h'), (u32)node->getType());
	// With no mesh the node reports the box from -1 to 1 on each axis, and it has no materials.
	EXPECT_EQ(core::aabbox3df(-1, -1, -1, 1, 1, 1), node->getBoundingBox());
	EXPECT_TRUE(node->getCollision());
	EXPECT_TRUE(node->getOccludesLight());
	EXPECT_TRUE(node->getFourthFlag());
	EXPECT_FALSE(node->isReadOnlyMaterials());
	EXPECT_EQ(0u, node->getMaterialCount());
	EXPECT_EQ(core::vector3df(1, 2, 3), node->getPosition());
	// The type code is built from four characters, and toName turns it back into the same four
	// characters.
	EXPECT_STREQ("dmsh", DravelNodeType::toName(node->getType()).text);
}

TEST_F(MeshNode, PayloadRoundTripKeepsFlagsSourceNameAndOwnedMesh)
{
	CDravelMeshSceneNode* source = add();
	scene::SMesh* mesh = makeMesh(2, video::EMT_TRANSPARENT_ALPHA_CHANNEL);
	source->setOwnedMesh(mesh);
	// Only the node's reference keeps the mesh alive from here on, so a mesh seen later on the
	// target can only have come through the payload.
	mesh->drop();
	source->setReadOnlyMaterials(true);
	// Each flag is set away from its default, except OccludesLight, so the round trip can't pass
	// just because the target kept its defaults.
	source->setFourthFlag(false);
	source->setCollision(false);
	source->setOccludesLight(true);
	source->setSourceName("rooms/hall.obj");

	CDravelMeshSceneNode* target = add();
	// The source's payload is written out and then read into a fresh node, which starts with all
	// defaults.
	readPayloadRecord(Device.get(), writePayloadRecord(source), target);

	EXPECT_TRUE(target->isReadOnlyMaterials());
	EXPECT_FALSE(target->getFourthFlag());
	EXPECT_FALSE(target->getCollision());
	EXPECT_TRUE(target->getOccludesLight());
	EXPECT_STREQ("rooms/hall.obj", target->getSourceName().c_str());
	ASSERT_TRUE(target->ownsMesh());
	ASSERT_EQ(2u, target->getMaterialCount());
	EXPECT_EQ(video::EMT_TRANSPARENT_ALPHA_CHANNEL, target->getMaterial(1).MaterialType);
	// Buffer 1 was built with shininess 1, so this checks that per-buffer materials came through,
	// not just their number.
	EXPECT_FLOAT_EQ(1.f, target->getMaterial(1).Shininess);
}

TEST_F(MeshNode, PayloadWithoutNestedRecordsLeavesNoMeshAndThePayloadBox)
{
	// Assembled field by field: box, four flags, then an unknown nested record.
	SBytes b;
	// The record header: a u16 tag, then a u32 length of 37, which is 24 bytes for the two box
	// corners, 4 flag bytes, a 6-byte nested header and a 3-byte body.
	b.u16v(10).u32v(24 + 4 + 6 + 3);
	b.vec(-2, -3, -4).vec(5, 6, 7);
	// Two zero and two nonzero bytes; the expectations below show that a byte of 2 still reads as
	// set.
	b.u8v(0).u8v(1).u8v(0).u8v(2);
	// A nested record with tag 99 and a 3-byte body, which the reader must skip by its length to
	// reach the trailing marker.
	b.u16v(99).u32v(3).u8v(1).u8v(2).u8v(3);
	b.u32v((u32)TrailingMarker);

	CDravelMeshSceneNode* node = add();
	readPayloadRecord(Device.get(), b.data, node);

	EXPECT_EQ(0, node->getMesh());
	// With no mesh record, the box comes from the payload itself.
	EXPECT_EQ(core::aabbox3df(-2, -3, -4, 5, 6, 7), node->getBoundingBox());
	EXPECT_FALSE(node->isReadOnlyMaterials());
	EXPECT_TRUE(node->getFourthFlag());
	EXPECT_FALSE(node->getCollision());
	EXPECT_TRUE(node->getOccludesLight());
	EXPECT_EQ(0u, node->getMaterialCount());
	node->render(); // nothing to draw, nothing to crash
}

TEST_F(MeshNode, NestedRecordClaimingMoreThanThePayloadStopsAtThePayloadEnd)
{
	SBytes b;
	// The declared length of 34 holds the nested header but not the 1000 bytes it claims, so the
	// reader must stop at the payload end and not read on into the marker.
	b.u16v(10).u32v(24 + 4 + 6);
	b.vec(0, 0, 0).vec(1, 1, 1);
	b.u8v(1).u8v(1).u8v(1).u8v(1);
	b.u16v(27).u32v(1000); // a source name record far longer than the payload
	b.u32v((u32)TrailingMarker);

	CDravelMeshSceneNode* node = add();
	readPayloadRecord(Device.get(), b.data, node);
	EXPECT_STREQ("", node->getSourceName().c_str());
}

TEST_F(MeshNode, SharedMeshGetsMaterialCopies)
{
	scene::SMesh* mesh = makeMesh(3);
	CDravelMeshSceneNode* node = add(mesh);
	ASSERT_EQ(3u, node->getMaterialCount());
	// On a shared mesh the node keeps its own copy of each buffer's material, so this change stays
	// on the node and buffer 2 keeps shininess 2.
	node->getMaterial(2).Shininess = 42.f;
	EXPECT_FLOAT_EQ(42.f, node->getMaterial(2).Shininess);
	EXPECT_FLOAT_EQ(2.f, mesh->getMeshBuffer(2)->getMaterial().Shininess);
	EXPECT_EQ(mesh->getBoundingBox(), node->getBoundingBox());

	// Passing null keeps both the current mesh and the edited copies.
	node->setMesh(0);
	EXPECT_EQ(mesh, node->getMesh());
	EXPECT_FLOAT_EQ(42.f, node->getMaterial(2).Shininess);
	mesh->drop();
}

TEST_F(MeshNode, ReadOnlyMaterialsHandOutCopiesThatNeverReachTheMesh)
{
	scene::SMesh* mesh = makeMesh(3);
	CDravelMeshSceneNode* node = add(mesh);
	node->setReadOnlyMaterials(true);
	ASSERT_EQ(3u, node->getMaterialCount());

	video::ITexture* texture = Device.driver()->addTexture(core::dimension2d<u32>(2, 2), "tex");
	// In read-only mode getMaterial hands out a throwaway copy, so the texture reaches neither the
	// mesh nor a later getMaterial call.
	node->getMaterial(1).setTexture(0, texture);
	EXPECT_EQ(0, mesh->getMeshBuffer(1)->getMaterial().getTexture(0));
	EXPECT_EQ(0, node->getMaterial(1).getTexture(0));
	mesh->drop();
}

TEST_F(MeshNode, OwnedMeshMaterialsAreTheBufferMaterials)
{
	scene::SMesh* mesh = makeMesh(2);
	CDravelMeshSceneNode* node = add();
	node->setOwnedMesh(mesh);
	ASSERT_EQ(2u, node->getMaterialCount());
	// An owned mesh hands out its buffers' own materials, so the edit lands in the mesh.
	node->getMaterial(0).Lighting = false;
	EXPECT_FALSE(mesh->getMeshBuffer(0)->getMaterial().Lighting);

	// A shared mesh replaces the owned one and brings material copies back.
	scene::SMesh* other = makeMesh(1);
	// A shared mesh drops ownership and rebuilds the copies from the new mesh, so the count falls
	// from 2 to 1.
	node->setMesh(other);
	EXPECT_FALSE(node->ownsMesh());
	EXPECT_EQ(1u, node->getMaterialCount());
	other->drop();
	mesh->drop();
}

TEST_F(MeshNode, OwnedEmptyMeshSwitch)
{
	scene::SMesh* shared = makeMesh(2);
	CDravelMeshSceneNode* node = add(shared);

	// This swaps the shared mesh for a new, empty mesh that the node owns.
	node->setOwnedEmptyMesh(true);
	ASSERT_TRUE(node->ownsMesh());
	scene::IMesh* empty = node->getMesh();
	EXPECT_NE(shared, empty);
	EXPECT_EQ(0u, empty->getMeshBufferCount());
	// A second call with true keeps the same empty mesh instead of making another.
	node->setOwnedEmptyMesh(true);
	EXPECT_EQ(empty, node->getMesh());

	// False clears the mesh to null and ends ownership.
	node->setOwnedEmptyMesh(false);
	EXPECT_EQ(0, node->getMesh());
	EXPECT_FALSE(node->ownsMesh());
	shared->drop();
}

TEST_F(MeshNode, PropertySetRoundTripKeepsEngineState)
{
	CDravelMeshSceneNode* node = add();
	node->setName("wall");
	node->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
	node->setDebugDataVisible(scene::EDS_BBOX);

	io::IAttributes* attributes =
	    Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
	node->serializeAttributes(attributes);
	const char* expected[] = {"Name",    "Position",  "Rotation",     "Scale",
	                          "Visible", "Collision", "OccludesLight"};
	// The default set holds exactly these seven names, in this order; ID, culling and debug data
	// are left out.
	ASSERT_EQ(7u, attributes->getAttributeCount());
	for (u32 i = 0; i < 7; ++i)
		EXPECT_STREQ(expected[i], attributes->getAttributeName(i));

	attributes->setAttribute("Collision", false);
	attributes->setAttribute("Position", core::vector3df(9, 8, 7));
	// Only Collision and Position were changed, and the other attributes still hold the values
	// written above.
	node->deserializeAttributes(attributes);
	attributes->drop();

	EXPECT_FALSE(node->getCollision());
	EXPECT_EQ(core::vector3df(9, 8, 7), node->getAbsolutePosition());
	// ID, culling and debug data were not in the set, yet reading it leaves them as they were.
	EXPECT_EQ(7, node->getID());
	EXPECT_EQ((u32)scene::EAC_FRUSTUM_BOX, node->getAutomaticCulling());
	EXPECT_EQ((u32)scene::EDS_BBOX, node->isDebugDataVisible());
	EXPECT_STREQ("wall", node->getName());
}

TEST_F(MeshNode, EngineSetNamesTheCachedMesh)
{
	scene::SMesh* mesh = makeMesh(1);
	scene::SAnimatedMesh* animated = new scene::SAnimatedMesh(mesh);
	// Registering the mesh in the cache lets serialization write the name it is stored under.
	Device.smgr()->getMeshCache()->addMesh("cube.mesh", animated);
	animated->drop();
	CDravelMeshSceneNode* node = add(mesh);
	mesh->drop();

	io::IAttributes* attributes =
	    Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
	io::SAttributeReadWriteOptions options;
	// With these option flags the set changes: it gains Id, Mesh, ReadOnlyMaterials and
	// AutomaticCulling and loses Collision.
	options.Flags = 8;
	node->serializeAttributes(attributes, &options);
	EXPECT_EQ(7, attributes->getAttributeAsInt("Id"));
	EXPECT_STREQ("cube.mesh", attributes->getAttributeAsString("Mesh").c_str());
	EXPECT_TRUE(attributes->existsAttribute("ReadOnlyMaterials"));
	EXPECT_TRUE(attributes->existsAttribute("AutomaticCulling"));
	EXPECT_FALSE(attributes->existsAttribute("Collision"));

	attributes->setAttribute("Id", 12);
	node->deserializeAttributes(attributes, &options);
	EXPECT_EQ(12, node->getID());
	attributes->drop();
}

TEST_F(MeshNode, CloneCopiesStateChildrenBehavioursAndSharesMetadata)
{
	CDravelMeshSceneNode* source = add();
	source->setName("crate");
	scene::SMesh* mesh = makeMesh(2);
	source->setOwnedMesh(mesh);
	mesh->drop();
	source->setCollision(false);
	source->setFourthFlag(false);
	// add() creates each node under the root; setParent moves it under the source, giving the
	// source two children.
	add()->setParent(source);
	add()->setParent(source);
	scene::ISceneNodeAnimator* behaviour = new CRecordingBehaviour(false, false);
	source->addAnimator(behaviour);
	behaviour->drop();
	IDravelMetaDataEntry* entry = source->getMetaDataContainer()->createEntry(0);
	source->getMetaDataContainer()->addEntry(entry);
	entry->drop();

	// The clone gets the source's parent, ID, name, flags, children and animators, and a mesh of
	// its own; the metadata entry is the same object, not a copy.
	CDravelMeshSceneNode* copy = static_cast<CDravelMeshSceneNode*>(source->clone());
	ASSERT_NE(nullptr, copy);
	EXPECT_EQ(source->getParent(), copy->getParent());
	EXPECT_EQ(7, copy->getID());
	EXPECT_STREQ("crate", copy->getName());
	EXPECT_EQ(2u, copy->getChildren().size());
	EXPECT_EQ(1u, copy->getAnimators().size());
	EXPECT_FALSE(copy->getCollision());
	EXPECT_FALSE(copy->getFourthFlag());
	ASSERT_TRUE(copy->ownsMesh());
	EXPECT_NE(source->getMesh(), copy->getMesh());
	EXPECT_EQ(2u, copy->getMaterialCount());
	ASSERT_EQ(1, copy->getMetaDataContainer()->getEntryCount());
	EXPECT_EQ(entry, copy->getMetaDataContainer()->getEntry(0));
}
