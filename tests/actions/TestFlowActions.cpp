// The actions that drive the program: scene switch, active camera, camera target, quit,
// overlay text, variables, the conditional and behaviour restart. They run against a real
// player (its services object and control interface) over a small document.
#include "support/PlayerTestSupport.h"

#include "actions/CTNActionFactory.h"
#include "actions/CTNActionHandler.h"
#include "actions/CTNActionIf.h"
#include "actions/CTNActionQuitApplication.h"
#include "actions/CTNActionRestartBehaviors.h"
#include "actions/CTNActionSetActiveCamera.h"
#include "actions/CTNActionSetCameraTarget.h"
#include "actions/CTNActionSetOrChangeAVariable.h"
#include "actions/CTNActionSetOverlayText.h"
#include "actions/CTNActionSwitchToScene.h"
#include "actions/CTNFlightAnimator.h"
#include "behaviours/CDravelAnimatorAnimateTextures.h"
#include "engine/CRef.h"
#include "format/CDravelDeserializer.h"
#include "format/DravelFormat.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelDummyTransformationSceneNode.h"
#include "services/ITNRestartable.h"
#include "services/ITNVariable.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace irr;

namespace
{
//! Bytes of a payload, assembled field by field in the document's encodings.
class CBytes
{
public:
	// Appends the four bytes least significant first, so 0x01020304 becomes 04 03 02 01; returning
	// *this lets the fixtures chain fields in payload order.
	CBytes& u32le(u32 v)
	{
		for (int i = 0; i < 4; ++i)
			Data.push_back((u8)(v >> (8 * i)));
		return *this;
	}
	// Writes the two's-complement bits unchanged, so -1 becomes FF FF FF FF, the form the camera
	// target payload uses for "no node".
	CBytes& s32le(s32 v) { return u32le((u32)v); }
	// Low byte first, then high byte; record tags are written this way.
	CBytes& u16le(u16 v)
	{
		Data.push_back((u8)v);
		Data.push_back((u8)(v >> 8));
		return *this;
	}
	// One byte, 1 for true and 0 for false.
	CBytes& boolean(bool v)
	{
		Data.push_back(v ? 1 : 0);
		return *this;
	}
	// A 4-byte length, then the characters with no terminator, so "won" takes 7 bytes: 03 00 00 00
	// followed by w, o, n.
	CBytes& text(const std::string& s)
	{
		u32le((u32)s.size());
		Data.insert(Data.end(), s.begin(), s.end());
		return *this;
	}
	// Copies the float's bit pattern into an integer with memcpy and writes it like any u32, so
	// 1.0f goes out as its IEEE bits, not as the integer 1.
	CBytes& f32le(f32 v)
	{
		u32 bits;
		memcpy(&bits, &v, 4);
		return u32le(bits);
	}
	//! A record: tag, payload size, payload.
	CBytes& record(u16 tag, const CBytes& payload)
	{
		// The header is 6 bytes, a 2-byte tag and a 4-byte size; the size counts only the payload,
		// never the header itself.
		u16le(tag).u32le((u32)payload.Data.size());
		Data.insert(Data.end(), payload.Data.begin(), payload.Data.end());
		return *this;
	}
	Bytes Data;
};

//! An action list record holding the given action payloads (type id first in each).
CBytes listRecord(const std::vector<CBytes>& actions)
{
	// Each action payload is wrapped in its own action record, and then all of them together in
	// one list record, so the list size is the sum of 6 plus payload size over the actions.
	CBytes list;
	for (const CBytes& action : actions)
		list.record(DravelFormat::EDRT_ACTION, action);
	return CBytes().record(DravelFormat::EDRT_ACTION_LIST, list);
}

// Serializes the handler's payload into a fresh writer, copies its bytes out and then drops the
// writer, so the result does not depend on the writer's lifetime.
Bytes writeList(ITNActionHandler* list)
{
	CDravelSerializer* writer = new CDravelSerializer();
	list->writePayload(writer);
	Bytes bytes = writer->getBytes();
	writer->drop();
	return bytes;
}

// The same as writeList, for one action's payload.
Bytes writeAction(ITNAction* action)
{
	CDravelSerializer* writer = new CDravelSerializer();
	action->writePayload(writer);
	Bytes bytes = writer->getBytes();
	writer->drop();
	return bytes;
}

//! A reader over the bytes, standing at their start.
CRef<CDravelDeserializer> readerOver(IrrlichtDevice* device, const Bytes& bytes)
{
	// The memory file is created with deleteMemoryWhenDropped set, so it takes ownership of this
	// heap copy rather than of the caller's vector; the extra byte keeps the allocation non-empty
	// when the input is empty.
	u8* copy = new u8[bytes.size() + 1];
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	io::IReadFile* file =
	    device->getFileSystem()->createMemoryReadFile(copy, (s32)bytes.size(), "actions", true);
	CRef<CDravelDeserializer> reader =
	    CRef<CDravelDeserializer>::adopt(new CDravelDeserializer(file, device, 0));
	// Drops the reference that createMemoryReadFile returned, after the deserializer has been
	// built over the file.
	file->drop();
	return reader;
}

// Reads one handler payload from the first byte; when endPos is given it receives the reader's
// position afterwards, so a caller can check that exactly the expected number of bytes was
// consumed.
CRef<ITNActionHandler> readList(IrrlichtDevice* device, const Bytes& bytes, long* endPos = 0)
{
	CRef<CDravelDeserializer> reader = readerOver(device, bytes);
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	list->readPayload(reader.get());
	if (endPos)
		*endPos = reader->getPos();
	return list;
}

template <class T>
CRef<T> make()
{
	// Every object created with new in this file is taken into CRef through adopt, as here.
	return CRef<T>::adopt(new T());
}

//! "world": camera 10 (active), node 20; "room": camera 11 (active), camera 12.
Bytes twoScenes()
{
	// Scene 0 is "world" with camera 10 set active and dummy node 20; scene 1 is "room" with
	// camera 11 set active and camera 12 left inactive.
	CDocumentBuilder builder;
	CDravel3DScene* world = builder.addScene("world", 0xFF000000);
	scene::ISceneManager* smgr = world->getSceneManager();
	CDravelCameraSceneNode* camera =
	    new CDravelCameraSceneNode(0, smgr->getRootSceneNode(), smgr, 10);
	camera->setActive(true);
	camera->drop();
	(new CDravelDummyTransformationSceneNode(0, smgr->getRootSceneNode(), smgr, 20))->drop();
	CDravel3DScene* room = builder.addScene("room", 0xFF000000);
	smgr = room->getSceneManager();
	camera = new CDravelCameraSceneNode(0, smgr->getRootSceneNode(), smgr, 11);
	camera->setActive(true);
	camera->drop();
	camera = new CDravelCameraSceneNode(0, smgr->getRootSceneNode(), smgr, 12);
	camera->drop();
	// The player starts in "world", which is what the fixture's World and Node rely on.
	builder.Document->setStartSceneIndex(0);
	return publishBytes(builder.save(), publishedTrailer());
}

//! A list of a conditional on "score" (is bigger than the variable "limit") whose list
//! sets "state" to the text won, followed by an action that adds 2.5 to "score".
Bytes conditionalFixture()
{
	// Fields in order: type id, a zero word, variable name, operation 0, value type 0, value text.
	const CBytes setState = CBytes()
	                            .u32le(CTNActionSetOrChangeAVariable::TypeId)
	                            .u32le(0)
	                            .text("state")
	                            .u32le(0) // set
	                            .u32le(0) // constant value
	                            .text("won");
	// After its own settings, the conditional carries the flag 1 and then a list record holding
	// one action record, the setState action.
	const CBytes conditional = CBytes()
	                               .u32le(CTNActionIf::TypeId)
	                               .u32le(0)
	                               .text("score")
	                               .u32le(2) // is bigger than
	                               .u32le(1) // another variable
	                               .text("limit")
	                               .u32le(1) // a list follows
	                               .record(DravelFormat::EDRT_ACTION_LIST,
	                                       CBytes().record(DravelFormat::EDRT_ACTION, setState));
	// Operation 1 adds the constant "2.5" to "score".
	const CBytes addScore = CBytes()
	                            .u32le(CTNActionSetOrChangeAVariable::TypeId)
	                            .u32le(0)
	                            .text("score")
	                            .u32le(1) // add
	                            .u32le(0)
	                            .text("2.5");
	// The conditional comes before the add, so each run tests the score as it was before that
	// run's addition.
	return listRecord({conditional, addScore}).Data;
}

//! A player over twoScenes() with the current scene's manager and node 20 at hand.
class FlowActions : public ::testing::Test
{
protected:
	// Members are initialized in declaration order, Run, then World, then Node, which is the order
	// needed here: World reads Run's current scene, and Node is looked up in World, or left null
	// if there is no scene manager.
	FlowActions()
	    : Run(twoScenes(), true), World(Run->getCurrentSceneManager()),
	      Node(World ? World->getSceneNodeFromId(20) : 0)
	{
	}

