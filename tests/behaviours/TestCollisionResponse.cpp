// The collision response behaviour: payload, falling onto a floor, stopping at walls, the
// frame cap, restart and broken settings, against the engine's real collision manager.
#include "behaviours/CDravelAnimatorCollisionResponse.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/IDravelBehaviourFactory.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "support/CTestDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace irr;

namespace
{
//! A floor quad at y = 0 spanning ±200 in x and z, and a wall in the plane x = 20 facing -x.
scene::SMesh* createRoomMesh()
{
	// Eight vertices, four per quad; every vertex gets an upward normal and the same white colour
	// and texture coordinate, so only positions tell the floor and the wall apart.
	scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
	const video::SColor white(255, 255, 255, 255);
	const core::vector3df corners[] = {
	    {-200, 0, -200}, {-200, 0, 200},  {200, 0, 200},  {200, 0, -200},  // floor
	    {20, -10, -200}, {20, 200, -200}, {20, 200, 200}, {20, -10, 200}}; // wall
	for (const core::vector3df& c : corners)
		buffer->Vertices.push_back(
		    video::S3DVertex(c, core::vector3df(0, 1, 0), white, core::vector2df(0, 0)));
	// Two triangles per quad. Taken as a right-hand cross product of their first two edges, the
	// floor triangles face +y. The wall triangles (4, 6, 5 and 4, 7, 6) face -x, towards the
	// origin where the walkers start.
	const u16 indices[] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6};
	for (u16 i : indices)
		buffer->Indices.push_back(i);
	buffer->recalculateBoundingBox();
	scene::SMesh* mesh = new scene::SMesh();
	mesh->addMeshBuffer(buffer);
	// The mesh keeps its own reference to the buffer, so after this drop the mesh alone owns it.
	buffer->drop();
	// Recomputed after the buffer is added, so the mesh box spans both the floor and the wall.
	mesh->recalculateBoundingBox();
	return mesh;
}

//! Stands for another behaviour of the model viewer's type id on the same node: the
//! collision response looks only at that id.
class CModelViewerTypeStandIn : public scene::ISceneNodeAnimator
{
public:
	// Does nothing; the collision response only needs to find an animator of this type on the
	// node.
	void animateNode(scene::ISceneNode*, u32) override {}
	scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override
	{
		return new CModelViewerTypeStandIn();
	}
	scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override
	{
		// Returning this id is what makes the camera test's target stay put; with any other id the
		// target follows the fall.
		return (scene::ESCENE_NODE_ANIMATOR_TYPE)105;
	}
};

// True only when none of the three components is NaN or infinite.
bool isFinite(const core::vector3df& v)
{
	return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

// Each test gets a fresh device, a room node at the origin and a World selector over the room's
// triangles, so no state carries between tests.
class CollisionResponse : public ::testing::Test
{
protected:
	void SetUp() override
	{
		scene::SMesh* mesh = createRoomMesh();
		// The room node holds its own reference to the mesh, which is why the mesh can be dropped
		// at the end of SetUp.
		scene::IMeshSceneNode* room = Device.smgr()->addMeshSceneNode(mesh);
		// The selector is tied to the room node. Since that node sits untransformed at the origin,
		// its triangles lie at the mesh coordinates: floor at y = 0, wall at x = 20.
		World = Device.smgr()->createTriangleSelector(mesh, room);
		mesh->drop();
	}
	// Releases the reference createTriangleSelector returned. TearDown runs before the members are
	// destroyed, so the device still exists here.
	void TearDown() override { World->drop(); }

	//! A node at position with a fresh behaviour attached (owned by the node) that has
	//! already met the node at time start.
	CDravelAnimatorCollisionResponse* addWalker(const core::vector3df& position,
	                                            scene::ISceneNode*& node, u32 start = 0,
	                                            bool withWorld = true)
	{
		// The node belongs to the scene manager; the test only borrows the pointer.
		node = Device.smgr()->addEmptySceneNode();
		node->setPosition(position);
		CDravelAnimatorCollisionResponse* behaviour =
		    new CDravelAnimatorCollisionResponse(Device.smgr());
		// Passing withWorld = false leaves the behaviour with no selector, which the no-world test
		// relies on.
		if (withWorld)
			behaviour->setWorld(World);
		node->addAnimator(behaviour);
		// After this drop the node's animator list holds the only reference, so the returned
		// pointer stays valid as long as the node does.
		behaviour->drop();
		// This first call fixes the reference time. The next frame's duration is measured from
		// start, which is how the frame-cap test sets its Start values.
		behaviour->animateNode(node, start);
		return behaviour;
	}

	//! Animates every 20 ms from start (exclusive) to end (inclusive); returns the last time.
	static u32 run(CDravelAnimatorCollisionResponse* behaviour, scene::ISceneNode* node, u32 start,
	               u32 end, const core::vector3df& perFrameMove = core::vector3df())
	{
		// Frames land on start + 20, start + 40 and so on. For example, start 0 and end 300 gives
		// 15 calls ending at 300. If end - start is not a multiple of 20, the last frame
		// overshoots: start 0 and end 30 gives frames at 20 and 40 and returns 40. Callers pass
		// the return value as the next start, so the sequence has no gap.
		u32 t = start;
		while (t < end)
		{
			t += 20;
			// The move is applied before the behaviour runs, so the behaviour sees the walked
			// position and can push the node back out of the wall.
			node->setPosition(node->getPosition() + perFrameMove);
			behaviour->animateNode(node, t);
		}
		return t;
	}

	CTestDevice Device;
	scene::ITriangleSelector* World = 0;
};
} // namespace

