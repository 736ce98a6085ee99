// The animated mesh node: its payload, frames at known times, named animations as
// properties, joint nodes, cloning, a document round trip and inputs that must stay safe.
#include "NodeTestSupport.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "engine/CSkinnedMeshRanges.h"
#include "nodes/CDravelAnimatedMeshSceneNode.h"

#include <cmath>
#include <limits>

using namespace irr;
using namespace nodetest;

namespace
{
const f32 Tolerance = 0.001f;

//! A triangle bound to one joint "root" that moves from x = 0 at frame 0 to x = lastKey
//! at the last key; optionally without keys (zero frames) or without weights.
scene::ISkinnedMesh* makeSkinnedMesh(scene::ISceneManager* smgr, f32 lastKey, bool keys,
                                     bool weights)
{
	// The caller owns the returned mesh and drops it. Each key's X position equals its frame
	// number, so at any frame f the root joint sits at x = f; frame 25 puts it at x = 25.
	scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
	scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
	// The three vertices are (0,0,0), (1,0,0) and (2,1,0), a triangle in the z = 0 plane.
	for (u32 v = 0; v < 3; ++v)
		buffer->Vertices_Standard.push_back(
		    video::S3DVertex((f32)v, (f32)(v == 2), 0, 0, 0, -1, video::SColor(0xffffffff), 0, 0));
	for (u16 v = 0; v < 3; ++v)
		buffer->Indices.push_back(v);
	scene::ISkinnedMesh::SJoint* joint = mesh->addJoint();
	joint->Name = "root";
	// tip is a child of root, one unit above it, so at frame f its absolute position is (f, 1, 0).
	scene::ISkinnedMesh::SJoint* tip = mesh->addJoint(joint);
	tip->Name = "tip";
	tip->LocalMatrix.setTranslation(core::vector3df(0, 1, 0));
	// Without keys the mesh has no animation; BadInputStaysSafe uses this for its zero-frames
	// case.
	if (keys)
	{
		for (f32 frame : {0.f, lastKey})
		{
			scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(joint);
			key->frame = frame;
			key->position = core::vector3df(frame, 0, 0);
		}
	}
	if (weights)
	{
		// Every vertex is weighted fully to root, so skinning moves the whole triangle by root's
		// translation.
		for (u32 v = 0; v < 3; ++v)
		{
			scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(joint);
			weight->buffer_id = 0;
			weight->vertex_id = v;
			weight->strength = 1.f;
		}
	}
	mesh->finalize();
	return mesh;
}

class AnimatedMeshNode : public ::testing::Test
{
protected:
	// The timer is set to zero and stopped so that animation start times, and so the frames
	// reached, do not depend on the wall clock.
	AnimatedMeshNode()
	{
		Device->getTimer()->setTime(0);
		Device->getTimer()->stop();
		Mesh = makeSkinnedMesh(Device.smgr(), 51.f, true, true);
		// A payload or document that names "walker.x" is resolved to this cached mesh.
		Device.smgr()->getMeshCache()->addMesh("walker.x", Mesh);
		// "Walk" covers frames 10 to 20 and has its own speed of 0.05 frames per millisecond.
		// "Far" reaches past the mesh's last frame, so clamping can be checked.
		scene::SAnimationRange* walk =
		    scene::CSkinnedMeshRanges::getForMesh(Mesh)->addRange("Walk", 10.f, 20.f);
		walk->Speed = 0.05f;
		scene::CSkinnedMeshRanges::getForMesh(Mesh)->addRange("Far", 40.f, 900.f);
	}
	~AnimatedMeshNode() override
	{
		// Drops the reference from createSkinnedMesh; the mesh cache holds its own.
		Mesh->drop();
		scene::CSkinnedMeshRanges::releaseAll();
	}
	// The root node takes the new node as a child. Dropping the creation reference therefore
	// leaves the scene manager as owner, and the returned pointer stays valid until remove().
	scene::CDravelAnimatedMeshSceneNode* add(scene::IAnimatedMesh* mesh)
	{
		scene::CDravelAnimatedMeshSceneNode* node = new scene::CDravelAnimatedMeshSceneNode(
		    Device.smgr()->getRootSceneNode(), Device.smgr(), 8, core::vector3df(0, 0, 0),
		    core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), mesh, Device->getTimer(),
		    Device->getLogger());
		node->drop();
		return node;
	}
	// The caller drops the returned attributes.
	io::IAttributes* properties(scene::ISceneNode* node)
	{
		io::IAttributes* a = Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
		node->serializeAttributes(a);
		return a;
	}
	// Starting from the node's current properties means that only Animation changes when they are
	// read back.
	void setAnimation(scene::ISceneNode* node, const char* name)
	{
		io::IAttributes* a = properties(node);
		a->setAttribute("Animation", name);
		node->deserializeAttributes(a);
		a->drop();
	}
	CTestDevice Device;
	scene::ISkinnedMesh* Mesh;
};

