// Rotation, straight flight, circular flight, path following and texture animation,
// driven frame by frame with explicit times on a headless device.
#include "behaviours/CBehaviourSceneRules.h"
#include "behaviours/CDravelAnimatorAnimateTextures.h"
#include "behaviours/CDravelAnimatorFlyCircle.h"
#include "behaviours/CDravelAnimatorFlyStraight.h"
#include "behaviours/CDravelAnimatorFollowPath.h"
#include "behaviours/CDravelAnimatorRotation.h"
#include "behaviours/CDravelBehaviourFactory.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelPathSceneNode.h"
#include "nodes/NodeTestSupport.h"
#include "runtime/CBehaviourSceneHost.h"

#include <cmath>
#include <limits>
#include <memory>

using namespace irr;
using namespace nodetest;

namespace
{
// Non-finite and near-maximum inputs for the bad-input test. Huge is close to the largest f32, so
// doubling it overflows to infinity.
const f32 Inf = std::numeric_limits<f32>::infinity();
const f32 NaN = std::numeric_limits<f32>::quiet_NaN();
const f32 Huge = 3e38f;

// Compares each component separately within the tolerance and tags any failure with what, so a
// table-driven loop shows which case broke.
void expectNear(const core::vector3df& expected, const core::vector3df& actual, const char* what,
                f32 tolerance = 1e-3f)
{
	EXPECT_NEAR(expected.X, actual.X, tolerance) << what;
	EXPECT_NEAR(expected.Y, actual.Y, tolerance) << what;
	EXPECT_NEAR(expected.Z, actual.Z, tolerance) << what;
}

// True only when none of the three components is infinite or NaN.
bool isFinite(const core::vector3df& v)
{
	return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

//! The scene host of a running scene, found through its scene manager as behaviours
//! find it in the player.
class CRegisteredSceneHost : public CBehaviourSceneHost
{
public:
	// Registers itself with the scene manager on construction and unregisters in the destructor.
	// Behaviours that look up the host through their scene manager find this one only while it
	// lives.
	explicit CRegisteredSceneHost(scene::ISceneManager* sceneManager)
	    : CBehaviourSceneHost(sceneManager, 0)
	{
		registerHost(sceneManager, this);
	}
	~CRegisteredSceneHost() override { unregisterHost(this); }
};

class MovementBehaviours : public ::testing::Test
{
protected:
	// Members are built in declaration order, not initializer order: Device first, then Smgr from
	// it, then Node and Host from Smgr. Destruction runs backwards, so Host unregisters before the
	// device and its scene manager go away.
	MovementBehaviours()
	    : Smgr(Device.smgr()), Node(Smgr->addEmptySceneNode()), Host(new CRegisteredSceneHost(Smgr))
	{
	}

	//! Attaches the behaviour to Node and gives up the creator's reference.
	template <class T>
	T* attach(T* behaviour, scene::ISceneNode* node = 0)
	{
		(node ? node : Node)->addAnimator(behaviour);
		// The node now holds its own reference, so the returned pointer stays usable only while
		// the node keeps the behaviour attached.
		behaviour->drop();
		return behaviour;
	}

	//! A path node named "way" with the given points.
	CDravelPathSceneNode* addPath(std::initializer_list<core::vector3df> points,
	                              const char* name = "way")
	{
		// The root keeps the path alive after the creator's reference is dropped. The name is what
		// follow-path behaviours look the path up by.
		CDravelPathSceneNode* path = new CDravelPathSceneNode(Smgr->getRootSceneNode(), Smgr, 9);
		path->drop();
		path->setName(name);
		core::array<core::vector3df> list;
		for (const core::vector3df& p : points)
			list.push_back(p);
		path->setPoints(list);
		return path;
	}

	CDravelCameraSceneNode* addCamera(const char* name)
	{
		// Parented to the root, which keeps the camera after the drop. The name is what end
		// actions and path lookups refer to.
		CDravelCameraSceneNode* camera =
		    new CDravelCameraSceneNode(0, Smgr->getRootSceneNode(), Smgr, -1);
		camera->drop();
		camera->setName(name);
		return camera;
	}

	CTestDevice Device;
	scene::ISceneManager* Smgr;
	scene::ISceneNode* Node;
	std::unique_ptr<CRegisteredSceneHost> Host;
};
} // namespace

// --- payloads -----------------------------------------------------------------------------------

TEST_F(MovementBehaviours, PayloadsMatchTheStoredLayoutAndRoundTrip)
{
	// The texture's path is written into the texture payload as its first name.
	video::ITexture* texture = Device.driver()->addTexture(core::dimension2du(2, 2), "frame.png");

	CDravelAnimatorRotation rotation(0, core::vector3df(1, 2, 3));
	CDravelAnimatorFlyStraight straight(0, core::vector3df(1, 2, 3), core::vector3df(4, 5, 6), 700,
	                                    false);
	// The direction (0,0,2) is given unnormalised, and the expected circle body stores it as
	// (0,0,1).
	CDravelAnimatorFlyCircle circle(0, core::vector3df(1, 2, 3), 4.f, 0.5f,
	                                core::vector3df(0, 0, 2));
	CDravelAnimatorFollowPath follow(Smgr);
	follow.setTimeNeeded(1234);
	follow.setLookIntoMovementDirection(true);
	follow.setPathToFollow("way");
	follow.setOnlyMoveWhenCameraActive(false);
	follow.setAdditionalRotation(core::vector3df(0, 90, 0));
	follow.setWhenEndReached(CDravelAnimatorFollowPath::EEA_SWITCH_TO_CAMERA);
	follow.setCamera("cam");
	CDravelAnimatorAnimateTextures textures(Smgr);
	textures.setChangeMode(CDravelAnimatorAnimateTextures::ECM_ALL_MATERIALS);
	textures.setTimePerFrame(150);
	textures.setMaterialIndex(2);
	textures.setLoop(false);
	core::array<video::ITexture*> frames;
	frames.push_back(texture);
	frames.push_back(0);
	textures.setTextures(frames);

	// Stored strings are a u32 byte count followed by the raw bytes, with no terminator. An empty
	// string is just a zero count.
	const auto string = [](SBytes& b, const char* text) -> SBytes&
	{
		b.u32v((u32)strlen(text));
		return b.raw(text, strlen(text));
	};
	// Wraps a body as a record: u16 10, the body size as u32, the body, then TrailingMarker. This
	// is the exact shape writePayloadRecord must produce.
	const auto record = [](const SBytes& body)
	{
		SBytes b;
		b.u16v(10).u32v((u32)body.data.size()).raw(body.data.data(), body.data.size());
		b.u32v((u32)TrailingMarker);
		return b.data;
	};
	SBytes rotationBody, straightBody, circleBody, followBody, texturesBody;
	rotationBody.vec(1, 2, 3);
	straightBody.vec(1, 2, 3).vec(4, 5, 6).u32v(700).u8v(0);
	// The circle stores centre, direction, radius and speed in that order, which differs from the
	// constructor's argument order.
	circleBody.vec(1, 2, 3).vec(0, 0, 1).f32v(4.f).f32v(0.5f);
	followBody.u32v(1234).u8v(1);
	// After the time and the look flag come the path name, the camera-only flag as 0, the extra
	// rotation and the end action. EEA_SWITCH_TO_CAMERA is stored as 2.
	string(followBody, "way").u8v(0).vec(0, 90, 0).u8v(2);
	string(followBody, "cam").u32v(0);
	// The body holds 150 ms per frame, material index 2 and loop off as 0, then a count of two
	// names. The null second frame is stored as an empty name.
	texturesBody.u32v(0).u32v(150).u32v(2).u8v(0).u32v(2);
	string(texturesBody, texture->getName().getPath().c_str());
	string(texturesBody, "");

	// type is both the factory's code for the behaviour and what getType of the created behaviour
	// must return.
	const struct
	{
		s32 type;
		IDravelSerializationSupport* behaviour;
		std::vector<u8> expected;
	} cases[] = {
	    {100, &rotation, record(rotationBody)}, {101, &straight, record(straightBody)},
	    {102, &circle, record(circleBody)},     {106, &follow, record(followBody)},
	    {109, &textures, record(texturesBody)},
	};
	CDravelBehaviourFactory factory;
	for (const auto& c : cases)
	{
		const std::vector<u8> written = writePayloadRecord(c.behaviour);
		EXPECT_EQ(c.expected, written) << "type " << c.type;

		IDravelSerializationSupport* payload = 0;
		// The factory hands back the animator and, through payload, its serialization side.
		// read->drop below releases the creation reference.
		scene::ISceneNodeAnimator* read = factory.createBehaviour(c.type, Smgr, 0, 0, payload);
		ASSERT_NE(nullptr, read) << c.type;
		ASSERT_NE(nullptr, payload) << c.type;
		EXPECT_EQ(c.type, (s32)read->getType());
		readPayloadRecord(Device.get(), written, payload);
		// Reading the bytes into a fresh behaviour and writing it again must give identical bytes,
		// so no field is lost or reordered.
		EXPECT_EQ(written, writePayloadRecord(payload)) << "type " << c.type;
		read->drop();
	}
}

TEST_F(MovementBehaviours, AttributesUseTheirNamesAndReadBack)
{
	io::IAttributes* a = Device->getFileSystem()->createEmptyAttributes();
	CDravelAnimatorFlyStraight straight(0);
	a->addVector3d("Start", core::vector3df(0, 0, 0));
	a->addVector3d("End", core::vector3df(0, 0, 10));
	a->addInt("TimeForWay", 100);
	a->addBool("Loop", false);
	// Reading the attributes recomputes the speed: 10 units over 100 ms is 0.1 per ms. So at 50 ms
	// from start time 0 the node sits at z=5.
	straight.deserializeAttributes(a);
	straight.animateNode(Node, 50);
	expectNear(core::vector3df(0, 0, 5), Node->getPosition(), "speed recomputed from attributes");
	a->clear();

	CDravelAnimatorFlyCircle circle(0);
	circle.serializeAttributes(a);
	for (const char* name : {"Center", "Radius", "Speed", "Direction"})
		EXPECT_TRUE(a->existsAttribute(name)) << name;
	// A zero direction cannot be normalised, so reading it back gives +Y instead.
	a->setAttribute("Direction", core::vector3df(0, 0, 0));
	circle.deserializeAttributes(a);
	EXPECT_EQ(core::vector3df(0, 1, 0), circle.getDirection());
	a->clear();

	CDravelAnimatorAnimateTextures textures(Smgr);
	video::ITexture* t = Device.driver()->addTexture(core::dimension2du(2, 2), "t.png");
	core::array<video::ITexture*> frames;
	frames.push_back(t);
	frames.push_back(t);
	textures.setTextures(frames);
	textures.serializeAttributes(a);
	EXPECT_TRUE(a->existsAttribute("Material Index to change"));
	s32 entries = 0;
	// Each texture writes an attribute named Texture, and one extra empty slot follows, so two
	// frames give three. The copy reads back only the two real ones.
	for (u32 i = 0; i < a->getAttributeCount(); ++i)
		entries += core::stringc("Texture") == a->getAttributeName((s32)i);
	EXPECT_EQ(3, entries) << "one per texture and an empty one for adding";
	CDravelAnimatorAnimateTextures copy(Smgr);
	copy.deserializeAttributes(a);
	EXPECT_EQ(2u, copy.getTextures().size());
	a->drop();
}

// --- rotation ----------------------------------------------------------------------------------

TEST_F(MovementBehaviours, RotationTurnsThirtyDegreesPerSecondAndAcrossTheTimerWrap)
{
	// This is 2^32 - 512, so start + 1000 wraps to 488, yet unsigned subtraction still yields 1000
	// ms elapsed.
	const u32 start = 0xFFFFFE00u;
	attach(new CDravelAnimatorRotation(start, core::vector3df(0, 0.3f, 0)));
	// Animating through the root shows the behaviour is reached from the tree. At the start time
	// no turn has accumulated yet.
	Smgr->getRootSceneNode()->OnAnimate(start);
	EXPECT_EQ(core::vector3df(0, 0, 0), Node->getRotation());
	Smgr->getRootSceneNode()->OnAnimate(start + 1000u); // past the 32-bit wrap
	expectNear(core::vector3df(0, 30, 0), Node->getRotation(), "one second");
	// 0.3 per 10 ms is 30 degrees per second. After 13 s that is 390 degrees, which wraps back to
	// 30.
	Smgr->getRootSceneNode()->OnAnimate(start + 13000u);
	expectNear(core::vector3df(0, 30, 0), Node->getRotation(), "thirteen seconds: one turn more");
}

TEST_F(MovementBehaviours, RotationToTargetInterpolatesThenRemovesItself)
{
	CDravelAnimatorRotation* rotation = attach(new CDravelAnimatorRotation(1000));
	// The third argument is the end time. From 1000 to 2000, time 1500 is a fraction of 0.5,
	// giving 45 degrees.
	rotation->setTargetRotation(core::vector3df(0, 0, 0), core::vector3df(0, 90, 0), 2000);
	Node->OnAnimate(1500);
	expectNear(core::vector3df(0, 45, 0), Node->getRotation(), "half way");
	Node->OnAnimate(2000);
	expectNear(core::vector3df(0, 90, 0), Node->getRotation(), "at the end");
	// At exactly the end time the behaviour is still attached; it removes itself only on a later
	// frame.
	EXPECT_EQ(1u, Node->getAnimators().size());
	Node->OnAnimate(2001);
	EXPECT_EQ(0u, Node->getAnimators().size());
	expectNear(core::vector3df(0, 90, 0), Node->getRotation(), "the last rotation stays");

	// End time equal to the start time: nothing happens, and the behaviour stays.
	rotation = attach(new CDravelAnimatorRotation(500));
	// Start and end are both 500, so there is no span to interpolate over. The node keeps the
	// rotation set by hand.
	rotation->setTargetRotation(core::vector3df(0, 0, 0), core::vector3df(45, 0, 0), 500);
	Node->setRotation(core::vector3df(1, 2, 3));
	for (u32 t : {500u, 501u, 100000u})
		Node->OnAnimate(t);
	EXPECT_EQ(core::vector3df(1, 2, 3), Node->getRotation());
	EXPECT_EQ(1u, Node->getAnimators().size());
}

// --- straight and circular flight ----------------------------------------------------------------

TEST_F(MovementBehaviours, StraightFlightLoopsOrRestsAtItsEnd)
{
	// With timeForWay 0 there is no span: a looping flight stays at from, and a one-way flight
	// sits at to. The looping case at 1250 is 250 ms into its second lap, so x=25.
	const core::vector3df from(0, 0, 0), to(100, 0, 0);
	const struct
	{
		bool loop;
		u32 timeForWay;
		u32 elapsed;
		core::vector3df expected;
	} cases[] = {
	    {false, 1000, 0, from},
	    {false, 1000, 250, core::vector3df(25, 0, 0)},
	    {false, 1000, 1000, to},
	    {false, 1000, 50000, to},
	    {true, 1000, 1250, core::vector3df(25, 0, 0)},
	    {true, 0, 777, from},
	    {false, 0, 777, to},
	};
	// This is 2^32 - 256, so any elapsed time above 255 lands past the wrap.
	const u32 start = 0xFFFFFF00u; // the flight crosses the 32-bit wrap
	for (const auto& c : cases)
	{
		CDravelAnimatorFlyStraight flight(start, from, to, c.timeForWay, c.loop);
		flight.animateNode(Node, start + c.elapsed);
		expectNear(c.expected, Node->getPosition(), c.loop ? "loop" : "once");
	}

	// Done flights created by actions remove themselves; a scene manager deletes the node.
	scene::ISceneNode* bullet = Smgr->addEmptySceneNode();
	// At time 100 this 100 ms flight is done: it removes itself and leaves the node at to. After
	// drawAll the node is gone from the root's children.
	attach(new CDravelAnimatorFlyStraight(0, from, to, 100, false, true, false, true, Smgr),
	       bullet);
	bullet->OnAnimate(100);
	EXPECT_EQ(0u, bullet->getAnimators().size());
	EXPECT_EQ(to, bullet->getPosition());
	Smgr->drawAll();
	for (scene::ISceneNode* child : Smgr->getRootSceneNode()->getChildren())
		EXPECT_NE(bullet, child) << "the arrived node is deleted";

	// Moving a camera's target leaves the camera where it is and other nodes untouched.
	CDravelCameraSceneNode* camera = addCamera("c");
	// At 50 of 100 ms the camera's target is half way, while the camera's position stays at the
	// origin. The same flight given a non-camera node changes nothing.
	CDravelAnimatorFlyStraight target(0, from, to, 100, false, false, true, false);
	target.animateNode(camera, 50);
	expectNear(core::vector3df(50, 0, 0), camera->getTarget(), "camera target");
	EXPECT_EQ(core::vector3df(0, 0, 0), camera->getPosition());
	Node->setPosition(core::vector3df(7, 7, 7));
	target.animateNode(Node, 50);
	EXPECT_EQ(core::vector3df(7, 7, 7), Node->getPosition());
}

TEST_F(MovementBehaviours, CircularFlightFollowsItsCircle)
{
	// Direction +Y: V = (50,0,0) x Y normalised = +Z, U = V x Y = -X.
	CDravelAnimatorFlyCircle circle(100, core::vector3df(1, 2, 3), 10.f, core::PI / 1000.f);
	// Speed PI/1000 rad per ms from start 100. At 600 the angle is PI/2, giving centre + 10 * V =
	// (1,2,13). At 1100 it is PI, giving centre - 10 * U = (11,2,3). One million ms later it is
	// 1000*PI, a whole number of turns, so the node is back at centre + 10 * U = (-9,2,3).
	const struct
	{
		u32 time;
		core::vector3df expected;
	} cases[] = {
	    {100, core::vector3df(-9, 2, 3)},
	    {600, core::vector3df(1, 2, 13)},
	    {1100, core::vector3df(11, 2, 3)},
	    {100 + 2000 * 500, core::vector3df(-9, 2, 3)},
	};
	for (const auto& c : cases)
	{
		circle.animateNode(Node, c.time);
		expectNear(c.expected, Node->getPosition(), "circle", 1e-2f);
	}

	// A circle around X: the node stays in the plane x = centre.
	CDravelAnimatorFlyCircle upright(0, core::vector3df(5, 0, 0), 3.f, 0.01f,
	                                 core::vector3df(7, 0, 0));
	EXPECT_EQ(core::vector3df(1, 0, 0), upright.getDirection());
	for (u32 t : {0u, 77u, 1234u})
	{
		upright.animateNode(Node, t);
		EXPECT_NEAR(5.f, Node->getPosition().X, 1e-4f);
		EXPECT_NEAR(3.f, Node->getPosition().getDistanceFrom(core::vector3df(5, 0, 0)), 1e-4f);
	}
}

TEST_F(MovementBehaviours, CircularFlightMatchesTheExactCircleInEveryQuarterAndForLongTimes)
{
	// The angle is reduced in double precision and folded into quarter turns; every quarter,
	// backwards flight and angles past 1e7 radians must land where the exact formula puts
	// the node (direction +Y: position = centre + r * (-cos a, 0, sin a)).
	const f32 radius = 10.f;
	// 0.001 rad per ms at 300, 1900, 3500 and 5100 ms gives 0.3, 1.9, 3.5 and 5.1 rad, one angle
	// in each quarter turn. Speed 3.0 at 4e9 ms reaches 1.2e10 rad. Speed 0 must stay at (-9,2,3).
	const struct
	{
		f32 speed;
		u32 time;
	} cases[] = {
	    {0.001f, 300},     {0.001f, 1900},     {0.001f, 3500},      {0.001f, 5100},
	    {-0.001f, 300},    {-0.001f, 1900},    {-0.001f, 3500},     {-0.001f, 5100},
	    {0.37f, 4000000u}, {-0.37f, 4000000u}, {3.0f, 4000000000u}, {0.0f, 1234},
	};
	for (const auto& c : cases)
	{
		CDravelAnimatorFlyCircle circle(0, core::vector3df(1, 2, 3), radius, c.speed);
		circle.animateNode(Node, c.time);
		// The reference angle is formed in double, so the expected point is not spoilt by f32
		// rounding of huge angles.
		const f64 angle = (f64)c.speed * (f64)c.time;
		const core::vector3df expected(1.f - radius * (f32)std::cos(angle), 2.f,
		                               3.f + radius * (f32)std::sin(angle));
		// For radius 10 the tolerance is 1.01e-4.
		expectNear(expected, Node->getPosition(), "circle quarter", 1e-5f * radius + 1e-6f);
	}
}

// --- follow path ----------------------------------------------------------------------------------

TEST_F(MovementBehaviours, FollowPathStartsAtTheFirstDrawingAndHandlesTheEnd)
{
	// Three evenly spaced points on X: with 1000 ms the node passes (10,0,0) at 500 ms and reaches
	// (20,0,0) at 1000 ms. START_AGAIN at 1500 is 500 ms into a second run, back at (10,0,0). STOP
	// holds the last point however late it is.
	addPath({core::vector3df(0, 0, 0), core::vector3df(10, 0, 0), core::vector3df(20, 0, 0)});
	const struct
	{
		CDravelAnimatorFollowPath::E_END_ACTION end;
		u32 elapsed;
		core::vector3df expected;
	} cases[] = {
	    {CDravelAnimatorFollowPath::EEA_START_AGAIN, 0, core::vector3df(0, 0, 0)},
	    {CDravelAnimatorFollowPath::EEA_START_AGAIN, 500, core::vector3df(10, 0, 0)},
	    {CDravelAnimatorFollowPath::EEA_START_AGAIN, 1000, core::vector3df(20, 0, 0)},
	    {CDravelAnimatorFollowPath::EEA_START_AGAIN, 1500, core::vector3df(10, 0, 0)},
	    {CDravelAnimatorFollowPath::EEA_STOP, 1500, core::vector3df(20, 0, 0)},
	    {CDravelAnimatorFollowPath::EEA_STOP, 90000, core::vector3df(20, 0, 0)},
	};
	// Time counts from the frame the host saw drawn, not from the first animate call. This start
	// lies 256 ms before the 32-bit wrap.
	const u32 firstDraw = 0xFFFFFF00u;
	Host->noteFrameDrawn(firstDraw);
	for (const auto& c : cases)
	{
		scene::ISceneNode* node = Smgr->addEmptySceneNode();
		CDravelAnimatorFollowPath follow(Smgr);
		follow.setPathToFollow("way");
		follow.setTimeNeeded(1000);
		follow.setWhenEndReached(c.end);
		node->setPosition(core::vector3df(-1, -1, -1));
		follow.animateNode(node, firstDraw + c.elapsed);
		EXPECT_EQ(core::vector3df(-1, -1, -1), node->getPosition())
		    << "first call only notes the node";
		// The second call at the same time moves the node, so its position depends only on the
		// time since the first drawing.
		follow.animateNode(node, firstDraw + c.elapsed);
		expectNear(c.expected, node->getPosition(), "along the path");
	}
}

TEST_F(MovementBehaviours, SceneStartHandsTheFirstDrawingToPathsAndTextures)
{
	// A scene as the player starts it: its host is handed to the behaviours of its tree.
	scene::ISceneManager* running = Smgr->createNewSceneManager();
	CBehaviourSceneHost host(running, 0);
	CDravelPathSceneNode* path = new CDravelPathSceneNode(running->getRootSceneNode(), running, 1);
	path->setName("way");
	path->drop();
	core::array<core::vector3df> points;
	points.push_back(core::vector3df(0, 0, 0));
	points.push_back(core::vector3df(10, 0, 0));
	path->setPoints(points);
	scene::ISceneNode* cube = running->addCubeSceneNode();
	CDravelAnimatorFollowPath* follow = attach(new CDravelAnimatorFollowPath(running), cube);
	follow->setPathToFollow("way");
	follow->setTimeNeeded(1000);
	follow->setWhenEndReached(CDravelAnimatorFollowPath::EEA_STOP);
	video::ITexture* frames[2] = {Device.driver()->addTexture(core::dimension2du(2, 2), "a"),
	                              Device.driver()->addTexture(core::dimension2du(2, 2), "b")};
	CDravelAnimatorAnimateTextures* animate =
	    attach(new CDravelAnimatorAnimateTextures(running), cube);
	core::array<video::ITexture*> list;
	list.push_back(frames[0]);
	list.push_back(frames[1]);
	animate->setTextures(list);
	animate->setTimePerFrame(300);
	animate->setLoop(false);
	// Both behaviours receive the host here, after they are attached to the cube.
	CBehaviourSceneRules::assignSceneHost(running->getRootSceneNode(), &host);

	// 500 ms after the drawing at 1000 is half of the 1000 ms path, so x=5. For the non-looping
	// textures, 500/300 rounds down to frame 1.
	host.noteFrameDrawn(1000);
	cube->OnAnimate(1500);
	cube->OnAnimate(1500);
	expectNear(core::vector3df(5, 0, 0), cube->getPosition(), "half way since the first drawing");
	EXPECT_EQ(frames[1], cube->getMaterial(0).getTexture(0));
	// Clears the host from the tree before the local host and the scene manager go away.
	CBehaviourSceneRules::assignSceneHost(running->getRootSceneNode(), 0);
	running->drop();
}

TEST_F(MovementBehaviours, FollowPathLooksAlongItsWay)
{
	addPath({core::vector3df(0, 0, 0), core::vector3df(0, 0, 10), core::vector3df(0, 0, 20)});
	// The path runs along +Z, with the first drawing at time 0.
	Host->noteFrameDrawn(0);
	CDravelAnimatorFollowPath* follow = attach(new CDravelAnimatorFollowPath(Smgr));
	follow->setPathToFollow("way");
	follow->setLookIntoMovementDirection(true);
	follow->setAdditionalRotation(core::vector3df(0, 90, 0));
	// Two calls: the first only notes the node, and the second moves and turns it.
	Node->OnAnimate(100);
	Node->OnAnimate(100);
	// Moving along +Z faces yaw 0; the additional quarter turn follows.
	expectNear(core::vector3df(0, 90, 0), Node->getRotation(), "facing");

	CDravelCameraSceneNode* camera = addCamera("c");
	Smgr->setActiveCamera(camera);
	CDravelAnimatorFollowPath* look = attach(new CDravelAnimatorFollowPath(Smgr), camera);
	look->setPathToFollow("way");
	look->setLookIntoMovementDirection(true);
	camera->OnAnimate(100);
	camera->OnAnimate(100);
	// At 2600 the camera is half way along the 20-unit path. Its target lies 100 units further
	// along the movement direction, at z=110.
	camera->OnAnimate(2600);
	expectNear(core::vector3df(0, 0, 10), camera->getPosition(), "half way");
	expectNear(core::vector3df(0, 0, 110), camera->getTarget(), "looking ahead", 1e-2f);
}

TEST_F(MovementBehaviours, FollowPathCameraWaitsUntilActiveAndSwitchesOnceAtTheEnd)
{
	// Two points from x=5 to x=10. The rider camera is not active at first.
	addPath({core::vector3df(5, 0, 0), core::vector3df(10, 0, 0)});
	CDravelCameraSceneNode* rider = addCamera("rider");
	CDravelCameraSceneNode* other = addCamera("other");
	CDravelCameraSceneNode* next = addCamera("next");
	Smgr->setActiveCamera(other);
	CDravelAnimatorFollowPath* follow = attach(new CDravelAnimatorFollowPath(Smgr), rider);
	follow->setPathToFollow("way");
	follow->setTimeNeeded(1000);
	follow->setWhenEndReached(CDravelAnimatorFollowPath::EEA_SWITCH_TO_CAMERA);
	follow->setCamera("next");
	// While another camera is active, the rider waits at the first point however much time passes.
	rider->OnAnimate(10);
	rider->OnAnimate(5000);
	EXPECT_EQ(core::vector3df(5, 0, 0), rider->getPosition()) << "inactive: at the first point";

	Smgr->setActiveCamera(rider);
	rider->OnAnimate(6000); // becoming active starts the way
	expectNear(core::vector3df(5, 0, 0), rider->getPosition(), "start");
	// Becoming active at 6000 starts the 1000 ms way: 6500 is half way (x=7.5). 7001 is past the
	// end, which places the rider at x=10 and makes next the active camera.
	rider->OnAnimate(6500);
	expectNear(core::vector3df(7.5f, 0, 0), rider->getPosition(), "middle");
	rider->OnAnimate(7001);
	expectNear(core::vector3df(10, 0, 0), rider->getPosition(), "end");
	EXPECT_EQ(next, Smgr->getActiveCamera());

	// Still past the end: no second switch.
	Smgr->setActiveCamera(rider);
	rider->OnAnimate(7002);
	EXPECT_EQ(rider, Smgr->getActiveCamera());
}

// --- animate textures ----------------------------------------------------------------------------

TEST_F(MovementBehaviours, AnimateTexturesFlipsFramesFromTheFirstDrawingAndRestarts)
{
	video::ITexture* frames[3];
	core::array<video::ITexture*> list;
	for (int i = 0; i < 3; ++i)
	{
		frames[i] = Device.driver()->addTexture(core::dimension2du(2, 2),
		                                        core::stringc("frame") + core::stringc(i));
		list.push_back(frames[i]);
	}
	scene::ISceneNode* cube = Smgr->addCubeSceneNode();
	// This is 16 ms before the 32-bit wrap, so nearly every case crosses it.
	const u32 firstDraw = 0xFFFFFFF0u;
	Host->noteFrameDrawn(firstDraw);
	// With 100 ms per frame and three frames, a run lasts 300 ms. Without loop, 150 shows frame 1,
	// 299 frame 2, and any later time keeps frame 2. With loop, 350 is 50 ms into a run (frame 0),
	// and 300,120 is 120 ms in (frame 1).
	const struct
	{
		bool loop;
		u32 elapsed;
		int expected;
	} cases[] = {
	    {false, 0, 0},      {false, 150, 1}, {false, 299, 2},
	    {false, 100000, 2}, {true, 350, 0},  {true, 100 * 3 * 1000 + 120, 1},
	};
	for (const auto& c : cases)
	{
		CDravelAnimatorAnimateTextures animate(Smgr);
		animate.setTextures(list);
		animate.setTimePerFrame(100);
		animate.setLoop(c.loop);
		// A fresh behaviour sets the texture on its very first call, unlike follow path, which
		// first only notes the node.
		animate.animateNode(cube, firstDraw + c.elapsed);
		EXPECT_EQ(frames[c.expected], cube->getMaterial(0).getTexture(0))
		    << c.loop << " " << c.elapsed;
	}

	CDravelAnimatorAnimateTextures* animate =
	    attach(new CDravelAnimatorAnimateTextures(Smgr), cube);
	animate->setTextures(list);
	animate->setTimePerFrame(100);
	animate->setLoop(false);
	// 5000 ms on, the non-looping animation rests on its last frame.
	cube->OnAnimate(firstDraw + 5000);
	EXPECT_EQ(frames[2], cube->getMaterial(0).getTexture(0));
	// restart makes the next animate time the new start: 6000 shows frame 0 and 6100 shows frame
	// 1.
	animate->restart();
	cube->OnAnimate(firstDraw + 6000);
	EXPECT_EQ(frames[0], cube->getMaterial(0).getTexture(0)) << "restart starts again";
	cube->OnAnimate(firstDraw + 6100);
	EXPECT_EQ(frames[1], cube->getMaterial(0).getTexture(0));

	// A material index outside the node changes nothing; no time per frame shows frame 0.
	animate->setMaterialIndex(1);
	// Index 1 lies outside the cube's materials, so frame 1 stays on material 0.
	cube->OnAnimate(firstDraw + 6200);
	EXPECT_EQ(frames[1], cube->getMaterial(0).getTexture(0));
	animate->setMaterialIndex(0);
	animate->setTimePerFrame(0);
	animate->setLoop(true);
	// With a time per frame of 0 and loop on, the animation shows frame 0 rather than advancing.
	cube->OnAnimate(firstDraw + 6300);
	EXPECT_EQ(frames[0], cube->getMaterial(0).getTexture(0));
}

// --- bad input ------------------------------------------------------------------------------------

TEST_F(MovementBehaviours, BadSettingsNeverGiveNonFinitePositionsOrRotations)
{
	// A one-point path, a zero-length path of two equal points, an empty path, and a camera whose
	// name a follow path will look up as if it were a path.
	addPath({core::vector3df(1, 1, 1)}, "one");
	addPath({core::vector3df(3, 3, 3), core::vector3df(3, 3, 3)}, "zero");
	addPath({}, "none");
	addCamera("notapath");
	Host->noteFrameDrawn(0);

	std::vector<scene::ISceneNodeAnimator*> behaviours;
	// Each value feeds angles, speeds, radii, directions and end points. With Huge, the points -v
	// and v lie 2*Huge apart, which overflows to infinity.
	for (f32 v : {Inf, -Inf, NaN, Huge})
	{
		behaviours.push_back(new CDravelAnimatorRotation(0, core::vector3df(v, v, 0)));
		CDravelAnimatorRotation* target = new CDravelAnimatorRotation(0);
		target->setTargetRotation(core::vector3df(v, 0, 0), core::vector3df(0, v, v), 100000);
		behaviours.push_back(target);
		behaviours.push_back(new CDravelAnimatorFlyStraight(0, core::vector3df(v, 0, 0),
		                                                    core::vector3df(0, -v, 0), 1000, true));
		// 0xFFFFFFFF ms as the flight time.
		behaviours.push_back(new CDravelAnimatorFlyStraight(
		    0, core::vector3df(-v, 0, 0), core::vector3df(v, 0, 0), 0xFFFFFFFFu, false));
		behaviours.push_back(new CDravelAnimatorFlyCircle(0, core::vector3df(0, 0, 0), v, 0.001f));
		behaviours.push_back(new CDravelAnimatorFlyCircle(0, core::vector3df(0, 0, 0), 5.f, v,
		                                                  core::vector3df(v, v, v)));
	}
	for (const char* name : {"", "missing", "one", "zero", "none", "notapath"})
	{
		CDravelAnimatorFollowPath* follow = new CDravelAnimatorFollowPath(Smgr);
		follow->setPathToFollow(name);
		follow->setLookIntoMovementDirection(true);
		// A time of 1 ms puts every later frame far past the end of the way.
		follow->setTimeNeeded(1);
		behaviours.push_back(follow);
	}

	for (scene::ISceneNodeAnimator* behaviour : behaviours)
	{
		scene::ISceneNode* node = Smgr->addEmptySceneNode();
		// Each behaviour gets its own node, which takes over the only reference.
		node->addAnimator(behaviour);
		behaviour->drop();
		// Times jump to the 31-bit and 32-bit limits and then back to 5, so elapsed time also runs
		// backwards across the wrap.
		for (u32 t : {0u, 1u, 999u, 0x7FFFFFFFu, 0xFFFFFFFFu, 5u})
		{
			node->OnAnimate(t);
			EXPECT_TRUE(isFinite(node->getPosition())) << behaviour->getType() << " at " << t;
			EXPECT_TRUE(isFinite(node->getRotation())) << behaviour->getType() << " at " << t;
		}
	}

	// A path that is not there, or a node that is not a path, leaves the node alone.
	for (const char* name : {"", "missing", "notapath"})
	{
		scene::ISceneNode* node = Smgr->addEmptySceneNode();
		node->setPosition(core::vector3df(4, 4, 4));
		CDravelAnimatorFollowPath follow(Smgr);
		follow.setPathToFollow(name);
		// After two calls the noting step is past, yet the position is untouched and getPath stays
		// null.
		follow.animateNode(node, 10);
		follow.animateNode(node, 20);
		EXPECT_EQ(core::vector3df(4, 4, 4), node->getPosition()) << name;
		EXPECT_EQ(nullptr, follow.getPath());
	}
}

TEST_F(MovementBehaviours, TextureCountBeyondTheRecordReadsOnlyTheReferencesThere)
{
	for (u32 count : {1u, 1000u, 0xFFFFFFFFu})
	{
		SBytes b;
		// The size field counts 21 bytes: three u32 settings, the loop byte, the count and one
		// empty name.
		b.u16v(10).u32v(3 * 4 + 1 + 4 + 4);
		// Only one name fits before the trailing marker, whatever the count claims, so each count
		// reads exactly one entry.
		b.u32v(1).u32v(100).u32v(0).u8v(1).u32v(count).u32v(0).u32v((u32)TrailingMarker);
		CDravelAnimatorAnimateTextures animate(Smgr);
		readPayloadRecord(Device.get(), b.data, &animate);
		EXPECT_EQ(1u, animate.getTextures().size()) << count;
	}
}

// --- clones and documents ------------------------------------------------------------------------

TEST_F(MovementBehaviours, ClonesKeepTheirSettings)
{
	CDravelAnimatorRotation rotation(40, core::vector3df(0, 1, 0));
	CDravelAnimatorFlyStraight straight(40, core::vector3df(1, 1, 1), core::vector3df(2, 2, 2), 5,
	                                    false);
	CDravelAnimatorFlyCircle circle(40, core::vector3df(1, 1, 1), 3.f, 0.25f);
	CDravelAnimatorFollowPath follow(Smgr);
	follow.setPathToFollow("way");
	follow.setTimeNeeded(77);
	// Each original is a stack object. Its heap-created clone must have the same type and the same
	// payload bytes.
	for (IDravelSerializationSupport* s : std::initializer_list<IDravelSerializationSupport*>{
	         &rotation, &straight, &circle, &follow})
	{
		scene::ISceneNodeAnimator* original = dynamic_cast<scene::ISceneNodeAnimator*>(s);
		scene::ISceneNodeAnimator* clone = original->createClone(Node, Smgr);
		ASSERT_NE(nullptr, clone);
		EXPECT_EQ(original->getType(), clone->getType());
		EXPECT_EQ(writePayloadRecord(s),
		          writePayloadRecord(dynamic_cast<IDravelSerializationSupport*>(clone)));
		clone->drop();
	}
}

TEST_F(MovementBehaviours, DocumentBehavioursAreAttachedWhenItLoads)
{
	// The source document gets one 3D scene on its own scene manager. The scene holds a path and a
	// mesh node carrying one behaviour of each kind.
	CDravelDocument* source = new CDravelDocument(Device.get(), 0);
	scene::ISceneManager* from = Smgr->createNewSceneManager();
	CDravelScene* scene = new CDravel3DScene(from);
	source->addScene(scene);
	scene->drop();
	CDravelPathSceneNode* path = new CDravelPathSceneNode(from->getRootSceneNode(), from, 4);
	path->setName("way");
	path->drop();
	CDravelMeshSceneNode* mover = new CDravelMeshSceneNode(0, from->getRootSceneNode(), from, 5);
	mover->setName("mover");
	mover->drop();
	mover->addAnimator(new CDravelAnimatorRotation(0, core::vector3df(0, 2, 0)));
	mover->addAnimator(new CDravelAnimatorFlyStraight(0, core::vector3df(0, 0, 0),
	                                                  core::vector3df(0, 8, 0), 9, false));
	mover->addAnimator(new CDravelAnimatorFlyCircle(0, core::vector3df(0, 0, 0), 6.f));
	CDravelAnimatorFollowPath* follow = new CDravelAnimatorFollowPath(from);
	follow->setPathToFollow("way");
	mover->addAnimator(follow);
	mover->addAnimator(new CDravelAnimatorAnimateTextures(from));
	// The node holds a reference to each behaviour, so dropping the creation references leaves
	// them alive.
	for (scene::ISceneNodeAnimator* a : mover->getAnimators())
		a->drop();
	CDravelSerializer writer;
	source->save(&writer);
	source->drop();
	// The serializer holds the saved bytes, so the source can be released before loading.
	from->drop();

	CDravelDocument* document = new CDravelDocument(Device.get(), 0);
	std::vector<u8> bytes = writer.getBytes();
	io::IReadFile* file = Device->getFileSystem()->createMemoryReadFile(
	    bytes.data(), (s32)bytes.size(), "doc", false);
	ASSERT_EQ(CDravelDocument::ELR_LOADED, document->load(file));
	file->drop();
	ASSERT_EQ(1u, document->getSceneCount());
	scene::ISceneManager* loaded = document->getScene(0)->getSceneManager();
	scene::ISceneNode* readMover = loaded->getSceneNodeFromName("mover");
	ASSERT_NE(nullptr, readMover);
	ASSERT_NE(nullptr, dynamic_cast<CDravelPathSceneNode*>(loaded->getSceneNodeFromName("way")));
	std::vector<s32> types;
	for (scene::ISceneNodeAnimator* a : readMover->getAnimators())
		types.push_back((s32)a->getType());
	// Behaviours load in the order they were attached, each with its own type code.
	EXPECT_EQ((std::vector<s32>{100, 101, 102, 106, 109}), types);
	CDravelAnimatorFlyStraight* straight =
	    dynamic_cast<CDravelAnimatorFlyStraight*>(*(++readMover->getAnimators().begin()));
	ASSERT_NE(nullptr, straight);
	EXPECT_EQ(core::vector3df(0, 8, 0), straight->getEnd());
	EXPECT_FALSE(straight->isLooping());
	document->drop();
}