// Reads the 52-byte table, checks the four settings and the reader position, then writes the
// payload back and compares bytes. A clone must write the same bytes.
TEST_F(CollisionResponse, PayloadIsTheFiftyTwoBytesOfTheDocumentLayout)
{
	// Radius (5, 25, 5), gravity (0, -0.5, 0), translation (0, 5, 0), reserved zero,
	// sliding value 0.0005, little-endian.
	const std::vector<u8> expected = {
	    0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0xC8, 0x41, 0x00, 0x00, 0xA0, 0x40, // radius
	    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00, 0x00, // gravity
	    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0x00, 0x00, // translation
	    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // reserved
	    0x6F, 0x12, 0x03, 0x3A};                                                // sliding
	// Guards the table itself, so a typing slip fails here rather than as a confusing read
	// mismatch.
	ASSERT_EQ(52u, expected.size());

	// The read file gets a non-const pointer and false for deleting the memory when dropped, so
	// this vector keeps ownership and must outlive the reader.
	std::vector<u8> stored(expected);
	io::IReadFile* file = Device->getFileSystem()->createMemoryReadFile(
	    stored.data(), (s32)expected.size(), "payload", false);
	CDravelDeserializer* reader = new CDravelDeserializer(file, Device.get(), 0);
	file->drop();
	CDravelAnimatorCollisionResponse* read = new CDravelAnimatorCollisionResponse(Device.smgr());
	read->readPayload(reader);
	// A position of exactly 52 shows the payload reads every byte and nothing past it.
	EXPECT_EQ(52, reader->getPos());
	reader->drop();

	EXPECT_EQ(core::vector3df(5, 25, 5), read->getEllipsoidRadius());
	EXPECT_EQ(core::vector3df(0, -0.5f, 0), read->getGravity());
	EXPECT_EQ(core::vector3df(0, 5, 0), read->getEllipsoidTranslation());
	EXPECT_FLOAT_EQ(0.0005f, read->getSlidingSpeed());

	CDravelSerializer writer;
	read->writePayload(&writer);
	EXPECT_EQ(expected, writer.getBytes());

	// A clone carries every stored setting.
	scene::ISceneNodeAnimator* clone = read->createClone(0, 0);
	CDravelSerializer cloneWriter;
	dynamic_cast<IDravelSerializationSupport*>(clone)->writePayload(&cloneWriter);
	EXPECT_EQ(expected, cloneWriter.getBytes());
	// The same id that the factory test passes to createFromRegistered.
	EXPECT_EQ(103, (s32)clone->getType());
	clone->drop();
	read->drop();
}

