// The first-person and model-viewer camera behaviours: payloads, attributes, key and
// mouse input through the camera, movement at explicit times, the cursor rule at scene
// start, and bad input, on a headless device.
#include "behaviours/CDravelAnimatorCameraFPS.h"
#include "behaviours/CDravelAnimatorCameraModelViewer.h"
#include "behaviours/CDravelAnimatorCollisionResponse.h"
#include "document/CDravel3DScene.h"
#include "format/IDravelBehaviourFactory.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/NodeTestSupport.h"
#include "runtime/CBehaviourSceneHost.h"
#include "runtime/CDravelFactories.h"
#include "runtime/CSceneStarter.h"

#include <cmath>
#include <limits>

using namespace irr;
using namespace nodetest;

namespace
{
// Inf and NaN are fed into payloads, attributes and setters to check that non-finite settings are
// refused and the old values stay.
const f32 Inf = std::numeric_limits<f32>::infinity();
const f32 NaN = std::numeric_limits<f32>::quiet_NaN();
// Just under the largest float (about 3.4e38), so this speed times any elapsed time of two or more
// units leaves the float range; the tests use it to check that the camera still ends up finite.
const f32 Huge = 3e38f;

// Compares each component on its own within the tolerance; the label tells which step failed when
// the vectors differ.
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

// Char and both modifiers are zeroed, so the key code and its pressed state are the only things a
// behaviour can react to.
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

// Coordinates, wheel and buttons are left at zero; moveCursor sets the cursor position through the
// cursor control before sending this event.
SEvent mouseEvent(EMOUSE_INPUT_EVENT what)
{
	SEvent event;
	event.EventType = EET_MOUSE_INPUT_EVENT;
	event.MouseInput.Event = what;
	event.MouseInput.X = 0;
	event.MouseInput.Y = 0;
	event.MouseInput.Wheel = 0;
	event.MouseInput.Shift = false;
	event.MouseInput.Control = false;
	event.MouseInput.ButtonStates = 0;
	return event;
}

// Fixture: one test device, its scene manager and cursor control, and one active camera that the
// helpers act on unless given another node.
class CameraBehaviours : public ::testing::Test
{
protected:
	// The initialiser list relies on field order: Smgr and Cursor are declared before Camera, so
	// addCamera already has a scene manager. Centring the cursor means free look starts with no
	// offset, so the first frame does not turn the view.
	CameraBehaviours()
	    : Smgr(Device.smgr()), Cursor(Device->getCursorControl()), Camera(addCamera())
	{
		Smgr->setActiveCamera(Camera);
		Cursor->setPosition(0.5f, 0.5f);
	}

	// The default target lies 100 units along +Z, so a fresh camera looks straight down +Z; the
	// key and look tests measure against that direction.
	CDravelCameraSceneNode* addCamera(const core::vector3df& position = core::vector3df(0, 0, 0),
	                                  const core::vector3df& target = core::vector3df(0, 0, 100))
	{
		CDravelCameraSceneNode* camera =
		    new CDravelCameraSceneNode(0, Smgr->getRootSceneNode(), Smgr, -1, position, target);
		// The root node took its own reference when the camera was attached as a child, so after
		// this drop the scene graph owns the camera and the returned pointer stays valid while it
		// is attached.
		camera->drop();
		// Enabled so that events passed to Camera->OnEvent reach the camera's behaviours, which
		// the input tests depend on.
		camera->setInputReceiverEnabled(true);
		camera->updateAbsolutePosition();
		return camera;
	}

	// With no node given, the behaviour goes on the fixture camera.
	template <class T>
	T* attach(T* behaviour, scene::ISceneNode* node = 0)
	{
		(node ? node : Camera)->addAnimator(behaviour);
		// addAnimator took its own reference, so the node is now the only owner and the returned
		// pointer lives as long as the behaviour stays attached.
		behaviour->drop();
		return behaviour;
	}

	// dragLook false gives free look, where the cursor's distance from the centre turns the view;
	// true turns it only while a button is held.
	CDravelAnimatorCameraFPS* addFPS(bool dragLook = false)
	{
		CDravelAnimatorCameraFPS* fps = attach(new CDravelAnimatorCameraFPS(Smgr, Cursor));
		fps->setLookOnlyWhenMouseDown(dragLook);
		return fps;
	}

	//! Runs the camera's behaviours for the frame at the given time.
	void frame(u32 time, scene::ISceneNode* node = 0)
	{
		// Behaviours are driven with explicit times instead of a device clock, so each test
		// decides exactly how many milliseconds pass between frames.
		scene::ISceneNode* target = node ? node : Camera;
		for (scene::ISceneNodeAnimator* behaviour : target->getAnimators())
			behaviour->animateNode(target, time);
		// Refreshes the absolute position after the behaviours have moved the node; lookDirection
		// reads the absolute position and would lag a frame without this.
		target->updateAbsolutePosition();
	}

	//! Moves the cursor and tells the camera, as the window does.
	bool moveCursor(f32 x, f32 y)
	{
		// The headless device sends no input events, so the helper moves the cursor and then
		// passes the move to the camera itself; it returns whether the camera consumed the event.
		Cursor->setPosition(x, y);
		return Camera->OnEvent(mouseEvent(EMIE_MOUSE_MOVED));
	}

