// Scene records: name record, default view, parameters, panorama placeholder, the start
// camera search and the collision world.
#include "SceneTestSupport.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"

#include <typeinfo>

using namespace irr;

namespace
{
// Writes a tag-26 record with the name string first and then the packed colour, the order the
// scene reader takes them in. Callers pass the whole 32-bit value, alpha included, so 0x12345678
// reaches the reader as alpha 0x12.
void writeNameRecord(CDravelSerializer& w, const char* name, u32 background)
{
	w.beginRecord(26);
	w.writeString(name);
	w.writeColor(video::SColor(background));
	w.endRecord();
}

// Writes a tag-1007 record of two vectors, position before target. The tests read them back
// through getViewPosition and getViewTarget, so swapping these writes would swap what those two
// return.
void writeView(CDravelSerializer& w, const core::vector3df& position, const core::vector3df& target)
{
	w.beginRecord(1007);
	w.writeVector3(position);
	w.writeVector3(target);
	w.endRecord();
}

//! A mesh of one buffer holding the given number of separate triangles.
scene::SMesh* createTriangleMesh(u32 triangles)
{
	// Each triangle i gets three vertices of its own at x = i, so no vertex is shared: 3 triangles
	// give 9 vertices and indices 0..8. The u16 cast keeps the largest index 3 * i + 2 in range
	// only up to 21845 triangles, well above the 500 the tests use.
	scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
	for (u32 i = 0; i < triangles; ++i)
	{
		const f32 x = (f32)i;
		buffer->Vertices.push_back(
		    video::S3DVertex(x, 0, 0, 0, 1, 0, video::SColor(255, 255, 255, 255), 0, 0));
		buffer->Vertices.push_back(
		    video::S3DVertex(x, 0, 1, 0, 1, 0, video::SColor(255, 255, 255, 255), 0, 1));
		buffer->Vertices.push_back(
		    video::S3DVertex(x + 1, 0, 0, 0, 1, 0, video::SColor(255, 255, 255, 255), 1, 0));
		for (u32 k = 0; k < 3; ++k)
			buffer->Indices.push_back((u16)(3 * i + k));
	}
	// Both bounding boxes are recalculated after all vertices are in, the buffer's first and then
	// the mesh's, since the mesh box is built from the buffer boxes.
	buffer->recalculateBoundingBox();
	scene::SMesh* mesh = new scene::SMesh();
	mesh->addMeshBuffer(buffer);
	// SMesh::addMeshBuffer grabs the buffer, so dropping the creation reference here leaves the
	// mesh as its only holder.
	buffer->drop();
	mesh->recalculateBoundingBox();
	return mesh;
}

CDravelMeshSceneNode* addMeshNode(scene::ISceneManager* smgr, u32 triangles, bool collision)
{
	// Created with the root as parent, which grabs the node, so the drop at the end leaves the
	// tree as owner and the returned pointer stays valid while the node is in the tree.
	CDravelMeshSceneNode* node = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 1);
	scene::SMesh* mesh = createTriangleMesh(triangles);
	node->setOwnedMesh(mesh);
	// The local reference is released right after handing the mesh to the node; the tests later
	// reach it only through node->getMesh().
	mesh->drop();
	node->setCollision(collision);
	node->drop();
	return node;
}
} // namespace

// Reads a type-0 scene that has only a name record and an empty tag-8 record, then checks that
// every value the stream does not carry keeps the value the reader starts with: a zero view and
// the parameter values listed below.
TEST(SceneRecord, OnlyNameAndTreeKeepDefaultsAndTheFullBackgroundColour)
{
	CDravelScene* scene = readSceneRecord(0,
	                                      [](CDravelSerializer& w)
	                                      {
		                                      writeNameRecord(w, "Hall", 0x12345678);
		                                      w.beginRecord(8);
		                                      w.endRecord();
	                                      });
	CDravel3DScene* world = dynamic_cast<CDravel3DScene*>(scene);
	ASSERT_TRUE(world);
	EXPECT_EQ(world->getSceneType(), 0);
	EXPECT_STREQ(world->getName().c_str(), "Hall");
	// The alpha byte is kept, not forced opaque.
	EXPECT_EQ(world->getBackgroundColor().color, 0x12345678u);
	EXPECT_EQ(world->getViewPosition(), core::vector3df(0, 0, 0));
	EXPECT_EQ(world->getViewTarget(), core::vector3df(0, 0, 0));
	const CDravel3DScene::SParameters& p = world->getParameters();
	EXPECT_EQ(p.P1, 4);
	EXPECT_EQ(p.P2, 256);
	EXPECT_EQ(p.P3, 1000);
	EXPECT_FLOAT_EQ(p.P4, 0.8f);
	EXPECT_EQ(p.P5, 1);
	EXPECT_FALSE(p.Q1);
	EXPECT_TRUE(p.Q2);
	scene->drop();
}

