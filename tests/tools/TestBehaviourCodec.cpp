// Behaviour records both ways: the description the inspector gives of a record's bytes
// writes the very same bytes again, for every behaviour and action the player knows,
// for damaged records kept as bytes and for conditionals nested to the limit; and a
// description that cannot be written names the place and what was expected there.
#include "CBehaviourCodec.h"
#include "CFieldCodec.h"
#include "actions/CTNActionChangeSceneNodePosition.h"
#include "actions/CTNActionChangeSceneNodeRotation.h"
#include "actions/CTNActionChangeSceneNodeScale.h"
#include "actions/CTNActionChangeSceneNodeTexture.h"
#include "actions/CTNActionExecuteJavaScript.h"
#include "actions/CTNActionFactory.h"
#include "actions/CTNActionHandler.h"
#include "actions/CTNActionIf.h"
#include "actions/CTNActionMakeSceneNodeInvisible.h"
#include "actions/CTNActionOpenWebpage.h"
#include "actions/CTNActionPlaySound.h"
#include "actions/CTNActionQuitApplication.h"
#include "actions/CTNActionRestartBehaviors.h"
#include "actions/CTNActionSetActiveCamera.h"
#include "actions/CTNActionSetCameraTarget.h"
#include "actions/CTNActionSetOrChangeAVariable.h"
#include "actions/CTNActionSetOverlayText.h"
#include "actions/CTNActionSetSceneNodeAnimation.h"
#include "actions/CTNActionShoot.h"
#include "actions/CTNActionStopSound.h"
#include "actions/CTNActionSwitchToScene.h"
#include "behaviours/CDravelAnimatorAnimateTextures.h"
#include "behaviours/CDravelAnimatorCameraFPS.h"
#include "behaviours/CDravelAnimatorCameraModelViewer.h"
#include "behaviours/CDravelAnimatorCollisionResponse.h"
#include "behaviours/CDravelAnimatorFlyCircle.h"
#include "behaviours/CDravelAnimatorFlyStraight.h"
#include "behaviours/CDravelAnimatorFollowPath.h"
#include "behaviours/CDravelAnimatorGameAI.h"
#include "behaviours/CDravelAnimatorOnClick.h"
#include "behaviours/CDravelAnimatorOnCollide.h"
#include "behaviours/CDravelAnimatorOnKeyPress.h"
#include "behaviours/CDravelAnimatorOnMouseMove.h"
#include "behaviours/CDravelAnimatorRotation.h"
#include "behaviours/CDravelAnimatorTimer.h"
#include "engine/CRef.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "support/CTestDevice.h"
#include "support/RecordFixtures.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>

using namespace irr;
using nlohmann::json;

