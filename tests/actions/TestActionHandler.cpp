// The action list: reading and writing records 29 and 30, unknown and damaged actions,
// list operations, cloning, attribute exchange and byte-exact payloads of the actions
// that act on nodes, sounds, script texts, web pages and shots.
#include "actions/CTNActionChangeSceneNodePosition.h"
#include "actions/CTNActionChangeSceneNodeRotation.h"
#include "actions/CTNActionChangeSceneNodeScale.h"
#include "actions/CTNActionChangeSceneNodeTexture.h"
#include "actions/CTNActionExecuteJavaScript.h"
#include "actions/CTNActionFactory.h"
#include "actions/CTNActionHandler.h"
#include "actions/CTNActionMakeSceneNodeInvisible.h"
#include "actions/CTNActionOpenWebpage.h"
#include "actions/CTNActionPlaySound.h"
#include "actions/CTNActionSetSceneNodeAnimation.h"
#include "actions/CTNActionShoot.h"
#include "actions/CTNActionStopSound.h"
#include "engine/CRef.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"

#include "support/CTestDevice.h"
#include "support/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace irr;

namespace
{
const u16 ListTag = DravelFormat::EDRT_ACTION_LIST;
const u16 ActionTag = DravelFormat::EDRT_ACTION;
//! Written after a list: reading it back proves the list was consumed exactly.
const u32 Marker = 0x5A17C0DE;

//! The action types this area builds.
const u32 OwnTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13};

std::vector<u8> writeList(ITNActionHandler* list)
{
	CDravelSerializer writer;
	list->writePayload(&writer);
	writer.writeUInt(Marker);
	return writer.getBytes();
}

//! A list read from bytes, with the position after it checked against the marker when
//! the bytes carry one.
CRef<CTNActionHandler> readList(const std::vector<u8>& bytes, bool expectMarker = true)
{
	CRef<CTNActionHandler> list = CRef<CTNActionHandler>::adopt(new CTNActionHandler());
	CRef<CDravelDeserializer> reader =
	    CRef<CDravelDeserializer>::adopt(createReader(CTestDevice::shared(), bytes));
	list->readPayload(reader.get());
	if (expectMarker)
	{
		EXPECT_EQ(Marker, reader->readUInt()) << "list not consumed exactly";
	}
	return list;
}

//! One action record holding the given payload bytes.
CFixtureBytes& action(CFixtureBytes& bytes, u32 type, const std::vector<u8>& payload)
{
	return bytes.open(ActionTag).u32(type).raw(payload.data(), payload.size()).close();
}

