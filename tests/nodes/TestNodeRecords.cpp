// The node family as the node record reader builds it: header values, material records
// on an owned mesh, and a whole tree written by the document writer and read back.
#include "NodeTestSupport.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelSkyBoxSceneNode.h"
#include "runtime/CDravelFactories.h"

using namespace irr;
using namespace nodetest;

namespace
{
// Builds a mesh of `buffers` one-triangle buffers: vertex v of buffer i sits at (v, v == 2 ? 1 :
// 0, i), so each buffer lies at its own depth z = i, and the indices are always 0, 1, 2. The
// caller gets the mesh with one reference.
scene::SMesh* makeOwnedMesh(u32 buffers)
{
	scene::SMesh* mesh = new scene::SMesh();
	for (u32 i = 0; i < buffers; ++i)
	{
		scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
		for (u32 v = 0; v < 3; ++v)
			buffer->Vertices.push_back(video::S3DVertex((f32)v, (f32)(v == 2), (f32)i, 0, 0, -1,
			                                            video::SColor(255, 255, 255, 255), 0, 0));
		for (u16 v = 0; v < 3; ++v)
			buffer->Indices.push_back(v);
		buffer->recalculateBoundingBox();
		mesh->addMeshBuffer(buffer);
		// addMeshBuffer grabs the buffer, so dropping the creation reference here leaves the mesh
		// as the buffer's only holder.
		buffer->drop();
	}
	// The mesh box is recomputed only after every buffer is added, so it spans all of them (z from
	// 0 to buffers - 1).
	mesh->recalculateBoundingBox();
	return mesh;
}

//! A node record (tag 9) with the given header, the node's payload and material records.
std::vector<u8> nodeRecord(scene::ESCENE_NODE_TYPE type, IDravelSerializationSupport* payload,
                           const core::vector3df& position,
                           const std::vector<video::SMaterial>& materials)
{
	// Lays out a tag-9 record in the order the reader expects: type, ID 21, name, position,
	// rotation (0, 45, 0), scale (2, 2, 2), a flag, culling, then a nested tag-10 payload and one
	// tag-11 record per material.
	CDravelSerializer w;
	w.beginRecord(9);
	w.writeUInt((u32)type);
	w.writeInt(21);
	w.writeString("node");
	w.writeVector3(position);
	w.writeVector3(core::vector3df(0, 45, 0));
	w.writeVector3(core::vector3df(2, 2, 2));
	w.writeBool(true);
	w.writeInt(scene::EAC_FRUSTUM_BOX);
	w.beginRecord(10);
	payload->writePayload(&w);
	w.endRecord();
	for (const video::SMaterial& m : materials)
	{
		w.beginRecord(11);
		w.writeMaterial(m);
		w.endRecord();
	}
	w.endRecord();
	// The marker sits after the closed record, so readRecord can check that readNodeRecord
	// consumed exactly the record's bytes and did not stop early or run on.
	w.writeInt(TrailingMarker);
	return w.getBytes();
}

class NodeRecords : public ::testing::Test
{
protected:
	//! Reads one node record below the scene manager's root.
	scene::ISceneNode* readRecord(const std::vector<u8>& bytes)
	{
		CDravelDeserializer* reader = openReader(Device.get(), bytes);
		EXPECT_EQ(9, reader->readTag());
		// The node is created below the scene manager's root, so the new node is the root's last
		// child.
		reader->readNodeRecord(Device.smgr()->getRootSceneNode(), Device.smgr(), 1);
		EXPECT_EQ(TrailingMarker, reader->readInt());
		reader->drop();
		const core::list<scene::ISceneNode*>& children =
		    Device.smgr()->getRootSceneNode()->getChildren();
		// Yields null when the reader attached nothing, which the tests' ASSERT_NE then reports.
		return children.empty() ? 0 : *children.getLast();
	}
	CTestDevice Device;
};
} // namespace

TEST_F(NodeRecords, MaterialRecordsGoIntoTheOwnedMeshBuffersAndExtraOnesAreConsumed)
{
	// The source node has no parent; it only supplies a payload to write.
	CDravelMeshSceneNode source(0, 0, Device.smgr(), 0);
	scene::SMesh* mesh = makeOwnedMesh(2);
	source.setOwnedMesh(mesh);
	mesh->drop();

	// Three material records for a mesh of two buffers: shininess 10 and 11 go to buffers 0 and 1,
	// and the third (12) has no buffer. The trailing marker check in readRecord shows that this
	// record is still read past.
	std::vector<video::SMaterial> materials(3);
	for (u32 i = 0; i < 3; ++i)
		materials[i].Shininess = 10.f + i;
	scene::ISceneNode* node =
	    readRecord(nodeRecord(DravelNodeType::Mesh, &source, core::vector3df(1, 2, 3), materials));

	ASSERT_NE(nullptr, node);
	ASSERT_EQ(DravelNodeType::Mesh, node->getType());
	CDravelMeshSceneNode* meshNode = static_cast<CDravelMeshSceneNode*>(node);
	ASSERT_TRUE(meshNode->ownsMesh());
	// The material count follows the buffer count (2), not the number of material records (3).
	ASSERT_EQ(2u, meshNode->getMaterialCount());
	EXPECT_FLOAT_EQ(10.f, meshNode->getMesh()->getMeshBuffer(0)->getMaterial().Shininess);
	EXPECT_FLOAT_EQ(11.f, meshNode->getMesh()->getMeshBuffer(1)->getMaterial().Shininess);
	EXPECT_EQ(core::vector3df(1, 2, 3), node->getPosition());
	EXPECT_EQ(core::vector3df(0, 45, 0), node->getRotation());
	EXPECT_EQ(21, node->getID());
	EXPECT_EQ((u32)scene::EAC_FRUSTUM_BOX, node->getAutomaticCulling());
}