namespace
{
// Prefix of every place the codec names. The refusal and warning tests expect each message to
// begin with exactly this text.
const char* const BehaviourPath = "scenes[0].root.children[2].behaviours[1]";

using Body = std::function<void(CDravelSerializer&)>;

//! A behaviour record of the id holding the payload.
std::vector<u8> behaviourRecord(s32 typeId, const std::vector<u8>& payload)
{
	// Builds the whole record that should come back: a behaviour record holding the signed id and
	// then the payload unchanged. splitRecord relies on this layout, with the id in bytes 6 to 9
	// and the payload from byte 10.
	return bytesOf(
	    [&](CDravelSerializer& w)
	    {
		    w.beginRecord(DravelFormat::EDRT_BEHAVIOUR);
		    w.writeInt(typeId);
		    w.writeBytes(payload.data(), payload.size());
		    w.endRecord();
	    });
}

//! The record the codec writes from a description.
std::vector<u8> recordFrom(const json& description, SFieldWarnings* warnings = 0)
{
	// If write throws a CFieldError, it leaves this function before the open-record check. The
	// refusal tests catch that error themselves.
	CDravelSerializer w;
	CBehaviourCodec::write(description, w, BehaviourPath, warnings);
	// Every record the codec began must also be ended, including nested action lists.
	EXPECT_EQ(w.getOpenRecordCount(), 0u);
	return w.getBytes();
}

//! Describes the payload, writes the description and expects the record's bytes back;
//! returns the description.
json expectBytesRoundTrip(s32 typeId, const std::vector<u8>& payload)
{
	// The description comes only from the bytes. Writing it back must give the same record and
	// raise no warnings.
	const json described = CBehaviourCodec::describe(typeId, payload);
	SFieldWarnings warnings;
	EXPECT_EQ(recordFrom(described, &warnings), behaviourRecord(typeId, payload))
	    << described.dump();
	// gtest evaluates the streamed message only when the check fails, so front() is called only on
	// a list that is not empty.
	EXPECT_TRUE(warnings.Lines.empty()) << warnings.Lines.front();
	return described;
}

//! The description of writeNestedConditionals.
json nestedConditionals(int levels)
{
	// Mirrors writeNestedConditionals key for key. The presence word 1 written before each nested
	// list has no key of its own; the "Action" array stands for it.
	if (levels == 0)
		return json::array({{{"type", 14}, {"reserved", 0}}});
	return json::array({{{"type", 17},
	                     {"reserved", 0},
	                     {"VariableName", "v"},
	                     {"If", 0},
	                     {"ValueType", 0},
	                     {"Value", "1"},
	                     {"Action", nestedConditionals(levels - 1)}}});
}

// The description of clickPayload(1, list): the two flags false and true, the word before the list
// slot as "reserved", then the list.
json onClick(const json& actions)
{
	return {{"type", 107},
	        {"BoundingBoxTestOnly", false},
	        {"NoClickWhenOccluded", true},
	        {"reserved", 0},
	        {"Action", actions}};
}

// The reference adopts the creator's reference, so the CRef is the handler's first owner.
CRef<ITNActionHandler> newList()
{
	return CRef<ITNActionHandler>::adopt(new CTNActionHandler());
}

//! Each action id 0 to 18 with settings away from their defaults, the animated and the
//! still variant of the placement actions, shooting with and without a shoot-from node,
//! and a conditional holding another with its own list.
CRef<ITNActionHandler> everyAction(video::ITexture* texture)
{
	// Settings are set away from their defaults so that a field the codec drops or confuses would
	// change the written bytes.
	CRef<ITNActionHandler> list = newList();
	auto hide = newAction<CTNActionMakeSceneNodeInvisible>();
	hide->Mode = 2;
	hide->Target.NodeId = 41;
	list->addAction(hide.get());
	auto move = newAction<CTNActionChangeSceneNodePosition>();
	move->Mode = 2;
	// The current node is used as the target instead of a node id, so both the flag and the
	// relative-node id are written.
	move->Target.UseCurrentNode = true;
	move->Vector = core::vector3df(1, 2.5f, -3);
	move->RelativeNode.NodeId = 42;
	move->Animated = true;
	move->TimeMs = 2500;
	list->addAction(move.get());
	auto turn = newAction<CTNActionChangeSceneNodeRotation>();
	turn->Mode = 1;
	turn->Target.NodeId = 43;
	turn->Rotation = core::vector3df(0, 90, -45);
	turn->Animated = true;
	turn->TimeMs = 750;
	list->addAction(turn.get());
	// The unanimated rotation keeps its default mode and target, which gives the still variant.
	auto still = newAction<CTNActionChangeSceneNodeRotation>();
	still->Rotation = core::vector3df(1, 0, 0);
	list->addAction(still.get());
	auto grow = newAction<CTNActionChangeSceneNodeScale>();
	grow->Mode = 1;
	grow->Scale = core::vector3df(2, 0.5f, 1);
	list->addAction(grow.get());
	auto paint = newAction<CTNActionChangeSceneNodeTexture>();
	paint->Target.NodeId = 44;
	paint->setTexture(texture);
	list->addAction(paint.get());
	auto play = newAction<CTNActionPlaySound>();
	// The byte after 'd' lies outside ASCII. It checks that text with characters up to U+00FF is
	// described and written unchanged.
	play->FileName = "sfx/d\xF6or.wav";
	play->MinDistance = 25.f;
	// A negative maximum distance checks that signed float values survive the trip.
	play->MaxDistance = -1.f;
	play->Volume = 0.3f;
	play->PlayAs2D = true;
	play->RelativeNode.UseCurrentNode = true;
	play->Position = core::vector3df(0, 5, 0);
	list->addAction(play.get());
	auto stop = newAction<CTNActionStopSound>();
	stop->Mode = 3;
	list->addAction(stop.get());
	auto script = newAction<CTNActionExecuteJavaScript>();
	script->Script = "alert('hi');\n";
	list->addAction(script.get());
	auto web = newAction<CTNActionOpenWebpage>();
	web->Address = "https://example.org/";
	web->Target = "_self";
	list->addAction(web.get());
	auto animate = newAction<CTNActionSetSceneNodeAnimation>();
	animate->Target.NodeId = 46;
	animate->Loop = true;
	animate->AnimationName = "Walk";
	list->addAction(animate.get());
	auto sceneSwitch = newAction<CTNActionSwitchToScene>();
	sceneSwitch->SceneName = "Cellar";
	list->addAction(sceneSwitch.get());
	auto camera = newAction<CTNActionSetActiveCamera>();
	camera->Camera.NodeId = 47;
	list->addAction(camera.get());
	auto aim = newAction<CTNActionSetCameraTarget>();
	aim->Mode = 1;
	aim->Camera.NodeId = 48;
	aim->Vector = core::vector3df(0, -1, 4);
	aim->RelativeNode.UseCurrentNode = true;
	list->addAction(aim.get());
	auto shoot = newAction<CTNActionShoot>();
	shoot->Bullet = 1;
	shoot->Damage = -35;
	shoot->BulletSpeed = 0.25f;
	shoot->BulletNodeId = 49;
	shoot->WeaponRange = 600.f;
	shoot->ShootFromNodeId = 50;
	shoot->ShootToCameraTarget = true;
	shoot->AdditionalShootRotation = core::vector3df(0, 10, 0);
	list->addAction(shoot.get());
	// -1 as the shoot-from id gives the variant with no shoot-from node.
	auto direct = newAction<CTNActionShoot>();
	direct->ShootFromNodeId = -1;
	list->addAction(direct.get());
	list->addAction(newAction<CTNActionQuitApplication>().get());
	auto caption = newAction<CTNActionSetOverlayText>();
	caption->Overlay.NodeId = 51;
	// Carries both the $clicks$ placeholder and a non-ASCII byte. The codec must keep them as
	// text.
	caption->Text = "Clicks: $clicks$ \xE9";
	list->addAction(caption.get());
	auto count = newAction<CTNActionSetOrChangeAVariable>();
	count->VariableName = "clicks";
	count->Operation = 6;
	count->ValueType = 1;
	count->Value = "step";
	list->addAction(count.get());

	// The inner conditional has its own list with a single quit action. The outer one holds the
	// same set-variable action again and then the inner conditional, giving two levels of nesting.
	auto inner = newAction<CTNActionIf>();
	inner->VariableName = "clicks";
	inner->Comparison = 3;
	inner->Value = "9";
	CRef<ITNActionHandler> innerList = newList();
	innerList->addAction(newAction<CTNActionQuitApplication>().get());
	inner->setActionList(innerList.get());
	auto outer = newAction<CTNActionIf>();
	outer->VariableName = "door";
	outer->Comparison = 1;
	outer->ValueType = 1;
	outer->Value = "key";
	CRef<ITNActionHandler> outerList = newList();
	// The same action object sits in both the top list and the outer conditional's list, so it is
	// written once in each.
	outerList->addAction(count.get());
	outerList->addAction(inner.get());
	outer->setActionList(outerList.get());
	list->addAction(outer.get());

	auto restart = newAction<CTNActionRestartBehaviors>();
	restart->Target.UseCurrentNode = true;
	list->addAction(restart.get());
	return list;
}

//! Each behaviour id 100 to 113 built by its class, settings away from the defaults,
//! the event behaviours with full, empty and missing lists; references for the caller.
std::vector<CRef<scene::ISceneNodeAnimator>>
everyBehaviour(scene::ISceneManager* smgr, ITNActionHandler* actions,
               const core::array<video::ITexture*>& textures)
{
	std::vector<CRef<scene::ISceneNodeAnimator>> out;
	// Each behaviour is adopted, so the returned vector holds the creator's reference to it.
	const auto keep = [&](scene::ISceneNodeAnimator* behaviour)
	{ out.push_back(CRef<scene::ISceneNodeAnimator>::adopt(behaviour)); };
	keep(new CDravelAnimatorRotation(0, core::vector3df(1.5f, -2.f, 0.25f)));
	keep(new CDravelAnimatorFlyStraight(0, core::vector3df(1, 2, 3), core::vector3df(4, 5, 6), 2500,
	                                    true));
	keep(new CDravelAnimatorFlyCircle(0, core::vector3df(7, 8, 9), 12.5f, 0.0625f,
	                                  core::vector3df(0, 0, 2)));
	CDravelAnimatorCollisionResponse* collision = new CDravelAnimatorCollisionResponse(smgr);
	collision->setEllipsoidRadius(core::vector3df(5, 25, 5));
	collision->setGravity(core::vector3df(0, -0.5f, 0));
	collision->setEllipsoidTranslation(core::vector3df(0, 5, 0));
	collision->setSlidingSpeed(0.125f);
	keep(collision);
	CDravelAnimatorCameraFPS* walk = new CDravelAnimatorCameraFPS(smgr, 0);
	walk->setMaxVerticalAngle(70.f);
	walk->setMoveSpeed(0.5f);
	walk->setRotateSpeed(150.f);
	walk->setJumpSpeed(6.f);
	walk->setVerticalMovement(false);
	walk->setLookOnlyWhenMouseDown(true);
	keep(walk);
	CDravelAnimatorCameraModelViewer* orbit = new CDravelAnimatorCameraModelViewer(smgr, 0);
	orbit->setRadius(40.f);
	orbit->setRotateSpeed(120.f);
	orbit->setVerticalMovementAllowed(false);
	keep(orbit);
	CDravelAnimatorFollowPath* follow = new CDravelAnimatorFollowPath(smgr);
	follow->setTimeNeeded(7000);
	follow->setLookIntoMovementDirection(true);
	follow->setPathToFollow("Route\xE9");
	follow->setAdditionalRotation(core::vector3df(0, 90, 0));
	follow->setWhenEndReached(CDravelAnimatorFollowPath::EEA_SWITCH_TO_CAMERA);
	follow->setCamera("Other");
	keep(follow);
	CDravelAnimatorOnClick* click = new CDravelAnimatorOnClick(smgr);
	click->setBoundingBoxTestOnly(true);
	click->setActionList(actions);
	keep(click);
	// This one empty list serves as the on-collide list and as the game AI's on-die list, which
	// covers the "empty list" case.
	CRef<ITNActionHandler> none = newList();
	CDravelAnimatorOnCollide* near = new CDravelAnimatorOnCollide(smgr);
	near->setTriggeredWhen(1);
	near->setNearToWhat(1);
	near->setDistance(12.5f);
	near->setTargetNodeId(9);
	near->setActionList(none.get());
	keep(near);
	CDravelAnimatorAnimateTextures* flip = new CDravelAnimatorAnimateTextures(smgr);
	flip->setChangeMode(CDravelAnimatorAnimateTextures::ECM_ALL_MATERIALS);
	flip->setTimePerFrame(150);
	flip->setMaterialIndex(2);
	flip->setTextures(textures);
	keep(flip);
	// Only the enter list is set on the mouse-move behaviour, so its other list slots stay unset.
	CDravelAnimatorOnMouseMove* hover = new CDravelAnimatorOnMouseMove(smgr, 0);
	hover->setNoActionWhenOccluded(true);
	hover->setEnterActionList(actions);
	keep(hover);
	CDravelAnimatorTimer* timer = new CDravelAnimatorTimer(smgr);
	// A negative interval and, below, a negative health check that signed words are not forced
	// into unsigned fields.
	timer->setInterval(-1500);
	keep(timer);
	CDravelAnimatorOnKeyPress* key = new CDravelAnimatorOnKeyPress(smgr);
	key->setKeyEvent(1);
	key->setKeyCode(2);
	key->setActionList(actions);
	keep(key);
	CDravelAnimatorGameAI* guard = new CDravelAnimatorGameAI(smgr);
	guard->setMode(1);
	guard->setMovementSpeed(75.f);
	guard->setCanFly(true);
	guard->setHealth(-40);
	guard->setTags("guard");
	guard->setAttacksActorsWithTags("player");
	guard->setTurnDuration(250);
	guard->setAdditionalRotationForLooking(core::vector3df(0, 180, 0));
	// Animation names can hold bytes above 0x7F, like path and file names.
	guard->setAnimationName(0, "Stand\xE9");
	guard->setActionOnActivate(actions);
	guard->setActionOnDie(none.get());
	keep(guard);
	return out;
}

//! The type id and payload of a whole behaviour record.
void splitRecord(const std::vector<u8>& record, s32& typeId, std::vector<u8>& payload)
{
	// On failure ASSERT_GE returns from this void function. typeId and payload then keep what the
	// caller gave them.
	ASSERT_GE(record.size(), 10u);
	// The id is copied as raw bytes in the machine's byte order, from the layout behaviourRecord
	// writes.
	memcpy(&typeId, record.data() + 6, 4);
	payload.assign(record.begin() + 10, record.end());
}
} // namespace