//! Settings other than the defaults for every own type, so round trips show each field.
void setNonDefaults(ITNAction* action)
{
	video::IVideoDriver* driver = CTestDevice::shared()->getVideoDriver();
	switch (action->getType())
	{
	case 0:
	{
		CTNActionMakeSceneNodeInvisible* a = static_cast<CTNActionMakeSceneNodeInvisible*>(action);
		a->Mode = 1;
		a->Target.NodeId = 77;
		break;
	}
	case 1:
	{
		CTNActionChangeSceneNodePosition* a =
		    static_cast<CTNActionChangeSceneNodePosition*>(action);
		a->Mode = 2;
		a->Target.UseCurrentNode = true;
		a->Vector.set(1.5f, -2.f, 3.f);
		a->RelativeNode.NodeId = 12;
		a->Animated = true;
		a->TimeMs = 250;
		break;
	}
	case 2:
	{
		CTNActionChangeSceneNodeRotation* a =
		    static_cast<CTNActionChangeSceneNodeRotation*>(action);
		a->Mode = 1;
		a->Target.NodeId = 5;
		a->Rotation.set(0.f, 90.f, 45.f);
		a->Animated = true;
		a->TimeMs = 3000;
		break;
	}
	case 3:
	{
		CTNActionChangeSceneNodeScale* a = static_cast<CTNActionChangeSceneNodeScale*>(action);
		a->Mode = 1;
		a->Target.NodeId = -7;
		a->Scale.set(2.f, 0.5f, 1.f);
		break;
	}
	case 4:
	{
		CTNActionChangeSceneNodeTexture* a = static_cast<CTNActionChangeSceneNodeTexture*>(action);
		a->Target.UseCurrentNode = true;
		video::ITexture* texture = driver->findTexture("actions/wood.png");
		if (!texture)
			texture = driver->addTexture(core::dimension2d<u32>(4, 4), "actions/wood.png");
		a->setTexture(texture);
		break;
	}
	case 5:
	{
		CTNActionPlaySound* a = static_cast<CTNActionPlaySound*>(action);
		a->FileName = "sounds/ding.wav";
		a->MinDistance = 20.f;
		a->MaxDistance = 500.f;
		a->Volume = 0.25f;
		a->PlayAs2D = false;
		a->RelativeNode.NodeId = 9;
		a->Position.set(0.f, 5.f, 0.f);
		break;
	}
	case 6:
		static_cast<CTNActionStopSound*>(action)->Mode = 3;
		break;
	case 7:
		static_cast<CTNActionExecuteJavaScript*>(action)->Script = "alert('hi');";
		break;
	case 8:
	{
		CTNActionOpenWebpage* a = static_cast<CTNActionOpenWebpage*>(action);
		a->Address = "https://example.org/a?b=c";
		a->Target = "_self";
		break;
	}
	case 9:
	{
		CTNActionSetSceneNodeAnimation* a = static_cast<CTNActionSetSceneNodeAnimation*>(action);
		a->Target.NodeId = 1234567;
		a->Loop = true;
		a->AnimationName = "Walk";
		break;
	}
	case 13:
	{
		CTNActionShoot* a = static_cast<CTNActionShoot*>(action);
		a->Bullet = 1;
		a->Damage = 25;
		a->BulletSpeed = 0.5f;
		a->BulletNodeId = 40;
		a->WeaponRange = 300.f;
		a->ShootFromNodeId = 41;
		a->AdditionalShootRotation.set(0.f, 180.f, 0.f);
		break;
	}
	default:
		break;
	}
}

//! A list holding one action of each own type with the settings above.
CRef<CTNActionHandler> makeFullList()
{
	CRef<CTNActionHandler> list = CRef<CTNActionHandler>::adopt(new CTNActionHandler());
	for (u32 type : OwnTypes)
	{
		CRef<ITNAction> action = CRef<ITNAction>::adopt(list->createAction(type));
		EXPECT_TRUE(action) << "type " << type;
		if (!action)
			continue;
		EXPECT_EQ(type, action->getType());
		setNonDefaults(action.get());
		list->addAction(action.get());
	}
	return list;
}

std::vector<u8> payloadOf(ITNAction* action)
{
	CDravelSerializer writer;
	action->writePayload(&writer);
	return writer.getBytes();
}
} // namespace

TEST(ActionList, EveryOwnTypeRoundTripsThroughTheDocumentLayout)
{
	CRef<CTNActionHandler> list = makeFullList();
	const std::vector<u8> written = writeList(list.get());
	CRef<CTNActionHandler> read = readList(written);
	ASSERT_EQ(list->getActionCount(), read->getActionCount());
	for (s32 i = 0; i < list->getActionCount(); ++i)
	{
		EXPECT_EQ(list->getAction(i)->getType(), read->getAction(i)->getType());
		EXPECT_EQ(payloadOf(list->getAction(i)), payloadOf(read->getAction(i)))
		    << "type " << list->getAction(i)->getType();
	}
	EXPECT_EQ(written, writeList(read.get()));
	// The texture came back as the same engine texture, found by its name.
	ITNAction* texture = read->findActionByType(4);
	ASSERT_TRUE(texture);
	EXPECT_EQ(
	    static_cast<CTNActionChangeSceneNodeTexture*>(list->findActionByType(4))->getTexture(),
	    static_cast<CTNActionChangeSceneNodeTexture*>(texture)->getTexture());
}