	core::vector3df lookDirection() const
	{
		// Target minus absolute position, normalised; this is only right after frame has refreshed
		// the absolute position.
		return (Camera->getTarget() - Camera->getAbsolutePosition()).normalize();
	}

	CTestDevice Device;
	scene::ISceneManager* Smgr;
	gui::ICursorControl* Cursor;
	CDravelCameraSceneNode* Camera;
};
} // namespace

// The FPS payload is a u16 10, a u32 length of 21 (four f32 at 4 bytes, one u8 and one u32 word:
// 16 + 1 + 4), the fields in the order set here, then the trailing marker.
TEST_F(CameraBehaviours, PayloadsMatchTheirLayoutByteForByteAndRoundTrip)
{
	CDravelAnimatorCameraFPS* fps = addFPS(true);
	fps->setMaxVerticalAngle(70.f);
	fps->setMoveSpeed(0.25f);
	fps->setRotateSpeed(150.f);
	fps->setJumpSpeed(6.5f);
	fps->setVerticalMovement(false);
	SBytes fpsBytes;
	// With vertical movement off the byte is 1, and drag look gives the flag word 1, so the stored
	// byte is set when vertical movement is disabled.
	fpsBytes.u16v(10).u32v(21).f32v(70.f).f32v(0.25f).f32v(150.f).f32v(6.5f).u8v(1).u32v(1).u32v(
	    (u32)TrailingMarker);
	EXPECT_EQ(fpsBytes.data, writePayloadRecord(fps));

	CDravelAnimatorCameraFPS fpsCopy(Smgr, Cursor);
	// Reads the same bytes back into a fresh behaviour; every setting written above must come back
	// unchanged.
	readPayloadRecord(Device.get(), fpsBytes.data, &fpsCopy);
	EXPECT_EQ(70.f, fpsCopy.getMaxVerticalAngle());
	EXPECT_EQ(0.25f, fpsCopy.getMoveSpeed());
	EXPECT_EQ(150.f, fpsCopy.getRotateSpeed());
	EXPECT_EQ(6.5f, fpsCopy.getJumpSpeed());
	EXPECT_FALSE(fpsCopy.getVerticalMovement());
	EXPECT_TRUE(fpsCopy.getLookOnlyWhenMouseDown());

	CDravelAnimatorCameraModelViewer viewer(Smgr, Cursor);
	viewer.setRadius(42.f);
	viewer.setRotateSpeed(120.f);
	viewer.setVerticalMovementAllowed(false);
	viewer.setLookOnlyWhenMouseDown(false);
	SBytes viewerBytes;
	// The viewer payload: length 13 (two f32, one u8 and one u32 word: 8 + 1 + 4) holding radius,
	// rotate speed, the vertical byte (1 meaning not allowed) and the drag flag (0 here).
	viewerBytes.u16v(10).u32v(13).f32v(42.f).f32v(120.f).u8v(1).u32v(0).u32v((u32)TrailingMarker);
	EXPECT_EQ(viewerBytes.data, writePayloadRecord(&viewer));

	CDravelAnimatorCameraModelViewer viewerCopy(Smgr, Cursor);
	readPayloadRecord(Device.get(), viewerBytes.data, &viewerCopy);
	EXPECT_EQ(42.f, viewerCopy.getRadius());
	EXPECT_EQ(120.f, viewerCopy.getRotateSpeed());
	EXPECT_FALSE(viewerCopy.getVerticalMovementAllowed());
	EXPECT_FALSE(viewerCopy.getLookOnlyWhenMouseDown());

	// Any non-zero byte is true; only the lowest bit of the flag word counts.
	SBytes loose;
	// The byte 7 counts as set, which turns vertical movement off; the word 0xFFFFFFFE has its
	// lowest bit clear, so drag look reads as off even though every other bit is set.
	loose.u16v(10).u32v(13).f32v(10.f).f32v(1.f).u8v(7).u32v(0xFFFFFFFEu).u32v((u32)TrailingMarker);
	readPayloadRecord(Device.get(), loose.data, &viewerCopy);
	EXPECT_FALSE(viewerCopy.getVerticalMovementAllowed());
	EXPECT_FALSE(viewerCopy.getLookOnlyWhenMouseDown());
}