// Built by id through the registered factory; payload is an out parameter that receives the
// serialization interface.
TEST_F(CollisionResponse, FactoryBuildsItWithTheDefaultSettings)
{
	IDravelSerializationSupport* payload = 0;
	scene::ISceneNodeAnimator* made = IDravelBehaviourFactory::createFromRegistered(
	    103, Device.smgr(), Device->getCursorControl(), 0, payload);
	ASSERT_TRUE(made);
	ASSERT_TRUE(payload);
	CDravelAnimatorCollisionResponse* behaviour =
	    dynamic_cast<CDravelAnimatorCollisionResponse*>(made);
	ASSERT_TRUE(behaviour);
	// These defaults differ from the payload test's values, so they come from construction, not
	// from a read.
	EXPECT_EQ(core::vector3df(6, 12, 6), behaviour->getEllipsoidRadius());
	EXPECT_EQ(core::vector3df(0, -1, 0), behaviour->getGravity());
	EXPECT_EQ(core::vector3df(0, 3, 0), behaviour->getEllipsoidTranslation());
	EXPECT_FALSE(behaviour->isFalling());
	made->drop();
}

TEST_F(CollisionResponse, NodeDroppedAboveTheFloorFallsAndComesToRestOnIt)
{
	scene::ISceneNode* node = 0;
	CDravelAnimatorCollisionResponse* behaviour = addWalker(core::vector3df(0, 60, 0), node);

	// After 300 ms (15 frames) the node must be in the air and already lower than its start.
	u32 t = run(behaviour, node, 0, 300);
	EXPECT_TRUE(behaviour->isFalling());
	EXPECT_LT(node->getPosition().Y, 60.f);

	// Runs to 10 s, far longer than the 45-unit fall to the rest height needs.
	t = run(behaviour, node, t, 10000);
	// The ellipsoid (radius 12 in y) sits on the floor; the node stands 3 above its centre.
	const f32 rest = node->getPosition().Y;
	EXPECT_NEAR(15.f, rest, 0.5f);
	EXPECT_FALSE(behaviour->isFalling());
	// Another 2 s of frames may move the node by at most 0.01, so gravity does not creep it
	// through the floor once it rests.
	run(behaviour, node, t, t + 2000);
	EXPECT_NEAR(rest, node->getPosition().Y, 0.01f);
	// A straight fall onto a flat floor must leave X exactly 0, with no sideways slide.
	EXPECT_FLOAT_EQ(0.f, node->getPosition().X);
}

TEST_F(CollisionResponse, NodeWalkingIntoAWallStopsInFrontOfIt)
{
	scene::ISceneNode* node = 0;
	// Starts at the rest height, so the walk happens on the floor rather than during a fall.
	CDravelAnimatorCollisionResponse* behaviour = addWalker(core::vector3df(0, 15, 0), node);
	// The first second lets the node settle before it walks.
	run(behaviour, node, 0, 1000);
	// 100 frames of +1 in x would carry an unblocked node to x = 100. The wall at 20 less the
	// ellipsoid's x radius of 6 leaves about 14.
	run(behaviour, node, 1000, 3000, core::vector3df(1, 0, 0));
	// The wall is at x = 20 and the ellipsoid 6 wide: the node stays on this side of it.
	EXPECT_LT(node->getPosition().X, 14.1f);
	// The lower bound shows the node got close to the wall rather than stopping early.
	EXPECT_GT(node->getPosition().X, 12.f);
	EXPECT_NEAR(15.f, node->getPosition().Y, 0.5f);
}

TEST_F(CollisionResponse, FrameTimeIsCappedAtOneHundredFiftyMilliseconds)
{
	// Each case: the time the node is met and the time of the next frame; in the air the
	// drop equals gravity × the counted frame time × 0.001.
	struct Case
	{
		// The time of the addWalker call that sets the reference time.
		u32 Start;
		u32 Next;
		// The frame time the behaviour is expected to count after the cap and the unsigned
		// difference.
		f32 CountedMs;
	} cases[] = {
	    {0, 100, 100.f},     {0, 150, 150.f},           {0, 151, 150.f},
	    {0, 60000, 150.f},   {0xFFFFFFF0u, 0x10, 32.f}, // across the 32-bit wrap
	    {5000, 4000, 150.f},                            // a clock that went back
	};
	// Reading the table: 0 to 151 or 0 to 60000 both count 150. Across the wrap, 0x10 - 0xFFFFFFF0
	// in u32 is 0x20 = 32 ms. From 5000 back to 4000 the u32 difference is huge, so the cap gives
	// 150.
	for (const Case& c : cases)
	{
		scene::ISceneNode* node = 0;
		CDravelAnimatorCollisionResponse* behaviour =
		    addWalker(core::vector3df(0, 1000, 0), node, c.Start);
		behaviour->animateNode(node, c.Next);
		// With the default gravity of 1 downward, the first case gives 100 × 0.001 = 0.1, so y is
		// 999.9.
		EXPECT_NEAR(1000.f - c.CountedMs * 0.001f, node->getPosition().Y, 0.0005f)
		    << c.Start << " -> " << c.Next;
	}
}

