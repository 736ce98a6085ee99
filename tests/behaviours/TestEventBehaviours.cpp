// Click, hover, key, proximity and timer behaviours on a headless device: events go
// through the scene host's real dispatch, frames are the scene manager's drawAll, the
// lists are real action lists. Event times come from a clock the test sets, since the
// behaviours stamp events with real time.
#include "actions/CTNActionHandler.h"
#include "actions/ITNAction.h"
#include "behaviours/CBehaviourSceneRules.h"
#include "behaviours/CDravelAnimatorOnClick.h"
#include "behaviours/CDravelAnimatorOnCollide.h"
#include "behaviours/CDravelAnimatorOnKeyPress.h"
#include "behaviours/CDravelAnimatorOnMouseMove.h"
#include "behaviours/CDravelAnimatorTimer.h"
#include "format/DravelFormat.h"
#include "format/IDravelBehaviourFactory.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CNodePicking.h"
#include "nodes/NodeTestSupport.h"
#include "runtime/CBehaviourSceneHost.h"
#include "runtime/CDravelFactories.h"
#include "runtime/CSceneStarter.h"
#include "scenes/SceneTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace irr;
using namespace nodetest;

namespace
{
//! Real time set by the test; the virtual time is not used by these behaviours.
class CTestClock : public ITimer
{
public:
	// Tests move Real by hand to age clicks, key triggers, hover checks and timer intervals.
	u32 getRealTime() const override { return Real; }
	RealTimeDate getRealTimeAndDate() const override { return RealTimeDate(); }
	// Virtual time stays 0 and every setter is ignored, so the clock changes only when a test
	// writes Real.
	u32 getTime() const override { return 0; }
	void setTime(u32) override {}
	void stop() override {}
	void start() override {}
	void setSpeed(f32) override {}
	f32 getSpeed() const override { return 1.f; }
	bool isStopped() const override { return false; }
	void tick() override {}

	// Starts at 1000 rather than 0; tests add to it or set it near the 32-bit wrap.
	u32 Real = 1000;
};

//! The nodes an action ran with, in order.
struct SRunLog
{
	// Filled in execute order, so the count is the number of runs and each entry is the node
	// passed to that run.
	std::vector<scene::ISceneNode*> Nodes;
	size_t count() const { return Nodes.size(); }
};

//! An action that writes the node it runs with into a log (clones write into the same).
class CLoggingAction : public ITNAction
{
public:
	// The log is not owned; it must outlive this action and every clone of it.
	explicit CLoggingAction(SRunLog* log) : Log(log) {}
	u32 getType() const override { return 99; }
	// The clone writes to the same log, so runs through a copied list (for instance a cloned
	// behaviour's list) are counted together with the original's.
	ITNAction* clone() const override { return new CLoggingAction(Log); }
	void execute(scene::ISceneNode* node, scene::ISceneManager*) override
	{
		Log->Nodes.push_back(node);
	}
	// The logging action stores nothing, so it writes no attributes or payload bytes and reads
	// none.
	void serializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) const override {}
	void deserializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) override {}
	void writePayload(CDravelSerializer*) override {}
	void readPayload(CDravelDeserializer*) override {}

private:
	SRunLog* Log;
};

//! Two small triangles in opposite corners of the square (-10,-10)..(10,10): the box of
//! the mesh covers the centre, its triangles do not.
scene::IMesh* createCornerTriangles()
{
	// One triangle near (-10, -10) and one near (10, 10). Their common box covers the origin but
	// neither triangle does, so a click at the centre misses a triangle test and hits a box test.
	scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
	const video::SColor white(255, 255, 255, 255);
	const core::vector3df points[] = {{-10, -10, 0}, {-10, -6, 0}, {-6, -10, 0},
	                                  {10, 10, 0},   {6, 10, 0},   {10, 6, 0}};
	for (const core::vector3df& p : points)
		buffer->Vertices.push_back(video::S3DVertex(p, core::vector3df(0, 0, -1), white, {0, 0}));
	// Consecutive indices 0 to 5 give exactly the two triangles.
	for (u16 i = 0; i < 6; ++i)
		buffer->Indices.push_back(i);
	buffer->recalculateBoundingBox();
	scene::SMesh* mesh = new scene::SMesh();
	mesh->addMeshBuffer(buffer);
	mesh->recalculateBoundingBox();
	// The mesh keeps its own reference to the buffer.
	buffer->drop();
	return mesh;
}

// Every field is set, so the behaviours see no uninitialised values. The position defaults to the
// screen origin.
SEvent mouseEvent(EMOUSE_INPUT_EVENT kind, core::position2di at = core::position2di(0, 0))
{
	SEvent event;
	event.EventType = EET_MOUSE_INPUT_EVENT;
	event.MouseInput.Event = kind;
	event.MouseInput.X = at.X;
	event.MouseInput.Y = at.Y;
	event.MouseInput.Wheel = 0.f;
	event.MouseInput.Shift = false;
	event.MouseInput.Control = false;
	event.MouseInput.ButtonStates = 0;
	return event;
}

// No character and no modifier keys, so only Key and PressedDown vary between events.
SEvent keyEvent(EKEY_CODE key, bool down)
{
	SEvent event;
	event.EventType = EET_KEY_INPUT_EVENT;
	event.KeyInput.Key = key;
	event.KeyInput.PressedDown = down;
	event.KeyInput.Char = 0;
	event.KeyInput.Shift = false;
	event.KeyInput.Control = false;
	return event;
}

class EventBehaviours : public ::testing::Test
{
protected:
	// Smgr is set from Device before Host and Clock use it. This relies on Device being declared
	// first among the members.
	EventBehaviours()
	    : Smgr(Device.smgr()), Host(new CBehaviourSceneHost(Smgr, Device->getCursorControl())),
	      Clock(new CTestClock())
	{
		// The camera sits 50 units in front of the origin looking at it, so nodes placed at the
		// origin project near the screen centre.
		Camera = new CDravelCameraSceneNode(0, Smgr->getRootSceneNode(), Smgr, 1,
		                                    core::vector3df(0, 0, -50), core::vector3df(0, 0, 0));
		// The scene graph keeps the camera alive after this drop.
		Camera->drop();
		// Updated now so screenPosition projects correctly before the first drawAll.
		Camera->updateAbsolutePosition();
		Smgr->setActiveCamera(Camera);
	}
	~EventBehaviours() override
	{
		// Behaviours leave the registry before the scene goes, as at shutdown.
		CBehaviourSceneRules::assignSceneHost(Smgr->getRootSceneNode(), 0);
		// The host goes only after every behaviour has left its registry; then the fixture's own
		// clock reference is released.
		Host.reset();
		Clock->drop();
	}

	//! A new list with one logging action; one reference for the caller.
	ITNActionHandler* createList(SRunLog& log)
	{
		// A fresh list with one logging action. After the local drop the list keeps the action,
		// and the caller gets the list's single reference.
		CTNActionHandler* list = new CTNActionHandler();
		ITNAction* action = new CLoggingAction(&log);
		list->addAction(action);
		action->drop();
		return list;
	}

	// Hands the behaviour its list (when a log is given), then gives the behaviour to the node.
	// The returned pointer stays valid while the node lives.
	template <class T>
	T* attach(T* behaviour, scene::ISceneNode* node, SRunLog* log = 0)
	{
		if (log)
		{
			ITNActionHandler* list = createList(*log);
			behaviour->setActionList(list);
			list->drop();
		}
		node->addAnimator(behaviour);
		behaviour->drop();
		return behaviour;
	}