TEST_F(CameraBehaviours, FactoryDefaultsAttributesAndClones)
{
	IDravelSerializationSupport* payload = 0;
	// 104 is the registered type of the first-person behaviour and 105 the model viewer's, as the
	// getType checks confirm; the last argument is an out-parameter that receives the created
	// behaviour's payload support.
	scene::ISceneNodeAnimator* created =
	    IDravelBehaviourFactory::createFromRegistered(104, Smgr, Cursor, 0, payload);
	ASSERT_TRUE(created);
	EXPECT_TRUE(payload);
	CDravelAnimatorCameraFPS* fps = dynamic_cast<CDravelAnimatorCameraFPS*>(created);
	ASSERT_TRUE(fps);
	EXPECT_EQ(104, (s32)fps->getType());
	EXPECT_TRUE(fps->isEventReceiverEnabled());
	EXPECT_EQ(0.1f, fps->getMoveSpeed());
	EXPECT_EQ(300.f, fps->getRotateSpeed());
	EXPECT_EQ(4.f, fps->getJumpSpeed());
	EXPECT_EQ(88.f, fps->getMaxVerticalAngle());
	EXPECT_TRUE(fps->getVerticalMovement());
	EXPECT_FALSE(fps->getLookOnlyWhenMouseDown());
	// Free look hides the cursor by default; the model viewer below defaults to drag look and
	// leaves it shown.
	EXPECT_TRUE(fps->hidesCursor());
	// Arrows plus W/S/A/D, space to jump: each key of each action is one engine entry.
	const std::pair<EKEY_ACTION, EKEY_CODE> keys[] = {
	    {EKA_MOVE_FORWARD, KEY_UP},    {EKA_MOVE_FORWARD, KEY_KEY_W},
	    {EKA_MOVE_BACKWARD, KEY_DOWN}, {EKA_MOVE_BACKWARD, KEY_KEY_S},
	    {EKA_STRAFE_LEFT, KEY_LEFT},   {EKA_STRAFE_LEFT, KEY_KEY_A},
	    {EKA_STRAFE_RIGHT, KEY_RIGHT}, {EKA_STRAFE_RIGHT, KEY_KEY_D},
	    {EKA_JUMP_UP, KEY_SPACE}};
	// The engine-style key map holds one entry per key, so the four two-key movement actions and
	// the single jump key make nine, in the order listed.
	ASSERT_EQ(9u, fps->getKeyMap().size());
	for (u32 i = 0; i < 9; ++i)
	{
		EXPECT_EQ(keys[i].first, fps->getKeyMap()[i].Action) << i;
		EXPECT_EQ(keys[i].second, fps->getKeyMap()[i].KeyCode) << i;
	}

	io::IAttributes* attributes = Device->getFileSystem()->createEmptyAttributes();
	fps->setVerticalMovement(false);
	fps->setMoveSpeed(0.5f);
	// Attribute names differ from the setters: vertical movement is stored as CanFly.
	fps->serializeAttributes(attributes);
	EXPECT_FALSE(attributes->getAttributeAsBool("CanFly"));
	EXPECT_EQ(0.5f, attributes->getAttributeAsFloat("MoveSpeed"));
	for (const char* name :
	     {"RotateSpeed", "JumpSpeed", "MaxVerticalAngle", "LookOnlyWhenMouseDown"})
		EXPECT_TRUE(attributes->existsAttribute(name)) << name;
	attributes->setAttribute("CanFly", true);
	attributes->setAttribute("LookOnlyWhenMouseDown", true);
	// The NaN speed is written next to two valid booleans, to show that refusing one bad value
	// does not block the others from loading.
	attributes->setAttribute("MoveSpeed", NaN);
	fps->deserializeAttributes(attributes);
	EXPECT_TRUE(fps->getVerticalMovement());
	EXPECT_TRUE(fps->getLookOnlyWhenMouseDown());
	EXPECT_EQ(0.5f, fps->getMoveSpeed()) << "a non-finite speed is refused";
	attributes->drop();

	// setKeyMap keeps one key per known action and leaves out the others.
	SKeyMap custom[] = {
	    {EKA_MOVE_FORWARD, KEY_KEY_I}, {EKA_CROUCH, KEY_KEY_C}, {EKA_JUMP_UP, KEY_KEY_J}};
	// EKA_CROUCH is left out, so the camera's own map keeps two entries; each action held one key,
	// so its second key code stays 0.
	fps->setKeyMap(custom, 3);
	ASSERT_EQ(2u, fps->getCamKeyMap().size());
	EXPECT_EQ(KEY_KEY_I, fps->getCamKeyMap()[0].KeyCode);
	EXPECT_EQ(0, fps->getCamKeyMap()[0].SecondKeyCode);
	EXPECT_EQ(CDravelAnimatorCameraFPS::ActionJump, fps->getCamKeyMap()[1].Action);

	CDravelAnimatorCameraFPS* fpsClone =
	    dynamic_cast<CDravelAnimatorCameraFPS*>(fps->createClone(Camera));
	ASSERT_TRUE(fpsClone);
	EXPECT_EQ(0.5f, fpsClone->getMoveSpeed());
	EXPECT_TRUE(fpsClone->getLookOnlyWhenMouseDown());
	EXPECT_EQ(2u, fpsClone->getCamKeyMap().size());
	fpsClone->drop();
	created->drop();

	scene::ISceneNodeAnimator* createdViewer =
	    IDravelBehaviourFactory::createFromRegistered(105, Smgr, Cursor, 0, payload);
	CDravelAnimatorCameraModelViewer* viewer =
	    dynamic_cast<CDravelAnimatorCameraModelViewer*>(createdViewer);
	ASSERT_TRUE(viewer);
	EXPECT_EQ(105, (s32)viewer->getType());
	EXPECT_TRUE(viewer->isEventReceiverEnabled());
	EXPECT_EQ(300.f, viewer->getRotateSpeed());
	EXPECT_EQ(100.f, viewer->getRadius());
	// Unlike the first-person behaviour, the model viewer starts in drag look.
	EXPECT_TRUE(viewer->getLookOnlyWhenMouseDown());
	EXPECT_FALSE(viewer->hidesCursor());
	attributes = Device->getFileSystem()->createEmptyAttributes();
	viewer->setVerticalMovementAllowed(false);
	viewer->serializeAttributes(attributes);
	EXPECT_FALSE(attributes->getAttributeAsBool("VerticalMovementAllowed"));
	EXPECT_EQ(100.f, attributes->getAttributeAsFloat("Radius"));
	EXPECT_TRUE(attributes->existsAttribute("RotateSpeed"));
	EXPECT_TRUE(attributes->getAttributeAsBool("LookOnlyWhenMouseDown"));
	attributes->drop();

	// The model viewer's clone keeps only the rotation speed.
	viewer->setRotateSpeed(77.f);
	viewer->setRadius(5.f);
	viewer->setLookOnlyWhenMouseDown(false);
	CDravelAnimatorCameraModelViewer* viewerClone =
	    dynamic_cast<CDravelAnimatorCameraModelViewer*>(viewer->createClone(Camera));
	ASSERT_TRUE(viewerClone);
	EXPECT_EQ(77.f, viewerClone->getRotateSpeed());
	EXPECT_EQ(100.f, viewerClone->getRadius());
	EXPECT_TRUE(viewerClone->getVerticalMovementAllowed());
	EXPECT_TRUE(viewerClone->getLookOnlyWhenMouseDown());
	viewerClone->drop();
	createdViewer->drop();
}