// Counts end callbacks; the FramesAtKnownTimes cases expect either 0 or 1.
class CountingEnd : public scene::IAnimationEndCallBack
{
public:
	void OnAnimationEnd(scene::IAnimatedMeshSceneNode*) override { ++Calls; }
	int Calls = 0;
};
} // namespace

TEST_F(AnimatedMeshNode, PayloadFieldByFieldWithTheMeshFromTheCache)
{
	const core::aabbox3df box = Mesh->getBoundingBox();
	SBytes b;
	// Tag 10 with a payload length of 59 bytes: 24 for the box, 1 + 4 + 8 + 4 + 1 + 1 + 4 for the
	// flags, frames, speed and reserved fields, and 4 + 8 for the length-prefixed mesh name.
	b.u16v(10).u32v(59);
	b.vec(box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z)
	    .vec(box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z);
	b.u8v(1);           // read-only materials
	b.u32v(0);          // reserved
	b.u32v(0).u32v(50); // frames
	b.f32v(0.025f);     // speed
	b.u8v(0);           // joint mode
	b.u8v(1);           // looping
	b.u32v(0);          // reserved
	b.u32v(8).raw("walker.x", 8);
	b.u32v((u32)TrailingMarker);

	// The node is made without a mesh; the name in the payload supplies it from the cache.
	scene::CDravelAnimatedMeshSceneNode* node = add(0);
	EXPECT_EQ(MAKE_IRR_ID('d', 'a', 'n', 'm'), (u32)node->getType());
	// Besides reading, this checks that exactly the 59 payload bytes were consumed and that the
	// marker follows.
	readPayloadRecord(Device.get(), b.data, node);
	EXPECT_EQ(Mesh, node->getMesh());
	EXPECT_TRUE(node->isReadOnlyMaterials());
	EXPECT_EQ(0, node->getStartFrame());
	EXPECT_EQ(50, node->getEndFrame());
	EXPECT_FLOAT_EQ(0.025f, node->getAnimationSpeed());
	// The one mesh buffer gives one material.
	EXPECT_EQ(1u, node->getMaterialCount());
	// Writing the node back must reproduce the same bytes, trailing marker included.
	EXPECT_EQ(b.data, writePayloadRecord(node));

	// Frame 25 a second after the loop began, frame 0 again after two.
	node->OnAnimate(1000);
	// 0.025 frames per millisecond times 1000 ms gives frame 25. At 2000 ms the 0..50 loop has run
	// exactly once and wraps to 0.
	EXPECT_NEAR(25.f, node->getFrameNr(), Tolerance);
	node->OnAnimate(2000);
	EXPECT_NEAR(0.f, node->getFrameNr(), Tolerance);
}