TEST(ActionList, CloneCopiesEverySettingIntoNewActions)
{
	CRef<CTNActionHandler> list = makeFullList();
	CRef<ITNActionHandler> copy = CRef<ITNActionHandler>::adopt(list->clone());
	ASSERT_EQ(list->getActionCount(), copy->getActionCount());
	for (s32 i = 0; i < list->getActionCount(); ++i)
	{
		EXPECT_NE(list->getAction(i), copy->getAction(i));
		EXPECT_EQ(payloadOf(list->getAction(i)), payloadOf(copy->getAction(i)));
	}
	// The looped flag is not in the payload but belongs to the settings a clone copies.
	CRef<ITNAction> sound = CRef<ITNAction>::adopt(list->createAction(5));
	static_cast<CTNActionPlaySound*>(sound.get())->Looped = true;
	CRef<ITNAction> soundCopy = CRef<ITNAction>::adopt(sound->clone());
	EXPECT_TRUE(static_cast<CTNActionPlaySound*>(soundCopy.get())->Looped);
	// The clones are independent: a change to one leaves the other.
	static_cast<CTNActionStopSound*>(copy->findActionByType(6))->Mode = 0;
	EXPECT_EQ(3u, static_cast<CTNActionStopSound*>(list->findActionByType(6))->Mode);
}

TEST(ActionList, CloneKeepsTheSoundEngineButNotTheDevice)
{
	// A device stands in for a reference-counted object in the sound engine slot only
	// through the real engine, so the device is checked here and the sound engine in the
	// sound action tests.
	CRef<CTNActionHandler> list =
	    CRef<CTNActionHandler>::adopt(new CTNActionHandler(0, CTestDevice::shared()));
	CRef<ITNActionHandler> copy = CRef<ITNActionHandler>::adopt(list->clone());
	EXPECT_EQ(0, static_cast<CTNActionHandler*>(copy.get())->getDevice());
}

TEST(ActionList, ReadingTakesTheDeviceFromTheReader)
{
	CFixtureBytes bytes;
	bytes.open(ListTag).close().u32(Marker);
	CRef<CTNActionHandler> list = readList(bytes.Bytes);
	EXPECT_EQ(CTestDevice::shared(), list->getDevice());
}

TEST(ActionList, UnknownTypesAndForeignRecordsAreSkipped)
{
	CTNActionMakeSceneNodeInvisible hide;
	hide.Mode = 0;
	CTNActionStopSound stop(0);
	CFixtureBytes bytes;
	bytes.open(ListTag);
	action(bytes, 0, payloadOf(&hide));
	// An action of a type nobody knows, with a payload of its own length.
	action(bytes, 99, {1, 2, 3, 4, 5, 6, 7, 8, 9});
	// A record that is no action at all.
	bytes.open(77).u32(0xFFFFFFFF).u32(0xFFFFFFFF).close();
	action(bytes, 6, payloadOf(&stop));
	bytes.close().u32(Marker);

	CRef<CTNActionHandler> list = readList(bytes.Bytes);
	ASSERT_EQ(2, list->getActionCount());
	EXPECT_EQ(0u, list->getAction(0)->getType());
	EXPECT_EQ(0u, static_cast<CTNActionMakeSceneNodeInvisible*>(list->getAction(0))->Mode);
	EXPECT_EQ(6u, list->getAction(1)->getType());
}

TEST(ActionList, ARecordOtherThanAListIsSkippedWhole)
{
	CFixtureBytes bytes;
	bytes.open(ActionTag).u32(6).u32(0).close().u32(Marker);
	CRef<CTNActionHandler> list = readList(bytes.Bytes);
	EXPECT_EQ(0, list->getActionCount());
}

TEST(ActionList, OperationsKeepOrderAndIgnoreWhatIsNotThere)
{
	CTNActionHandler list;
	CRef<ITNAction> first = CRef<ITNAction>::adopt(list.createAction(3));
	CRef<ITNAction> second = CRef<ITNAction>::adopt(list.createAction(3));
	CRef<ITNAction> other = CRef<ITNAction>::adopt(list.createAction(7));
	EXPECT_EQ(0, list.createAction(99));
	EXPECT_EQ(0, list.createAction(19));
	EXPECT_EQ(0, list.createAction(0xFFFFFFFFu));

	list.addAction(0);
	list.addAction(first.get());
	list.addAction(other.get());
	list.addAction(second.get());
	ASSERT_EQ(3, list.getActionCount());
	EXPECT_EQ(0, list.getAction(-1));
	EXPECT_EQ(0, list.getAction(3));
	EXPECT_EQ(first.get(), list.findActionByType(3));
	EXPECT_EQ(other.get(), list.findActionByType(7));
	EXPECT_EQ(0, list.findActionByType(0));

	list.removeActionAt(3);
	list.removeActionAt(-1);
	CRef<ITNAction> stranger = CRef<ITNAction>::adopt(list.createAction(3));
	list.removeAction(stranger.get());
	list.removeAction(0);
	EXPECT_EQ(3, list.getActionCount());

	list.removeAction(first.get());
	EXPECT_EQ(second.get(), list.findActionByType(3));
	list.removeActionAt(0);
	ASSERT_EQ(1, list.getActionCount());
	EXPECT_EQ(second.get(), list.getAction(0));
	// The list held its own references: the actions outlive their removal here.
	EXPECT_EQ(1, first->getReferenceCount());
	EXPECT_EQ(2, second->getReferenceCount());
}