TEST_F(CollisionResponse, RestartLetsAMoveThroughTheWallStandWhereOtherwiseItIsCollided)
{
	for (bool restart : {false, true})
	{
		scene::ISceneNode* node = 0;
		CDravelAnimatorCollisionResponse* behaviour = addWalker(core::vector3df(0, 15, 0), node);
		u32 t = run(behaviour, node, 0, 1000);
		if (restart)
			behaviour->restart();
		// Puts the node at x = 40, beyond the wall at x = 20, in one step.
		node->setPosition(core::vector3df(40, 15, 0));
		run(behaviour, node, t, t + 200);
		// Without restart the jump is treated as a move from the old position and is stopped short
		// of the wall. After restart the new position is accepted as it stands.
		if (restart)
			EXPECT_NEAR(40.f, node->getPosition().X, 0.01f);
		else
			EXPECT_LT(node->getPosition().X, 14.1f);
	}
}

TEST_F(CollisionResponse, WithoutAWorldTheNodeNeitherFallsNorCollides)
{
	scene::ISceneNode* node = 0;
	CDravelAnimatorCollisionResponse* behaviour =
	    addWalker(core::vector3df(0, 60, 0), node, 0, false);
	// Two seconds with no world, yet the position must match exactly: no gravity step and no
	// collision are applied.
	run(behaviour, node, 0, 2000);
	EXPECT_EQ(core::vector3df(0, 60, 0), node->getPosition());
	EXPECT_FALSE(behaviour->isFalling());
}

TEST_F(CollisionResponse, JumpPushesUpAndASecondJumpWhileRunningIsIgnored)
{
	scene::ISceneNode* node = 0;
	CDravelAnimatorCollisionResponse* behaviour = addWalker(core::vector3df(0, 15, 0), node);
	u32 t = run(behaviour, node, 0, 2000);
	const f32 ground = node->getPosition().Y;
	// The jump starts while the node stands on the floor after 2 s of settling.
	behaviour->jump(3.f);
	t = run(behaviour, node, t, t + 100);
	const f32 risen = node->getPosition().Y;
	// Within 100 ms the node must rise more than 0.1 above its resting height.
	EXPECT_GT(risen, ground + 0.1f);
	behaviour->jump(1000.f); // ignored: the first jump still runs
	t = run(behaviour, node, t, t + 5000);
	// Ending back within 0.5 of the ground after 5 s is how the test sees that the second, much
	// larger jump had no effect.
	EXPECT_NEAR(ground, node->getPosition().Y, 0.5f);
}

TEST_F(CollisionResponse, BrokenSettingsNeverProduceNonFinitePositions)
{
	const f32 inf = std::numeric_limits<f32>::infinity();
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	// Close to the f32 maximum (about 3.4e38), so sums or products of such values overflow to
	// infinity.
	const f32 huge = 3.0e38f;
	struct Case
	{
		core::vector3df Radius;
		core::vector3df Gravity;
		core::vector3df Translation;
		f32 Jump;
	} cases[] = {
	    {{6, 12, 6}, {0, nan, 0}, {0, 3, 0}, 0},
	    {{6, 12, 6}, {0, -inf, 0}, {0, 3, 0}, 0},
	    {{6, 12, 6}, {0, -huge, 0}, {0, 3, 0}, 0},
	    {{6, 12, 6}, {huge, huge, huge}, {0, 3, 0}, 0},
	    {{nan, 12, 6}, {0, -1, 0}, {0, 3, 0}, 0},
	    {{inf, inf, inf}, {0, -1, 0}, {0, 3, 0}, 0},
	    {{0, 0, 0}, {0, -1, 0}, {0, 3, 0}, 0},
	    {{-6, -12, -6}, {0, -1, 0}, {0, 3, 0}, 0},
	    {{huge, huge, huge}, {0, -1, 0}, {0, 3, 0}, 0},
	    {{6, 12, 6}, {0, -1, 0}, {0, inf, 0}, 0},
	    {{6, 12, 6}, {0, -1, 0}, {0, 3, 0}, inf},
	    {{6, 12, 6}, {0, -1, 0}, {0, 3, 0}, huge},
	    {{6, 12, 6}, {0, -huge, 0}, {0, 3, 0}, huge},
	};
	// Each row breaks one or two settings on a fresh walker at y 40, above the floor's rest
	// height.
	for (const Case& c : cases)
	{
		scene::ISceneNode* node = 0;
		CDravelAnimatorCollisionResponse* behaviour = addWalker(core::vector3df(0, 40, 0), node);
		behaviour->setEllipsoidRadius(c.Radius);
		behaviour->setGravity(c.Gravity);
		behaviour->setEllipsoidTranslation(c.Translation);
		behaviour->jump(c.Jump);
		// 350 frames of +0.5 in x carry the node 175 units, past the wall at 20, so wall and floor
		// collisions both run with the broken values.
		run(behaviour, node, 0, 7000, core::vector3df(0.5f, 0, 0));
		// Only finiteness is required; where the node ends up is not checked.
		EXPECT_TRUE(isFinite(node->getPosition()))
		    << c.Radius.X << " " << c.Gravity.Y << " " << c.Translation.Y << " " << c.Jump;
	}
}

