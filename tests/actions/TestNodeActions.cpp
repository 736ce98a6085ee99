// The actions that change a node, run on real nodes of a headless engine: visibility,
// position and rotation (at once and animated), scale, texture and overlay image, and
// named animations of skinned meshes.
#include "actions/CTNActionChangeSceneNodePosition.h"
#include "actions/CTNActionChangeSceneNodeRotation.h"
#include "actions/CTNActionChangeSceneNodeScale.h"
#include "actions/CTNActionChangeSceneNodeTexture.h"
#include "actions/CTNActionMakeSceneNodeInvisible.h"
#include "actions/CTNActionSetSceneNodeAnimation.h"
#include "actions/CTNRotationAnimator.h"
#include "engine/CRef.h"
#include "engine/CSkinnedMeshRanges.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravelAnimatedMeshSceneNode.h"

#include "support/CTestDevice.h"

#include <gtest/gtest.h>

#include <limits>

using namespace irr;

namespace
{
// Checks each component on its own against the given tolerance, so one failing axis does not hide
// the others, and labels every failure with what.
void expectNear(const core::vector3df& expected, const core::vector3df& actual, const char* what,
                f32 tolerance = 1e-3f)
{
	EXPECT_NEAR(expected.X, actual.X, tolerance) << what;
	EXPECT_NEAR(expected.Y, actual.Y, tolerance) << what;
	EXPECT_NEAR(expected.Z, actual.Z, tolerance) << what;
}

// Each test gets a fresh headless device. Current has identifier 1 and stays at the origin. Target
// has identifier 2 and starts at (1, 2, 3). Both hang under the root, so a lookup of identifier 2
// finds Target.
class NodeActions : public ::testing::Test
{
protected:
	// Smgr is taken from Device in the initializer list, which runs in declaration order. Device
	// must stay declared before Smgr, or the scene manager would be read from a device not yet
	// built.
	NodeActions() : Smgr(Device.smgr())
	{
		// Parent 0 puts the node under the root scene node.
		Current = Smgr->addEmptySceneNode(0, 1);
		Target = Smgr->addEmptySceneNode(0, 2);
		Target->setPosition(core::vector3df(1.f, 2.f, 3.f));
	}

	//! Animates the node's animators as a frame at that time does.
	static void animate(scene::ISceneNode* node, u32 timeMs)
	{
		// Iterates over a copy of the list. The tests expect a finished animator to leave the
		// node, and removal during animateNode would break a walk over the node's own list.
		core::list<scene::ISceneNodeAnimator*> animators = node->getAnimators();
		for (scene::ISceneNodeAnimator* animator : animators)
			animator->animateNode(node, timeMs);
	}

	// Owns the engine for the test's lifetime; the scene nodes below belong to its scene manager.
	CTestDevice Device;
	scene::ISceneManager* Smgr;
	scene::ISceneNode* Current;
	scene::ISceneNode* Target;
};
} // namespace

TEST_F(NodeActions, VisibilityModes)
{
	CTNActionMakeSceneNodeInvisible action;
	action.Target.NodeId = 2;
	struct SCase
	{
		u32 mode;
		bool before;
		bool after;
	};
	// Mode 0 hides, 1 shows, 2 flips and 3 keeps the current state. The unknown mode 0xFFFFFFFF is
	// only tried from hidden, where the node stays hidden.
	const SCase cases[] = {{0, true, false}, {0, false, false}, {1, false, true},
	                       {1, true, true},  {2, true, false},  {2, false, true},
	                       {3, true, true},  {3, false, false}, {0xFFFFFFFF, false, false}};
	for (const SCase& c : cases)
	{
		action.Mode = c.mode;
		Target->setVisible(c.before);
		// The action looks up its target by identifier through the scene manager; Current is only
		// the node it was called from.
		action.execute(Current, Smgr);
		EXPECT_EQ(c.after, Target->isVisible()) << "mode " << c.mode << " from " << c.before;
	}

	// Toggling twice restores what was there.
	action.Mode = 2;
	Target->setVisible(true);
	action.execute(Current, Smgr);
	action.execute(Current, Smgr);
	EXPECT_TRUE(Target->isVisible());
}