	// Passing false only looks the variable up; tests use it to check that an action did not
	// create a variable, while getVariable with true creates it.
	ITNVariable* variable(const char* name) { return Run->getVariable(name, false); }
	std::string text(const char* name)
	{
		ITNVariable* v = variable(name);
		return v ? v->getValueAsString() : "<none>";
	}

	// Operation codes as the variable tests use them: 0 set, 1 add, 2 subtract, 3 divide, 4 divide
	// integer, 5 multiply, 6 multiply integer; valueType 0 takes Value as a constant and 1 as the
	// name of another variable.
	CRef<CTNActionSetOrChangeAVariable> setVariable(const char* name, u32 operation,
	                                                const char* value, u32 valueType = 0)
	{
		CRef<CTNActionSetOrChangeAVariable> action = make<CTNActionSetOrChangeAVariable>();
		action->VariableName = name;
		action->Operation = operation;
		action->Value = value;
		action->ValueType = valueType;
		return action;
	}

	// Comparison codes as the conditional tests use them: 0 equal, 1 not equal, 2 bigger, 3
	// smaller; valueType has the same meaning as in setVariable.
	CRef<CTNActionIf> test(const char* name, u32 comparison, const char* value, u32 valueType = 0)
	{
		CRef<CTNActionIf> action = make<CTNActionIf>();
		action->VariableName = name;
		action->Comparison = comparison;
		action->Value = value;
		action->ValueType = valueType;
		return action;
	}

	CPlayerRun Run;
	scene::ISceneManager* World;
	scene::ISceneNode* Node;
};

//! An animator that notes its restarts in a shared log, for the restart order.
class CRestartLog : public scene::ISceneNodeAnimator, public ITNRestartable
{
public:
	// Log is held by reference and shared with every clone, so the vector has to outlive all the
	// animators made from it.
	CRestartLog(std::vector<int>& log, int mark) : Log(log), Mark(mark) {}
	void animateNode(scene::ISceneNode*, u32) override {}
	scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override
	{
		return new CRestartLog(Log, Mark);
	}
	// Appending the mark makes the order of the entries the order in which the restarts happened.
	void restart() override { Log.push_back(Mark); }

private:
	std::vector<int>& Log;
	int Mark;
};
} // namespace

// --- payloads --------------------------------------------------------------------------