	// Takes over one reference to mesh, so callers pass a freshly created mesh and do not drop it
	// themselves. The node belongs to the scene graph; its absolute position is updated so
	// projection and picking see it before a frame.
	CDravelMeshSceneNode* addMesh(scene::IMesh* mesh, const core::vector3df& position, s32 id = 5)
	{
		CDravelMeshSceneNode* node =
		    new CDravelMeshSceneNode(0, Smgr->getRootSceneNode(), Smgr, id, position,
		                             core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), mesh);
		node->drop();
		mesh->drop();
		node->updateAbsolutePosition();
		return node;
	}

	CDravelAnimatorOnClick* addOnClick(scene::ISceneNode* node, SRunLog& log)
	{
		// The click clock is given the test clock, so a pending click's age is measured in the
		// test's real time.
		CDravelAnimatorOnClick* click = new CDravelAnimatorOnClick(Smgr);
		click->getClock().setTimer(Clock);
		return attach(click, node, &log);
	}

	// Projects through the fixture camera, giving the pixel where a point at that world position
	// appears.
	core::position2di screenPosition(const core::vector3df& where)
	{
		return Smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(where, Camera);
	}

	//! A 20-unit cube mesh, one reference for the caller.
	scene::IMesh* createCube()
	{
		// A cube 20 units on a side, so its half extent is 10.
		return Smgr->getGeometryCreator()->createCubeMesh(core::vector3df(20, 20, 20));
	}

	// drawAll animates every visible node; behaviours act only inside these calls.
	void frame() { Smgr->drawAll(); }
	// True when something in the dispatch chain consumed the event.
	bool post(const SEvent& event) { return Host->postEvent(event); }
	// A press followed by a release at the same point; the click test shows a press alone runs
	// nothing.
	void click(core::position2di at)
	{
		post(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, at));
		post(mouseEvent(EMIE_LMOUSE_LEFT_UP, at));
	}

	CTestDevice Device;
	scene::ISceneManager* Smgr;
	std::unique_ptr<CBehaviourSceneHost> Host;
	CTestClock* Clock;
	CDravelCameraSceneNode* Camera;
};
} // namespace

// --- on click -----------------------------------------------------------------------------------

TEST_F(EventBehaviours, ClickOnTheNodeRunsTheListInTheNextFrameNotDuringDispatch)
{
	// A cube at the origin, in the middle of the camera's view.
	CDravelMeshSceneNode* box = addMesh(createCube(), core::vector3df(0, 0, 0));
	SRunLog log;
	CDravelAnimatorOnClick* onClick = addOnClick(box, log);
	EXPECT_FALSE(onClick->isRegistered()) << "registers with its first frame on a node";
	frame();
	ASSERT_TRUE(onClick->isRegistered());
	// The one on-click behaviour is the only receiver with the host.
	EXPECT_EQ(1u, Host->getEventReceiverCount());

	const core::position2di centre = screenPosition(box->getAbsolutePosition());
	// The behaviour records the press but does not consume it.
	EXPECT_FALSE(post(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, centre)));
	frame();
	EXPECT_EQ(0u, log.count()) << "a press is no click";
	EXPECT_FALSE(post(mouseEvent(EMIE_LMOUSE_LEFT_UP, centre))) << "never consumes";
	EXPECT_EQ(0u, log.count()) << "nothing runs inside event dispatch";
	frame();
	ASSERT_EQ(1u, log.count());
	EXPECT_EQ(box, log.Nodes[0]);
	frame();
	EXPECT_EQ(1u, log.count()) << "a click runs the list once";

	// A point near the screen's top-left corner, well away from the projected cube.
	click(core::position2di(3, 3));
	frame();
	EXPECT_EQ(1u, log.count()) << "beside the node";

	// The node must still be under the release position when the frame runs.
	click(centre);
	// The release happened over the node, but by the time of the frame the node is 200 units to
	// the side, so the pending click misses.
	box->setPosition(core::vector3df(200, 0, 0));
	box->updateAbsolutePosition();
	frame();
	EXPECT_EQ(1u, log.count());
	box->setPosition(core::vector3df(0, 0, 0));
	box->updateAbsolutePosition();

	// A click waits less than 1.5 s of real time; a newer click replaces a stale one.
	click(centre);
	// Exactly 1.5 s is already stale, so the limit is strictly less.
	Clock->Real += 1500;
	frame();
	EXPECT_EQ(1u, log.count()) << "stale click";
	// A later frame runs nothing either: the stale click was dropped, not kept waiting.
	Clock->Real += 100000;
	frame();
	EXPECT_EQ(1u, log.count());
	click(centre);
	// 1499 ms is under the limit, so this click runs the list.
	Clock->Real += 1499;
	frame();
	EXPECT_EQ(2u, log.count());

	// Clicks across the wrap of the 32-bit clock still count.
	Clock->Real = 0xFFFFFF00u;
	click(centre);
	// In u32 arithmetic, 0x100 - 0xFFFFFF00 = 0x200 = 512 ms, well under 1.5 s.
	Clock->Real = 0x100u;
	frame();
	EXPECT_EQ(3u, log.count());

	// An invisible node runs no frame; a click made meanwhile is stale when it shows again.
	click(centre);
	box->setVisible(false);
	// This frame skips the invisible node, so the pending click is not handled yet.
	frame();
	// By the next frame the click is 2000 ms old, past the 1.5 s limit.
	Clock->Real += 2000;
	box->setVisible(true);
	frame();
	EXPECT_EQ(3u, log.count());
}

TEST_F(EventBehaviours, WallsOfTheWorldHideNodesFromClicksUnlessOcclusionIsOff)
{
	CDravelMeshSceneNode* target = addMesh(createCube(), core::vector3df(0, 0, 0));
	// A plain engine node takes the bounding box test.
	scene::ISceneNode* cube = Smgr->addCubeSceneNode(20.f, 0, 6, core::vector3df(25, 0, 0));
	cube->updateAbsolutePosition();
	// A thin 200 × 100 wall at z = -25, between the camera at -50 and both nodes at 0.
	CDravelMeshSceneNode* wall =
	    addMesh(Smgr->getGeometryCreator()->createCubeMesh(core::vector3df(200, 100, 2)),
	            core::vector3df(0, 0, -25), 7);
	SRunLog meshLog, cubeLog;
	CDravelAnimatorOnClick* meshClick = addOnClick(target, meshLog);
	CDravelAnimatorOnClick* cubeClick = addOnClick(cube, cubeLog);
	// The first frame registers both click behaviours.
	frame();

	// The world holds only the wall's triangles. Assigning it at the root hands it to the click
	// behaviours under it, as the getWorld check confirms.
	scene::ITriangleSelector* world = Smgr->createTriangleSelector(wall->getMesh(), wall);
	CBehaviourSceneRules::assignWorldSelector(Smgr->getRootSceneNode(), world);
	world->drop();
	ASSERT_EQ(world, meshClick->getWorld());

	const core::position2di meshAt = screenPosition(target->getAbsolutePosition());
	const core::position2di cubeAt = screenPosition(cube->getAbsolutePosition());
	// Every click behaviour sees every click: one click per frame.
	const auto clickEach = [&]
	{
		click(meshAt);
		frame();
		click(cubeAt);
		frame();
	};
	// With occlusion on, the wall blocks both the triangle-tested mesh and the box-tested cube.
	clickEach();
	EXPECT_EQ(0u, meshLog.count()) << "mesh behind the wall";
	EXPECT_EQ(0u, cubeLog.count()) << "box behind the wall";

	// With occlusion off, the same clicks get through to both nodes.
	meshClick->setNoClickWhenOccluded(false);
	cubeClick->setNoClickWhenOccluded(false);
	clickEach();
	EXPECT_EQ(1u, meshLog.count());
	EXPECT_EQ(1u, cubeLog.count());

	// With the wall behind the nodes, occlusion checks let the clicks through.
	meshClick->setNoClickWhenOccluded(true);
	cubeClick->setNoClickWhenOccluded(true);
	// Moving the wall to z = 40 puts it behind the nodes, so nothing lies between camera and nodes
	// even with occlusion back on.
	wall->setPosition(core::vector3df(0, 0, 40));
	wall->updateAbsolutePosition();
	clickEach();
	EXPECT_EQ(2u, meshLog.count());
	EXPECT_EQ(2u, cubeLog.count());
}

TEST_F(EventBehaviours, ANodeThatIsPartOfTheWorldIsNotOccludedByItsOwnSurface)
{
	// The occlusion check finds the node's own surface again in the world; rounding of the
	// two intersections must not hide the node from clicks on it.
	CDravelMeshSceneNode* target = addMesh(createCube(), core::vector3df(3.3f, -1.7f, 0.9f));
	// An odd rotation and offset, so the ray intersections fall on non-round values.
	target->setRotation(core::vector3df(17.f, 33.f, 5.f));
	target->updateAbsolutePosition();
	// The world is the target's own mesh, so the occlusion check finds the very surface the ray
	// hits.
	scene::ITriangleSelector* world = Smgr->createTriangleSelector(target->getMesh(), target);
	const core::vector3df centre = target->getTransformedBoundingBox().getCenter();
	u32 rays = 0, hits = 0;
	// A 21 × 21 grid of 441 rays from scattered starting points through points near the box
	// centre.
	for (s32 i = -10; i <= 10; ++i)
	{
		for (s32 j = -10; j <= 10; ++j)
		{
			const core::vector3df start(-37.1f + i * 1.3f, 21.9f + j * 0.7f, -83.3f + i * j * 0.1f);
			const core::vector3df through = centre + core::vector3df(i * 0.31f, j * 0.29f, 0.f);
			// The line runs three times the start-to-aim distance, so it passes right through the
			// node.
			const core::line3df line(start, start + (through - start) * 3.f);
			f32 distance = 0.f;
			// Arguments: bounding box test off, occlusion off, no world. Rays that miss the node
			// are not counted.
			if (!CNodePicking::hitNode(Smgr, target, line, false, false, 0, distance))
				continue;
			++rays;
			// The same ray with occlusion against the node's own surface must still hit.
			if (CNodePicking::hitNode(Smgr, target, line, false, true, world, distance))
				++hits;
		}
	}
	world->drop();
	// At least 100 hits are required, so the equality below cannot pass with no rays.
	ASSERT_GT(rays, 100u);
	EXPECT_EQ(rays, hits);
}