TEST_F(NodeActions, TheTargetIsTheCurrentNodeOrTheFirstNodeWithTheIdentifier)
{
	// A second node with identifier 2 in a branch after the target's: the search from
	// the root finds the target first.
	scene::ISceneNode* deeper = Smgr->addEmptySceneNode(Smgr->addEmptySceneNode(0, 9), 2);
	CTNActionMakeSceneNodeInvisible action;
	action.Mode = 0;

	// The deeper node with identifier 2 sits in a branch added after Target, so the search from
	// the root reaches Target first.
	action.Target.NodeId = 2;
	action.execute(Current, Smgr);
	EXPECT_FALSE(Target->isVisible());
	EXPECT_TRUE(deeper->isVisible());

	// UseCurrentNode wins over NodeId, which is still 2 here, so the node the action was called
	// from is hidden.
	action.Target.UseCurrentNode = true;
	action.execute(Current, Smgr);
	EXPECT_FALSE(Current->isVisible());

	// Identifier -1 names nothing, not even the root whose identifier it is.
	Current->setVisible(true);
	action.Target.UseCurrentNode = false;
	action.Target.NodeId = -1;
	action.execute(Current, Smgr);
	// The root keeps its visibility even though -1 is its own identifier.
	EXPECT_TRUE(Smgr->getRootSceneNode()->isVisible());
	EXPECT_TRUE(Current->isVisible());
}

TEST_F(NodeActions, NothingHappensWithoutNodeOrSceneManager)
{
	CRef<ITNAction> actions[] = {
	    CRef<ITNAction>::adopt(new CTNActionMakeSceneNodeInvisible()),
	    CRef<ITNAction>::adopt(new CTNActionChangeSceneNodePosition()),
	    CRef<ITNAction>::adopt(new CTNActionChangeSceneNodeRotation()),
	    CRef<ITNAction>::adopt(new CTNActionChangeSceneNodeScale()),
	    CRef<ITNAction>::adopt(new CTNActionChangeSceneNodeTexture()),
	    CRef<ITNAction>::adopt(new CTNActionSetSceneNodeAnimation()),
	};
	// Values far from the defaults, so any step that wrongly acted would show in the position,
	// rotation or scale checks below.
	static_cast<CTNActionChangeSceneNodePosition*>(actions[1].get())->Vector.set(9.f, 9.f, 9.f);
	static_cast<CTNActionChangeSceneNodeRotation*>(actions[2].get())->Rotation.set(9.f, 9.f, 9.f);
	static_cast<CTNActionChangeSceneNodeScale*>(actions[3].get())->Scale.set(9.f, 9.f, 9.f);
	for (const CRef<ITNAction>& action : actions)
	{
		// The node selections below name the current node, a missing node and the target.
		for (int choice = 0; choice < 3; ++choice)
		{
			CRef<io::IAttributes> a =
			    CRef<io::IAttributes>::adopt(Device->getFileSystem()->createEmptyAttributes(0));
			// The selection is read from this attribute string: the current node, a node "#555"
			// that does not exist, or Target by "#2".
			a->addString("Change which SceneNode", choice == 0   ? "[the current scene node]"
			                                       : choice == 1 ? "#555"
			                                                     : "#2");
			action->deserializeAttributes(a.get(), 0);
			// A missing node, a missing scene manager, or both, must each leave everything as it
			// was, whichever selection was read.
			action->execute(0, Smgr);
			action->execute(Current, 0);
			action->execute(0, 0);
			// Only the missing node "#555" is also run with both pointers set, since the other
			// selections name real nodes and would act.
			if (choice == 1)
				action->execute(Current, Smgr);
		}
	}
	// Both nodes must still have engine defaults: visible, no rotation, unit scale and no
	// animators.
	for (scene::ISceneNode* node : {Current, Target})
	{
		EXPECT_TRUE(node->isVisible());
		expectNear(core::vector3df(0.f, 0.f, 0.f), node->getRotation(), "rotation");
		expectNear(core::vector3df(1.f, 1.f, 1.f), node->getScale(), "scale");
		EXPECT_TRUE(node->getAnimators().empty());
	}
	expectNear(core::vector3df(1.f, 2.f, 3.f), Target->getPosition(), "position");
	expectNear(core::vector3df(0.f, 0.f, 0.f), Current->getPosition(), "position");
}