// Has no tag-26 record at all, so the name stays empty and the background keeps its default. The
// unknown record carries the value 26, the name record's tag, so an empty name also shows the
// reader skipped that record whole instead of reading its payload as a new tag.
TEST(SceneRecord, WithoutNameRecordTheViewIsStillRead)
{
	CDravelScene* scene =
	    readSceneRecord(0,
	                    [](CDravelSerializer& w)
	                    {
		                    writeView(w, core::vector3df(1, 2, 3), core::vector3df(4, 5, 6));
		                    w.beginRecord(555); // unknown tags are skipped
		                    w.writeInt(26);
		                    w.endRecord();
	                    });
	CDravel3DScene* world = dynamic_cast<CDravel3DScene*>(scene);
	ASSERT_TRUE(world);
	EXPECT_STREQ(world->getName().c_str(), "");
	EXPECT_EQ(world->getViewPosition(), core::vector3df(1, 2, 3));
	EXPECT_EQ(world->getViewTarget(), core::vector3df(4, 5, 6));
	// The engine's own default shadow colour stays.
	EXPECT_EQ(world->getBackgroundColor().color, 0x96000000u);
	scene->drop();
}

// Round trip: a scene is set up with values that differ from every default (a negative, a zero,
// false for a true default), written through writePayload and read back. 0.5 and 2.25 are exact in
// binary, so float comparison stays exact.
TEST(SceneRecord, WrittenSceneReadsBackIdentically)
{
	scene::ISceneManager* smgr = sceneTestDevice()->getSceneManager()->createNewSceneManager(false);
	CDravel3DScene source(smgr);
	smgr->drop();
	source.setName("Yard");
	source.setBackgroundColor(video::SColor(0x80FF2010));
	source.setDefaultView(core::vector3df(-1, 0.5f, 9), core::vector3df(3, 3, 3));
	CDravel3DScene::SParameters p;
	p.P1 = -7;
	p.P2 = 12;
	p.P3 = 0;
	p.P4 = 2.25f;
	p.P5 = 99;
	p.Q1 = true;
	p.Q2 = false;
	source.setParameters(p);

	CDravelScene* scene =
	    readSceneRecord(0, [&](CDravelSerializer& w) { source.writePayload(&w); });
	CDravel3DScene* world = dynamic_cast<CDravel3DScene*>(scene);
	ASSERT_TRUE(world);
	EXPECT_STREQ(world->getName().c_str(), "Yard");
	EXPECT_EQ(world->getBackgroundColor().color, 0x80FF2010u);
	EXPECT_EQ(world->getViewPosition(), core::vector3df(-1, 0.5f, 9));
	EXPECT_EQ(world->getViewTarget(), core::vector3df(3, 3, 3));
	const CDravel3DScene::SParameters& r = world->getParameters();
	EXPECT_EQ(r.P1, -7);
	EXPECT_EQ(r.P2, 12);
	EXPECT_EQ(r.P3, 0);
	EXPECT_FLOAT_EQ(r.P4, 2.25f);
	EXPECT_EQ(r.P5, 99);
	EXPECT_TRUE(r.Q1);
	EXPECT_FALSE(r.Q2);
	scene->drop();
}

// A type-1 scene with name, two value records, an empty tag-1006 string and a tag-8 record holding
// a root and one mesh node of id 42. The checks show the panorama takes that node as its cube. The
// second half writes the read scene back and reads it again.
TEST(SceneRecord, PanoramaKeepsNameValuesAndTreeAndFindsItsCube)
{
	CDravelScene* scene = readSceneRecord(1,
	                                      [](CDravelSerializer& w)
	                                      {
		                                      writeNameRecord(w, "Pano", 0xFF000000);
		                                      w.beginRecord(1002);
		                                      w.writeInt(64);
		                                      w.writeInt(16);
		                                      w.endRecord();
		                                      w.beginRecord(1005);
		                                      w.writeInt(3);
		                                      w.writeInt(50);
		                                      w.writeBool(false);
		                                      w.endRecord();
		                                      w.beginRecord(1006);
		                                      w.writeString("");
		                                      w.endRecord();
		                                      w.beginRecord(8);
		                                      beginRootRecord(w);
		                                      SNodeRecordHeader cube;
		                                      cube.Id = 42;
		                                      beginNodeRecord(w, cube);
		                                      writeEmptyMeshPayload(w);
		                                      // The three endRecord calls close the node, the root
		                                      // and the tag-8 record, innermost first, the reverse
		                                      // of the order they were opened.
		                                      w.endRecord();
		                                      w.endRecord();
		                                      w.endRecord();
	                                      });
	CDravelPanoramaScene* panorama = dynamic_cast<CDravelPanoramaScene*>(scene);
	ASSERT_TRUE(panorama);
	EXPECT_EQ(panorama->getSceneType(), 1);
	EXPECT_STREQ(panorama->getName().c_str(), "Pano");
	EXPECT_EQ(panorama->R1, 64);
	EXPECT_EQ(panorama->R2, 16);
	EXPECT_EQ(panorama->S1, 3);
	EXPECT_EQ(panorama->S2, 50);
	EXPECT_FALSE(panorama->S3);
	EXPECT_EQ(panorama->getPanoramaTexture(), nullptr);
	ASSERT_TRUE(panorama->getCubeNode());
	EXPECT_EQ(panorama->getCubeNode()->getID(), 42);

	// Writing it back gives a record that reads the same.
	CDravelScene* again =
	    readSceneRecord(1, [&](CDravelSerializer& w) { panorama->writePayload(&w); });
	CDravelPanoramaScene* copy = dynamic_cast<CDravelPanoramaScene*>(again);
	ASSERT_TRUE(copy);
	EXPECT_STREQ(copy->getName().c_str(), "Pano");
	EXPECT_EQ(copy->R1, 64);
	EXPECT_EQ(copy->S2, 50);
	ASSERT_TRUE(copy->getCubeNode());
	EXPECT_EQ(copy->getCubeNode()->getID(), 42);
	again->drop();
	scene->drop();
}