TEST_F(EventBehaviours, BoundingBoxTestOnlyCountsTheEmptyPartsOfTheBox)
{
	CDravelMeshSceneNode* corners = addMesh(createCornerTriangles(), core::vector3df(0, 0, 0));
	SRunLog log;
	CDravelAnimatorOnClick* onClick = addOnClick(corners, log);
	// Occlusion is off, so the result depends only on whether the point hits the triangles or the
	// box.
	onClick->setNoClickWhenOccluded(false);
	frame();
	const core::position2di centre = screenPosition(core::vector3df(0, 0, 0));
	// (-9, -9) lies inside the lower-left triangle: its points satisfy x + y ≤ -16, and here the
	// sum is -18.
	const core::position2di corner = screenPosition(core::vector3df(-9, -9, 0));

	click(centre);
	frame();
	EXPECT_EQ(0u, log.count()) << "no triangle at the centre";
	EXPECT_NE(nullptr, corners->getTriangleSelector()) << "a selector was made for the mesh";
	click(corner);
	frame();
	EXPECT_EQ(1u, log.count());

	// With the box test, the centre lies inside the box even though no triangle covers it.
	onClick->setBoundingBoxTestOnly(true);
	click(centre);
	frame();
	EXPECT_EQ(2u, log.count());
}

TEST_F(EventBehaviours, NodeRayHitTestDistancesAndDegenerateNodes)
{
	CDravelMeshSceneNode* box = addMesh(createCube(), core::vector3df(0, 0, 0));
	// A 100-unit line along z from the camera's position straight through the cube's centre.
	const core::line3df line(core::vector3df(0, 0, -50), core::vector3df(0, 0, 50));
	f32 distance = -1.f;
	// Triangle hit without occlusion: distance to the box centre; with it: to the hit.
	ASSERT_TRUE(CNodePicking::hitNode(Smgr, box, line, false, false, 0, distance));
	// 50 is the distance from the line start to the cube centre at the origin.
	EXPECT_NEAR(50.f, distance, 1e-3f);
	ASSERT_TRUE(CNodePicking::hitNode(Smgr, box, line, false, true, 0, distance));
	// 40 is the distance to the cube's front face at z = -10.
	EXPECT_NEAR(40.f, distance, 1e-3f);
	// Box test with occlusion: centre distance less the largest half extent times root 2.
	ASSERT_TRUE(CNodePicking::hitNode(Smgr, box, line, true, true, 0, distance));
	// 50 - 10 × √2 ≈ 35.86.
	EXPECT_NEAR(50.f - 10.f * std::sqrt(2.f), distance, 1e-3f);
	// At x = 30 the line passes beyond the cube's half extent of 10, so it misses.
	EXPECT_FALSE(CNodePicking::hitNode(
	    Smgr, box, core::line3df(core::vector3df(30, 0, -50), core::vector3df(30, 0, 50)), false,
	    false, 0, distance));

	// A node squashed flat cannot be inverted: never hit, never a crash.
	box->setScale(core::vector3df(0, 0, 0));
	box->updateAbsolutePosition();
	EXPECT_FALSE(CNodePicking::hitNode(Smgr, box, line, false, true, 0, distance));
	// A NaN scale leaves the node's transform unusable in the same way as a zero scale.
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	box->setScale(core::vector3df(nan, 1, 1));
	box->updateAbsolutePosition();
	EXPECT_FALSE(CNodePicking::hitNode(Smgr, box, line, false, true, 0, distance));
	// A null node gives no hit.
	EXPECT_FALSE(CNodePicking::hitNode(Smgr, 0, line, false, true, 0, distance));
	// A null scene manager gives no pick.
	EXPECT_FALSE(CNodePicking::pickNode(0, box, core::position2di(400, 300), false, true, 0));

	// Without an active camera there is no ray, so nothing is picked.
	box->setScale(core::vector3df(1, 1, 1));
	box->updateAbsolutePosition();
	// Only this change differs from the first hitNode call's setup, so the missing camera alone
	// causes the miss.
	Smgr->setActiveCamera(0);
	EXPECT_FALSE(CNodePicking::pickNode(Smgr, box, core::position2di(400, 300), false, false, 0));
}

TEST_F(EventBehaviours, OverlaysArePickedByTheirRectangleEdgesIncluded)
{
	CDravel2DOverlayNode* overlay =
	    new CDravel2DOverlayNode(Smgr->getRootSceneNode(), Smgr, 8, Device->getGUIEnvironment(), 0);
	overlay->drop();
	overlay->setPixelMode(true);
	overlay->setPixelPlacement(100, 50, 40, 30);
	// The rectangle is read back from the overlay, so the cases do not depend on how the placement
	// values map to pixels.
	const core::recti rect = overlay->getRectangle(false);
	struct SCase
	{
		core::position2di At;
		bool Hit;
	};
	// Both corners count as inside; one pixel left of the upper-left corner or one below the
	// lower-right corner does not.
	const SCase cases[] = {
	    {rect.UpperLeftCorner, true},
	    {rect.LowerRightCorner, true},
	    {rect.getCenter(), true},
	    {rect.UpperLeftCorner - core::position2di(1, 0), false},
	    {rect.LowerRightCorner + core::position2di(0, 1), false},
	};
	for (const SCase& c : cases)
		EXPECT_EQ(c.Hit, CNodePicking::pickNode(Smgr, overlay, c.At, false, true, 0))
		    << c.At.X << "," << c.At.Y;

	// A click on the overlay also works through an on-click behaviour in a frame.
	SRunLog log;
	addOnClick(overlay, log);
	frame();
	click(rect.getCenter());
	frame();
	EXPECT_EQ(1u, log.count());
}

TEST_F(EventBehaviours, RegistrationFollowsTheNodeAndTheScene)
{
	scene::ISceneNode* node = Smgr->addEmptySceneNode();
	SRunLog log;
	CDravelAnimatorOnClick* onClick = addOnClick(node, log);
	CDravelAnimatorOnKeyPress* onKey = attach(new CDravelAnimatorOnKeyPress(Smgr), node, &log);
	frame();
	frame();
	// Two frames, yet each behaviour is registered only once.
	EXPECT_EQ(2u, Host->getEventReceiverCount()) << "once each, however many frames";
	EXPECT_TRUE(onClick->isRegistered());
	EXPECT_TRUE(onKey->isRegistered());

	// Clearing the node unregisters at once, before any frame runs.
	onClick->setNode(0);
	onKey->setNode(0);
	EXPECT_EQ(0u, Host->getEventReceiverCount());
	frame();
	EXPECT_EQ(2u, Host->getEventReceiverCount()) << "a frame on a node registers again";

	// Made with a node in a running scene: registered at once. The registry keeps a
	// behaviour alive after its node let go of it.
	CDravelAnimatorOnKeyPress* withNode = new CDravelAnimatorOnKeyPress(Smgr, node);
	EXPECT_TRUE(withNode->isRegistered());
	EXPECT_EQ(3u, Host->getEventReceiverCount());
	withNode->setNode(0);
	withNode->drop();

	// Leaving the scene for good releases the registry's references.
	CBehaviourSceneRules::assignSceneHost(Smgr->getRootSceneNode(), 0);
	EXPECT_EQ(0u, Host->getEventReceiverCount());
	EXPECT_FALSE(onClick->isRegistered());
	CBehaviourSceneRules::assignSceneHost(Smgr->getRootSceneNode(), Host.get());
	// Reassigning the host registers the two behaviours on the node again without a frame.
	EXPECT_EQ(2u, Host->getEventReceiverCount());

	// A behaviour on a node removed from the scene lives on in the registry until the
	// scene is left; events reaching it then do nothing.
	node->remove();
	post(keyEvent(KEY_KEY_A, true));
	click(core::position2di(400, 300));
	EXPECT_EQ(0u, log.count());
}