TEST_F(NodeActions, PositionModes)
{
	scene::ISceneNode* relative = Smgr->addEmptySceneNode(0, 3);
	relative->setPosition(core::vector3df(10.f, 0.f, 0.f));
	Current->setPosition(core::vector3df(0.f, -5.f, 0.f));
	struct SCase
	{
		const char* what;
		u32 mode;
		s32 relativeId;
		bool relativeIsCurrent;
		core::vector3df expected;
	};
	// Worked numbers with Vector (4, 5, 6). Mode 1 adds it to (1, 2, 3), giving (5, 7, 9).
	// Relative to node 3 at (10, 0, 0) gives (14, 5, 6). Relative to Current at (0, -5, 0) gives
	// (4, 0, 6). No relative node, a missing one, or mode 4 leave (1, 2, 3).
	const SCase cases[] = {
	    {"fixed", 0, -1, false, core::vector3df(4.f, 5.f, 6.f)},
	    {"by vector", 1, -1, false, core::vector3df(5.f, 7.f, 9.f)},
	    {"relative to a node", 2, 3, false, core::vector3df(14.f, 5.f, 6.f)},
	    {"relative to the current node", 2, -1, true, core::vector3df(4.f, 0.f, 6.f)},
	    {"relative to no node", 2, -1, false, core::vector3df(1.f, 2.f, 3.f)},
	    {"relative to a missing node", 2, 404, false, core::vector3df(1.f, 2.f, 3.f)},
	    {"unknown mode", 4, -1, false, core::vector3df(1.f, 2.f, 3.f)},
	};
	for (const SCase& c : cases)
	{
		// Reset before every case, because the adding and relative modes depend on where Target
		// starts.
		Target->setPosition(core::vector3df(1.f, 2.f, 3.f));
		CTNActionChangeSceneNodePosition action;
		action.Mode = c.mode;
		action.Target.NodeId = 2;
		action.Vector.set(4.f, 5.f, 6.f);
		action.RelativeNode.NodeId = c.relativeId;
		action.RelativeNode.UseCurrentNode = c.relativeIsCurrent;
		action.execute(Current, Smgr);
		expectNear(c.expected, Target->getPosition(), c.what);
	}
}

TEST_F(NodeActions, MoveIntoFacingDirectionFollowsTheNodesOwnXAxis)
{
	// The node is turned 90 degrees about Y inside a parent turned another 90: its own
	// X axis in world space is then -X. The vector's direction does not matter, only its
	// length 5.
	scene::ISceneNode* parent = Smgr->addEmptySceneNode(0, 10);
	// Two turns of 90 degrees about Y add up to 180, which maps the node's +X onto world -X.
	parent->setRotation(core::vector3df(0.f, 90.f, 0.f));
	scene::ISceneNode* node = Smgr->addEmptySceneNode(parent, 11);
	node->setRotation(core::vector3df(0.f, 90.f, 0.f));
	node->setPosition(core::vector3df(1.f, 1.f, 1.f));
	// The parent is updated first, because the child's absolute transform is built from its
	// parent's.
	parent->updateAbsolutePosition();
	node->updateAbsolutePosition();
	core::vector3df axis(1.f, 0.f, 0.f);
	node->getAbsoluteTransformation().rotateVect(axis);
	expectNear(core::vector3df(-1.f, 0.f, 0.f), axis, "world X axis of the node");

	CTNActionChangeSceneNodePosition action;
	action.Mode = 3;
	action.Target.NodeId = 11;
	// A vector of length 5, with sqrt(9 + 16) = 5, and no X component, so only its length can move
	// the node along X.
	action.Vector.set(0.f, 3.f, 4.f);
	action.execute(Current, Smgr);
	// From (1, 1, 1), a step of 5 along -X ends at (-4, 1, 1).
	expectNear(core::vector3df(-4.f, 1.f, 1.f), node->getPosition(), "moved 5 along -X");
}