// Each case holds a key for 100 ms at the default 0.1 units per ms, a 10-unit step along its axis,
// then releases it for another 100 ms, which must add nothing.
TEST_F(CameraBehaviours, KeysMoveTheCameraByMoveSpeedTimesElapsedTime)
{
	struct
	{
		EKEY_CODE Key;
		core::vector3df Step;
	} cases[] = {
	    {KEY_UP, {0, 0, 10}},     {KEY_KEY_W, {0, 0, 10}}, {KEY_DOWN, {0, 0, -10}},
	    {KEY_KEY_S, {0, 0, -10}}, {KEY_LEFT, {-10, 0, 0}}, {KEY_KEY_A, {-10, 0, 0}},
	    {KEY_RIGHT, {10, 0, 0}},  {KEY_KEY_D, {10, 0, 0}},
	};
	addFPS();
	// A first frame sets the time base at 1000 ms, so the first case measures only its own 100 ms.
	frame(1000);
	u32 time = 1000;
	for (const auto& c : cases)
	{
		const core::vector3df start = Camera->getPosition();
		EXPECT_TRUE(Camera->OnEvent(keyEvent(c.Key, true))) << c.Key;
		time += 100;
		frame(time);
		expectNear(start + c.Step, Camera->getPosition(), "held for 100 ms at 0.1 units per ms");
		EXPECT_TRUE(Camera->OnEvent(keyEvent(c.Key, false)));
		time += 100;
		frame(time);
		expectNear(start + c.Step, Camera->getPosition(), "released: no further motion");
		expectNear(core::vector3df(0, 0, 1), lookDirection(), "the view keeps its direction");
	}
	// Q has no map entry, so the camera does not consume it and the event can reach other
	// receivers.
	EXPECT_FALSE(Camera->OnEvent(keyEvent(KEY_KEY_Q, true))) << "a key outside the map goes on";

	// Holding jump without a collision response on the camera does nothing.
	const core::vector3df before = Camera->getPosition();
	EXPECT_TRUE(Camera->OnEvent(keyEvent(KEY_SPACE, true)));
	frame(time + 500);
	expectNear(before, Camera->getPosition(), "jump alone");

	// The timer wraps between frames: the unsigned difference is still 200 ms.
	Camera->OnEvent(keyEvent(KEY_SPACE, false));
	// The loop ends at 2600 ms and the jump frame at 3100. 0xFFFFFF9C is 2^32 - 100, so the next
	// frame at 100 lies 200 ms later in unsigned arithmetic: at 0.1 units per ms with UP held,
	// that is 20 units. No key is held during the huge forward jump to this time, so it moves
	// nothing.
	frame(0xFFFFFF9Cu);
	Camera->OnEvent(keyEvent(KEY_UP, true));
	frame(100);
	expectNear(before + core::vector3df(0, 0, 20), Camera->getPosition(), "across the wrap");
}

TEST_F(CameraBehaviours, JumpKeyJumpsThroughTheCamerasCollisionResponse)
{
	// A single-quad plane of 400 by 400 serves as the floor; the triangle selector built from it
	// is the collision world for the response behaviour.
	scene::IMesh* floorMesh = Smgr->getGeometryCreator()->createPlaneMesh(
	    core::dimension2df(400, 400), core::dimension2du(1, 1));
	scene::IMeshSceneNode* floor = Smgr->addMeshSceneNode(floorMesh);
	scene::ITriangleSelector* world = Smgr->createTriangleSelector(floorMesh, floor);
	floorMesh->drop();

	Camera->setPosition(core::vector3df(0, 100, 0));
	Camera->setTarget(core::vector3df(0, 100, 100));
	Camera->updateAbsolutePosition();
	addFPS();
	// The collision response sits on the camera next to the FPS behaviour; the jump only has an
	// effect through it.
	CDravelAnimatorCollisionResponse* response = attach(new CDravelAnimatorCollisionResponse(Smgr));
	response->setWorld(world);
	world->drop();

	u32 time = 0;
	// About three seconds of 16 ms frames let the camera fall from 100 and settle before the jump
	// is tried.
	for (; time < 3000; time += 16)
		frame(time);
	ASSERT_FALSE(response->isFalling());
	const f32 ground = Camera->getPosition().Y;
	ASSERT_LT(ground, 100.f) << "fell onto the floor";

	EXPECT_TRUE(Camera->OnEvent(keyEvent(KEY_SPACE, true)));
	f32 highest = ground;
	// Space is held for about 200 ms and the highest Y seen is tracked, since by the end of the
	// window the camera may already be coming down.
	for (const u32 end = time + 200; time < end; time += 16)
	{
		frame(time);
		highest = core::max_(highest, Camera->getPosition().Y);
	}
	EXPECT_GT(highest, ground + 0.1f) << "jumped";
	Camera->OnEvent(keyEvent(KEY_SPACE, false));
	// Five more seconds of frames give the jump time to end; the camera must land within half a
	// unit of the first resting height.
	for (const u32 end = time + 5000; time < end; time += 16)
		frame(time);
	EXPECT_NEAR(ground, Camera->getPosition().Y, 0.5f) << "landed again";
}