// --- on mouse move ------------------------------------------------------------------------------

TEST_F(EventBehaviours, HoverRunsEnterAndLeaveListsOnChangeButNeverInTheFirstCheck)
{
	gui::ICursorControl* cursor = Device->getCursorControl();
	ASSERT_NE(nullptr, cursor);
	CDravelMeshSceneNode* box = addMesh(createCube(), core::vector3df(0, 0, 0));
	const core::position2di centre = screenPosition(box->getAbsolutePosition());
	// The cursor is placed over the cube before the behaviour exists, so the first check finds it
	// inside.
	cursor->setPosition(centre.X, centre.Y);
	ASSERT_EQ(centre, cursor->getPosition()) << "the headless cursor keeps its position";

	CDravelAnimatorOnMouseMove* hover = new CDravelAnimatorOnMouseMove(Smgr, cursor);
	// The check interval is measured with the test clock.
	hover->getClock().setTimer(Clock);
	SRunLog enterLog, leaveLog;
	ITNActionHandler* enter = createList(enterLog);
	ITNActionHandler* leave = createList(leaveLog);
	// Separate enter and leave lists, each writing to its own log, so the tests can tell the two
	// transitions apart.
	hover->setEnterActionList(enter);
	hover->setLeaveActionList(leave);
	enter->drop();
	leave->drop();
	box->addAnimator(hover);
	hover->drop();

	// The first frame only records that the cursor is inside.
	frame();
	EXPECT_TRUE(hover->isInside());
	EXPECT_EQ(0u, enterLog.count()) << "the first check only learns where the cursor is";
	EXPECT_EQ(0u, Host->getEventReceiverCount()) << "hovering polls; it never registers";

	// Moves the cursor to a corner of the screen, outside the cube.
	cursor->setPosition(5, 5);
	// Exactly 200 ms since the last check is too soon, so the move goes unnoticed.
	Clock->Real += 200;
	frame();
	EXPECT_EQ(0u, leaveLog.count()) << "checks are more than 200 ms apart";
	// At 201 ms the check runs, sees the cursor outside and runs the leave list once.
	Clock->Real += 1;
	frame();
	ASSERT_EQ(1u, leaveLog.count());
	EXPECT_EQ(box, leaveLog.Nodes[0]);
	Clock->Real += 201;
	frame();
	EXPECT_EQ(1u, leaveLog.count()) << "still outside: nothing new";

	// Back over the centre: the next check runs the enter list, and the leave log is unchanged.
	cursor->setPosition(centre.X, centre.Y);
	Clock->Real += 201;
	frame();
	EXPECT_EQ(1u, enterLog.count());
	EXPECT_EQ(1u, leaveLog.count());

	// Events are not what it watches.
	post(mouseEvent(EMIE_MOUSE_MOVED, core::position2di(5, 5)));
	Clock->Real += 201;
	frame();
	EXPECT_EQ(1u, leaveLog.count());

	// The world is not handed to hover behaviours: a wall in front hides nothing.
	CDravelMeshSceneNode* wall =
	    addMesh(Smgr->getGeometryCreator()->createCubeMesh(core::vector3df(200, 100, 2)),
	            core::vector3df(0, 0, -25), 7);
	scene::ITriangleSelector* world = Smgr->createTriangleSelector(wall->getMesh(), wall);
	CBehaviourSceneRules::assignWorldSelector(Smgr->getRootSceneNode(), world);
	world->drop();
	// Assigning the world at the root leaves the hover behaviour's world empty.
	EXPECT_EQ(nullptr, hover->getWorld());
	Clock->Real += 201;
	frame();
	// The wall between camera and cube does not hide the cube from hover, so the cursor still
	// counts as inside.
	EXPECT_TRUE(hover->isInside());
	EXPECT_EQ(1u, leaveLog.count());
}

// --- on key press -------------------------------------------------------------------------------

TEST_F(EventBehaviours, KeysAndMouseButtonsTriggerOnTheirEdgeInTheNextFrame)
{
	scene::ISceneNode* node = Smgr->addEmptySceneNode();
	SRunLog log;
	CDravelAnimatorOnKeyPress* onKey = attach(new CDravelAnimatorOnKeyPress(Smgr), node, &log);
	onKey->getClock().setTimer(Clock);
	// A key node needs one frame to register before events reach it.
	onKey->setKeyCode(KEY_KEY_K);
	frame();

	struct SCase
	{
		u32 KeyCode;
		u32 KeyEvent;
		SEvent Event;
		bool Fires;
	};
	// Codes 1 and 2 are the mouse buttons named in the attribute test. Key event 0 fires on the
	// press edge and 1 on the release edge. A double click does not fire for button 2, and with
	// key event 7 a right-button release does not fire.
	const SCase cases[] = {
	    {KEY_KEY_K, 0, keyEvent(KEY_KEY_K, true), true},
	    {KEY_KEY_K, 0, keyEvent(KEY_KEY_K, false), false},
	    {KEY_KEY_K, 0, keyEvent(KEY_KEY_L, true), false},
	    {KEY_KEY_K, 1, keyEvent(KEY_KEY_K, false), true},
	    {KEY_KEY_K, 1, keyEvent(KEY_KEY_K, true), false},
	    {KEY_KEY_K, 0, mouseEvent(EMIE_LMOUSE_PRESSED_DOWN), false},
	    {1, 0, mouseEvent(EMIE_LMOUSE_PRESSED_DOWN), true},
	    {1, 0, mouseEvent(EMIE_LMOUSE_LEFT_UP), false},
	    {1, 1, mouseEvent(EMIE_LMOUSE_LEFT_UP), true},
	    {1, 1, mouseEvent(EMIE_RMOUSE_LEFT_UP), false},
	    {2, 0, mouseEvent(EMIE_RMOUSE_PRESSED_DOWN), true},
	    {2, 1, mouseEvent(EMIE_RMOUSE_LEFT_UP), true},
	    {2, 1, mouseEvent(EMIE_LMOUSE_DOUBLE_CLICK), false},
	    {2, 7, mouseEvent(EMIE_RMOUSE_LEFT_UP), false},
	};
	for (const SCase& c : cases)
	{
		// One behaviour is retuned for each case, so each case also proves the previous trigger
		// did not linger.
		onKey->setKeyCode(c.KeyCode);
		onKey->setKeyEvent(c.KeyEvent);
		const size_t before = log.count();
		// Dispatch does not consume the event and runs nothing yet.
		EXPECT_FALSE(post(c.Event));
		EXPECT_EQ(before, log.count()) << "nothing runs inside event dispatch";
		frame();
		// The trigger runs in the first frame after the event.
		EXPECT_EQ(before + (c.Fires ? 1 : 0), log.count())
		    << "key code " << c.KeyCode << ", key event " << c.KeyEvent;
		frame();
		// A second frame must not run it again.
		EXPECT_EQ(before + (c.Fires ? 1 : 0), log.count()) << "one run per trigger";
	}

	// A trigger waits less than a second of real time.
	onKey->setKeyCode(KEY_KEY_K);
	onKey->setKeyEvent(0);
	const size_t before = log.count();
	post(keyEvent(KEY_KEY_K, true));
	// Exactly 1000 ms is too late, so the trigger is dropped.
	Clock->Real += 1000;
	frame();
	EXPECT_EQ(before, log.count());
	post(keyEvent(KEY_KEY_K, true));
	// 999 ms is still in time.
	Clock->Real += 999;
	frame();
	EXPECT_EQ(before + 1, log.count());
}