TEST_F(AnimatedMeshNode, FramesAtKnownTimes)
{
	struct SCase
	{
		f32 Speed;
		bool Looping;
		u32 Time;
		f32 Frame;
		int EndCalls;
	};
	// Worked values over the 0..50 loop. Forward, 0.025 × 500 = 12.5, and 0.025 × 2500 = 62.5
	// wraps to 12.5. Backwards from 50, 500 ms gives 37.5 and 1999 ms gives 50 - 49.975 = 0.025.
	// Without looping, 5000 ms stops at 50 (or at 0 backwards) and fires the end callback once.
	// Zero, tiny and huge speeds leave frame 0 at 700 ms.
	const SCase cases[] = {
	    {0.025f, true, 500, 12.5f, 0},  {0.025f, true, 2500, 12.5f, 0},
	    {-0.025f, true, 500, 37.5f, 0}, {-0.025f, true, 1999, 0.025f, 0},
	    {0.025f, false, 1000, 25.f, 0}, {0.025f, false, 5000, 50.f, 1},
	    {-0.025f, false, 5000, 0.f, 1}, {0.f, true, 700, 0.f, 0},
	    {1e-30f, true, 700, 0.f, 0},    {1e30f, true, 700, 0.f, 0},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(testing::Message()
		             << "speed " << c.Speed << " looping " << c.Looping << " at " << c.Time);
		scene::CDravelAnimatedMeshSceneNode* node = add(Mesh);
		CountingEnd* end = new CountingEnd();
		node->setAnimationEndCallback(end);
		node->setLoopMode(c.Looping);
		node->setAnimationSpeed(c.Speed);
		node->setFrameLoop(0, 50);
		node->OnAnimate(c.Time);
		EXPECT_NEAR(c.Frame, node->getFrameNr(), Tolerance);
		EXPECT_EQ(c.EndCalls, end->Calls);
		end->drop();
		// Each node is removed so that later cases do not find earlier nodes under the root.
		node->remove();
	}
}

TEST_F(AnimatedMeshNode, PoseAndJointNodeFollowTheFrame)
{
	scene::CDravelAnimatedMeshSceneNode* node = add(Mesh);
	node->setAnimationSpeed(0.025f);
	node->setFrameLoop(0, 50);
	// Joint nodes can be looked up by name or by index; index 1 is tip, the second joint added.
	scene::IBoneSceneNode* root = node->getJointNode("root");
	ASSERT_NE(nullptr, root);
	EXPECT_EQ(node, root->getParent());
	scene::IBoneSceneNode* tip = node->getJointNode(1);
	ASSERT_NE(nullptr, tip);
	EXPECT_EQ(root, tip->getParent());
	EXPECT_EQ(2u, node->getJointCount());

	// At frame 25 root sits at x = 25, and tip, one unit above it, is at (25, 1, 0). After render
	// the vertices that started at x = 0 and x = 1 are at 25 and 26.
	node->OnAnimate(1000);
	node->render();
	EXPECT_NEAR(25.f, root->getPosition().X, Tolerance);
	EXPECT_NEAR(25.f, tip->getAbsolutePosition().X, Tolerance);
	EXPECT_NEAR(1.f, tip->getAbsolutePosition().Y, Tolerance);
	// The skinned vertices moved with the joint away from their bind pose.
	const video::S3DVertex* v = (const video::S3DVertex*)Mesh->getMeshBuffer(0)->getVertices();
	EXPECT_NEAR(25.f, v[0].Pos.X, Tolerance);
	EXPECT_NEAR(26.f, v[1].Pos.X, Tolerance);

	EXPECT_EQ(nullptr, node->getJointNode("missing"));
	// Index 7 lies past the two joints.
	EXPECT_EQ(nullptr, node->getJointNode(7u));

	// The clone points at its own joint nodes.
	scene::CDravelAnimatedMeshSceneNode* copy =
	    static_cast<scene::CDravelAnimatedMeshSceneNode*>(node->clone());
	ASSERT_NE(nullptr, copy->getJointNode("root"));
	EXPECT_NE(root, copy->getJointNode("root"));
	EXPECT_EQ(copy, copy->getJointNode("root")->getParent());
	// The clone carries over the current frame, 25.
	EXPECT_NEAR(25.f, copy->getFrameNr(), Tolerance);
	// Removing a joint node from the tree leaves the node's lookups safe.
	tip->remove();
	node->render();
	// After the joint node leaves the tree, lookup by index still returns the same pointer, and
	// render still runs.
	EXPECT_EQ(tip, node->getJointNode(1));
}