// Three cameras with ids 10, 11 and 12 and active flags false, true, true. The result 11 shows the
// search returns the first active camera it meets, not the last one. The second tree has one
// inactive camera and no active one, so the search returns null.
TEST(SceneRecord, FindActiveCameraTakesTheFirstActiveInSearchOrder)
{
	CDravelScene* scene = readNodeTree(
	    [](CDravelSerializer& w)
	    {
		    const bool active[] = {false, true, true};
		    for (s32 i = 0; i < 3; ++i)
		    {
			    SNodeRecordHeader camera;
			    camera.Code = "dcam";
			    camera.Id = 10 + i;
			    beginNodeRecord(w, camera);
			    writeCameraPayload(w, active[i]);
			    w.endRecord();
		    }
	    });
	scene::ICameraSceneNode* camera = scene->findActiveCamera();
	ASSERT_TRUE(camera);
	EXPECT_EQ(camera->getID(), 11);
	scene->drop();

	CDravelScene* without = readNodeTree(
	    [](CDravelSerializer& w)
	    {
		    SNodeRecordHeader camera;
		    camera.Code = "dcam";
		    beginNodeRecord(w, camera);
		    writeCameraPayload(w, false);
		    w.endRecord();
	    });
	EXPECT_EQ(without->findActiveCamera(), nullptr);
	without->drop();
}

// With a null scene manager the setter keeps nothing, so the colour reads 0 and not white. The
// camera search and the selector builder both return null.
TEST(SceneRecord, WithoutSceneManagerNothingIsStoredOrBuilt)
{
	CDravel3DScene scene(0);
	scene.setBackgroundColor(video::SColor(0xFFFFFFFF));
	EXPECT_EQ(scene.getBackgroundColor().color, 0u);
	EXPECT_EQ(scene.findActiveCamera(), nullptr);
	EXPECT_EQ(scene.createCollisionSelector(true), nullptr);
}

// The cases sit on both sides of the limit: up to 64 triangles a node gets a plain selector, from
// 65 on an octree one. typeid on the dereferenced pointers compares dynamic types with reference
// selectors that the scene manager builds for the same mesh.
TEST(CollisionSelector, SmallMeshesGetPlainSelectorsLargerOnesOctrees)
{
	struct SCase
	{
		u32 Triangles;
		bool Octree;
	};
	const SCase cases[] = {{1, false}, {64, false}, {65, true}, {500, true}};
	for (const SCase& c : cases)
	{
		// A fresh scene manager per case keeps the nodes of earlier cases out of the count. With a
		// shared one, the 64-triangle case would report 65, its 64 plus the 1 from the first case.
		scene::ISceneManager* smgr =
		    sceneTestDevice()->getSceneManager()->createNewSceneManager(false);
		CDravel3DScene scene(smgr);
		smgr->drop();
		CDravelMeshSceneNode* node = addMeshNode(smgr, c.Triangles, true);

		scene::IMetaTriangleSelector* world = scene.createCollisionSelector(true);
		ASSERT_TRUE(world);
		EXPECT_EQ(world->getTriangleCount(), (s32)c.Triangles);
		scene::ITriangleSelector* own = node->getTriangleSelector();
		ASSERT_TRUE(own) << c.Triangles;

		scene::ITriangleSelector* plain = smgr->createTriangleSelector(node->getMesh(), node);
		scene::ITriangleSelector* octree =
		    smgr->createOctreeTriangleSelector(node->getMesh(), node, 32);
		EXPECT_EQ(typeid(*own) == typeid(*octree), c.Octree) << c.Triangles << " triangles";
		EXPECT_EQ(typeid(*own) == typeid(*plain), !c.Octree) << c.Triangles << " triangles";
		plain->drop();
		octree->drop();
		world->drop();
	}
}