TEST_F(EventBehaviours, KeysTheActiveCameraConsumesNeverTriggerAndOnlyIfCameraActiveIsKept)
{
	// A camera behaviour that takes every event it is offered.
	CRecordingBehaviour* cameraControl = new CRecordingBehaviour(true, true);
	Camera->addAnimator(cameraControl);
	cameraControl->drop();
	// With input enabled on the active camera, its behaviour is offered events first.
	Camera->setInputReceiverEnabled(true);

	// On an inactive camera node, with OnlyIfCameraActive set (the default).
	CDravelCameraSceneNode* other =
	    new CDravelCameraSceneNode(0, Smgr->getRootSceneNode(), Smgr, 2);
	other->drop();
	SRunLog log;
	CDravelAnimatorOnKeyPress* onKey = attach(new CDravelAnimatorOnKeyPress(Smgr), other, &log);
	onKey->getClock().setTimer(Clock);
	EXPECT_TRUE(onKey->getOnlyIfCameraActive());
	frame();

	// True: the camera's behaviour consumed the key before the key behaviour saw it.
	EXPECT_TRUE(post(keyEvent(KEY_KEY_A, true)));
	frame();
	EXPECT_EQ(0u, log.count()) << "consumed by the active camera";
	EXPECT_EQ(1, cameraControl->Offered);

	// With camera input off, the same key reaches the key behaviour and is not consumed.
	Camera->setInputReceiverEnabled(false);
	EXPECT_FALSE(post(keyEvent(KEY_KEY_A, true)));
	frame();
	EXPECT_EQ(1u, log.count()) << "fires although its camera is not the active one";
	EXPECT_EQ(other, log.Nodes[0]);

	// The scene manager's authoring mode keeps the trigger waiting.
	Smgr->getParameters()->setAttribute("IRR_Editor", true);
	post(keyEvent(KEY_KEY_A, true));
	frame();
	EXPECT_EQ(1u, log.count());
	Smgr->getParameters()->setAttribute("IRR_Editor", false);
	frame();
	EXPECT_EQ(2u, log.count());
}

// --- on collide ---------------------------------------------------------------------------------

TEST_F(EventBehaviours, ProximityFiresOncePerCrossingOfTheRadius)
{
	// The behaviour node with id 20 at the origin, and a ball with id 42 five units away, inside
	// the default distance of 10.
	scene::ISceneNode* node = Smgr->addEmptySceneNode(0, 20);
	scene::ISceneNode* ball = Smgr->addEmptySceneNode(0, 42);
	ball->setPosition(core::vector3df(5, 0, 0));
	const auto moveTo = [](scene::ISceneNode* n, f32 x, f32 z)
	{
		n->setPosition(core::vector3df(x, 0, z));
		n->updateAbsolutePosition();
	};

	SRunLog enterCamera, leaveCamera, enterBall;
	// a: default settings, near the camera, triggered on entering the radius. b: the same but
	// triggered on leaving. c: entering near the scene node with id 42.
	CDravelAnimatorOnCollide* a = attach(new CDravelAnimatorOnCollide(Smgr), node, &enterCamera);
	CDravelAnimatorOnCollide* b = attach(new CDravelAnimatorOnCollide(Smgr), node, &leaveCamera);
	b->setTriggeredWhen(CDravelAnimatorOnCollide::ET_LEAVES_RADIUS);
	CDravelAnimatorOnCollide* c = attach(new CDravelAnimatorOnCollide(Smgr), node, &enterBall);
	c->setNearToWhat(CDravelAnimatorOnCollide::ENT_SCENE_NODE);
	c->setTargetNodeId(42);
	EXPECT_EQ(10.f, a->getDistance());

	frame();
	// The fixture camera sits 50 units from the node.
	EXPECT_EQ(0u, enterCamera.count()) << "camera 50 away";
	ASSERT_EQ(1u, enterBall.count()) << "a target inside at the first frame enters";
	EXPECT_EQ(ball, enterBall.Nodes[0]) << "the list runs with the target";

	// 9.9 < 10, so the camera enters a's radius. The second frame must not run the list again.
	moveTo(Camera, 0, -9.9f);
	frame();
	frame();
	ASSERT_EQ(1u, enterCamera.count());
	EXPECT_EQ(Camera, enterCamera.Nodes[0]);
	EXPECT_EQ(0u, leaveCamera.count());
	// At exactly 10 the camera counts as outside, so b runs its list.
	moveTo(Camera, 0, -10.f);
	frame();
	EXPECT_EQ(1u, leaveCamera.count()) << "at exactly the distance it is outside";
	// Entering again after leaving runs a's list a second time.
	moveTo(Camera, 0, -3.f);
	frame();
	EXPECT_EQ(2u, enterCamera.count());

	// Targets that do not count.
	moveTo(ball, 100, 0);
	frame();
	moveTo(ball, 0, 0);
	c->setTargetNodeId(777);
	frame();
	c->setTargetNodeId(-1);
	frame();
	c->setTargetNodeId(20);
	frame();
	EXPECT_EQ(1u, enterBall.count()) << "unknown id, no id, the node itself";
	// With id 42 again, the ball at the origin enters, so the list runs.
	c->setTargetNodeId(42);
	frame();
	EXPECT_EQ(2u, enterBall.count());

	// Distances that are never near.
	moveTo(Camera, 0, -50);
	frame();
	// Neither a negative distance nor NaN counts the camera as near, even at 1 unit away.
	for (f32 distance : {-5.f, std::numeric_limits<f32>::quiet_NaN()})
	{
		a->setDistance(distance);
		moveTo(Camera, 0, -1);
		frame();
	}
	EXPECT_EQ(2u, enterCamera.count());
	// An infinite distance counts the camera, still 1 unit away, as inside, so a runs its list.
	a->setDistance(std::numeric_limits<f32>::infinity());
	frame();
	EXPECT_EQ(3u, enterCamera.count());
}

// --- timer --------------------------------------------------------------------------------------

TEST_F(EventBehaviours, TimerRunsAfterEachIntervalOfRealTimeAcrossTheWrap)
{
	scene::ISceneNode* node = Smgr->addEmptySceneNode();
	// 4096 ms before the 32-bit wrap, so the first interval crosses it.
	Clock->Real = 0xFFFFF000u;
	SRunLog log, never, negative;
	CDravelAnimatorTimer* timer = attach(new CDravelAnimatorTimer(Smgr, Clock), node, &log);
	timer->setInterval(5000);
	// Timers with an interval of zero and a negative interval, whose logs must stay empty
	// throughout.
	attach(new CDravelAnimatorTimer(Smgr, Clock), node, &never)->setInterval(0);
	attach(new CDravelAnimatorTimer(Smgr, Clock), node, &negative)->setInterval(-100);

	// Exactly 5000 ms have passed, which is not enough.
	Clock->Real += 5000;
	frame();
	EXPECT_EQ(0u, log.count()) << "more than the interval must pass";
	// 5001 ms in u32 arithmetic across the wrap.
	Clock->Real += 1;
	frame();
	ASSERT_EQ(1u, log.count()) << "fires across the wrap of the 32-bit clock";
	EXPECT_EQ(node, log.Nodes[0]);
	// A 60 s gap still gives one run, and the following frame gives none.
	Clock->Real += 60000;
	frame();
	frame();
	EXPECT_EQ(2u, log.count()) << "a late frame runs the list once";
	// 5001 ms after the last run, so the list runs a third time.
	Clock->Real += 5001;
	frame();
	EXPECT_EQ(3u, log.count());

	// An invisible node runs no behaviours.
	node->setVisible(false);
	// Six seconds pass with the node invisible; no frame reaches the timer.
	Clock->Real += 6000;
	frame();
	EXPECT_EQ(3u, log.count());
	node->setVisible(true);
	// The first frame after the node shows again runs the list once.
	frame();
	EXPECT_EQ(4u, log.count());
	EXPECT_EQ(0u, never.count());
	EXPECT_EQ(0u, negative.count());
}

// --- payloads, attributes, clones, factory ------------------------------------------------------

namespace
{
//! An empty action list record.
SBytes& emptyList(SBytes& b)
{
	// Appends the action-list record tag and a zero u32 to b and returns b, so calls can be
	// chained.
	return b.u16v(DravelFormat::EDRT_ACTION_LIST).u32v(0);
}

// A new empty list with one reference for the caller.
ITNActionHandler* createEmptyList()
{
	return new CTNActionHandler();
}
} // namespace