TEST_F(AnimatedMeshNode, NamedAnimationsAsProperties)
{
	scene::CDravelAnimatedMeshSceneNode* node = add(Mesh);
	// The culling set here is checked after the property round trip, which must not reset it.
	node->setAutomaticCulling(scene::EAC_FRUSTUM_SPHERE);
	io::IAttributes* a = properties(node);
	// While no named range is chosen, the Animation property reads "All".
	EXPECT_STREQ("All", a->getAttributeAsEnumeration("Animation"));
	a->setAttribute("FramesPerSecond", 30.f);
	node->deserializeAttributes(a);
	a->drop();
	// 30 frames per second is 30 / 1000 = 0.03 frames per millisecond, the unit getAnimationSpeed
	// uses. Reading it back as a property gives 30 again.
	EXPECT_FLOAT_EQ(0.03f, node->getAnimationSpeed());
	EXPECT_EQ(scene::EAC_FRUSTUM_SPHERE, node->getAutomaticCulling());
	a = properties(node);
	EXPECT_FLOAT_EQ(30.f, a->getAttributeAsFloat("FramesPerSecond"));
	a->drop();

	// Choosing a named range takes its frames 10..20 and its own speed of 0.05.
	setAnimation(node, "Walk");
	EXPECT_EQ(10, node->getStartFrame());
	EXPECT_EQ(20, node->getEndFrame());
	EXPECT_FLOAT_EQ(0.05f, node->getAnimationSpeed());
	EXPECT_STREQ("Walk", node->getAnimationName().c_str());
	// The second request does not restart the range.
	Device->getTimer()->setTime(100);
	setAnimation(node, "Walk");
	node->OnAnimate(100);
	EXPECT_NEAR(15.f, node->getFrameNr(), Tolerance);

	// A range reaching past the last frame is clamped and still recognised.
	setAnimation(node, "Far");
	// Far's end of 900 is clamped to the mesh's last frame, which is 50 here.
	EXPECT_EQ(40, node->getStartFrame());
	EXPECT_EQ(50, node->getEndFrame());
	EXPECT_STREQ("Far", node->getAnimationName().c_str());

	// "None" and unknown names both leave an empty range ending at 0, so the frame stays 0 even at
	// 5000 ms. "All" restores the full 0..50.
	setAnimation(node, "None");
	EXPECT_EQ(0, node->getEndFrame());
	node->OnAnimate(5000);
	EXPECT_FLOAT_EQ(0.f, node->getFrameNr());
	setAnimation(node, "unknown");
	EXPECT_EQ(0, node->getEndFrame());
	setAnimation(node, "All");
	EXPECT_EQ(50, node->getEndFrame());
}

TEST_F(AnimatedMeshNode, JointAndTransitionSettings)
{
	scene::CDravelAnimatedMeshSceneNode* node = add(Mesh);
	// A zero transition time keeps joint mode NONE. A positive one switches to CONTROL and is
	// stored in milliseconds, so 0.25 s becomes 250.
	node->setTransitionTime(0.f);
	EXPECT_EQ(scene::EJUOR_NONE, node->getJointMode());
	EXPECT_EQ(0u, node->getTransitionTime());
	node->setTransitionTime(0.25f);
	EXPECT_EQ(scene::EJUOR_CONTROL, node->getJointMode());
	EXPECT_EQ(250u, node->getTransitionTime());
	node->setFrameLoop(10, 20);
	// While blending is active the frame must still stay inside the 10..20 loop.
	node->OnAnimate(100);
	node->render();
	EXPECT_GE(node->getFrameNr(), 10.f);
	EXPECT_LE(node->getFrameNr(), 20.f);
}