TEST_F(FlowActions, ConditionalAndVariablePayloadsMatchTheirByteLayout)
{
	// The fixture's bytes act as the expected layout: reading them must consume every byte, and
	// writing the result back must give the same bytes.
	const Bytes expected = conditionalFixture();

	long end = 0;
	CRef<ITNActionHandler> list = readList(Run->getDevice(), expected, &end);
	// The reader has to stop exactly at the end, so none of the nested list's bytes is left unread
	// or read twice.
	EXPECT_EQ((long)expected.size(), end);
	ASSERT_EQ(2, list->getActionCount());
	CTNActionIf* read = dynamic_cast<CTNActionIf*>(list->getAction(0));
	ASSERT_NE(nullptr, read);
	EXPECT_STREQ("score", read->VariableName.c_str());
	EXPECT_EQ(2u, read->Comparison);
	EXPECT_EQ(1u, read->ValueType);
	EXPECT_STREQ("limit", read->Value.c_str());
	ASSERT_NE(nullptr, read->getActionList());
	ASSERT_EQ(1, read->getActionList()->getActionCount());
	CTNActionSetOrChangeAVariable* nested =
	    dynamic_cast<CTNActionSetOrChangeAVariable*>(read->getActionList()->getAction(0));
	ASSERT_NE(nullptr, nested);
	EXPECT_STREQ("won", nested->Value.c_str());
	CTNActionSetOrChangeAVariable* add =
	    dynamic_cast<CTNActionSetOrChangeAVariable*>(list->getAction(1));
	ASSERT_NE(nullptr, add);
	EXPECT_EQ(1u, add->Operation);
	EXPECT_STREQ("2.5", add->Value.c_str());

	EXPECT_EQ(expected, writeList(list.get()));
	// A clone must produce the same bytes and must own a separate nested list, which the pointer
	// comparison below checks.
	CRef<ITNActionHandler> copy = CRef<ITNActionHandler>::adopt(list->clone());
	EXPECT_EQ(expected, writeList(copy.get())) << "the clone holds a copy of the nested list";
	EXPECT_NE(read->getActionList(),
	          static_cast<CTNActionIf*>(copy->getAction(0))->getActionList());

	// Running it: 1 + 2.5 is not bigger than 4; 3.5 + 2.5 is.
	Run->getVariable("limit", true)->setValueAsInt(4);
	Run->getVariable("score", true)->setValueAsInt(1);
	// First run: 1 > 4 is false, and score becomes 3.5 as a float, hence the six decimals.
	list->runActions(Node, World);
	EXPECT_EQ(nullptr, variable("state"));
	EXPECT_EQ("3.500000", text("score"));
	// Second run: the test still sees 3.5, which is not bigger than 4, and only then does score
	// become 6, so state is still unset.
	list->runActions(Node, World);
	EXPECT_EQ(nullptr, variable("state"));
	// Third run: 6 > 4 holds, so the nested list sets state.
	list->runActions(Node, World);
	EXPECT_EQ("won", text("state"));
}

TEST_F(FlowActions, TruncatedOrDamagedListsAreReadWithoutHarm)
{
	const Bytes fixture = conditionalFixture();
	// Every proper prefix, from empty up to one byte short, must be read without going past the
	// end, and a clone of whatever was read must write the same bytes as the original.
	for (size_t length = 0; length < fixture.size(); ++length)
	{
		const Bytes cut(fixture.begin(), fixture.begin() + (long)length);
		long end = 0;
		CRef<ITNActionHandler> list = readList(Run->getDevice(), cut, &end);
		EXPECT_LE(end, (long)cut.size()) << length;
		CRef<ITNActionHandler> copy = CRef<ITNActionHandler>::adopt(list->clone());
		EXPECT_EQ(writeList(list.get()), writeList(copy.get())) << length;
	}
	// Each byte in turn is set to 0x00, 0x7F and 0xFF, giving three reads per byte; only the
	// reader's end position is checked, and writing the result back must simply complete.
	for (size_t at = 0; at < fixture.size(); ++at)
	{
		for (u8 value : {(u8)0x00, (u8)0x7F, (u8)0xFF})
		{
			Bytes damaged = fixture;
			damaged[at] = value;
			long end = 0;
			CRef<ITNActionHandler> list = readList(Run->getDevice(), damaged, &end);
			EXPECT_LE(end, (long)damaged.size()) << at;
			writeList(list.get());
		}
	}
}

TEST_F(FlowActions, EveryPayloadOfTheseActionsRoundTripsAndClones)
{
	// Every action gets settings that differ from its defaults, so a round trip that ignored a
	// field would be caught by a comparison below.
	CTNActionIf* conditional = new CTNActionIf();
	conditional->VariableName = "x";
	conditional->Comparison = 3;
	conditional->Value = "7";
	CRef<ITNActionHandler> nested = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	nested->addAction(setVariable("y", 5, "3").get());
	conditional->setActionList(nested.get());

	CTNActionSetCameraTarget* target = new CTNActionSetCameraTarget();
	target->Mode = 2;
	target->Camera.NodeId = 10;
	target->Vector = core::vector3df(1.5f, -2.f, 3.f);
	target->RelativeNode.UseCurrentNode = true;
	target->RelativeNode.NodeId = 44;
	target->Animated = true;
	target->TimeMs = 250;
	CTNActionSetOverlayText* overlay = new CTNActionSetOverlayText();
	overlay->Overlay.NodeId = 30;
	overlay->Overlay.UseCurrentNode = true;
	overlay->Text = "Score: $score$";
	CTNActionSwitchToScene* toScene = new CTNActionSwitchToScene();
	toScene->SceneName = "room";
	CTNActionSetActiveCamera* camera = new CTNActionSetActiveCamera();
	camera->Camera.NodeId = 11;
	CTNActionRestartBehaviors* restart = new CTNActionRestartBehaviors();
	restart->Target.NodeId = 20;

	// The last entry is already owned by the CRef that setVariable returns, a temporary, so it is
	// taken with the plain constructor rather than adopt.
	const CRef<ITNAction> actions[] = {CRef<ITNAction>::adopt(conditional),
	                                   CRef<ITNAction>::adopt(target),
	                                   CRef<ITNAction>::adopt(overlay),
	                                   CRef<ITNAction>::adopt(toScene),
	                                   CRef<ITNAction>::adopt(camera),
	                                   CRef<ITNAction>::adopt(restart),
	                                   CRef<ITNAction>::adopt(new CTNActionQuitApplication()),
	                                   CRef<ITNAction>(setVariable("v", 6, "name", 1).get())};
	for (const CRef<ITNAction>& action : actions)
	{
		// Failures are labelled with the action's type id.
		SCOPED_TRACE(action->getType());
		const Bytes written = writeAction(action.get());
		// A default action of the same type, made by the factory from the type id alone, is what
		// gets read into.
		CRef<ITNAction> fresh =
		    CRef<ITNAction>::adopt(CTNActionFactory::createAction(action->getType(), 0, 0));
		ASSERT_TRUE(fresh);
		if (action->getType() != CTNActionQuitApplication::TypeId) // it has no settings
		{
			// If the defaults wrote the same bytes, the round trip below would prove nothing about
			// readPayload.
			EXPECT_NE(written, writeAction(fresh.get())) << "the settings differ from the defaults";
		}
		CRef<CDravelDeserializer> reader = readerOver(Run->getDevice(), written);
		// Reading into the fresh action must consume the payload exactly and reproduce the same
		// bytes; a clone of the original must do the same.
		fresh->readPayload(reader.get());
		EXPECT_EQ((long)written.size(), reader->getPos()) << "the payload is read exactly";
		EXPECT_EQ(written, writeAction(fresh.get()));
		CRef<ITNAction> copy = CRef<ITNAction>::adopt(action->clone());
		EXPECT_EQ(written, writeAction(copy.get()));
	}
}