TEST_F(EventBehaviours, PayloadsFollowTheStoredLayoutByteForByte)
{
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(createEmptyList());

	// Behaviours on the stack, never given to a node; only their payload writers are used.
	CDravelAnimatorOnClick onClick(Smgr);
	onClick.setBoundingBoxTestOnly(true);
	onClick.setActionList(list.get());
	CDravelAnimatorOnMouseMove hover(Smgr, 0);
	hover.setNoActionWhenOccluded(false);
	hover.setLeaveActionList(list.get());
	CDravelAnimatorOnKeyPress onKey(Smgr);
	onKey.setKeyEvent(1);
	onKey.setKeyCode(75);
	onKey.setOnlyIfCameraActive(false);
	onKey.setActionList(list.get());
	CDravelAnimatorOnCollide onCollide(Smgr);
	onCollide.setTriggeredWhen(1);
	onCollide.setNearToWhat(1);
	onCollide.setDistance(2.5f);
	onCollide.setTargetNodeId(-7);
	CDravelAnimatorTimer timer(Smgr, Clock);
	timer.setInterval(1234);
	timer.setActionList(list.get());

	struct SCase
	{
		const char* Name;
		IDravelSerializationSupport* Behaviour;
		SBytes Expected;
	};
	SBytes click, move, key, collide, interval;
	click.u8v(1).u8v(1).u32v(0).u32v(1);
	emptyList(click);
	// The leave list comes first; only the first slot has the leading zero.
	move.u8v(0).u8v(0).u32v(0).u32v(1);
	emptyList(move).u32v(0);
	// The key event 1, the code 75 and the cleared camera flag (one byte) appear in the same order
	// as the setters above.
	key.u32v(1).u32v(75).u8v(0).u32v(0).u32v(1);
	emptyList(key);
	// The target id -7 is written as its two's-complement u32. No list is set on this behaviour.
	collide.u32v(1).u32v(1).f32v(2.5f).u32v((u32)-7).u32v(0).u32v(0);
	interval.u32v(1234).u32v(0).u32v(1);
	emptyList(interval);
	const SCase cases[] = {{"on click", &onClick, click},
	                       {"on mouse move", &hover, move},
	                       {"on key press", &onKey, key},
	                       {"on collide", &onCollide, collide},
	                       {"timer", &timer, interval}};
	for (const SCase& c : cases)
	{
		CDravelSerializer writer;
		c.Behaviour->writePayload(&writer);
		// Compared byte for byte with what each writer produced.
		EXPECT_EQ(c.Expected.data, writer.getBytes()) << c.Name;
	}
}

TEST_F(EventBehaviours, PayloadsRoundTripWithTheirListsAndClonesCopyWhatTheyShould)
{
	// A list with one stored action (a script text, which the player keeps and ignores).
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(createEmptyList());
	// Action type 7 is the stored script text; the list adopts it.
	CRef<ITNAction> script = CRef<ITNAction>::adopt(list->createAction(7));
	ASSERT_TRUE(script);
	list->addAction(script.get());

	CDravelAnimatorOnClick onClick(Smgr);
	onClick.setBoundingBoxTestOnly(true);
	onClick.setNoClickWhenOccluded(false);
	onClick.setActionList(list.get());
	CDravelAnimatorOnClick readClick(Smgr);
	// Writes a full payload record from onClick and reads it into a fresh behaviour.
	readPayloadRecord(Device.get(), writePayloadRecord(&onClick), &readClick);
	EXPECT_TRUE(readClick.getBoundingBoxTestOnly());
	EXPECT_FALSE(readClick.getNoClickWhenOccluded());
	ASSERT_NE(nullptr, readClick.getActionList());
	EXPECT_EQ(1, readClick.getActionList()->getActionCount());
	EXPECT_EQ(7u, readClick.getActionList()->getAction(0)->getType());

	CDravelAnimatorOnMouseMove hover(Smgr, Device->getCursorControl());
	hover.setEnterActionList(list.get());
	CDravelAnimatorOnMouseMove readHover(Smgr, 0);
	readPayloadRecord(Device.get(), writePayloadRecord(&hover), &readHover);
	EXPECT_NE(nullptr, readHover.getEnterActionList());
	// Only the enter slot was set, so the leave list reads back as null.
	EXPECT_EQ(nullptr, readHover.getLeaveActionList());

	CDravelAnimatorOnKeyPress onKey(Smgr);
	// The largest u32 code survives the round trip unchanged.
	onKey.setKeyCode(0xFFFFFFFFu);
	onKey.setKeyEvent(1);
	CDravelAnimatorOnKeyPress readKey(Smgr);
	readPayloadRecord(Device.get(), writePayloadRecord(&onKey), &readKey);
	EXPECT_EQ(0xFFFFFFFFu, readKey.getKeyCode());
	EXPECT_EQ(1u, readKey.getKeyEvent());
	// No list was set on onKey, so none is read back.
	EXPECT_EQ(nullptr, readKey.getActionList());

	CDravelAnimatorOnCollide onCollide(Smgr);
	// A value near the f32 maximum, to show floats round-trip exactly.
	onCollide.setDistance(3e38f);
	onCollide.setTargetNodeId(0x7FFFFFFF);
	onCollide.setNearToWhat(1);
	onCollide.setActionList(list.get());
	CDravelAnimatorOnCollide readCollide(Smgr);
	readPayloadRecord(Device.get(), writePayloadRecord(&onCollide), &readCollide);
	EXPECT_EQ(3e38f, readCollide.getDistance());
	EXPECT_EQ(0x7FFFFFFF, readCollide.getTargetNodeId());
	EXPECT_EQ(1u, readCollide.getNearToWhat());

	CDravelAnimatorTimer timer(Smgr, Clock);
	timer.setInterval(0x7FFFFFFF);
	CDravelAnimatorTimer readTimer(Smgr, Clock);
	readPayloadRecord(Device.get(), writePayloadRecord(&timer), &readTimer);
	EXPECT_EQ(0x7FFFFFFF, readTimer.getInterval());

	// Clones: settings and an own copy of each list; on collide keeps only its list.
	const auto ownCopy = [](ITNActionHandler* original, ITNActionHandler* copy)
	{
		ASSERT_NE(nullptr, copy);
		EXPECT_NE(original, copy);
		EXPECT_EQ(original->getActionCount(), copy->getActionCount());
	};
	scene::IMesh* cube = createCube();
	scene::ITriangleSelector* world = Smgr->createTriangleSelector(cube, 0);
	cube->drop();
	onClick.setWorld(world);
	auto* clickClone = static_cast<CDravelAnimatorOnClick*>(onClick.createClone(0));
	EXPECT_TRUE(clickClone->getBoundingBoxTestOnly());
	EXPECT_FALSE(clickClone->getNoClickWhenOccluded());
	// The source had a world set, but the clone gets none.
	EXPECT_EQ(nullptr, clickClone->getWorld()) << "the world comes with the clone's scene";
	ownCopy(list.get(), clickClone->getActionList());
	clickClone->drop();
	world->drop();

	auto* hoverClone = static_cast<CDravelAnimatorOnMouseMove*>(hover.createClone(0));
	EXPECT_EQ(Device->getCursorControl(), hoverClone->getCursorControl());
	ownCopy(list.get(), hoverClone->getEnterActionList());
	EXPECT_EQ(110, (s32)hoverClone->getType());
	hoverClone->drop();

	onKey.setActionList(list.get());
	onKey.setOnlyIfCameraActive(false);
	auto* keyClone = static_cast<CDravelAnimatorOnKeyPress*>(onKey.createClone(0));
	EXPECT_EQ(0xFFFFFFFFu, keyClone->getKeyCode());
	EXPECT_EQ(1u, keyClone->getKeyEvent());
	EXPECT_FALSE(keyClone->getOnlyIfCameraActive());
	ownCopy(list.get(), keyClone->getActionList());
	keyClone->drop();

	auto* collideClone = static_cast<CDravelAnimatorOnCollide*>(onCollide.createClone(0));
	// The clone carries the constructor defaults shown in the factory test, not the values set
	// above.
	EXPECT_EQ(10.f, collideClone->getDistance());
	EXPECT_EQ(-1, collideClone->getTargetNodeId());
	EXPECT_EQ(0u, collideClone->getNearToWhat());
	ownCopy(list.get(), collideClone->getActionList());
	collideClone->drop();

	timer.setActionList(list.get());
	auto* timerClone = static_cast<CDravelAnimatorTimer*>(timer.createClone(0));
	EXPECT_EQ(0x7FFFFFFF, timerClone->getInterval());
	ownCopy(list.get(), timerClone->getActionList());
	timerClone->drop();
}