TEST_F(NodeActions, AnimatedMoveFlyesToTheDestinationAndLetsGo)
{
	CTNActionChangeSceneNodePosition action;
	action.Mode = 1;
	action.Target.NodeId = 2;
	action.Vector.set(10.f, 0.f, 0.f);
	action.Animated = true;
	action.TimeMs = 1000;
	// The destination is (1, 2, 3) + (10, 0, 0) = (11, 2, 3), reached over 1000 ms.
	action.execute(Current, Smgr);
	// Nothing moves until the node is animated.
	expectNear(core::vector3df(1.f, 2.f, 3.f), Target->getPosition(), "before the first frame");
	// The animated move must add exactly one animator rather than set the position.
	ASSERT_EQ(1u, Target->getAnimators().size());

	// Without a device clock at hand the move starts at the first frame.
	animate(Target, 5000);
	expectNear(core::vector3df(1.f, 2.f, 3.f), Target->getPosition(), "start");
	animate(Target, 5500);
	// 500 of 1000 ms gone: X is 1 + 10 * 0.5 = 6.
	expectNear(core::vector3df(6.f, 2.f, 3.f), Target->getPosition(), "half way");
	animate(Target, 6000);
	// At the end time the node sits on the destination and the animator has removed itself.
	expectNear(core::vector3df(11.f, 2.f, 3.f), Target->getPosition(), "arrived");
	EXPECT_TRUE(Target->getAnimators().empty());

	// A time of 0 moves at once, without an animator; so does a move not animated.
	action.TimeMs = 0;
	action.execute(Current, Smgr);
	// Adds (10, 0, 0) again to (11, 2, 3), giving (21, 2, 3).
	expectNear(core::vector3df(21.f, 2.f, 3.f), Target->getPosition(), "time 0");
	EXPECT_TRUE(Target->getAnimators().empty());
}

TEST_F(NodeActions, AnimatedMoveRelativeToAMissingNodeStaysWhereItIs)
{
	CTNActionChangeSceneNodePosition action;
	action.Mode = 2;
	action.Target.NodeId = 2;
	action.RelativeNode.NodeId = 404;
	action.Vector.set(10.f, 10.f, 10.f);
	action.Animated = true;
	action.TimeMs = 100;
	action.execute(Current, Smgr);
	animate(Target, 0);
	animate(Target, 50);
	animate(Target, 100);
	// The relative node 404 does not exist, so no position is computed. After frames through the
	// end time no animator remains, and Target has not moved.
	expectNear(core::vector3df(1.f, 2.f, 3.f), Target->getPosition(), "stayed");
	EXPECT_TRUE(Target->getAnimators().empty());
}