TEST_F(FlowActions, CameraTargetPayloadHasTheTimeOnlyWhenAnimated)
{
	// Mode 1, camera id 10 with its boolean, the vector (1, 2, 3), the relative node's boolean and
	// its id -1, then an animated flag of 0; nothing follows because the move is not animated.
	const CBytes still = CBytes()
	                         .u32le(1)
	                         .s32le(10)
	                         .boolean(false)
	                         .f32le(1)
	                         .f32le(2)
	                         .f32le(3)
	                         .boolean(false)
	                         .s32le(-1)
	                         .u32le(0);
	CRef<CTNActionSetCameraTarget> action = make<CTNActionSetCameraTarget>();
	action->Mode = 1;
	action->Camera.NodeId = 10;
	action->Vector = core::vector3df(1, 2, 3);
	EXPECT_EQ(still.Data, writeAction(action.get()));

	// Only bit 0 of the flag means animated; the time follows it.
	CBytes animated = CBytes().u32le(0).s32le(10).boolean(true).f32le(0).f32le(0).f32le(0);
	// The flag 0xFFFFFFF1 has other bits set besides bit 0; the 40 after it is the time, and the
	// four bytes after that are not part of the payload.
	animated.boolean(true).s32le(7).u32le(0xFFFFFFF1u).u32le(40).u32le(0xDEADBEEF);
	CRef<CDravelDeserializer> reader = readerOver(Run->getDevice(), animated.Data);
	action->readPayload(reader.get());
	EXPECT_TRUE(action->Animated);
	EXPECT_EQ(40u, action->TimeMs);
	EXPECT_TRUE(action->RelativeNode.UseCurrentNode);
	EXPECT_EQ(7, action->RelativeNode.NodeId);
	// The reader stops before the last four bytes, so the time was read and nothing beyond it.
	EXPECT_EQ((long)animated.Data.size() - 4, reader->getPos());
}

// --- variables -------------------------------------------------------------------------

TEST_F(FlowActions, VariableOperationsComputeAsTheTableSays)
{
	const struct
	{
		const char* Label;
		// Start is turned into an int with atoi, so every started variable begins as an integer.
		const char* Start; //!< integer text, or null for a variable nobody set
		u32 Operation;
		const char* Value;
		const char* Text;
		// The three expected kind flags; each case sets exactly one of them.
		bool Int, Float, String;
	} cases[] = {
	    {"add to a fresh variable", 0, 1, "1", "1", false, true, false},
	    {"set a constant makes text", "5", 0, "abc", "abc", false, false, true},
	    {"subtract", "5", 2, "0.5", "4.500000", false, true, false},
	    {"divide", "7", 3, "2", "3.500000", false, true, false},
	    {"divide by zero", "7", 3, "0", "0", false, true, false},
	    {"divide integer", "7", 4, "2", "3", true, false, false},
	    {"divide integer of a negative", "-7", 4, "2", "-3", true, false, false},
	    {"divide integer by zero", "7", 4, "x", "0", true, false, false},
	    {"multiply", "3", 5, "2.5", "7.500000", false, true, false},
	    {"multiply integer", "3", 6, "2.5", "7", true, false, false},
	    {"multiply integer beyond the range", "3", 6, "1e30", "2147483647", true, false, false},
	    {"unknown operation", "3", 7, "2", "3", true, false, false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Label);
		// Each case gets its own variable, named after its label, so the cases cannot see each
		// other's results.
		const std::string name = std::string("v") + c.Label;
		if (c.Start)
			Run->getVariable(name.c_str(), true)->setValueAsInt(atoi(c.Start));
		// Runs whatever the node and scene manager are.
		setVariable(name.c_str(), c.Operation, c.Value)->execute(0, 0);
		ITNVariable* v = variable(name.c_str());
		ASSERT_NE(nullptr, v);
		EXPECT_EQ(c.Text, std::string(v->getValueAsString()));
		EXPECT_EQ(c.Int, v->isInt());
		EXPECT_EQ(c.Float, v->isFloat());
		EXPECT_EQ(c.String, v->isString());
	}
}

TEST_F(FlowActions, VariableOperandsComeFromOtherVariablesWhenTheyExist)
{
	Run->getVariable("price", true)->setValueAsFloat(1.25f);
	// The operand is named "PRICE" yet finds "price", so variable lookup ignores case; set then
	// copies the value with its float kind.
	setVariable("total", 0, "PRICE", 1)->execute(Node, World);
	EXPECT_TRUE(variable("total")->isFloat()) << "set copies the kind";
	EXPECT_EQ("1.250000", text("total"));
	// 1.25 * 1.25 = 1.5625.
	setVariable("total", 5, "price", 1)->execute(Node, World);
	EXPECT_EQ("1.562500", text("total"));

	// A missing operand variable changes nothing, but the target now exists.
	setVariable("other", 1, "missing", 1)->execute(Node, World);
	EXPECT_EQ("0", text("other"));
	EXPECT_EQ(nullptr, variable("missing"));

	// No name: nothing at all, no variable of the empty name.
	setVariable("", 1, "1")->execute(Node, World);
	EXPECT_EQ(nullptr, variable(""));
	// A variable used with itself as operand.
	setVariable("total", 1, "total", 1)->execute(Node, World);
	EXPECT_EQ("3.125000", text("total"));
}

// --- conditional -----------------------------------------------------------------------