TEST_F(EventBehaviours, DamagedPayloadsLeaveSafeSettings)
{
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(createEmptyList());
	CRef<ITNAction> script = CRef<ITNAction>::adopt(list->createAction(7));
	list->addAction(script.get());

	using Make = std::function<scene::ISceneNodeAnimator*()>;
	// Each call builds a new behaviour of one type, so every truncated read starts from defaults.
	const Make makers[] = {
	    [&] { return new CDravelAnimatorOnClick(Smgr); },
	    [&] { return new CDravelAnimatorOnMouseMove(Smgr, 0); },
	    [&] { return new CDravelAnimatorOnKeyPress(Smgr); },
	    [&] { return new CDravelAnimatorOnCollide(Smgr); },
	    [&] { return new CDravelAnimatorTimer(Smgr, Clock); },
	};
	for (const Make& make : makers)
	{
		CRef<scene::ISceneNodeAnimator> full = CRef<scene::ISceneNodeAnimator>::adopt(make());
		// Every behaviour gets a list in each of its slots.
		if (auto* b = dynamic_cast<CDravelAnimatorOnMouseMove*>(full.get()))
		{
			b->setLeaveActionList(list.get());
			b->setEnterActionList(list.get());
		}
		else if (auto* b = dynamic_cast<CDravelAnimatorOnClick*>(full.get()))
			b->setActionList(list.get());
		else if (auto* b = dynamic_cast<CDravelAnimatorOnKeyPress*>(full.get()))
			b->setActionList(list.get());
		else if (auto* b = dynamic_cast<CDravelAnimatorOnCollide*>(full.get()))
			b->setActionList(list.get());
		else if (auto* b = dynamic_cast<CDravelAnimatorTimer*>(full.get()))
			b->setActionList(list.get());
		CDravelSerializer writer;
		dynamic_cast<IDravelSerializationSupport*>(full.get())->writePayload(&writer);
		const std::vector<u8> bytes = writer.getBytes();

		// Cut short at every length: read, then run a frame on a node.
		for (size_t cut = 0; cut < bytes.size(); ++cut)
		{
			CRef<scene::ISceneNodeAnimator> read = CRef<scene::ISceneNodeAnimator>::adopt(make());
			CRef<CDravelDeserializer> reader = CRef<CDravelDeserializer>::adopt(
			    openReader(Device.get(), std::vector<u8>(bytes.begin(), bytes.begin() + cut)));
			dynamic_cast<IDravelSerializationSupport*>(read.get())->readPayload(reader.get());
			// After each partial read the reader must be exactly at the end of the cut data.
			EXPECT_TRUE(reader->isAtEnd());
			scene::ISceneNode* node = Smgr->addEmptySceneNode();
			node->addAnimator(read.get());
			// A frame on a node then has to run with whatever the partial read left behind.
			frame();
			// The node and its animator leave the scene; the CRef still holds the behaviour.
			node->remove();
		}
	}

	// A presence flag followed by a record that is not a list: an empty list.
	SBytes wrong;
	// The slot holds an action record where a list record is expected.
	wrong.u8v(0).u8v(1).u32v(0).u32v(0xFFFFFFFFu).u16v(DravelFormat::EDRT_ACTION).u32v(4).u32v(7);
	CDravelAnimatorOnClick onClick(Smgr);
	CRef<CDravelDeserializer> reader =
	    CRef<CDravelDeserializer>::adopt(openReader(Device.get(), wrong.data));
	onClick.readPayload(reader.get());
	ASSERT_NE(nullptr, onClick.getActionList());
	EXPECT_EQ(0, onClick.getActionList()->getActionCount());
	EXPECT_TRUE(reader->isAtEnd());

	// A list record claiming far more bytes than there are.
	SBytes huge;
	// The interval and the flag fields read fine, but the list record's length runs past the end
	// of the data.
	huge.u32v(5000).u32v(0).u32v(1).u16v(DravelFormat::EDRT_ACTION_LIST).u32v(0xFFFFFFF0u);
	CDravelAnimatorTimer timer(Smgr, Clock);
	reader = CRef<CDravelDeserializer>::adopt(openReader(Device.get(), huge.data));
	timer.readPayload(reader.get());
	// The interval read before the damaged list is kept.
	EXPECT_EQ(5000, timer.getInterval());
	ASSERT_NE(nullptr, timer.getActionList());
	EXPECT_EQ(0, timer.getActionList()->getActionCount());
}

TEST_F(EventBehaviours, AttributesUseTheirNamesAndRoundTrip)
{
	CRef<io::IAttributes> attributes =
	    CRef<io::IAttributes>::adopt(Device->getFileSystem()->createEmptyAttributes());
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(createEmptyList());
	CRef<ITNAction> script = CRef<ITNAction>::adopt(list->createAction(7));
	list->addAction(script.get());

	CDravelAnimatorOnKeyPress onKey(Smgr);
	onKey.setKeyCode(KEY_SPACE);
	onKey.setKeyEvent(1);
	onKey.setActionList(list.get());
	onKey.serializeAttributes(attributes.get());
	// The key code and key event are written as named enumeration values.
	EXPECT_STREQ("Space", attributes->getAttributeAsEnumeration("Key"));
	EXPECT_STREQ("Key Left Up", attributes->getAttributeAsEnumeration("KeyEvent"));
	EXPECT_FALSE(attributes->existsAttribute("OnlyIfCameraActive")) << "offered on cameras only";
	CDravelAnimatorOnKeyPress readKey(Smgr);
	readKey.deserializeAttributes(attributes.get());
	EXPECT_EQ((u32)KEY_SPACE, readKey.getKeyCode());
	EXPECT_EQ(1u, readKey.getKeyEvent());
	ASSERT_NE(nullptr, readKey.getActionList());
	EXPECT_EQ(1, readKey.getActionList()->getActionCount());

	// Names of the key list; a code without a name shows the empty name.
	const std::pair<u32, const char*> names[] = {{1, "Left Mouse Button"},
	                                             {2, "Right Mouse Button"},
	                                             {13, "Enter"},
	                                             {46, "Delete"},
	                                             {65, "A"},
	                                             {90, "Z"},
	                                             {48, "0"},
	                                             {57, "9"},
	                                             {91, ""},
	                                             {0xFFFFFFFFu, ""}};
	for (const auto& n : names)
		EXPECT_STREQ(n.second, CDravelAnimatorOnKeyPress::getKeyName(n.first)) << n.first;

	attributes->clear();
	CDravelAnimatorOnCollide onCollide(Smgr);
	onCollide.setNearToWhat(1);
	onCollide.setTriggeredWhen(1);
	onCollide.setTargetNodeId(42);
	onCollide.serializeAttributes(attributes.get());
	EXPECT_STREQ("A scene node", attributes->getAttributeAsEnumeration("Near to what"));
	EXPECT_STREQ("Leaves Radius", attributes->getAttributeAsEnumeration("Triggered when"));
	EXPECT_EQ(42, attributes->getAttributeAsInt("Near to which SceneNode"));
	// The distance is overwritten with a negative value between writing and reading.
	attributes->setAttribute("Distance", -7.5f);
	CDravelAnimatorOnCollide readCollide(Smgr);
	readCollide.deserializeAttributes(attributes.get());
	EXPECT_EQ(7.5f, readCollide.getDistance()) << "a negative distance is made positive";
	EXPECT_EQ(1u, readCollide.getNearToWhat());
	EXPECT_EQ(1u, readCollide.getTriggeredWhen());
	EXPECT_EQ(42, readCollide.getTargetNodeId());
	// No list was set on onCollide, so none is read.
	EXPECT_EQ(nullptr, readCollide.getActionList());

	attributes->clear();
	CDravelAnimatorOnMouseMove hover(Smgr, 0);
	hover.setBoundingBoxTestOnly(true);
	hover.setEnterActionList(list.get());
	hover.serializeAttributes(attributes.get());
	// All four names appear even though the leave list is empty.
	for (const char* name : {"BoundingBoxTestOnly", "NoActionWhenOccluded", "ActionOnEnterMouse",
	                         "ActionOnLeaveMouse"})
		EXPECT_TRUE(attributes->existsAttribute(name)) << name;
	CDravelAnimatorOnMouseMove readHover(Smgr, 0);
	readHover.deserializeAttributes(attributes.get());
	EXPECT_TRUE(readHover.getBoundingBoxTestOnly());
	ASSERT_NE(nullptr, readHover.getEnterActionList());
	EXPECT_EQ(1, readHover.getEnterActionList()->getActionCount());
	// The leave attribute was written without a list, so none is read back.
	EXPECT_EQ(nullptr, readHover.getLeaveActionList());

	// Garbage in the list attribute gives an empty list, nothing worse.
	attributes->clear();
	// An unreadable list string next to a valid interval.
	attributes->addString("Action", "zz1d00ffffffff");
	attributes->addInt("IntervalMS", 250);
	CDravelAnimatorTimer timer(Smgr, Clock);
	timer.deserializeAttributes(attributes.get());
	// The interval is still read from its own attribute.
	EXPECT_EQ(250, timer.getInterval());
}