TEST_F(NodeActions, RotationSetAddAndTurnOverTime)
{
	Target->setRotation(core::vector3df(0.f, 30.f, 0.f));
	CTNActionChangeSceneNodeRotation action;
	action.Target.NodeId = 2;
	action.Rotation.set(0.f, 60.f, 0.f);

	action.Mode = 1;
	// Mode 1 adds: 30 + 60 = 90 about Y.
	action.execute(Current, Smgr);
	expectNear(core::vector3df(0.f, 90.f, 0.f), Target->getRotation(), "rotate by");
	action.Mode = 0;
	action.execute(Current, Smgr);
	expectNear(core::vector3df(0.f, 60.f, 0.f), Target->getRotation(), "set");
	// Unlike the unknown modes of position and scale, an unknown rotation mode sets the rotation
	// to zero.
	action.Mode = 7;
	action.execute(Current, Smgr);
	expectNear(core::vector3df(0.f, 0.f, 0.f), Target->getRotation(), "unknown mode zeroes");

	// Animated: the turn starts on the device clock (here the animator's start time).
	action.Mode = 0;
	action.Animated = true;
	action.TimeMs = 1000;
	action.execute(Current, Smgr);
	ASSERT_EQ(1u, Target->getAnimators().size());
	// The start time is read back from the animator rather than guessed, since it comes from the
	// device clock.
	CTNRotationAnimator* turn = dynamic_cast<CTNRotationAnimator*>(*Target->getAnimators().begin());
	ASSERT_TRUE(turn);
	EXPECT_EQ(1000u, turn->getEndTime() - turn->getStartTime());
	const u32 start = turn->getStartTime();
	animate(Target, start + 500);
	// Turning from 0 to 60 over 1000 ms, at 500 ms the node is at 30.
	expectNear(core::vector3df(0.f, 30.f, 0.f), Target->getRotation(), "half way");
	animate(Target, start + 1000);
	expectNear(core::vector3df(0.f, 60.f, 0.f), Target->getRotation(), "ends at the target");
	EXPECT_TRUE(Target->getAnimators().empty());

	// A turn of 0 ms happens at once.
	action.Rotation.set(0.f, 10.f, 0.f);
	action.TimeMs = 0;
	action.execute(Current, Smgr);
	expectNear(core::vector3df(0.f, 10.f, 0.f), Target->getRotation(), "time 0");
	EXPECT_TRUE(Target->getAnimators().empty());
}

TEST_F(NodeActions, RotationAnimatorSurvivesTimerWrapAndNonFiniteTargets)
{
	// The turn lasts 0x200 ms and starts 0x100 ms before the u32 timer wraps, so its end time
	// wraps past zero.
	const u32 start = 0xFFFFFF00u;
	CRef<scene::ISceneNodeAnimator> wrap =
	    CRef<scene::ISceneNodeAnimator>::adopt(new CTNRotationAnimator(
	        core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 80.f, 0.f), start, start + 0x200));
	Target->addAnimator(wrap.get());
	// start + 0x100 wraps to 0, which is half of the turn's length, so the node is at 40 of 80
	// degrees.
	animate(Target, start + 0x100);
	expectNear(core::vector3df(0.f, 40.f, 0.f), Target->getRotation(), "across the wrap");

	const f32 inf = std::numeric_limits<f32>::infinity();
	Target->removeAnimators();
	// A rotation of 5 that neither the animator's start of 0 nor its infinite end could produce,
	// so any write would show.
	Target->setRotation(core::vector3df(0.f, 5.f, 0.f));
	CRef<scene::ISceneNodeAnimator> broken =
	    CRef<scene::ISceneNodeAnimator>::adopt(new CTNRotationAnimator(
	        core::vector3df(0.f, 0.f, 0.f), core::vector3df(inf, 0.f, 0.f), 0, 100));
	Target->addAnimator(broken.get());
	animate(Target, 50);
	// Past the end time of 100 the animator is gone without having written a rotation.
	animate(Target, 200);
	expectNear(core::vector3df(0.f, 5.f, 0.f), Target->getRotation(), "untouched");
	EXPECT_TRUE(Target->getAnimators().empty());
}