// Every behaviour and action the player knows, as its own class writes it, is described
// field by field (no bytes kept as hexadecimal anywhere) and written back byte for byte.
TEST(BehaviourCodec, WritesEveryKnownBehaviourAndActionBackByteForByte)
{
	IrrlichtDevice* device = CTestDevice::shared();
	video::IVideoDriver* driver = device->getVideoDriver();
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	// Two textures with distinct names, one holding a non-ASCII byte. The texture action uses the
	// first, and the texture-animation behaviour uses both.
	video::ITexture* first = driver->addTexture("anim/one.png", image);
	video::ITexture* second = driver->addTexture("anim/two\xE9.png", image);
	image->drop();
	core::array<video::ITexture*> textures;
	textures.push_back(first);
	textures.push_back(second);

	const CRef<ITNActionHandler> actions = everyAction(first);
	const auto behaviours = everyBehaviour(device->getSceneManager(), actions.get(), textures);
	std::set<s32> behaviourIds;
	std::set<u32> actionIds;
	// Walks an action list and its nested conditional lists. value() returns null for a missing
	// "Action" key, and is_array() then ends the recursion.
	std::function<void(const json&)> noteActions = [&](const json& value)
	{
		if (value.is_array())
			for (const json& action : value)
			{
				actionIds.insert(action["type"].get<u32>());
				// No action may be kept as hexadecimal bytes. Each one must be described field by
				// field.
				EXPECT_FALSE(action.contains("payload")) << action.dump();
				noteActions(action.value("Action", json()));
			}
	};
	for (const auto& behaviour : behaviours)
	{
		CDravelSerializer w;
		// The bytes come from the behaviour's own writer, not from the codec, so the round trip is
		// checked against what the player itself stores.
		w.writeBehaviourRecord(behaviour.get());
		s32 typeId = 0;
		std::vector<u8> payload;
		splitRecord(w.getBytes(), typeId, payload);
		const json described = expectBytesRoundTrip(typeId, payload);
		EXPECT_FALSE(described.contains("payload")) << described.dump();
		EXPECT_FALSE(described.contains("trailing")) << described.dump();
		behaviourIds.insert(typeId);
		for (const auto& field : described.items())
		{
			// rfind with position 0 is a prefix test. Every key starting with "Action" is taken as
			// an action list, so behaviours with several lists have each one walked.
			if (field.key().rfind("Action", 0) == 0)
				noteActions(field.value());
		}
	}
	// The textures are removed only after every record has been written and described.
	driver->removeTexture(first);
	driver->removeTexture(second);

	// 14 distinct ids whose smallest is 100 and largest is 113 means each id from 100 to 113
	// appeared.
	EXPECT_EQ(behaviourIds.size(), 14u);
	EXPECT_EQ(*behaviourIds.begin(), 100);
	EXPECT_EQ(*behaviourIds.rbegin(), 113);
	// Action ids are unsigned, so 19 distinct ids with a largest of 18 must be exactly 0 to 18.
	EXPECT_EQ(actionIds.size(), 19u);
	EXPECT_EQ(*actionIds.rbegin(), 18u);
}