namespace
{
//! Runs the given code when executed and records the arguments it was given.
class CProbeAction : public ITNAction
{
public:
	explicit CProbeAction(std::function<void()> onExecute = {}) : OnExecute(std::move(onExecute)) {}
	u32 getType() const override { return 1000; }
	ITNAction* clone() const override { return new CProbeAction(OnExecute); }
	void execute(scene::ISceneNode* currentNode, scene::ISceneManager* sceneManager) override
	{
		Calls.push_back({currentNode, sceneManager});
		if (OnExecute)
			OnExecute();
	}
	void serializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) const override {}
	void deserializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) override {}
	void writePayload(CDravelSerializer*) override {}
	void readPayload(CDravelDeserializer*) override {}

	std::function<void()> OnExecute;
	std::vector<std::pair<scene::ISceneNode*, scene::ISceneManager*>> Calls;
};
} // namespace

TEST(ActionList, AnActionThatTearsTheSceneDownDoesNotStopTheRest)
{
	// The first action stands for a scene switch: it empties the list that runs it, as a
	// behaviour being dropped with its scene would. The second still runs with the
	// arguments of the scene that fired.
	CTestDevice device;
	scene::ISceneManager* smgr = device.smgr();
	scene::ISceneNode* node = smgr->addEmptySceneNode();
	CRef<CTNActionHandler> list = CRef<CTNActionHandler>::adopt(new CTNActionHandler());
	CTNActionHandler* running = list.get();
	CRef<CProbeAction> leave = CRef<CProbeAction>::adopt(new CProbeAction(
	    [running]
	    {
		    while (running->getActionCount() > 0)
			    running->removeActionAt(0);
	    }));
	CRef<ITNAction> hide = CRef<ITNAction>::adopt(list->createAction(0));
	static_cast<CTNActionMakeSceneNodeInvisible*>(hide.get())->Target.UseCurrentNode = true;
	CRef<CProbeAction> after = CRef<CProbeAction>::adopt(new CProbeAction());
	list->addAction(leave.get());
	list->addAction(hide.get());
	list->addAction(after.get());

	list->runActions(node, smgr);
	EXPECT_EQ(0, list->getActionCount());
	EXPECT_FALSE(node->isVisible());
	ASSERT_EQ(1u, after->Calls.size());
	EXPECT_EQ(node, after->Calls[0].first);
	EXPECT_EQ(smgr, after->Calls[0].second);
}

TEST(ActionList, ListsRunningThemselvesStopAtTheNestingBound)
{
	// An action that runs its own list again: the recursion ends at the nesting bound.
	CRef<CTNActionHandler> list = CRef<CTNActionHandler>::adopt(new CTNActionHandler());
	CTNActionHandler* self = list.get();
	int runs = 0;
	CRef<CProbeAction> again = CRef<CProbeAction>::adopt(new CProbeAction(
	    [self, &runs]
	    {
		    ++runs;
		    self->runActions(0, 0);
	    }));
	list->addAction(again.get());
	list->runActions(0, 0);
	EXPECT_EQ(CTNActionHandler::MaxNestingDepth, runs);
}