TEST_F(NodeActions, ScaleSetAndMultiply)
{
	Target->setScale(core::vector3df(2.f, 3.f, 4.f));
	CTNActionChangeSceneNodeScale action;
	action.Target.NodeId = 2;
	action.Scale.set(0.5f, 2.f, -1.f);
	action.Mode = 1;
	action.execute(Current, Smgr);
	// Multiplication is per component: (2, 3, 4) * (0.5, 2, -1) = (1, 6, -4). A negative factor is
	// taken as it is.
	expectNear(core::vector3df(1.f, 6.f, -4.f), Target->getScale(), "multiply");
	action.Mode = 0;
	action.execute(Current, Smgr);
	expectNear(core::vector3df(0.5f, 2.f, -1.f), Target->getScale(), "set");
	action.Mode = 2;
	action.Scale.set(9.f, 9.f, 9.f);
	action.execute(Current, Smgr);
	// Mode 2 is unknown for scale, so the scale of the step before stays.
	expectNear(core::vector3df(0.5f, 2.f, -1.f), Target->getScale(), "unknown mode");
}

TEST_F(NodeActions, TextureReplacesLayerZeroOfEveryMaterial)
{
	video::IVideoDriver* driver = Device.driver();
	video::ITexture* stone = driver->addTexture(core::dimension2d<u32>(2, 2), "stone");
	video::ITexture* detail = driver->addTexture(core::dimension2d<u32>(2, 2), "detail");
	video::ITexture* wood = driver->addTexture(core::dimension2d<u32>(2, 2), "wood");
	// Three buffers, each with stone on layer 0 and detail on layer 1. Each buffer is dropped once
	// the mesh holds it.
	scene::SMesh* mesh = new scene::SMesh();
	for (int i = 0; i < 3; ++i)
	{
		scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
		buffer->Material.setTexture(0, stone);
		buffer->Material.setTexture(1, detail);
		mesh->addMeshBuffer(buffer);
		buffer->drop();
	}
	scene::IMeshSceneNode* node = Smgr->addMeshSceneNode(mesh, 0, 20);
	// The node now holds the mesh, so the test's own reference is released.
	mesh->drop();
	ASSERT_EQ(3u, node->getMaterialCount());

	CTNActionChangeSceneNodeTexture action;
	action.Target.NodeId = 20;
	// The texture is given through setTexture rather than a field.
	action.setTexture(wood);
	action.execute(Current, Smgr);
	for (u32 i = 0; i < 3; ++i)
	{
		EXPECT_EQ(wood, node->getMaterial(i).getTexture(0)) << i;
		// Only layer 0 changes; layer 1 keeps detail in every material.
		EXPECT_EQ(detail, node->getMaterial(i).getTexture(1)) << i;
	}

	// No texture clears layer 0; a node without materials is left alone.
	action.setTexture(0);
	action.execute(Current, Smgr);
	EXPECT_EQ(0, node->getMaterial(2).getTexture(0));
	EXPECT_EQ(detail, node->getMaterial(2).getTexture(1));
	action.Target.NodeId = 2;
	// Target is an empty node with no materials. The test only requires this call to run without
	// failure.
	action.execute(Current, Smgr);
}

TEST_F(NodeActions, TextureOfAnOverlayIsItsImage)
{
	video::ITexture* picture = Device.driver()->addTexture(core::dimension2d<u32>(2, 2), "pic");
	// Created under the root with identifier 30. The parent keeps it, so the test's reference is
	// dropped at once.
	CDravel2DOverlayNode* overlay = new CDravel2DOverlayNode(Smgr->getRootSceneNode(), Smgr, 30,
	                                                         Device->getGUIEnvironment(), 0);
	overlay->drop();
	CTNActionChangeSceneNodeTexture action;
	action.Target.NodeId = 30;
	action.setTexture(picture);
	action.execute(Current, Smgr);
	// For an overlay node the action sets its image instead of a material layer.
	EXPECT_EQ(picture, overlay->getImage());
	action.setTexture(0);
	action.execute(Current, Smgr);
	EXPECT_EQ(0, overlay->getImage());
}