// Records the inspector keeps wholly or partly as bytes come back unchanged: ids without
// a layout (any 32-bit id), layouts cut short or holding a float JSON cannot hold, bytes
// after a layout, and action lists with unknown, short, overlong and empty actions
// between whole ones.
TEST(BehaviourCodec, WritesRecordsKeptAsBytesBackUnchanged)
{
	// JSON cannot hold NaN, so a layout containing one must be kept as bytes.
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	const std::vector<u8> quitList = clickPayload(1,
	                                              [](CDravelSerializer& w)
	                                              {
		                                              w.beginRecord(DravelFormat::EDRT_ACTION_LIST);
		                                              writeQuit(w);
		                                              w.endRecord();
	                                              });
	// Dropping the last byte leaves the action list record shorter than its contents need.
	std::vector<u8> truncatedList = quitList;
	truncatedList.pop_back();
	struct SCase
	{
		s32 TypeId;
		std::vector<u8> Payload;
		//! What the description must hold: "payload", "trailing" or an action list key.
		const char* Kept;
	};
	// The first four cases have ids with no layout, or a known id with nothing after it. The next
	// two cut a layout short or hold NaN. All must be kept whole as "payload".
	const SCase cases[] = {
	    {99, {0xAB}, "payload"},
	    {-7, {}, "payload"},
	    {std::numeric_limits<s32>::min(), {1, 2, 3}, "payload"},
	    {113, {}, "payload"},
	    {101, {0, 0, 0x80, 0x3F, 0, 0}, "payload"},
	    {102,
	     bytesOf(
	         [&](CDravelSerializer& w)
	         {
		         w.writeVector3(core::vector3df(0, 0, 0));
		         w.writeVector3(core::vector3df(0, 1, 0));
		         w.writeFloat(nan);
		         w.writeFloat(0.25f);
	         }),
	     "payload"},
	    // A text length and a texture count far beyond the record.
	    {106, {0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F}, "payload"},
	    {109, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, "payload"},
	    {100,
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         // A complete rotation layout followed by one more word. Only the extra word is
		         // kept, as "trailing".
		         w.writeVector3(core::vector3df(0, 0.5f, 0));
		         w.writeUInt(0xDDCCBBAAu);
	         }),
	     "trailing"},
	    {107, clickPayload(1, {}), "payload"},
	    {107, truncatedList, "payload"},
	    {107, clickPayload(1, [](CDravelSerializer& w) { w.writeRecord(28, "\1\2", 2); }),
	     "payload"},
	    {107,
	     clickPayload(1,
	                  [](CDravelSerializer& w)
	                  {
		                  w.beginRecord(DravelFormat::EDRT_ACTION_LIST);
		                  // An action record holding only two bytes, too few even for its id word.
		                  w.writeRecord(DravelFormat::EDRT_ACTION, "\16\0", 2);
		                  w.endRecord();
	                  }),
	     "payload"},
	    {107,
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         // Presence word 0 means no list follows, so the extra byte after it is left over
		         // as "trailing".
		         const std::vector<u8> body = clickPayload(0, {});
		         w.writeBytes(body.data(), body.size());
		         w.writeByte(0x5A);
	         }),
	     "trailing"},
	    {107,
	     clickPayload(1,
	                  [&](CDravelSerializer& w)
	                  {
		                  w.beginRecord(DravelFormat::EDRT_ACTION_LIST);
		                  writeQuit(w);
		                  // The list mixes kinds: an id with no layout, an action cut short, one
		                  // with an extra byte, one with NaN, and the largest 32-bit id with no
		                  // payload, all between two whole quit actions.
		                  writeActionRecord(w, 99,
		                                    [](CDravelSerializer& a) { a.writeUInt(0xDDCCBBAAu); });
		                  writeActionRecord(w, 10, [](CDravelSerializer& a) { a.writeUInt(200); });
		                  writeActionRecord(w, 6,
		                                    [](CDravelSerializer& a)
		                                    {
			                                    a.writeUInt(0);
			                                    a.writeByte(0xEE);
		                                    });
		                  writeActionRecord(w, 5,
		                                    [&](CDravelSerializer& a)
		                                    {
			                                    a.writeUInt(0);
			                                    a.writeString("x");
			                                    a.writeFloat(nan);
		                                    });
		                  writeActionRecord(w, 0xFFFFFFFFu, [](CDravelSerializer&) {});
		                  writeQuit(w);
		                  w.endRecord();
	                  }),
	     "Action"},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.TypeId);
		const json described = expectBytesRoundTrip(c.TypeId, c.Payload);
		EXPECT_TRUE(described.contains(c.Kept)) << described.dump();
	}
	// The last case is described again to check how each action in the mixed list was kept.
	const json mixed = CBehaviourCodec::describe(cases[std::size(cases) - 1].TypeId,
	                                             cases[std::size(cases) - 1].Payload)["Action"];
	ASSERT_EQ(mixed.size(), 7u) << mixed.dump();
	// Index 1 is unknown, 2 is short, 4 holds NaN and 5 has the largest id. All are kept whole.
	// Index 3 read fully but had one extra byte.
	for (const size_t i : {1u, 2u, 4u, 5u})
		EXPECT_TRUE(mixed[i].contains("payload")) << mixed[i].dump();
	EXPECT_TRUE(mixed[3].contains("trailing"));
}