TEST_F(FlowActions, ConditionalComparesAsTheTableSaysAndRunsItsListOnlyWhenTrue)
{
	// One text, one int, one float, and a text that reads as a number, to compare across kinds.
	Run->getVariable("word", true)->setValueAsString("abc");
	Run->getVariable("one", true)->setValueAsInt(1);
	Run->getVariable("half", true)->setValueAsFloat(0.5f);
	Run->getVariable("textOne", true)->setValueAsString("1");
	const struct
	{
		const char* Label;
		const char* Name;
		u32 Comparison;
		const char* Value;
		u32 ValueType;
		bool Runs;
	} cases[] = {
	    {"unset variable equals 0", "fresh", 0, "0", 0, true},
	    {"equal texts", "word", 0, "abc", 0, true},
	    {"case matters for texts", "word", 0, "ABC", 0, false},
	    {"not equal texts", "word", 1, "ABC", 0, true},
	    {"within the tolerance", "one", 0, "1.0000005", 0, true},
	    {"beyond the tolerance", "one", 0, "1.00001", 0, false},
	    {"two texts compare as texts", "textOne", 0, "1.0000001", 0, false},
	    {"text variable against number variable", "textOne", 0, "one", 1, true},
	    {"bigger", "one", 2, "half", 1, true},
	    {"not bigger", "half", 2, "one", 1, false},
	    {"smaller", "half", 3, "1", 0, true},
	    {"unknown comparison", "one", 4, "1", 0, false},
	    {"missing operand variable", "one", 1, "nobody", 1, false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Label);
		// Each case runs a conditional whose list adds 1 to "ran", reset to 0 beforehand, so "ran"
		// reads "1" exactly when the list ran.
		CRef<CTNActionIf> action = test(c.Name, c.Comparison, c.Value, c.ValueType);
		CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
		list->addAction(setVariable("ran", 1, "1").get());
		action->setActionList(list.get());
		Run->getVariable("ran", true)->setValueAsInt(0);
		action->execute(0, 0);
		EXPECT_EQ(c.Runs ? "1" : "0", text("ran"));
	}
	EXPECT_EQ("0", text("fresh")) << "testing created the variable";
	EXPECT_EQ(nullptr, variable("nobody"));

	// Without a list or a name nothing happens.
	test("one", 0, "1")->execute(Node, World);
	test("", 0, "0")->execute(Node, World);
	EXPECT_EQ(nullptr, variable(""));
}

TEST_F(FlowActions, ConditionalPassesNodeAndSceneManagerToItsList)
{
	// "go" is unset and so equals 0, which makes the condition true on every call.
	CRef<CTNActionIf> action = test("go", 0, "0");
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	CRef<CTNActionSwitchToScene> toRoom = make<CTNActionSwitchToScene>();
	toRoom->SceneName = "room";
	list->addAction(toRoom.get());
	action->setActionList(list.get());
	// The conditional hands its own node and scene manager to its list, so a null node reaches the
	// switch action.
	action->execute(0, World);
	EXPECT_EQ(World, Run->getCurrentSceneManager()) << "no node: the switch does nothing";
	action->execute(Node, World);
	EXPECT_NE(World, Run->getCurrentSceneManager());
}

TEST_F(FlowActions, ConditionalsNestedThousandsDeepAreReadAndRunBounded)
{
	// if (deep = 0) { if (deep = 0) { ... set "bottom" ... } }, 5000 levels. Every record
	// ends where its innermost action ends, so the bytes are the headers and settings of
	// each level from the outside in, followed by the innermost action.
	const int levels = 5000;
	// The innermost action sets "bottom" to "reached".
	const CBytes bottom = CBytes()
	                          .u32le(CTNActionSetOrChangeAVariable::TypeId)
	                          .u32le(0)
	                          .text("bottom")
	                          .u32le(0)
	                          .u32le(0)
	                          .text("reached");
	// Each level tests "deep" = 0 with a constant value and ends with the flag 1, so a list record
	// follows its settings directly.
	const CBytes settings = CBytes()
	                            .u32le(CTNActionIf::TypeId)
	                            .u32le(0)
	                            .text("deep")
	                            .u32le(0)
	                            .u32le(0)
	                            .text("0")
	                            .u32le(1);
	// actionSize[k]: the payload of the record 30 holding level k (0 is the bottom).
	std::vector<u32> actionSize(levels + 1);
	actionSize[0] = (u32)bottom.Data.size();
	for (int k = 1; k <= levels; ++k)
		actionSize[k] = (u32)settings.Data.size() + 12 + actionSize[k - 1];
	CBytes document;
	for (int k = levels; k >= 0; --k)
	{
		// Each list record counts its one action record's 6-byte header plus that action's
		// payload.
		document.u16le(DravelFormat::EDRT_ACTION_LIST).u32le(6 + actionSize[k]);
		document.u16le(DravelFormat::EDRT_ACTION).u32le(actionSize[k]);
		const CBytes& payload = k > 0 ? settings : bottom;
		document.Data.insert(document.Data.end(), payload.Data.begin(), payload.Data.end());
	}
	document.Data.push_back(0); // a trailing byte stays unread
	long end = 0;
	CRef<ITNActionHandler> list = readList(Run->getDevice(), document.Data, &end);
	// Ending one byte short of the whole means the reader skipped the remaining depth by the
	// record sizes and left the trailing byte alone.
	EXPECT_EQ((long)document.Data.size() - 1, end) << "deep lists are read over, not into";
	ASSERT_EQ(1, list->getActionCount());

	int depth = 0;
	// Follows the first action of each level and counts the handlers that hold at least one
	// action.
	for (ITNActionHandler* at = list.get(); at && at->getActionCount() > 0; ++depth)
	{
		CTNActionIf* conditional = dynamic_cast<CTNActionIf*>(at->getAction(0));
		at = conditional ? conditional->getActionList() : 0;
	}
	// The kept depth is at most one more than the handler's bound, and more than one level is
	// kept.
	EXPECT_LE(depth, CTNActionHandler::MaxNestingDepth + 1);
	EXPECT_GT(depth, 1);

	// Running stops at the bound, so the action that sets "bottom" is never reached; a clone of
	// the bounded list writes the same bytes.
	list->runActions(Node, World);
	EXPECT_EQ(nullptr, variable("bottom")) << "the bottom lies below the bound";
	CRef<ITNActionHandler> copy = CRef<ITNActionHandler>::adopt(list->clone());
	EXPECT_EQ(writeList(list.get()), writeList(copy.get()));
}

// --- overlay text ----------------------------------------------------------------------