namespace
{
//! A skinned mesh of one joint keyed at frames 0 and 50, with named ranges.
scene::ISkinnedMesh* makeSkinnedMesh(scene::ISceneManager* smgr)
{
	// The caller owns the returned mesh; the test drops it when it is done.
	scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
	scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
	// One triangle with positions (0,0,0), (1,0,0) and (2,1,0), so the mesh has something to skin.
	for (u32 v = 0; v < 3; ++v)
		buffer->Vertices_Standard.push_back(
		    video::S3DVertex((f32)v, (f32)(v == 2), 0, 0, 0, -1, video::SColor(0xffffffff), 0, 0));
	for (u16 v = 0; v < 3; ++v)
		buffer->Indices.push_back(v);
	scene::ISkinnedMesh::SJoint* joint = mesh->addJoint();
	joint->Name = "root";
	// Keys at frames 0 and 50 with X equal to the frame, so the mesh has a frame range for the
	// named ranges to fall inside.
	for (f32 frame : {0.f, 50.f})
	{
		scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(joint);
		key->frame = frame;
		key->position = core::vector3df(frame, 0, 0);
	}
	// Called after every buffer, joint and key is in place.
	mesh->finalize();
	return mesh;
}
} // namespace

TEST_F(NodeActions, AnimationByNameOnSkinnedMeshes)
{
	scene::ISkinnedMesh* mesh = makeSkinnedMesh(Smgr);
	// The fractional bounds check truncation: 10.7 becomes 10 and 20.9 becomes 20.
	scene::SAnimationRange* walk =
	    scene::CSkinnedMeshRanges::getForMesh(mesh)->addRange("Walk", 10.7f, 20.9f);
	walk->Speed = 0.05f;
	scene::CSkinnedMeshRanges::getForMesh(mesh)->addRange("Idle", 30.f, 40.f);
	// A Dravel node on the root with identifier 40 and the device timer; the root keeps it, so the
	// test drops its reference.
	scene::CDravelAnimatedMeshSceneNode* node = new scene::CDravelAnimatedMeshSceneNode(
	    Smgr->getRootSceneNode(), Smgr, 40, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
	    core::vector3df(1, 1, 1), mesh, Device->getTimer());
	node->drop();
	// A node speed different from Walk's 0.05, so the checks can tell which speed was applied.
	node->setAnimationSpeed(0.01f);

	CTNActionSetSceneNodeAnimation action;
	action.Target.NodeId = 40;

	// Named range, letter case ignored, frames truncated, its speed taken.
	action.AnimationName = "wALK";
	action.Loop = true;
	action.execute(Current, Smgr);
	EXPECT_EQ(10, node->getStartFrame());
	EXPECT_EQ(20, node->getEndFrame());
	EXPECT_FLOAT_EQ(0.05f, node->getAnimationSpeed());
	EXPECT_TRUE(node->getLoopMode());

	// A range without a speed keeps the node's.
	action.AnimationName = "Idle";
	action.Loop = false;
	action.execute(Current, Smgr);
	EXPECT_EQ(30, node->getStartFrame());
	EXPECT_EQ(40, node->getEndFrame());
	// The speed is still the 0.05 taken from Walk, because Idle sets none.
	EXPECT_FLOAT_EQ(0.05f, node->getAnimationSpeed());
	EXPECT_FALSE(node->getLoopMode());

	// An unknown name changes nothing, not even the loop mode.
	action.AnimationName = "Dance";
	action.Loop = true;
	action.execute(Current, Smgr);
	EXPECT_EQ(30, node->getStartFrame());
	// The frames and the loop mode are still those left by Idle.
	EXPECT_FALSE(node->getLoopMode());

	// "all" is every frame; "NONE" the first only.
	action.AnimationName = "all";
	action.execute(Current, Smgr);
	EXPECT_EQ(0, node->getStartFrame());
	EXPECT_EQ((s32)mesh->getFrameCount() - 1, node->getEndFrame());
	// The loop mode is true because Loop was set to true before the unknown name and not changed
	// since.
	EXPECT_TRUE(node->getLoopMode());
	action.AnimationName = "NONE";
	action.Loop = false;
	action.execute(Current, Smgr);
	EXPECT_EQ(0, node->getStartFrame());
	EXPECT_EQ(0, node->getEndFrame());
	EXPECT_FALSE(node->getLoopMode());

	// Other node kinds are left alone.
	action.Target.NodeId = 2;
	action.AnimationName = "Walk";
	// Target is an empty scene node; the call must simply do nothing to it.
	action.execute(Current, Smgr);

	mesh->drop();
	// Releases the range tables that getForMesh filled, so the ranges do not outlive this test.
	scene::CSkinnedMeshRanges::releaseAll();
}