// Of two nodes only the marked one (3 triangles) counts, and the unmarked one (5) gets no
// selector. A selector set in advance is kept rather than replaced.
TEST(CollisionSelector, OnlyMeshNodesMarkedForCollisionTakePart)
{
	scene::ISceneManager* smgr = sceneTestDevice()->getSceneManager()->createNewSceneManager(false);
	CDravel3DScene scene(smgr);
	smgr->drop();
	CDravelMeshSceneNode* solid = addMeshNode(smgr, 3, true);
	CDravelMeshSceneNode* ghost = addMeshNode(smgr, 5, false);
	// A node that already has a selector keeps it.
	scene::ITriangleSelector* kept = smgr->createTriangleSelector(solid->getMesh(), solid);
	solid->setTriangleSelector(kept);

	scene::IMetaTriangleSelector* world = scene.createCollisionSelector(true);
	EXPECT_EQ(world->getTriangleCount(), 3);
	EXPECT_EQ(solid->getTriangleSelector(), kept);
	EXPECT_EQ(ghost->getTriangleSelector(), nullptr);
	// setTriangleSelector grabs the selector, so this drop releases only the test's creation
	// reference while solid still holds it.
	kept->drop();
	world->drop();

	// Without assignment no node gets a selector.
	CDravelMeshSceneNode* fresh = addMeshNode(smgr, 2, true);
	world = scene.createCollisionSelector(false);
	// 5 is solid's 3 triangles plus fresh's 2; ghost stays out. Passing false builds the combined
	// selector but leaves fresh without one of its own.
	EXPECT_EQ(world->getTriangleCount(), 5);
	EXPECT_EQ(fresh->getTriangleSelector(), nullptr);
	world->drop();
}

// The default panorama content is a single cube mesh node of id -1 that owns its mesh. Its six
// faces each have four white corners at plus or minus 50 on every axis.
TEST(SceneRecord, NewPanoramaContentIsACubeSeenFromInside)
{
	scene::ISceneManager* smgr = sceneTestDevice()->getSceneManager()->createNewSceneManager(false);
	CDravelPanoramaScene panorama(smgr);
	smgr->drop();
	// A node that exists beforehand; only one top-level node is left afterwards, so
	// createDefaultContent removes what was there.
	smgr->addEmptySceneNode(0, 5);
	panorama.createDefaultContent();

	std::vector<scene::ISceneNode*> top = childrenOf(smgr->getRootSceneNode());
	ASSERT_EQ(top.size(), 1u);
	EXPECT_EQ(panorama.getCubeNode(), top[0]);
	EXPECT_EQ(top[0]->getID(), -1);
	CDravelMeshSceneNode* cube = dynamic_cast<CDravelMeshSceneNode*>(top[0]);
	ASSERT_TRUE(cube && cube->ownsMesh());
	scene::IMesh* mesh = cube->getMesh();
	ASSERT_EQ(mesh->getMeshBufferCount(), 6u);
	EXPECT_EQ(mesh->getBoundingBox(), core::aabbox3df(-50, -50, -50, 50, 50, 50));
	for (u32 b = 0; b < 6; ++b)
	{
		scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		ASSERT_EQ(buffer->getVertexCount(), 4u);
		ASSERT_EQ(buffer->getIndexCount(), 6u);
		const video::S3DVertex* v = (const video::S3DVertex*)buffer->getVertices();
		core::vector3df centre;
		for (u32 i = 0; i < 4; ++i)
		{
			EXPECT_EQ(v[i].Color.color, 0xFFFFFFFFu);
			EXPECT_EQ(fabsf(v[i].Pos.X), 50.f);
			EXPECT_EQ(fabsf(v[i].Pos.Y), 50.f);
			EXPECT_EQ(fabsf(v[i].Pos.Z), 50.f);
			// Averaging the four corners gives the face centre, for example (50, 0, 0) on the +X
			// face.
			centre += v[i].Pos * 0.25f;
		}
		// Both triangles face a viewer at the centre looking at the face.
		const u16* index = buffer->getIndices();
		// isFrontFacing takes a look direction. The vector from the origin to the face centre is
		// the direction a viewer at the cube's middle looks toward that face, so the +X face's
		// triangles must have normals pointing toward -X.
		for (u32 t = 0; t < 6; t += 3)
		{
			const core::triangle3df triangle(v[index[t]].Pos, v[index[t + 1]].Pos,
			                                 v[index[t + 2]].Pos);
			EXPECT_TRUE(triangle.isFrontFacing(centre)) << "buffer " << b;
		}
	}
}