TEST_F(EventBehaviours, FactoryBuildsEachEventBehaviourWithItsDefaults)
{
	// The five event behaviour ids the factory knows, each built with a payload interface and its
	// event receiver off.
	const s32 ids[] = {107, 108, 110, 111, 112};
	for (s32 id : ids)
	{
		IDravelSerializationSupport* payload = 0;
		scene::ISceneNodeAnimator* behaviour = IDravelBehaviourFactory::createFromRegistered(
		    id, Smgr, Device->getCursorControl(), 0, payload);
		ASSERT_NE(nullptr, behaviour) << id;
		EXPECT_EQ(id, (s32)behaviour->getType());
		EXPECT_NE(nullptr, payload);
		EXPECT_FALSE(behaviour->isEventReceiverEnabled());
		behaviour->drop();
	}
	CDravelAnimatorOnClick onClick(Smgr);
	EXPECT_FALSE(onClick.getBoundingBoxTestOnly());
	EXPECT_TRUE(onClick.getNoClickWhenOccluded());
	CDravelAnimatorOnKeyPress onKey(Smgr);
	// 65 is the code the names table shows as "A".
	EXPECT_EQ(65u, onKey.getKeyCode());
	EXPECT_EQ(0u, onKey.getKeyEvent());
	EXPECT_TRUE(onKey.getOnlyIfCameraActive());
	CDravelAnimatorOnCollide onCollide(Smgr);
	EXPECT_EQ(0u, onCollide.getTriggeredWhen());
	EXPECT_EQ(0u, onCollide.getNearToWhat());
	EXPECT_EQ(-1, onCollide.getTargetNodeId());
	CDravelAnimatorTimer timer(Smgr, Clock);
	EXPECT_EQ(5000, timer.getInterval());
}

TEST(EventBehavioursInDocuments, ReadFromNodeRecordsAndPreparedWhenTheirSceneStarts)
{
	// Behaviour records on a mesh node, an id without a class among them, then a child
	// node: the child is read only if every payload was consumed exactly.
	IrrlichtDevice* device = sceneTestDevice();
	scene::ISceneManager* smgr = device->getSceneManager();
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	CRef<ITNAction> script = CRef<ITNAction>::adopt(list->createAction(7));
	list->addAction(script.get());
	CRef<CDravelAnimatorOnClick> onClick(new CDravelAnimatorOnClick(smgr));
	onClick->drop();
	onClick->setBoundingBoxTestOnly(true);
	onClick->setActionList(list.get());
	CRef<CDravelAnimatorOnMouseMove> hover(new CDravelAnimatorOnMouseMove(smgr, 0));
	hover->drop();
	hover->setEnterActionList(list.get());
	CRef<CDravelAnimatorOnKeyPress> onKey(new CDravelAnimatorOnKeyPress(smgr));
	onKey->drop();
	onKey->setKeyCode(KEY_SPACE);
	CRef<CDravelAnimatorOnCollide> onCollide(new CDravelAnimatorOnCollide(smgr));
	onCollide->drop();
	onCollide->setDistance(4.f);
	// Built without a clock argument, unlike the fixture's timers.
	CRef<CDravelAnimatorTimer> timer(new CDravelAnimatorTimer(smgr));
	timer->drop();
	timer->setInterval(700);

	// A mesh node whose behaviour records include a record with an unregistered id between hover
	// and key, followed by a child node.
	const auto writeButton = [&](CDravelSerializer& w)
	{
		SNodeRecordHeader h;
		h.Name = "button";
		beginNodeRecord(w, h);
		writeEmptyMeshPayload(w);
		w.writeBehaviourRecord(onClick.get());
		w.writeBehaviourRecord(hover.get());
		w.beginRecord(DravelFormat::EDRT_BEHAVIOUR);
		// No registered class has id 114, so the reader must skip this record by its length.
		w.writeInt(114);
		// Arbitrary payload bytes that no behaviour reads.
		w.writeUInt(0xDEADBEEF);
		w.endRecord();
		w.writeBehaviourRecord(onKey.get());
		w.writeBehaviourRecord(onCollide.get());
		w.writeBehaviourRecord(timer.get());
		SNodeRecordHeader child;
		child.Name = "after";
		beginNodeRecord(w, child);
		writeEmptyMeshPayload(w);
		w.endRecord();
		w.endRecord();
	};
	// Read as the document reads a scene: into a new scene manager that shares the
	// program's factories.
	CDravelSerializer writer;
	// The root is nested inside two outer records; the reader consumes the outer tag and its int
	// before the scene reads the rest.
	writer.beginRecord(2);
	writer.writeInt(0);
	writer.beginRecord(8);
	beginRootRecord(writer);
	writeButton(writer);
	writer.endRecord();
	writer.endRecord();
	writer.endRecord();
	CRef<io::IReadFile> file = CRef<io::IReadFile>::adopt(createSceneTestFile(writer.getBytes()));
	CRef<CDravelDeserializer> reader =
	    CRef<CDravelDeserializer>::adopt(new CDravelDeserializer(file.get(), device, 0));
	reader->readTag();
	reader->readInt();
	CRef<scene::ISceneManager> newManager =
	    CRef<scene::ISceneManager>::adopt(smgr->createNewSceneManager(false));
	// The new manager gets the program's factories, so behaviour ids resolve to classes.
	CDravelFactories::registerWith(newManager.get());
	CRef<CDravelScene> scene = CRef<CDravelScene>::adopt(new CDravel3DScene(newManager.get()));
	scene->readPayload(reader.get(), false);
	scene::ISceneManager* sceneManager = scene->getSceneManager();
	scene::ISceneNode* button = sceneManager->getSceneNodeFromName("button");
	ASSERT_NE(nullptr, button);
	// Finding the child under the button shows the reader got past every behaviour record,
	// including the unknown one.
	EXPECT_NE(nullptr, sceneManager->getSceneNodeFromName("after", button));
	std::vector<scene::ISceneNodeAnimator*> read;
	for (scene::ISceneNodeAnimator* behaviour : button->getAnimators())
		read.push_back(behaviour);
	ASSERT_EQ(5u, read.size());
	// Written order is click, hover, key, collide, timer. The record with id 114 yields no
	// behaviour, leaving five.
	const s32 types[] = {107, 110, 112, 108, 111};
	for (size_t i = 0; i < 5; ++i)
		EXPECT_EQ(types[i], (s32)read[i]->getType());
	auto* readClick = static_cast<CDravelAnimatorOnClick*>(read[0]);
	auto* readHover = static_cast<CDravelAnimatorOnMouseMove*>(read[1]);
	auto* readKey = static_cast<CDravelAnimatorOnKeyPress*>(read[2]);
	EXPECT_TRUE(readClick->getBoundingBoxTestOnly());
	ASSERT_NE(nullptr, readClick->getActionList());
	EXPECT_EQ(1, readClick->getActionList()->getActionCount());
	EXPECT_NE(nullptr, readHover->getEnterActionList());
	// The hover was written with no cursor control, yet it reads back with the device's, so the
	// cursor comes from the reading scene rather than the payload.
	EXPECT_EQ(device->getCursorControl(), readHover->getCursorControl());
	EXPECT_EQ((u32)KEY_SPACE, readKey->getKeyCode());
	EXPECT_EQ(4.f, static_cast<CDravelAnimatorOnCollide*>(read[3])->getDistance());
	EXPECT_EQ(700, static_cast<CDravelAnimatorTimer*>(read[4])->getInterval());

	// Starting the scene hands its world to the click behaviour only; the first frame
	// registers the click and key behaviours with the scene's input registry.
	CSceneStarter starter;
	starter.startScene(scene.get(), 0, device->getCursorControl());
	ASSERT_NE(nullptr, starter.getCurrentHost());
	// Starting the scene gives its world selector to the click behaviour, but not to hover.
	EXPECT_EQ(starter.getCurrentWorldSelector(), readClick->getWorld());
	EXPECT_EQ(nullptr, readHover->getWorld());
	sceneManager->drawAll();
	// Two receivers: the click and key behaviours. Hover, collide and timer do not register.
	EXPECT_EQ(2u, starter.getCurrentHost()->getEventReceiverCount());
	EXPECT_TRUE(readClick->isRegistered());
	EXPECT_TRUE(readKey->isRegistered());
	// Releasing the scene records unregisters the click behaviour before the scene manager is
	// released.
	starter.releaseSceneRecords();
	EXPECT_FALSE(readClick->isRegistered());
	starter.releaseCurrentSceneManager();
}