TEST_F(CollisionResponse, CameraTargetFollowsTheFallUnlessAModelViewerSteersIt)
{
	for (bool modelViewer : {false, true})
	{
		CDravelCameraSceneNode* camera =
		    new CDravelCameraSceneNode(0, Device.smgr()->getRootSceneNode(), Device.smgr(), 7,
		                               core::vector3df(0, 60, 0), core::vector3df(0, 60, 100));
		CDravelAnimatorCollisionResponse* behaviour =
		    new CDravelAnimatorCollisionResponse(Device.smgr());
		behaviour->setWorld(World);
		camera->addAnimator(behaviour);
		behaviour->drop();
		if (modelViewer)
		{
			CModelViewerTypeStandIn* standIn = new CModelViewerTypeStandIn();
			camera->addAnimator(standIn);
			standIn->drop();
		}
		// The first call fixes the reference time, as addWalker does for plain nodes.
		behaviour->animateNode(camera, 0);
		run(behaviour, camera, 0, 5000);
		// The camera falls onto the floor and rests at 15, just as the empty node does.
		EXPECT_NEAR(15.f, camera->getPosition().Y, 0.5f);
		// Without a model viewer, the target moves down with the camera. With one, the target is
		// left at its original height of 60.
		const f32 expectedTargetY = modelViewer ? 60.f : camera->getPosition().Y;
		EXPECT_NEAR(expectedTargetY, camera->getTarget().Y, 0.01f) << modelViewer;
		// Only the target's Y changes; Z stays at 100 in both runs.
		EXPECT_NEAR(100.f, camera->getTarget().Z, 0.01f);
		// remove detaches the camera from the root, and drop releases the reference from new.
		camera->remove();
		camera->drop();
	}
}

TEST_F(CollisionResponse, FallingSpeedGrowsWithTheFallTimeUpToFiveSeconds)
{
	scene::ISceneNode* node = 0;
	// At y 100000 the floor is never reached within 8 s, so every frame is a free fall.
	CDravelAnimatorCollisionResponse* behaviour = addWalker(core::vector3df(0, 100000, 0), node);
	// The frame at time t is stored at index t / 20 - 1, which is how the indices below are
	// formed.
	std::vector<f32> drops; // per 20 ms frame, one entry per frame from 20 ms on
	f32 last = node->getPosition().Y;
	for (u32 t = 20; t <= 8000; t += 20)
	{
		behaviour->animateNode(node, t);
		drops.push_back(last - node->getPosition().Y);
		last = node->getPosition().Y;
	}
	ASSERT_TRUE(behaviour->isFalling());
	// The fall starts with the first frame (20 ms); a frame at time t then drops
	// 1 × 20 ms × min(5, (t − 20 ms) / 1000).
	EXPECT_NEAR(20.f * 1.f, drops[(1020 / 20) - 1], 0.05f);
	EXPECT_NEAR(20.f * 3.f, drops[(3020 / 20) - 1], 0.05f);
	EXPECT_NEAR(100.f, drops[(6000 / 20) - 1], 0.05f);
	EXPECT_NEAR(100.f, drops[(8000 / 20) - 1], 0.05f);
}