TEST_F(CameraBehaviours, FreeLookTurnsByCursorDistanceFromCentreAndLimitsThePitch)
{
	addFPS();
	frame(0);
	// A tenth of the window to the right at 300 degrees per width: 30 degrees of yaw.
	EXPECT_TRUE(moveCursor(0.6f, 0.5f));
	frame(16);
	// The cursor is 0.1 of the window right of centre; at 300 degrees per window width that is 30
	// degrees of yaw, so the view is (sin 30, 0, cos 30).
	const f32 yaw = 30.f * core::DEGTORAD;
	expectNear(core::vector3df(sinf(yaw), 0, cosf(yaw)), lookDirection(), "turned right");
	EXPECT_EQ(core::position2df(0.5f, 0.5f), Cursor->getRelativePosition()) << "re-centred";

	// Half a window down asks for 150 degrees of pitch; the limit holds it at 88.
	moveCursor(0.5f, 1.0f);
	frame(32);
	EXPECT_NEAR(-sinf(88.f * core::DEGTORAD), lookDirection().Y, 1e-3f);
	// The first upward move only brings the pitch from -88 to +62 (-88 + 150); a second move is
	// needed to reach the +88 limit (62 + 150 clamped to 88).
	moveCursor(0.5f, 0.0f);
	frame(48);
	moveCursor(0.5f, 0.0f);
	frame(64);
	EXPECT_NEAR(sinf(88.f * core::DEGTORAD), lookDirection().Y, 1e-3f) << "upwards as well";
}

TEST_F(CameraBehaviours, WithoutFlyingTheCameraWalksLevelWhileLookingDown)
{
	// The target (0, -50, 50) looks 45 degrees down. Flying moves 10 units along that view, (0,
	// -10 * sqrt(0.5), 10 * sqrt(0.5)); walking keeps the step level, so all 10 units go along +Z.
	struct
	{
		bool CanFly;
		core::vector3df Expected;
	} cases[] = {
	    {false, {0, 0, 10}},
	    {true, {0, -10 * sqrtf(0.5f), 10 * sqrtf(0.5f)}},
	};
	for (const auto& c : cases)
	{
		CDravelCameraSceneNode* camera =
		    addCamera(core::vector3df(0, 0, 0), core::vector3df(0, -50, 50));
		Smgr->setActiveCamera(camera);
		// Each case uses its own camera so the earlier case's position and time base cannot leak
		// into the next; the camera is removed at the end of the case.
		CDravelAnimatorCameraFPS* fps = attach(new CDravelAnimatorCameraFPS(Smgr, Cursor), camera);
		fps->setVerticalMovement(c.CanFly);
		frame(0, camera);
		// The key goes straight to the behaviour instead of through the camera.
		fps->OnEvent(keyEvent(KEY_KEY_W, true));
		frame(100, camera);
		expectNear(c.Expected, camera->getPosition(), c.CanFly ? "flying" : "walking");
		camera->remove();
	}
}

TEST_F(CameraBehaviours, DragLookTurnsOnlyWhileTheButtonIsHeld)
{
	addFPS(true);
	frame(0);
	EXPECT_EQ(core::position2df(0.5f, 0.5f), Cursor->getRelativePosition());
	// In drag look, motion with no button is consumed but neither turns the view nor moves the
	// cursor back to the centre.
	EXPECT_TRUE(moveCursor(0.7f, 0.5f));
	frame(16);
	expectNear(core::vector3df(0, 0, 1), lookDirection(), "no button: no turn");
	EXPECT_EQ(0.7f, Cursor->getRelativePosition().X) << "never re-centred";

	EXPECT_TRUE(Camera->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN)));
	// With the button held, moving from 0.7 to 0.8 is a tenth of the window, 30 degrees of yaw at
	// 300 degrees per width; the turn follows the motion since the last move, not the distance
	// from the centre.
	moveCursor(0.8f, 0.5f);
	frame(32);
	const f32 yaw = 30.f * core::DEGTORAD;
	expectNear(core::vector3df(sinf(yaw), 0, cosf(yaw)), lookDirection(), "dragged a tenth");
	// No cursor motion since the last frame, so the view stays where it was although the button is
	// still held.
	frame(48);
	expectNear(core::vector3df(sinf(yaw), 0, cosf(yaw)), lookDirection(), "held still");

	// A release far from the press in both directions ends a drag and is consumed, even
	// after frames in between; a click without motion goes on.
	moveCursor(0.9f, 0.6f);
	frame(64);
	EXPECT_TRUE(Camera->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP)));
	EXPECT_TRUE(Camera->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN)));
	EXPECT_FALSE(Camera->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP)))
	    << "a click without motion is not consumed";
	// This press is at (0.95, 0.6) and the release at (0.2, 0.6): X changed a lot but Y did not,
	// so the release is not consumed.
	moveCursor(0.95f, 0.6f);
	Camera->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN));
	moveCursor(0.2f, 0.6f);
	EXPECT_FALSE(Camera->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP))) << "moved along one axis only";
}