TEST_F(NodeActions, AnimationNeedsASkinnedMesh)
{
	// A key-framed mesh of the engine: not skinned, so nothing changes.
	scene::SAnimatedMesh* frames = new scene::SAnimatedMesh();
	scene::SMesh* frame = new scene::SMesh();
	frames->addMesh(frame);
	frames->addMesh(frame);
	frame->drop();
	scene::IAnimatedMeshSceneNode* node = Smgr->addAnimatedMeshSceneNode(frames, 0, 41);
	frames->drop();
	// A loop of frame 1 only. On a skinned mesh "None" would set frame 0, so a start still at 1
	// shows nothing was applied.
	node->setFrameLoop(1, 1);
	CTNActionSetSceneNodeAnimation action;
	action.Target.NodeId = 41;
	action.AnimationName = "None";
	action.Loop = true;
	action.execute(Current, Smgr);
	EXPECT_EQ(1, node->getStartFrame());
}

// Settings read from a document may hold NaN or infinity: a position, rotation or scale
// computed from them is never given to the node, at once or animated.
TEST_F(NodeActions, NonFiniteResultsLeaveTheNodeAsItWas)
{
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	const f32 inf = std::numeric_limits<f32>::infinity();
	const core::vector3df position(1.f, 2.f, 3.f), rotation(0.f, 30.f, 0.f), scale(2.f, 2.f, 2.f);
	// One bad value on each axis: NaN in X, +inf in Y, -inf in Z.
	for (const core::vector3df& bad :
	     {core::vector3df(nan, 0.f, 0.f), core::vector3df(0.f, inf, 0.f),
	      core::vector3df(0.f, 0.f, -inf)})
	{
		for (bool animated : {false, true})
		{
			// Everything is reset each round, so a change from an earlier round cannot hide or
			// fake a change in this one.
			Target->removeAnimators();
			Target->setPosition(position);
			Target->setRotation(rotation);
			Target->setScale(scale);

			CTNActionChangeSceneNodePosition move;
			move.Target.NodeId = 2;
			// Adding a non-finite vector makes the target position non-finite.
			move.Mode = 1;
			move.Vector = bad;
			move.Animated = animated;
			move.execute(Current, Smgr);

			CTNActionChangeSceneNodeRotation turn;
			turn.Target.NodeId = 2;
			turn.Mode = 0;
			turn.Rotation = bad;
			turn.Animated = animated;
			turn.execute(Current, Smgr);

			CTNActionChangeSceneNodeScale grow;
			grow.Target.NodeId = 2;
			// Multiplying by a non-finite factor makes the scale non-finite. The scale action has
			// no animated form here, so it runs the same way in both rounds.
			grow.Mode = 1;
			grow.Scale = bad;
			grow.execute(Current, Smgr);

			// Two frames far apart let any animator the actions may have added run, and reach its
			// end if its duration is short enough.
			animate(Target, 500);
			animate(Target, 5000);
			expectNear(position, Target->getPosition(), "position");
			expectNear(rotation, Target->getRotation(), "rotation");
			expectNear(scale, Target->getScale(), "scale");
			EXPECT_TRUE(Target->getAnimators().empty());
		}
	}
}