TEST_F(FlowActions, PlaceholdersAreReplacedByVariableValues)
{
	Run->getVariable("score", true)->setValueAsInt(5);
	Run->getVariable("a", true)->setValueAsInt(1);
	Run->getVariable("b", true)->setValueAsInt(2);
	// A variable with the empty name exists here, so "$$" is a placeholder for it.
	Run->getVariable("", true)->setValueAsString("E");
	Run->getVariable("dollar", true)->setValueAsString("$a$");
	Run->getVariable("ratio", true)->setValueAsFloat(0.25f);
	const struct
	{
		const char* Text;
		const char* Result;
	} cases[] = {
	    {"Score: $score$ of $max$", "Score: 5 of $max$"},
	    {"$a$$b$", "12"},
	    {"no placeholder", "no placeholder"},
	    {"$SCORE$", "5"},
	    {"$ratio$", "0.250000"},
	    {"unbalanced $a", "unbalanced $a"},
	    {"$", "$"},
	    {"$$", "E"},
	    {"$$$a$", "E1"},
	    {"$max$a$", "$max1"},
	    {"$max$max$a$", "$max$max1"},
	    {"inserted $dollar$ is not scanned again", "inserted $a$ is not scanned again"},
	    {"", ""},
	};
	ITNControlInterface* control = Run.Player;
	for (const auto& c : cases)
		EXPECT_STREQ(c.Result, CTNActionSetOverlayText::substitute(c.Text, control).c_str())
		    << c.Text;
	// Without a control interface no variable can be found, so the text comes back unchanged.
	EXPECT_STREQ("$a$", CTNActionSetOverlayText::substitute("$a$", 0).c_str());
}

TEST_F(FlowActions, SubstitutionOfVeryLongTextsStaysBounded)
{
	// 100,000 placeholders of a 64 KiB value would make 6.4 GB of text.
	Run->getVariable("big", true)->setValueAsString(std::string(65536, 'x').c_str());
	// 100,000 copies of "$big$" make 500,000 characters.
	std::string text;
	for (int i = 0; i < 100000; ++i)
		text += "$big$";
	const core::stringc result = CTNActionSetOverlayText::substitute(text.c_str(), Run.Player);
	// The result may grow by at most MaxGrowth over the input length.
	EXPECT_LE(result.size(), text.size() + CTNActionSetOverlayText::MaxGrowth);
	// The first 3 * 65536 characters are x, so at least three placeholders were replaced before
	// the bound stopped the replacing.
	EXPECT_EQ(0, strncmp(result.c_str(), std::string(65536 * 3, 'x').c_str(), 65536 * 3));
	EXPECT_TRUE(core::stringc(result.c_str() + result.size() - 5) == "$big$")
	    << "placeholders beyond the bound stay as written";

	// Many short misses in a long text: one pass, same text back.
	const std::string misses(1 << 20, '$');
	EXPECT_EQ(misses.size(),
	          CTNActionSetOverlayText::substitute(misses.c_str(), Run.Player).size() + 0u);
}

TEST_F(FlowActions, OverlayTextActionWritesIntoOverlaysOnly)
{
	// Overlay 30 is added under the world scene's root node; the reference from new is dropped at
	// once.
	CDravel2DOverlayNode* overlay = new CDravel2DOverlayNode(
	    World->getRootSceneNode(), World, 30, Run->getDevice()->getGUIEnvironment(), 0);
	overlay->drop();
	Run->getVariable("clicks", true)->setValueAsInt(3);
	CRef<CTNActionSetOverlayText> action = make<CTNActionSetOverlayText>();
	action->Text = "Clicks: $clicks$";
	action->Overlay.NodeId = 30;
	action->execute(Node, World);
	EXPECT_STREQ("Clicks: 3", overlay->getText().c_str());

	action->Text = "changed";
	action->execute(0, World);
	action->execute(Node, 0);
	EXPECT_STREQ("Clicks: 3", overlay->getText().c_str()) << "null arguments do nothing";
	// Node 20 exists but is not an overlay, and 999 does not exist; neither changes the text.
	action->Overlay.NodeId = 20; // not an overlay
	action->execute(Node, World);
	action->Overlay.NodeId = 999; // no such node
	action->execute(Node, World);
	EXPECT_STREQ("Clicks: 3", overlay->getText().c_str());
	// With UseCurrentNode the node passed to execute is used, and NodeId, still 999, is ignored.
	action->Overlay.UseCurrentNode = true;
	action->execute(overlay, World);
	EXPECT_STREQ("changed", overlay->getText().c_str());
}

// --- player actions --------------------------------------------------------------------

TEST_F(FlowActions, SceneSwitchIsImmediateAndTheListRunsOn)
{
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	CRef<CTNActionSwitchToScene> toRoom = make<CTNActionSwitchToScene>();
	toRoom->SceneName = "room";
	list->addAction(toRoom.get());
	list->addAction(setVariable("after", 0, "yes").get());
	// The switch takes effect during the list run, and the action after it still runs.
	list->runActions(Node, World);
	scene::ISceneManager* room = Run->getCurrentSceneManager();
	EXPECT_NE(World, room);
	// Scene 1 is "room".
	EXPECT_EQ(Run->getDocument()->getScene(1)->getSceneManager(), room);
	EXPECT_EQ("yes", text("after"));

	// Unknown names, names differing in case and the empty name leave the scene.
	for (const char* name : {"nowhere", "World", ""})
	{
		toRoom->SceneName = name;
		toRoom->execute(Node, World);
		EXPECT_EQ(room, Run->getCurrentSceneManager()) << name;
	}
	const std::vector<std::string> lines = Run.consoleLines();
	// An unknown name writes this line to the console.
	EXPECT_NE(lines.end(),
	          std::find(lines.begin(), lines.end(), "The scene does not exist: nowhere"));
	toRoom->SceneName = "world";
	toRoom->execute(0, World);
	EXPECT_EQ(room, Run->getCurrentSceneManager()) << "no node: nothing";
	toRoom->execute(Node, World);
	EXPECT_EQ(World, Run->getCurrentSceneManager());
}