// Stored values our writer never writes (flag bytes and words other than 0 and 1, a list
// presence word of 7) are written as our writer writes them, and describe the same.
TEST(BehaviourCodec, WritesUnusualFlagValuesAsTheSameDescription)
{
	// Presence word 7 and, inside the actions, flag values 9, 2 and 0xFFFFFFFE are what the test
	// feeds the codec, not values our own writer produces.
	const std::vector<u8> payload =
	    clickPayload(7,
	                 [](CDravelSerializer& w)
	                 {
		                 w.beginRecord(DravelFormat::EDRT_ACTION_LIST);
		                 writeActionRecord(w, 13,
		                                   [](CDravelSerializer& a)
		                                   {
			                                   a.writeUInt(1);
			                                   a.writeInt(5);
			                                   a.writeFloat(1.f);
			                                   a.writeInt(-1);
			                                   a.writeFloat(10.f);
			                                   a.writeUInt(3);
			                                   a.writeInt(4);
			                                   a.writeByte(9);
			                                   a.writeVector3(core::vector3df(1, 2, 3));
		                                   });
		                 writeActionRecord(w, 2,
		                                   [](CDravelSerializer& a)
		                                   {
			                                   a.writeUInt(0);
			                                   a.writeInt(-1);
			                                   a.writeByte(2);
			                                   a.writeVector3(core::vector3df(1, 2, 3));
			                                   a.writeUInt(0xFFFFFFFEu);
		                                   });
		                 w.endRecord();
	                 });
	const json described = CBehaviourCodec::describe(107, payload);
	ASSERT_FALSE(described.contains("payload")) << described.dump();
	const std::vector<u8> record = recordFrom(described);
	// The flag values are written back in our writer's form, so the bytes differ. Only the length
	// and the description must match.
	EXPECT_NE(record, behaviourRecord(107, payload));
	s32 typeId = 0;
	std::vector<u8> written;
	splitRecord(record, typeId, written);
	EXPECT_EQ(written.size(), payload.size());
	EXPECT_EQ(CBehaviourCodec::describe(typeId, written), described);
}