// The header asks for (500, 0, 0), but the sky box stays at the origin. Without any material
// records it still reports its six materials.
TEST_F(NodeRecords, SkyBoxRecordIgnoresItsHeaderPosition)
{
	CDravelSkyBoxSceneNode source(0, 0, Device.smgr(), 0);
	scene::ISceneNode* node =
	    readRecord(nodeRecord(DravelNodeType::SkyBox, &source, core::vector3df(500, 0, 0), {}));
	ASSERT_NE(nullptr, node);
	EXPECT_EQ(DravelNodeType::SkyBox, node->getType());
	EXPECT_EQ(core::vector3df(0, 0, 0), node->getPosition());
	EXPECT_EQ(6u, node->getMaterialCount());
	// The header's culling value replaces the sky box's own "off".
	EXPECT_EQ((u32)scene::EAC_FRUSTUM_BOX, node->getAutomaticCulling());
}

TEST_F(NodeRecords, TreeWrittenByTheDocumentWriterReadsBackTheSameNodes)
{
	// The nodes are built in a separate manager: a mesh and a sky box under its root and a camera
	// under the mesh. This makes the parent link something the tree reader must restore.
	scene::ISceneManager* from = Device.smgr()->createNewSceneManager();
	CDravelMeshSceneNode* mesh =
	    new CDravelMeshSceneNode(0, from->getRootSceneNode(), from, 5, core::vector3df(1, 0, 0),
	                             core::vector3df(0, 30, 0), core::vector3df(1, 2, 1));
	scene::SMesh* geometry = makeOwnedMesh(3);
	mesh->setOwnedMesh(geometry);
	geometry->drop();
	mesh->setCollision(false);
	mesh->setName("floor");
	mesh->getMaterial(2).Shininess = 7.f;
	CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(
	    0, mesh, from, 6, core::vector3df(0, 5, -10), core::vector3df(0, 0, 0));
	camera->setActive(true);
	camera->setAutomaticAspect(false);
	camera->setAspectRatio(1.5f);
	CDravelSkyBoxSceneNode* sky = new CDravelSkyBoxSceneNode(0, from->getRootSceneNode(), from, 7);
	// Each constructor added its node to a parent, which grabbed it. Dropping the creation
	// references leaves the parents as sole owners.
	for (scene::ISceneNode* n : std::initializer_list<scene::ISceneNode*>{mesh, camera, sky})
		n->drop();

	CDravelSerializer writer;
	writer.beginRecord(8);
	writer.writeNodeTree(from->getRootSceneNode());
	writer.endRecord();
	from->drop();

	scene::ISceneManager* to = Device.smgr()->createNewSceneManager();
	// The target manager gets the Dravel factories before any node is read into it.
	CDravelFactories::registerWith(to);
	CDravelDeserializer* reader = openReader(Device.get(), writer.getBytes());
	ASSERT_EQ(8, reader->readTag());
	reader->readNodeTree(to->getRootSceneNode(), to);
	reader->drop();

	// getSceneNodeFromType returns the first node of the type found in the tree. The written tree
	// holds exactly one of each type.
	CDravelMeshSceneNode* readMesh =
	    static_cast<CDravelMeshSceneNode*>(to->getSceneNodeFromType(DravelNodeType::Mesh));
	CDravelCameraSceneNode* readCamera =
	    static_cast<CDravelCameraSceneNode*>(to->getSceneNodeFromType(DravelNodeType::Camera));
	CDravelSkyBoxSceneNode* readSky =
	    static_cast<CDravelSkyBoxSceneNode*>(to->getSceneNodeFromType(DravelNodeType::SkyBox));
	ASSERT_NE(nullptr, readMesh);
	ASSERT_NE(nullptr, readCamera);
	ASSERT_NE(nullptr, readSky);

	EXPECT_STREQ("floor", readMesh->getName());
	EXPECT_EQ(5, readMesh->getID());
	EXPECT_EQ(core::vector3df(1, 2, 1), readMesh->getScale());
	EXPECT_FALSE(readMesh->getCollision());
	ASSERT_EQ(3u, readMesh->getMaterialCount());
	EXPECT_FLOAT_EQ(7.f, readMesh->getMaterial(2).Shininess);

	// The camera must come back under the read mesh, not under the root.
	EXPECT_EQ(readMesh, readCamera->getParent());
	EXPECT_TRUE(readCamera->isActive());
	EXPECT_FALSE(readCamera->isAutomaticAspect());
	EXPECT_FLOAT_EQ(1.5f, readCamera->getAspectRatio());
	EXPECT_EQ(core::vector3df(0, 0, 0), readCamera->getTarget());
	EXPECT_EQ(core::vector3df(0, 5, -10), readCamera->getPosition());

	EXPECT_EQ(6u, readSky->getMaterialCount());
	// A sky box carries no metadata entries after reading.
	EXPECT_EQ(0, readSky->getMetaDataContainer()->getEntryCount());
	to->drop();
}