TEST_F(FlowActions, ActiveCameraIsRequestedOnlyForCameras)
{
	CRef<CTNActionSetActiveCamera> action = make<CTNActionSetActiveCamera>();
	// -1 names no node, 20 is not a camera and 999 does not exist, so no camera is requested.
	for (s32 id : {-1, 20, 999})
	{
		action->Camera.NodeId = id;
		action->execute(Node, World);
		EXPECT_EQ(nullptr, Run->getPendingCamera()) << id;
	}
	action->Camera.NodeId = 10;
	action->execute(0, World);
	EXPECT_EQ(nullptr, Run->getPendingCamera());
	action->execute(Node, World);
	EXPECT_EQ(World->getSceneNodeFromId(10), Run->getPendingCamera());

	// A camera of another scene stays pending until that scene is current.
	scene::ISceneManager* room = Run->getDocument()->getScene(1)->getSceneManager();
	action->Camera.NodeId = 12;
	action->execute(Node, room);
	scene::ISceneNode* roomCamera = room->getSceneNodeFromId(12);
	EXPECT_EQ(roomCamera, Run->getPendingCamera());
	// Drawing a frame of the world leaves the room camera pending.
	Run->drawFrame();
	EXPECT_EQ(roomCamera, Run->getPendingCamera());
	Run->switchToScene("room");
	// Switching scenes first activates the room's own camera, 11.
	EXPECT_EQ(room->getSceneNodeFromId(11), room->getActiveCamera()) << "the scene's own camera";
	// The next frame applies the pending camera and then clears the request.
	Run->drawFrame();
	EXPECT_EQ(nullptr, Run->getPendingCamera());
	EXPECT_EQ(roomCamera, room->getActiveCamera());
}

TEST_F(FlowActions, CameraTargetIsSetAtOnceByEveryMode)
{
	scene::ICameraSceneNode* camera =
	    static_cast<scene::ICameraSceneNode*>(World->getSceneNodeFromId(10));
	// Camera at (1, 1, 1) and node 20 at (5, 0, 0).
	camera->setPosition(core::vector3df(1, 1, 1));
	Node->setPosition(core::vector3df(5, 0, 0));
	const struct
	{
		u32 Mode;
		s32 Relative;
		core::vector3df Expected;
	} cases[] = {
	    {0, -1, core::vector3df(2, 3, 4)},
	    {1, -1, core::vector3df(3, 4, 5)},
	    {2, 20, core::vector3df(7, 3, 4)},
	    {2, 999, core::vector3df(7, 3, 4)}, // no relative node: the target stays
	    {5, 20, core::vector3df(7, 3, 4)},  // unknown mode: the target stays
	};
	CRef<CTNActionSetCameraTarget> action = make<CTNActionSetCameraTarget>();
	action->Camera.NodeId = 10;
	action->Vector = core::vector3df(2, 3, 4);
	for (const auto& c : cases)
	{
		action->Mode = c.Mode;
		action->RelativeNode.NodeId = c.Relative;
		action->execute(Node, World);
		EXPECT_TRUE(camera->getTarget().equals(c.Expected)) << c.Mode << " " << c.Relative;
	}
	// Not a camera, or no node: nothing.
	action->Mode = 0;
	action->Vector = core::vector3df(9, 9, 9);
	// Node 20 is not a camera and 999 does not exist, so the target stays at (7, 3, 4).
	action->Camera.NodeId = 20;
	action->execute(Node, World);
	action->Camera.NodeId = 999;
	action->execute(Node, World);
	EXPECT_TRUE(camera->getTarget().equals(core::vector3df(7, 3, 4)));
	// An animated move of no time is made at once.
	action->Camera.NodeId = 10;
	action->Animated = true;
	action->TimeMs = 0;
	// With no time the target is set directly and no animator is attached.
	action->execute(Node, World);
	EXPECT_TRUE(camera->getTarget().equals(core::vector3df(9, 9, 9)));
	EXPECT_TRUE(camera->getAnimators().empty());
}

TEST_F(FlowActions, AnimatedCameraTargetFliesThereAndTheFlightEnds)
{
	// A stopped timer at 1000 ms fixes the time at which the flight starts.
	CStoppedTimer timer(Run->getDevice());
	timer.set(1000);
	scene::ICameraSceneNode* camera =
	    static_cast<scene::ICameraSceneNode*>(World->getSceneNodeFromId(10));
	camera->setPosition(core::vector3df(0, 0, 0));
	camera->setTarget(core::vector3df(0, 0, 10));
	const core::vector3df position = camera->getPosition();
	CRef<CTNActionSetCameraTarget> action = make<CTNActionSetCameraTarget>();
	action->Camera.NodeId = 10;
	action->Vector = core::vector3df(10, 0, 10);
	action->Animated = true;
	action->TimeMs = 200;
	action->execute(Node, World);
	EXPECT_TRUE(camera->getTarget().equals(core::vector3df(0, 0, 10))) << "not yet moved";
	// The move is left to one animator on the camera.
	ASSERT_EQ(1u, camera->getAnimators().size());

	// 100 of 200 ms have passed, so the target is halfway: (0, 0, 10) to (10, 0, 10) gives (5, 0,
	// 10).
	camera->OnAnimate(1100);
	EXPECT_TRUE(camera->getTarget().equals(core::vector3df(5, 0, 10)));
	// 250 ms is past the end, so the target lands exactly on (10, 0, 10) rather than overshooting.
	camera->OnAnimate(1250);
	EXPECT_TRUE(camera->getTarget().equals(core::vector3df(10, 0, 10)));
	EXPECT_TRUE(camera->getAnimators().empty()) << "the flight removed itself";
	EXPECT_TRUE(camera->getPosition().equals(position)) << "the camera itself stayed";
}

TEST_F(FlowActions, QuitClosesTheDeviceAndTheListRunsOn)
{
	CTestDevice device;
	// The handler is built with the device, and actions it creates through createAction are given
	// that same device.
	CRef<ITNActionHandler> list =
	    CRef<ITNActionHandler>::adopt(new CTNActionHandler(0, device.get()));
	CRef<ITNAction> quit =
	    CRef<ITNAction>::adopt(list->createAction(CTNActionQuitApplication::TypeId));
	ASSERT_TRUE(quit);
	EXPECT_EQ(device.get(), static_cast<CTNActionQuitApplication*>(quit.get())->getDevice());
	list->addAction(quit.get());
	list->addAction(setVariable("afterQuit", 0, "ran").get());
	// The device is running before the list and stops after the quit, while the action that
	// follows the quit still runs.
	EXPECT_TRUE(device->run());
	list->runActions(0, 0); // runs without node and scene manager
	EXPECT_FALSE(device->run());
	EXPECT_EQ("ran", text("afterQuit"));

	// A clone keeps the same device.
	CRef<ITNAction> copy = CRef<ITNAction>::adopt(quit->clone());
	EXPECT_EQ(device.get(), static_cast<CTNActionQuitApplication*>(copy.get())->getDevice());
	make<CTNActionQuitApplication>()->execute(Node, World); // no device: nothing
}