// Conditionals nest as deep as the player reads lists: down to the last level their
// fields are written back byte for byte, below it their bytes; fields in a conditional
// too deep for its list to be read are refused, naming the conditional.
TEST(BehaviourCodec, WritesConditionalsNestedToTheDeepestReadList)
{
	// Three depths are tested: one level short of the limit, exactly at it, and past it. All three
	// must round-trip byte for byte.
	const int deepest = CTNActionHandler::MaxNestingDepth;
	for (const int levels : {deepest - 1, deepest, deepest + 3})
	{
		SCOPED_TRACE(levels);
		const std::vector<u8> payload =
		    clickPayload(1, [&](CDravelSerializer& w) { writeNestedConditionals(w, levels); });
		const json described = expectBytesRoundTrip(107, payload);
		// Only below the limit is every level described as fields. At and past it the innermost
		// conditionals stay as bytes, so the description differs from nestedConditionals.
		if (levels < deepest)
		{
			EXPECT_EQ(described, onClick(nestedConditionals(levels)));
		}
	}

	// Written from the description alone, the full depth gives the same bytes.
	EXPECT_EQ(recordFrom(onClick(nestedConditionals(deepest - 1))),
	          behaviourRecord(107, clickPayload(1, [&](CDravelSerializer& w)
	                                            { writeNestedConditionals(w, deepest - 1); })));

	// One ".Action[0]" plus deepest − 1 more names the innermost conditional. For example, with a
	// depth of 3 the path ends ".Action[0].Action[0].Action[0]".
	std::string path = std::string(BehaviourPath) + ".Action[0]";
	for (int i = 1; i < deepest; ++i)
		path += ".Action[0]";
	try
	{
		// The conditional at the limit comes with fields but no payload. The codec cannot write
		// its list as fields, so it must refuse it.
		recordFrom(onClick(nestedConditionals(deepest)));
		// Reached only if no CFieldError was thrown.
		ADD_FAILURE() << "a conditional below the deepest list was written";
	}
	catch (const CFieldError& error)
	{
		EXPECT_EQ(std::string(error.what()),
		          path + ".payload: missing (a conditional in a list nested " +
		              std::to_string(deepest) + " deep is kept only as its bytes)");
	}
}