TEST(ActionList, PayloadsMatchTheDocumentLayoutByteForByte)
{
	struct SCase
	{
		const char* what;
		std::function<ITNAction*()> make;
		std::vector<u8> expected;
	};
	const std::vector<SCase> cases = {
	    {"visibility, defaults", [] { return new CTNActionMakeSceneNodeInvisible(); },
	     CFixtureBytes().u32(2).i32(-1).u8(0).u32(0).Bytes},
	    {"position, animated",
	     []
	     {
		     CTNActionChangeSceneNodePosition* a = new CTNActionChangeSceneNodePosition();
		     a->Mode = 3;
		     a->Target.NodeId = 0x01020304;
		     a->Vector.set(1.f, 2.f, 3.f);
		     a->RelativeNode.UseCurrentNode = true;
		     a->Animated = true;
		     a->TimeMs = 700;
		     return a;
	     },
	     CFixtureBytes()
	         .u32(3)
	         .i32(0x01020304)
	         .u8(0)
	         .vec3(1.f, 2.f, 3.f)
	         .u8(1)
	         .i32(-1)
	         .u32(1)
	         .u32(700)
	         .Bytes},
	    {"position, not animated: no time", [] { return new CTNActionChangeSceneNodePosition(); },
	     CFixtureBytes().u32(0).i32(-1).u8(0).vec3(0.f, 0.f, 0.f).u8(0).i32(-1).u32(0).Bytes},
	    {"rotation, animated",
	     []
	     {
		     CTNActionChangeSceneNodeRotation* a = new CTNActionChangeSceneNodeRotation();
		     a->Target.UseCurrentNode = true;
		     a->Rotation.set(0.f, 90.f, 0.f);
		     a->Animated = true;
		     return a;
	     },
	     CFixtureBytes().u32(0).i32(-1).u8(1).vec3(0.f, 90.f, 0.f).u32(1).u32(1000).Bytes},
	    {"animation, defaults", [] { return new CTNActionSetSceneNodeAnimation(); },
	     CFixtureBytes().i32(-1).u8(0).u8(0).str("All").u32(0).Bytes},
	    {"play sound, defaults", [] { return new CTNActionPlaySound(0); },
	     CFixtureBytes()
	         .u32(0)
	         .str("")
	         .f32(100.f)
	         .f32(-1.f)
	         .f32(1.f)
	         .u8(1)
	         .i32(-1)
	         .u8(0)
	         .vec3(0.f, 0.f, 0.f)
	         .Bytes},
	    {"web page, defaults", [] { return new CTNActionOpenWebpage(); },
	     CFixtureBytes().u32(0).str("http://").str("_blank").Bytes},
	    {"shoot, defaults: no shoot-from block", [] { return new CTNActionShoot(); },
	     CFixtureBytes().u32(0).u32(10).f32(0.1f).i32(-1).f32(1000.f).u32(0).Bytes},
	    {"shoot from a node",
	     []
	     {
		     CTNActionShoot* a = new CTNActionShoot();
		     a->ShootFromNodeId = 8;
		     a->ShootToCameraTarget = true;
		     a->AdditionalShootRotation.set(1.f, 2.f, 3.f);
		     return a;
	     },
	     CFixtureBytes()
	         .u32(0)
	         .u32(10)
	         .f32(0.1f)
	         .i32(-1)
	         .f32(1000.f)
	         .u32(1)
	         .i32(8)
	         .u8(1)
	         .vec3(1.f, 2.f, 3.f)
	         .Bytes},
	};
	for (const SCase& c : cases)
	{
		CRef<ITNAction> made = CRef<ITNAction>::adopt(c.make());
		EXPECT_EQ(c.expected, payloadOf(made.get())) << c.what;

		// The same bytes inside a list read back into the same settings.
		CFixtureBytes bytes;
		bytes.open(ListTag);
		action(bytes, made->getType(), c.expected);
		bytes.close().u32(Marker);
		CRef<CTNActionHandler> list = readList(bytes.Bytes);
		ASSERT_EQ(1, list->getActionCount()) << c.what;
		EXPECT_EQ(c.expected, payloadOf(list->getAction(0))) << c.what;
	}
}