TEST_F(CameraBehaviours, FreeLookConsumesNoButtons)
{
	addFPS(false);
	frame(0);
	// In free look, presses and releases of either button are never consumed, even after the
	// cursor has moved, so they reach other receivers.
	EXPECT_FALSE(Camera->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN)));
	moveCursor(0.9f, 0.9f);
	EXPECT_FALSE(Camera->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP)));
	EXPECT_FALSE(Camera->OnEvent(mouseEvent(EMIE_RMOUSE_PRESSED_DOWN)));
}

TEST_F(CameraBehaviours, ModelViewerOrbitsAtItsRadiusWithoutMovingTheTarget)
{
	// The camera starts 30 units from the target; the first frame must push it out to the 50-unit
	// radius along the same line.
	Camera->setPosition(core::vector3df(0, 0, -30));
	Camera->setTarget(core::vector3df(0, 0, 0));
	Camera->updateAbsolutePosition();
	CDravelAnimatorCameraModelViewer* viewer =
	    attach(new CDravelAnimatorCameraModelViewer(Smgr, Cursor));
	viewer->setRadius(50.f);
	frame(0);
	expectNear(core::vector3df(0, 0, -50), Camera->getPosition(), "put on the sphere");

	// Drag look: no button, no orbit.
	moveCursor(0.6f, 0.5f);
	frame(16);
	expectNear(core::vector3df(0, 0, -50), Camera->getPosition(), "no button");

	// Dragging to the right orbits sideways; the target stays, the radius holds.
	EXPECT_TRUE(Camera->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN)));
	// A drag of 0.01 of the window, yet more than one unit of sideways travel, with Y at 0 and the
	// distance from the target still 50.
	moveCursor(0.61f, 0.5f);
	frame(32);
	EXPECT_GT(fabsf(Camera->getPosition().X), 1.f) << "orbited sideways";
	EXPECT_NEAR(0.f, Camera->getPosition().Y, 1e-3f);
	EXPECT_NEAR(50.f, Camera->getPosition().getLength(), 1e-3f);
	expectNear(core::vector3df(0, 0, 0), Camera->getTarget(), "target unchanged");

	// Vertical travel lifts the camera only when allowed.
	u32 time = 32;
	f32 cursorY = 0.5f;
	// The same downward drag of 0.05 is made twice: with vertical movement off, Y must stay within
	// half a unit; once it is allowed, Y must change by more than that. The radius holds in both
	// cases.
	for (bool allowed : {false, true})
	{
		viewer->setVerticalMovementAllowed(allowed);
		const f32 y = Camera->getPosition().Y;
		moveCursor(0.61f, cursorY += 0.05f);
		frame(time += 16);
		EXPECT_EQ(allowed, fabsf(Camera->getPosition().Y - y) > 0.5f) << allowed;
		EXPECT_NEAR(50.f, Camera->getPosition().getLength(), 1e-3f);
	}
	// Never over the pole: a long drag in one direction leaves the camera on its side of
	// the target.
	const core::vector3df side(Camera->getPosition().X, 0, Camera->getPosition().Z);
	// 200 steps of 0.004 move the cursor 0.8 of the window up in all, far more than is needed to
	// reach the highest allowed point.
	for (int i = 0; i < 200; ++i)
	{
		moveCursor(0.61f, cursorY -= 0.004f);
		frame(time += 16);
		const core::vector3df p = Camera->getPosition();
		ASSERT_GT(core::vector3df(p.X, 0, p.Z).dotProduct(side), 0.f) << i;
		ASSERT_NEAR(50.f, p.getLength(), 1e-2f) << i;
	}
	// More than 45 of the 50 units are vertical, so the camera got close to the top before
	// stopping.
	EXPECT_GT(fabsf(Camera->getPosition().Y), 45.f) << "went up as far as it may";
	EXPECT_TRUE(Camera->OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP))) << "the end of a drag";
	// The model viewer has no key map, so keys always go on to other receivers.
	EXPECT_FALSE(Camera->OnEvent(keyEvent(KEY_KEY_W, true))) << "keys are not the viewer's";
}