// A description that cannot be written stops with one line naming the value's place and
// what was expected there.
TEST(BehaviourCodec, RefusesValuesItCannotWriteNamingTheirPlace)
{
	const std::string at = BehaviourPath;
	// Both odd-length text and non-hex digits produce this same message.
	const char* const hexDigits = "expected hexadecimal bytes (an even number of digits 0-9, a-f)";
	const struct
	{
		const char* Description;
		std::string Message;
	} cases[] = {
	    {R"j([100])j", ": expected an object"},
	    {R"j({"Rotation": [0, 0, 0]})j", ".type: missing"},
	    {R"j({"type": 2147483648, "payload": ""})j", ".type: expected a 32-bit integer"},
	    {R"j({"type": "100", "Rotation": [0, 0, 0]})j", ".type: expected a 32-bit integer"},
	    {R"j({"type": 100, "Rotation": [1, 2]})j", ".Rotation: expected 3 numbers"},
	    {R"j({"type": 100, "Rotation": [1, 2, 1e39]})j", ".Rotation: expected a number"},
	    {R"j({"type": 101, "Start": [0, 0, 0], "End": [0, 0, 0], "Loop": true})j",
	     ".TimeForWay: missing"},
	    {R"j({"type": 101, "Start": [0, 0, 0], "End": [0, 0, 0], "TimeForWay": -1, "Loop": true})j",
	     ".TimeForWay: expected an unsigned 32-bit integer"},
	    {R"j({"type": 101, "Start": [0, 0, 0], "End": [0, 0, 0], "TimeForWay": 1, "Loop": 1})j",
	     ".Loop: expected true or false"},
	    {R"j({"type": 106, "TimeNeeded(ms)": 1, "LookIntoMovementDirection": true,
	         "PathToFollow": "Weg\u0100", "OnlyMoveWhenCameraActive": true,
	         "AdditionalRotation": [0, 0, 0], "WhenEndReached": 0, "Camera": "", "reserved": 0})j",
	     ".PathToFollow: expected text of characters U+0000 to U+00FF"},
	    {R"j({"type": 106, "TimeNeeded(ms)": 1, "LookIntoMovementDirection": true,
	         "PathToFollow": "", "OnlyMoveWhenCameraActive": true,
	         "AdditionalRotation": [0, 0, 0], "WhenEndReached": 256, "Camera": "", "reserved": 0})j",
	     ".WhenEndReached: expected an integer from 0 to 255"},
	    {R"j({"type": 99})j", ".payload: missing (behaviour type 99 has no fields)"},
	    {R"j({"type": 99, "payload": "abc"})j", ".payload: " + std::string(hexDigits)},
	    {R"j({"type": 99, "payload": "zz"})j", ".payload: " + std::string(hexDigits)},
	    {R"j({"type": 100, "Rotation": [0, 0, 0], "trailing": 12})j",
	     ".trailing: " + std::string(hexDigits)},
	    {R"j({"type": 111, "IntervalMS": 1, "reserved": 0, "Action": {}})j",
	     ".Action: expected null or an array of actions"},
	    {R"j({"type": 111, "IntervalMS": 1, "reserved": 0, "Action": [null]})j",
	     ".Action[0]: expected an object"},
	    {R"j({"type": 111, "IntervalMS": 1, "reserved": 0, "Action": [{"type": -1, "payload": ""}]})j",
	     ".Action[0].type: expected an unsigned 32-bit integer"},
	    {R"j({"type": 111, "IntervalMS": 1, "reserved": 0,
	         "Action": [{"type": 14, "reserved": 0}, {"type": 19}]})j",
	     ".Action[1].payload: missing (action type 19 has no fields)"},
	    {R"j({"type": 111, "IntervalMS": 1, "reserved": 0,
	         "Action": [{"type": 14, "reserved": 0}, {"type": 3, "Set scale type": 0,
	           "Change which SceneNode": -1, "useCurrentSceneNode": false, "Vector": 1,
	           "reserved": 0}]})j",
	     ".Action[1].Vector: expected 3 numbers"},
	    {R"j({"type": 111, "IntervalMS": 1, "reserved": 0,
	         "Action": [{"type": 17, "reserved": 0, "VariableName": "v", "If": 0,
	           "ValueType": 0, "Value": "1", "Action": [{"type": 1, "Set position type": 0,
	           "Change which SceneNode": -1, "useCurrentSceneNode": false,
	           "Vector": [0, 0, 0], "relativeToCurrentSceneNode": false,
	           "Relative to which SceneNode": -1, "Move Animated": true}]}]})j",
	     ".Action[0].Action[0].Time to move (ms): missing"},
	};
	// Each case must stop with one CFieldError whose text is exactly the place followed by the
	// message. Writing without error counts as a failure.
	for (const auto& c : cases)
	{
		const json description = json::parse(c.Description);
		try
		{
			recordFrom(description);
			ADD_FAILURE() << "written: " << c.Description;
		}
		catch (const CFieldError& error)
		{
			EXPECT_EQ(std::string(error.what()), at + c.Message) << c.Description;
		}
	}
}