TEST(ActionList, ReservedFieldsAndHighFlagBitsAreIgnoredOnReading)
{
	// Position with reserved bits beside the animation bit, then rotation whose flag has
	// bit 0 clear but other bits set: no time follows it.
	CFixtureBytes bytes;
	bytes.open(ListTag);
	action(bytes, 1,
	       CFixtureBytes()
	           .u32(1)
	           .i32(3)
	           .u8(0)
	           .vec3(1.f, 0.f, 0.f)
	           .u8(0)
	           .i32(-1)
	           .u32(0xF1)
	           .u32(40)
	           .Bytes);
	action(bytes, 2, CFixtureBytes().u32(0).i32(3).u8(0).vec3(0.f, 1.f, 0.f).u32(0xFE).Bytes);
	action(bytes, 3, CFixtureBytes().u32(0).i32(3).u8(0).vec3(2.f, 2.f, 2.f).u32(0xDEAD).Bytes);
	bytes.close().u32(Marker);
	CRef<CTNActionHandler> list = readList(bytes.Bytes);
	ASSERT_EQ(3, list->getActionCount());
	const CTNActionChangeSceneNodePosition* move =
	    static_cast<CTNActionChangeSceneNodePosition*>(list->getAction(0));
	EXPECT_TRUE(move->Animated);
	EXPECT_EQ(40u, move->TimeMs);
	EXPECT_FALSE(static_cast<CTNActionChangeSceneNodeRotation*>(list->getAction(1))->Animated);
	EXPECT_EQ(0u, static_cast<CTNActionChangeSceneNodeScale*>(list->getAction(2))->Mode);
}

TEST(ActionList, PlaySoundReadFromADocumentNeverLoops)
{
	CTNActionPlaySound looped(0);
	looped.FileName = "a.wav";
	looped.Looped = true;
	CFixtureBytes bytes;
	bytes.open(ListTag);
	action(bytes, 5, payloadOf(&looped));
	bytes.close().u32(Marker);
	CRef<CTNActionHandler> list = readList(bytes.Bytes);
	ASSERT_EQ(1, list->getActionCount());
	EXPECT_FALSE(static_cast<CTNActionPlaySound*>(list->getAction(0))->Looped);
}

TEST(ActionList, DamagedListsNeverCrashHangOrOverAllocate)
{
	// Every prefix of a list of every own type, then the full list with each byte
	// flipped: reading ends, whatever it finds.
	const std::vector<u8> whole = writeList(makeFullList().get());
	for (size_t length = 0; length <= whole.size(); ++length)
	{
		const std::vector<u8> prefix(whole.begin(), whole.begin() + (long)length);
		CRef<CTNActionHandler> list = readList(prefix, false);
		EXPECT_LE(list->getActionCount(), (s32)(sizeof(OwnTypes) / sizeof(OwnTypes[0])));
	}
	for (size_t at = 0; at < whole.size(); ++at)
	{
		std::vector<u8> damaged = whole;
		damaged[at] ^= 0xFF;
		readList(damaged, false);
	}

	// Sizes and lengths at their largest: a record claiming 4 GiB, a string of 4 Gi
	// characters, an unknown type whose record runs past the data.
	CFixtureBytes huge;
	huge.header(ListTag, 0xFFFFFFFFu);
	huge.open(ActionTag).u32(8).u32(0).u32(0xFFFFFFFFu).close();
	huge.header(ActionTag, 0xFFFFFFF0u).u32(12345);
	CRef<CTNActionHandler> list = readList(huge.Bytes, false);
	ASSERT_GE(list->getActionCount(), 1);
	EXPECT_EQ(8u, list->getAction(0)->getType());
}

TEST(ActionList, ListRecordsDirectlyInsideAListAreSkippedBySize)
{
	// Only actions own nested lists; a list record standing where an action belongs is
	// a foreign record, however deep the records inside it go.
	CFixtureBytes bytes;
	const int depth = 5000;
	for (int i = 0; i < depth; ++i)
		bytes.open(ListTag);
	for (int i = 0; i < depth; ++i)
		bytes.close();
	bytes.u32(Marker);
	CRef<CTNActionHandler> list = readList(bytes.Bytes);
	EXPECT_EQ(0, list->getActionCount());
}

TEST(ActionList, AttributesCarryEverySettingTheEditorShows)
{
	CRef<CTNActionHandler> list = makeFullList();
	io::IFileSystem* files = CTestDevice::shared()->getFileSystem();
	video::IVideoDriver* driver = CTestDevice::shared()->getVideoDriver();
	for (s32 i = 0; i < list->getActionCount(); ++i)
	{
		ITNAction* original = list->getAction(i);
		CRef<io::IAttributes> attributes =
		    CRef<io::IAttributes>::adopt(files->createEmptyAttributes(driver));
		original->serializeAttributes(attributes.get(), 0);
		CRef<ITNAction> fresh = CRef<ITNAction>::adopt(list->createAction(original->getType()));
		// The two settings without an attribute: the maximum distance of a sound and the
		// mode of stopping sounds.
		if (original->getType() == 5)
			static_cast<CTNActionPlaySound*>(fresh.get())->MaxDistance =
			    static_cast<CTNActionPlaySound*>(original)->MaxDistance;
		if (original->getType() == 6)
			static_cast<CTNActionStopSound*>(fresh.get())->Mode =
			    static_cast<CTNActionStopSound*>(original)->Mode;
		fresh->deserializeAttributes(attributes.get(), 0);
		EXPECT_EQ(payloadOf(original), payloadOf(fresh.get())) << "type " << original->getType();
	}
}