TEST_F(CameraBehaviours, ModelViewerFreeLookRecentresAndKeepsTimeWhileInactive)
{
	Camera->setPosition(core::vector3df(0, 0, -100));
	Camera->setTarget(core::vector3df(0, 0, 0));
	Camera->updateAbsolutePosition();
	CDravelAnimatorCameraModelViewer* viewer =
	    attach(new CDravelAnimatorCameraModelViewer(Smgr, Cursor));
	viewer->setLookOnlyWhenMouseDown(false);
	// In free look the model viewer also hides the cursor.
	EXPECT_TRUE(viewer->hidesCursor());

	// Inactive: time passes, nothing turns, the cursor is left alone.
	CDravelCameraSceneNode* other = addCamera();
	// Another camera becomes active, so the frames below run while this camera is inactive, 10
	// seconds apart, with the cursor held well off centre.
	Smgr->setActiveCamera(other);
	Cursor->setPosition(0.9f, 0.5f);
	frame(0);
	frame(10000);
	expectNear(core::vector3df(0, 0, -100), Camera->getPosition(), "inactive");
	EXPECT_EQ(0.9f, Cursor->getRelativePosition().X);

	// Becoming active re-centres the cursor; the first active frame does not catch up on
	// the inactive time.
	Smgr->setActiveCamera(Camera);
	// The first active frame only centres the cursor and resets the time base; if it used the 16
	// ms since the last frame, or the 10 seconds before that, the camera would have moved.
	frame(10016);
	expectNear(core::vector3df(0, 0, -100), Camera->getPosition(), "just activated");
	EXPECT_EQ(core::position2df(0.5f, 0.5f), Cursor->getRelativePosition());
	// An offset of 0.01 over one 16 ms frame turns the camera somewhat; a 60-unit limit on X, at a
	// radius of 100, rules out a turn built up over the inactive ten seconds.
	Cursor->setPosition(0.51f, 0.5f);
	frame(10032);
	EXPECT_GT(fabsf(Camera->getPosition().X), 0.1f);
	EXPECT_LT(fabsf(Camera->getPosition().X), 60.f) << "one frame's turn, not ten seconds'";
	EXPECT_NEAR(100.f, Camera->getPosition().getLength(), 1e-3f);
}

TEST_F(CameraBehaviours, DoNothingOnOtherNodesInactiveCamerasOrInAuthoringMode)
{
	// An empty node is not a camera; neither behaviour may move it or touch the cursor, even with
	// a key held and the cursor far from the centre.
	scene::ISceneNode* mesh = Smgr->addEmptySceneNode();
	mesh->setPosition(core::vector3df(1, 2, 3));
	CDravelAnimatorCameraFPS* onMesh = attach(new CDravelAnimatorCameraFPS(Smgr, Cursor), mesh);
	onMesh->OnEvent(keyEvent(KEY_UP, true));
	CDravelAnimatorCameraModelViewer* viewerOnMesh =
	    attach(new CDravelAnimatorCameraModelViewer(Smgr, Cursor), mesh);
	viewerOnMesh->setLookOnlyWhenMouseDown(false);
	Cursor->setPosition(0.9f, 0.9f);
	frame(0, mesh);
	frame(1000, mesh);
	expectNear(core::vector3df(1, 2, 3), mesh->getPosition(), "not a camera");
	EXPECT_EQ(0.9f, Cursor->getRelativePosition().X) << "cursor untouched";

	CDravelAnimatorCameraFPS* fps = addFPS();
	fps->OnEvent(keyEvent(KEY_UP, true));
	// An FPS behaviour with a key held on a camera that is not active must not move it.
	Smgr->setActiveCamera(addCamera());
	frame(0);
	frame(1000);
	expectNear(core::vector3df(0, 0, 0), Camera->getPosition(), "inactive camera");

	Smgr->setActiveCamera(Camera);
	// With the IRR_Editor scene parameter set, the behaviour stays still even on the active
	// camera.
	Smgr->getParameters()->setAttribute("IRR_Editor", true);
	frame(2000);
	expectNear(core::vector3df(0, 0, 0), Camera->getPosition(), "authoring mode");
	Smgr->getParameters()->setAttribute("IRR_Editor", false);
	// After authoring mode ends, only one 100 ms stretch of the three frames counts, giving 10
	// units; if the time before or during authoring mode counted as well, the camera would be
	// further along.
	frame(2100);
	frame(2200);
	expectNear(core::vector3df(0, 0, 10), Camera->getPosition(), "runs again");
}