TEST_F(FlowActions, RestartReachesEveryBehaviourInAttachmentOrder)
{
	// A cube with id 21 in the world scene.
	scene::ISceneNode* mesh = World->addCubeSceneNode(1.f, 0, 21);
	video::ITexture* first =
	    Run->getDevice()->getVideoDriver()->addTexture(core::dimension2d<u32>(4, 4), "first");
	video::ITexture* second =
	    Run->getDevice()->getVideoDriver()->addTexture(core::dimension2d<u32>(4, 4), "second");
	std::vector<int> log;
	CRef<scene::ISceneNodeAnimator> before =
	    CRef<scene::ISceneNodeAnimator>::adopt(new CRestartLog(log, 1));
	CRef<CDravelAnimatorAnimateTextures> textures =
	    CRef<CDravelAnimatorAnimateTextures>::adopt(new CDravelAnimatorAnimateTextures(World));
	core::array<video::ITexture*> list;
	list.push_back(first);
	list.push_back(second);
	textures->setTextures(list);
	textures->setLoop(false);
	textures->setTimePerFrame(100);
	CRef<scene::ISceneNodeAnimator> engineOwn = CRef<scene::ISceneNodeAnimator>::adopt(
	    World->createRotationAnimator(core::vector3df(0, 1, 0)));
	CRef<scene::ISceneNodeAnimator> after =
	    CRef<scene::ISceneNodeAnimator>::adopt(new CRestartLog(log, 2));
	// Attached in this order: log 1, the textures, a rotation animator from the engine, log 2.
	mesh->addAnimator(before.get());
	mesh->addAnimator(textures.get());
	mesh->addAnimator(engineOwn.get());
	mesh->addAnimator(after.get());

	// 150 ms at 100 ms per frame without looping shows the second texture.
	textures->animateNode(mesh, 5000);
	textures->animateNode(mesh, 5150);
	EXPECT_EQ(second, mesh->getMaterial(0).getTexture(0));

	CRef<CTNActionRestartBehaviors> action = make<CTNActionRestartBehaviors>();
	action->Target.NodeId = 21;
	// Target.NodeId is 21 but one argument is null each time, so nothing is restarted.
	action->execute(0, World);
	action->execute(Node, 0);
	EXPECT_TRUE(log.empty()) << "null arguments do nothing";
	action->execute(Node, World);
	// Only the two log animators record their restarts, in attachment order; the rotation animator
	// between them takes no part.
	EXPECT_EQ((std::vector<int>{1, 2}), log);
	// Ten ms after the restart the first texture is shown again, so the restart returned the
	// texture animation to its first frame.
	textures->animateNode(mesh, 5160);
	EXPECT_EQ(first, mesh->getMaterial(0).getTexture(0)) << "the textures started again";

	// No node 999 exists, so nothing is logged; with UseCurrentNode the mesh passed in is
	// restarted, logging 1 and 2 again.
	action->Target.NodeId = 999;
	action->execute(Node, World);
	action->Target.UseCurrentNode = true;
	action->execute(mesh, World);
	EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), log);
}

TEST_F(FlowActions, AttributesUseTheNamesOfTheirSettings)
{
	// Settings are stored under their attribute names and enum literals, and read back from them.
	io::IAttributes* attributes = Run->getDevice()->getFileSystem()->createEmptyAttributes(
	    Run->getDevice()->getVideoDriver());
	CRef<CTNActionIf> conditional = test("score", 2, "9");
	conditional->serializeAttributes(attributes, 0);
	EXPECT_STREQ("score", attributes->getAttributeAsString("VariableName").c_str());
	// Comparison 2 appears as this literal, and value type 0 appears as "Value".
	EXPECT_STREQ("Is bigger than (>)", attributes->getAttributeAsString("If").c_str());
	EXPECT_STREQ("Value", attributes->getAttributeAsString("ValueType").c_str());
	EXPECT_STREQ("9", attributes->getAttributeAsString("Value").c_str());
	EXPECT_TRUE(attributes->existsAttribute("Action"));
	// Changing the literals and reading them back gives comparison 3 and value type 1, while the
	// name is kept.
	attributes->setAttribute("If", "Is smaller than (<)");
	attributes->setAttribute("ValueType", "Variable");
	CRef<CTNActionIf> other = make<CTNActionIf>();
	other->deserializeAttributes(attributes, 0);
	EXPECT_EQ(3u, other->Comparison);
	EXPECT_EQ(1u, other->ValueType);
	EXPECT_STREQ("score", other->VariableName.c_str());

	attributes->clear();
	CRef<CTNActionSetOrChangeAVariable> set = setVariable("n", 4, "2");
	set->serializeAttributes(attributes, 0);
	EXPECT_STREQ("Divide integer ((int)/)", attributes->getAttributeAsString("Operation").c_str());
	// A literal that matches no operation leaves Operation at 4.
	attributes->setAttribute("Operation", "no such operation");
	set->deserializeAttributes(attributes, 0);
	EXPECT_EQ(4u, set->Operation) << "unknown literals change nothing";

	attributes->clear();
	CRef<CTNActionSetCameraTarget> target = make<CTNActionSetCameraTarget>();
	target->Mode = 1;
	// In mode 1 the vector is exposed but no position, and no time while the move is not animated.
	target->serializeAttributes(attributes, 0);
	EXPECT_TRUE(attributes->existsAttribute("Vector"));
	EXPECT_FALSE(attributes->existsAttribute("Position"));
	EXPECT_FALSE(attributes->existsAttribute("Time to move (ms)"));
	EXPECT_TRUE(attributes->existsAttribute("Change which Camera"));

	attributes->clear();
	CRef<CTNActionSwitchToScene> toScene = make<CTNActionSwitchToScene>();
	toScene->SceneName = "room";
	toScene->serializeAttributes(attributes, 0);
	core::array<core::stringc> names;
	// The scene setting is an enumeration whose literals are the document's scene names in
	// document order.
	attributes->getAttributeEnumerationLiteralsOfEnumeration("Scene", names);
	ASSERT_EQ(2u, names.size()) << "the document's scenes";
	EXPECT_STREQ("world", names[0].c_str());
	EXPECT_STREQ("room", attributes->getAttributeAsString("Scene").c_str());
	attributes->drop();
}