TEST(ActionList, AttributeNamesAndNodeChoices)
{
	io::IFileSystem* files = CTestDevice::shared()->getFileSystem();
	CRef<io::IAttributes> out = CRef<io::IAttributes>::adopt(files->createEmptyAttributes(0));

	CTNActionChangeSceneNodePosition move;
	move.Mode = 1;
	move.Target.UseCurrentNode = true;
	move.serializeAttributes(out.get(), 0);
	EXPECT_STREQ("Move by a vector", out->getAttributeAsEnumeration("Set position type"));
	EXPECT_STREQ("[the current scene node]",
	             out->getAttributeAsEnumeration("Change which SceneNode"));
	EXPECT_TRUE(out->existsAttribute("Vector"));
	EXPECT_FALSE(out->existsAttribute("Position"));
	EXPECT_FALSE(out->existsAttribute("Relative to which SceneNode"));
	EXPECT_FALSE(out->existsAttribute("Time to move (ms)"));

	// A negative time becomes 0; a chosen node is named by its identifier.
	out->clear();
	out->addBool("Move Animated", true);
	out->addInt("Time to move (ms)", -5);
	out->addString("Change which SceneNode", "#42");
	move.deserializeAttributes(out.get(), 0);
	EXPECT_TRUE(move.Animated);
	EXPECT_EQ(0u, move.TimeMs);
	EXPECT_FALSE(move.Target.UseCurrentNode);
	EXPECT_EQ(42, move.Target.NodeId);

	// "<select>" clears the choice; garbage leaves it.
	out->clear();
	out->addString("Change which SceneNode", "#12x");
	move.deserializeAttributes(out.get(), 0);
	EXPECT_EQ(42, move.Target.NodeId);
	out->setAttribute("Change which SceneNode", "<select>");
	move.deserializeAttributes(out.get(), 0);
	EXPECT_EQ(-1, move.Target.NodeId);

	// Volume in percent, clamped on import; 2D sounds show no 3D settings.
	CTNActionPlaySound sound(0);
	out->clear();
	sound.serializeAttributes(out.get(), 0);
	EXPECT_EQ(100, out->getAttributeAsInt("Volume"));
	EXPECT_FALSE(out->existsAttribute("3DRadius"));
	EXPECT_FALSE(out->existsAttribute("3DPosition"));
	out->setAttribute("Volume", 250);
	sound.deserializeAttributes(out.get(), 0);
	EXPECT_FLOAT_EQ(1.f, sound.Volume);
	out->setAttribute("Volume", -3);
	sound.deserializeAttributes(out.get(), 0);
	EXPECT_FLOAT_EQ(0.f, sound.Volume);
}

TEST(ActionFactory, EveryRowCreatesItsOwnType)
{
	ASSERT_GE(CTNActionFactory::getTypeCount(), sizeof(OwnTypes) / sizeof(OwnTypes[0]));
	for (u32 i = 0; i < CTNActionFactory::getTypeCount(); ++i)
	{
		const u32 type = CTNActionFactory::getType(i);
		CRef<ITNAction> action = CRef<ITNAction>::adopt(CTNActionFactory::createAction(type, 0, 0));
		ASSERT_TRUE(action) << "type " << type;
		EXPECT_EQ(type, action->getType());
		EXPECT_TRUE(CTNActionFactory::getName(type));
		for (u32 j = 0; j < i; ++j)
			EXPECT_NE(type, CTNActionFactory::getType(j)) << "two rows for type " << type;
	}
	for (u32 type : OwnTypes)
		EXPECT_TRUE(CTNActionFactory::getName(type)) << "type " << type;
	EXPECT_EQ(0, CTNActionFactory::getName(19));
	EXPECT_EQ(~0u, CTNActionFactory::getType(CTNActionFactory::getTypeCount()));
}