TEST_F(CameraBehaviours, BadSettingsNeverLeaveTheCameraNonFinite)
{
	// Non-finite values in a payload leave the defaults in place.
	CDravelAnimatorCameraFPS* fps = addFPS();
	SBytes bad;
	// NaN and infinities in every float field leave the defaults in place: 88, 0.1, 300 and 4.
	bad.u16v(10).u32v(21).f32v(NaN).f32v(Inf).f32v(-Inf).f32v(NaN).u8v(0).u32v(0).u32v(
	    (u32)TrailingMarker);
	readPayloadRecord(Device.get(), bad.data, fps);
	EXPECT_EQ(88.f, fps->getMaxVerticalAngle());
	EXPECT_EQ(0.1f, fps->getMoveSpeed());
	EXPECT_EQ(300.f, fps->getRotateSpeed());
	EXPECT_EQ(4.f, fps->getJumpSpeed());

	// Huge finite speeds: the camera may go far, but never to infinity or NaN.
	fps->setMoveSpeed(Huge);
	fps->setRotateSpeed(Huge);
	frame(0);
	fps->OnEvent(keyEvent(KEY_UP, true));
	fps->OnEvent(keyEvent(KEY_LEFT, true));
	// Every frame is 100000 ms after the last, at the huge move and rotate speeds, with forward
	// and strafe held and the cursor off centre; position and target must stay finite each time.
	for (u32 t = 1; t < 6; ++t)
	{
		moveCursor(0.7f, 0.2f);
		frame(t * 100000);
		EXPECT_TRUE(isFinite(Camera->getPosition())) << t;
		EXPECT_TRUE(isFinite(Camera->getTarget())) << t;
	}

	CDravelCameraSceneNode* orbiting =
	    addCamera(core::vector3df(0, 0, -10), core::vector3df(0, 0, 0));
	Smgr->setActiveCamera(orbiting);
	CDravelAnimatorCameraModelViewer* viewer =
	    attach(new CDravelAnimatorCameraModelViewer(Smgr, Cursor), orbiting);
	SBytes badViewer;
	// Infinite radius and NaN rotate speed are refused, leaving the defaults of 100 and 300.
	badViewer.u16v(10).u32v(13).f32v(Inf).f32v(NaN).u8v(0).u32v(0).u32v((u32)TrailingMarker);
	readPayloadRecord(Device.get(), badViewer.data, viewer);
	EXPECT_EQ(100.f, viewer->getRadius());
	EXPECT_EQ(300.f, viewer->getRotateSpeed());
	viewer->setRotateSpeed(Huge);
	viewer->setLookOnlyWhenMouseDown(false);
	frame(0, orbiting);
	for (u32 t = 1; t < 6; ++t)
	{
		// The cursor is put back far off centre before every frame, since free look may centre it
		// again.
		Cursor->setPosition(0.9f, 0.1f);
		frame(t * 100000, orbiting);
		EXPECT_TRUE(isFinite(orbiting->getPosition())) << t;
	}

	// A camera standing on its target still ends at the radius.
	CDravelCameraSceneNode* onTarget =
	    addCamera(core::vector3df(0, 0, 0), core::vector3df(0, 0, 0));
	Smgr->setActiveCamera(onTarget);
	attach(new CDravelAnimatorCameraModelViewer(Smgr, Cursor), onTarget);
	frame(0, onTarget);
	EXPECT_NEAR(100.f, onTarget->getPosition().getLength(), 1e-3f);

	// No cursor control at all.
	CDravelAnimatorCameraFPS* blind = attach(new CDravelAnimatorCameraFPS(Smgr, 0), onTarget);
	blind->OnEvent(mouseEvent(EMIE_MOUSE_MOVED));
	blind->OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN));
	frame(16, onTarget);
	EXPECT_TRUE(isFinite(onTarget->getPosition()));
}

namespace
{
//! One scene start: the active camera carries one camera behaviour read from a behaviour
//! record, in free or drag look; the cursor is expected hidden or shown.
struct SCursorCase
{
	u32 TypeId;
	bool DragLook;
	bool Hidden;
};
} // namespace

TEST_F(CameraBehaviours, SceneStartHidesTheCursorForFreeLookOnTheActiveCamera)
{
	// Free look hides the cursor for either behaviour type; drag look leaves it shown.
	const SCursorCase cases[] = {
	    {104, false, true}, {104, true, false}, {105, false, true}, {105, true, false}};
	for (const SCursorCase& c : cases)
	{
		// Each case gets its own scene manager with the factories registered, so behaviour records
		// can be read into it and nothing carries over from the last case.
		scene::ISceneManager* sceneSmgr = Smgr->createNewSceneManager();
		CDravelFactories::registerWith(sceneSmgr);
		CDravel3DScene* scene = new CDravel3DScene(sceneSmgr);
		CDravelCameraSceneNode* camera =
		    new CDravelCameraSceneNode(0, sceneSmgr->getRootSceneNode(), sceneSmgr, -1);
		camera->drop();
		camera->setActive(true);

		SBytes record;
		// The record length is 4 bytes of type id plus the payload size (21 or 13); the vertical
		// byte is 0, so vertical movement stays on, and the flag word selects drag look.
		record.u16v(25);
		if (c.TypeId == 104)
			record.u32v(4 + 21).u32v(104).f32v(88).f32v(0.1f).f32v(300).f32v(4).u8v(0).u32v(
			    c.DragLook);
		else
			record.u32v(4 + 13).u32v(105).f32v(100).f32v(300).u8v(0).u32v(c.DragLook);
		CDravelDeserializer* reader = openReader(Device.get(), record.data);
		ASSERT_EQ(25, reader->readTag());
		reader->readBehaviourRecord(camera, sceneSmgr);
		reader->drop();
		ASSERT_EQ(1u, camera->getAnimators().size());

		Cursor->setVisible(!c.Hidden);
		// startScene must keep the record's camera as the active one and set the cursor visibility
		// from its behaviour.
		CSceneStarter starter;
		starter.startScene(scene, 0, Cursor);
		EXPECT_EQ(camera, sceneSmgr->getActiveCamera());
		EXPECT_EQ(!c.Hidden, Cursor->isVisible()) << c.TypeId << " drag " << c.DragLook;

		// A key of the first-person camera's map stops at the camera; other keys go on
		// to the behaviours registered for input.
		CRecordingBehaviour* recorder = new CRecordingBehaviour(true, false);
		starter.getCurrentHost()->addEventReceivingAnimator(recorder);
		starter.postEvent(keyEvent(KEY_KEY_W, true));
		EXPECT_EQ(c.TypeId == 104 ? 0 : 1, recorder->Offered) << c.TypeId;
		starter.postEvent(keyEvent(KEY_KEY_Q, true));
		EXPECT_EQ(c.TypeId == 104 ? 1 : 2, recorder->Offered) << c.TypeId;
		starter.getCurrentHost()->removeEventReceivingAnimator(recorder);
		recorder->drop();

		// The starter releases its records and scene manager before the test drops its own
		// references to the scene and the scene manager.
		starter.releaseSceneRecords();
		starter.releaseCurrentSceneManager();
		scene->drop();
		sceneSmgr->drop();
	}
}