TEST_F(AnimatedMeshNode, BadInputStaysSafe)
{
	const f32 inf = std::numeric_limits<f32>::infinity();
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	// The keyless mesh serves the zero-frames case, and the weightless one the
	// joints-without-weights case.
	scene::ISkinnedMesh* noFrames = makeSkinnedMesh(Device.smgr(), 0.f, false, true);
	scene::ISkinnedMesh* noWeights = makeSkinnedMesh(Device.smgr(), 51.f, true, false);
	struct SCase
	{
		const char* Name;
		scene::IAnimatedMesh* Mesh;
		s32 Begin, End;
		f32 Speed;
		f32 Frame;
		f32 Transition;
	};
	// Each case mixes frames out of range or reversed, non-finite speeds, frames or transitions,
	// or no mesh at all.
	const SCase cases[] = {
	    {"frames beyond the count", Mesh, -5, 1000, 0.5f, 3.f, 0.f},
	    {"reversed range", Mesh, 1000, -5, 0.5f, 3.f, 0.f},
	    {"zero frames", noFrames, 0, 10, 0.5f, 3.f, 0.f},
	    {"joints without weights", noWeights, 0, 50, 0.025f, 3.f, 0.1f},
	    {"infinite speed", Mesh, 0, 50, inf, 3.f, 0.f},
	    {"NaN speed and frame", Mesh, 0, 50, nan, nan, nan},
	    {"negative infinite speed", Mesh, 0, 50, -inf, -inf, -3.f},
	    {"no mesh", 0, 0, 50, 0.1f, 3.f, 1.f},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.Name);
		scene::CDravelAnimatedMeshSceneNode* node = add(c.Mesh);
		node->setLoopMode(false);
		// setFrameLoop reports success exactly when there is a mesh, even for reversed or
		// out-of-range bounds.
		EXPECT_EQ(c.Mesh != 0, node->setFrameLoop(c.Begin, c.End));
		node->setAnimationSpeed(c.Speed);
		node->setCurrentFrame(c.Frame);
		node->setTransitionTime(c.Transition);
		node->setJointMode(scene::EJUOR_READ);
		// The highest usable frame is frameCount - 1, held at 0 so that a mesh without frames and
		// a missing mesh both give 0.
		const s32 last = c.Mesh ? core::max_((s32)c.Mesh->getFrameCount() - 1, 0) : 0;
		EXPECT_LE(0, node->getStartFrame());
		EXPECT_LE(node->getStartFrame(), node->getEndFrame());
		EXPECT_LE(node->getEndFrame(), last);
		// The times include 0x7fffffff and 0xffffffff so that the time arithmetic is tried at the
		// top of the signed and unsigned 32-bit ranges.
		for (u32 t : {0u, 1u, 999u, 0x7fffffffu, 0xffffffffu})
		{
			node->OnAnimate(t);
			node->render();
			EXPECT_TRUE(std::isfinite(node->getFrameNr()));
			EXPECT_LE((f32)node->getStartFrame(), node->getFrameNr());
			EXPECT_GE((f32)node->getEndFrame(), node->getFrameNr());
		}
		if (!c.Mesh)
		{
			EXPECT_EQ(nullptr, node->getJointNode("root"));
		}
		// Any joint nodes that were created must also keep finite positions after these inputs.
		for (scene::ISceneNode* child : node->getChildren())
			EXPECT_TRUE(std::isfinite(child->getAbsolutePosition().X));
		node->remove();
	}
	noFrames->drop();
	noWeights->drop();
}

TEST_F(AnimatedMeshNode, DocumentRoundTrip)
{
	// The document is saved from a scene manager of its own and then loaded into a fresh document,
	// so only the saved bytes link the two.
	CDravelDocument* source = new CDravelDocument(Device.get(), 0);
	scene::ISceneManager* from = Device.smgr()->createNewSceneManager();
	CDravelScene* scene = new CDravel3DScene(from);
	source->addScene(scene);
	scene->drop();
	scene::CDravelAnimatedMeshSceneNode* node = new scene::CDravelAnimatedMeshSceneNode(
	    from->getRootSceneNode(), from, 9, core::vector3df(3, 0, 0), core::vector3df(0, 0, 0),
	    core::vector3df(1, 1, 1), Mesh);
	node->setName("walker");
	node->setFrameLoop(10, 20);
	node->setAnimationSpeed(0.04f);
	node->setLoopMode(false);
	node->drop();
	CDravelSerializer writer;
	source->save(&writer);
	source->drop();
	from->drop();

	CDravelDocument* document = new CDravelDocument(Device.get(), 0);
	std::vector<u8> bytes = writer.getBytes();
	io::IReadFile* file = Device->getFileSystem()->createMemoryReadFile(
	    bytes.data(), (s32)bytes.size(), "doc", false);
	ASSERT_EQ(CDravelDocument::ELR_LOADED, document->load(file));
	file->drop();
	scene::CDravelAnimatedMeshSceneNode* read = dynamic_cast<scene::CDravelAnimatedMeshSceneNode*>(
	    document->getScene(0)->getSceneManager()->getSceneNodeFromName("walker"));
	ASSERT_NE(nullptr, read);
	// The mesh comes back as the cached instance, resolved through its file name.
	EXPECT_EQ(Mesh, read->getMesh());
	EXPECT_EQ(core::vector3df(3, 0, 0), read->getPosition());
	EXPECT_EQ(10, read->getStartFrame());
	EXPECT_EQ(20, read->getEndFrame());
	EXPECT_FLOAT_EQ(0.04f, read->getAnimationSpeed());
	EXPECT_FALSE(read->getLoopMode());
	document->drop();
}