// Keys no field takes are reported, with their place, and the record is written without
// them; a description with "payload" reports the fields beside it.
TEST(BehaviourCodec, WarnsAboutUnknownKeysAndStillWrites)
{
	const std::vector<u8> quit = clickPayload(1,
	                                          [](CDravelSerializer& w)
	                                          {
		                                          w.beginRecord(DravelFormat::EDRT_ACTION_LIST);
		                                          writeQuit(w);
		                                          w.endRecord();
	                                          });
	// Two keys no field takes: "colour" on the behaviour and "Time" inside the quit action.
	const json withExtras = {{"type", 107},
	                         {"BoundingBoxTestOnly", false},
	                         {"NoClickWhenOccluded", true},
	                         {"reserved", 0},
	                         {"colour", "red"},
	                         {"Action", {{{"type", 14}, {"reserved", 0}, {"Time", 5}}}}};
	SFieldWarnings warnings;
	// The bytes must equal the record without the extra keys, so unknown keys affect only the
	// warnings.
	EXPECT_EQ(recordFrom(withExtras, &warnings), behaviourRecord(107, quit));
	const std::string at = BehaviourPath;
	EXPECT_EQ(warnings.Lines,
	          std::vector<std::string>({at + ".Action[0].Time: unknown field, ignored",
	                                    at + ".colour: unknown field, ignored"}));

	SFieldWarnings beside;
	// When "payload" is present its hex bytes are the whole body: "0a" gives the single byte 0x0A.
	// The field beside it is reported and not written.
	EXPECT_EQ(recordFrom({{"type", 100}, {"payload", "0a"}, {"Rotation", {1, 2, 3}}}, &beside),
	          behaviourRecord(100, {0x0A}));
	EXPECT_EQ(beside.Lines, std::vector<std::string>({at + ".Rotation: unknown field, ignored"}));
}
