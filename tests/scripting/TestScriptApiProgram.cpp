// The script functions for input, drawing, the program, cameras, collision and variables,
// called from scripts in a real player (null device, or the software renderer under a
// display for pictures) on a document of two scenes: each snippet's result as the script
// sees it, and what it did to the player.
#include "support/PlayerTestSupport.h"

#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "runtime/CScriptHandlers.h"
#include "scripting/CSquirrelScriptEngine.h"
#include "services/ITNVariable.h"

#include <tsq.h>

#include <algorithm>
#include <memory>

using namespace irr;

namespace
{
const video::SColor Black(255, 0, 0, 0);

//! Pushes the handle of the current scene's node named by the first argument (how the
//! tests hand nodes to scripts without the node functions).
int32_t testNodeNative(TsqVM* vm)
{
	CSquirrelScriptEngine* engine = CSquirrelScriptEngine::getEngine(vm);
	const c8* name = "";
	if (tsq_get_top(vm) < 2 || TSQ_FAILED(tsq_get_string(vm, 2, &name)))
		return 0;
	engine->pushNode(engine->getSceneManager()->getSceneNodeFromName(name));
	return 1;
}

//! The test's own functions; the player registers its script API itself.
void registerTestFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&testNodeNative, "testNode");
	// Results as text: "null", or the type and the value.
	engine->executeCode("function show(v)\n"
	                    "{\n"
	                    "	if (v == null) return \"null\";\n"
	                    "	if (typeof v == \"instance\") return \"vector:\" + v.x + \",\" + v.y + "
	                    "\",\" + v.z;\n"
	                    "	return typeof v + \":\" + v;\n"
	                    "}\n");
}

//! A platform whose script engine is the real one.
class CScriptingPlatform : public CTestPlatform
{
public:
	IScriptEngine* createScriptEngine(IrrlichtDevice* device,
	                                  sound::ISoundEngine* soundEngine) override
	{
		CSquirrelScriptEngine* engine = new CSquirrelScriptEngine(device, soundEngine, true, true);
		registerTestFunctions(engine);
		return engine;
	}
};

//! An unlit box of one colour as a document mesh node.
CDravelMeshSceneNode* addBox(scene::ISceneManager* smgr, scene::ISceneNode* parent,
                             const char* name, const core::vector3df& position,
                             const core::vector3df& size, bool collision)
{
	scene::IMesh* box = smgr->getGeometryCreator()->createCubeMesh(size);
	for (u32 i = 0; i < box->getMeshBufferCount(); ++i)
		box->getMeshBuffer(i)->getMaterial().Lighting = false;
	CDravelMeshSceneNode* node =
	    new CDravelMeshSceneNode(0, parent ? parent : smgr->getRootSceneNode(), smgr, -1, position);
	node->setName(name);
	node->setOwnedMesh(box);
	node->setCollision(collision);
	box->drop();
	node->drop();
	return node;
}

void addCamera(scene::ISceneManager* smgr, const char* name, const core::vector3df& position,
               bool active)
{
	CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(
	    0, smgr->getRootSceneNode(), smgr, -1, position, core::vector3df(0, 0, 0));
	camera->setName(name);
	camera->setNearValue(0.1f);
	camera->setActive(active);
	camera->drop();
}

//! A snippet run first (may be empty), then an expression and its value as show() writes it.
struct SCase
{
	const char* Setup;
	const char* Expression;
	const char* Expected;
};

//! A player (null device unless a test asks for pictures) on a document of two scenes:
//! "first" with a floor box that the collision world holds, a crate with a lid, an
//! engine sphere and two cameras; "second" with one box.
class ScriptApiProgram : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Builder.reset(new CDocumentBuilder());
		scene::ISceneManager* first = Builder->addScene("first", Black)->getSceneManager();
		addBox(first, 0, "Floor", core::vector3df(0, -20, 0), core::vector3df(100, 2, 100), true);
		CDravelMeshSceneNode* crate =
		    addBox(first, 0, "Crate", core::vector3df(0, 0, 0), core::vector3df(10, 10, 10), false);
		addBox(first, crate, "Lid", core::vector3df(0, 6, 0), core::vector3df(10, 2, 10), false);
		addCamera(first, "Camera", core::vector3df(0, 0, -50), true);
		addCamera(first, "Other", core::vector3df(50, 0, 0), false);
		scene::ISceneManager* second = Builder->addScene("second", Black)->getSceneManager();
		addBox(second, 0, "Far", core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), false);
		addCamera(second, "SecondCamera", core::vector3df(0, 0, -10), true);
		Builder->Document->setStartSceneIndex(0);
	}
	void TearDown() override
	{
		Run.reset();
		Builder.reset();
	}

	void play(video::E_DRIVER_TYPE driver = video::EDT_NULL)
	{
		SPlayerTrailer trailer = publishedTrailer();
		trailer.WindowWidth = 160;
		trailer.WindowHeight = 120;
		trailer.Bits = 32;
		const Bytes executable = publishBytes(Builder->save(), trailer);
		Executable.reset(new TempFile("scriptapi"));
		Executable->write(executable);
		Platform.ExecutablePath = Executable->Path;
		Platform.StandIn = driver;
		Run.reset(new CPlayer(Debug, true, 0, &Platform));
		ASSERT_NE(nullptr, Run->getScriptEngine());
		ASSERT_NE(nullptr, Run->getCurrentSceneManager());
	}

	CSquirrelScriptEngine* engine() const
	{
		return static_cast<CSquirrelScriptEngine*>(Run->getScriptEngine());
	}

	//! Runs the statements; false when they fail.
	bool run(const std::string& code) { return engine()->executeCode(code.c_str()); }

	//! The value of the expression as show() writes it, after running the setup.
	std::string eval(const std::string& expression)
	{
		if (!run("::result <- show(" + expression + ");"))
			return "<failed>";
		TsqVM* vm = engine()->getVM();
		const TsqInteger top = tsq_get_top(vm);
		tsq_push_root_table(vm);
		tsq_push_string(vm, "result", -1);
		std::string text = "<missing>";
		const c8* value = 0;
		if (TSQ_SUCCEEDED(tsq_get(vm, -2)) && TSQ_SUCCEEDED(tsq_get_string(vm, -1, &value)))
			text = value;
		tsq_set_top(vm, top);
		return text;
	}

	template <size_t N>
	void check(const SCase (&cases)[N])
	{
		for (const SCase& c : cases)
		{
			SCOPED_TRACE(std::string(c.Setup) + " | " + c.Expression);
			if (*c.Setup)
			{
				EXPECT_TRUE(run(c.Setup));
			}
			EXPECT_EQ(c.Expected, eval(c.Expression));
		}
	}

	std::vector<std::string> console() const
	{
		std::vector<std::string> lines;
		gui::IGUIListBox* list = Run->getDebugConsole();
		for (u32 i = 0; list && i < list->getItemCount(); ++i)
			lines.push_back(narrow(list->getListItem(i)));
		return lines;
	}
	bool consoleHas(const std::string& line) const
	{
		const std::vector<std::string> lines = console();
		return std::find(lines.begin(), lines.end(), line) != lines.end();
	}

	std::unique_ptr<CDocumentBuilder> Builder;
	std::unique_ptr<TempFile> Executable;
	CScriptingPlatform Platform;
	std::unique_ptr<CPlayer> Run;
	//! With the debug console (which would cover the pictures).
	bool Debug = true;
};

} // namespace

// Handlers are stored by name: registered before the function exists, replaced, removed,
// and called with the key code or button number at the player's event points.
TEST_F(ScriptApiProgram, HandlersAreStoredByNameAndCalledWithKeyCodesAndButtons)
{
	play();
	ASSERT_TRUE(run("keys <- []; buttons <- []; frames <- 0;"
	                "tnvRegisterKeyDownEvent(\"onKey\");"));
	EXPECT_EQ("onKey", std::string(Run->getScriptHandler(CPlayer::ESH_KEY_DOWN).c_str()));

	// The function does not exist yet: the call fails with the language's report and the
	// player goes on.
	const size_t before = console().size();
	Run->OnEvent(keyEvent(KEY_KEY_A, true));
	EXPECT_GT(console().size(), before);
	ASSERT_TRUE(run("function onKey(k) { keys.append(k); }"));
	Run->OnEvent(keyEvent(KEY_KEY_A, true));
	Run->OnEvent(keyEvent(KEY_KEY_A, false));
	EXPECT_EQ("string:65", eval("keys.len() == 1 ? \"\" + keys[0] : \"count \" + keys.len()"));

	// Redefined later: the new function runs.
	ASSERT_TRUE(run("function onKey(k) { keys.append(-k); }"));
	Run->OnEvent(keyEvent(KEY_SPACE, true));
	EXPECT_EQ("integer:-32", eval("keys[keys.len() - 1]"));

	const SCase registrations[] = {
	    {"tnvRegisterKeyUpEvent(\"up\", \"ignored\");", "0", "integer:0"},
	    {"tnvRegisterMouseDownEvent(\"down\");", "0", "integer:0"},
	    {"tnvRegisterMouseUpEvent(7);", "0", "integer:0"},
	    {"tnvRegisterOnFrameEvent(\"frame\");", "0", "integer:0"},
	};
	check(registrations);
	EXPECT_EQ("up", std::string(Run->getScriptHandler(CPlayer::ESH_KEY_UP).c_str()));
	EXPECT_EQ("down", std::string(Run->getScriptHandler(CPlayer::ESH_MOUSE_DOWN).c_str()));
	EXPECT_EQ("7", std::string(Run->getScriptHandler(CPlayer::ESH_MOUSE_UP).c_str()));
	EXPECT_EQ("frame", std::string(Run->getScriptHandler(CPlayer::ESH_FRAME).c_str()));

	ASSERT_TRUE(run("function down(b) { buttons.append(b); }"
	                "function frame() { frames += 1; }"));
	Run->OnEvent(mouseEvent(EMIE_RMOUSE_PRESSED_DOWN));
	Run->OnEvent(mouseEvent(EMIE_MMOUSE_PRESSED_DOWN));
	Run->OnEvent(mouseEvent(EMIE_MOUSE_MOVED));
	EXPECT_EQ("string:1 2", eval("buttons.len() == 2 ? buttons[0] + \" \" + buttons[1] : "
	                             "\"count \" + buttons.len()"));
	Run->drawFrame();
	Run->drawFrame();
	EXPECT_EQ("integer:2", eval("frames"));

	// No argument keeps the handler; an empty name removes it.
	ASSERT_TRUE(run("tnvRegisterOnFrameEvent();"));
	EXPECT_EQ("frame", std::string(Run->getScriptHandler(CPlayer::ESH_FRAME).c_str()));
	ASSERT_TRUE(run("tnvRegisterOnFrameEvent(\"\"); tnvRegisterKeyDownEvent(\"\");"));
	EXPECT_TRUE(Run->getScriptHandler(CPlayer::ESH_FRAME).empty());
	Run->drawFrame();
	Run->OnEvent(keyEvent(KEY_KEY_B, true));
	EXPECT_EQ("integer:2", eval("frames"));
	EXPECT_EQ("integer:2", eval("keys.len()"));
}

TEST_F(ScriptApiProgram, ProgramFunctionsSwitchScenesEndAndSetTheEscapeRule)
{
	play();
	scene::ISceneManager* first = Run->getCurrentSceneManager();
	ASSERT_TRUE(run("::crate <- testNode(\"Crate\");"));

	const SCase cases[] = {
	    // The switch is immediate: the script continues in the new scene.
	    {"tnvSwitchToScene(\"second\", 1);", "testNode(\"Far\") != null", "bool:true"},
	    // Handles of the scene left behind are rejected.
	    {"", "tnvDoesLineCollideWithBoundingBoxOfSceneNode(crate, -99, 0, 0, 99, 0, 0)", "null"},
	    {"tnvSwitchToScene();", "testNode(\"Far\") != null", "bool:true"},
	    {"tnvSwitchToScene(\"nowhere\");", "testNode(\"Far\") != null", "bool:true"},
	    {"tnvSwitchToScene(\"first\");", "testNode(\"Crate\") == crate", "bool:true"},
	    {"", "tnvDoesLineCollideWithBoundingBoxOfSceneNode(crate, -99, 0, 0, 99, 0, 0)",
	     "bool:true"},
	    {"tnvSetCloseOnEscapePressed(false, 1);", "tnvSetCloseOnEscapePressed(false)", "null"},
	    {"tnvSetCursorVisible(true, 1); tnvSetCursorVisible(false);", "tnvSetCursorVisible()",
	     "null"},
	};
	check(cases);
	EXPECT_EQ(first, Run->getCurrentSceneManager());
	EXPECT_TRUE(consoleHas("The scene does not exist: nowhere"));
	EXPECT_FALSE(Run->getCloseOnEscape());
	const std::wstring caption = Run->getWindowCaption().c_str();
	ASSERT_TRUE(run("tnvSetCloseOnEscapePressed(true);"));
	EXPECT_TRUE(Run->getCloseOnEscape());
	EXPECT_NE(caption, std::wstring(Run->getWindowCaption().c_str()));
	EXPECT_FALSE(Run->getDevice()->getCursorControl()->isVisible());
	ASSERT_TRUE(run("tnvSetCursorVisible(\"true\");"));
	EXPECT_TRUE(Run->getDevice()->getCursorControl()->isVisible());

	EXPECT_TRUE(Run->getDevice()->run());
	ASSERT_TRUE(run("tnvEndProgram(1, 2);"));
	EXPECT_FALSE(Run->getDevice()->run());
}

TEST_F(ScriptApiProgram, CamerasAreSetAtOnceOnlyForCameraHandlesOfTheCurrentScene)
{
	play();
	scene::ISceneManager* smgr = Run->getCurrentSceneManager();
	scene::ISceneNode* camera = smgr->getSceneNodeFromName("Camera");
	scene::ISceneNode* other = smgr->getSceneNodeFromName("Other");
	ASSERT_EQ(camera, smgr->getActiveCamera());
	ASSERT_TRUE(run("::camera <- testNode(\"Camera\"); ::other <- testNode(\"Other\");"));
	const SCase cases[] = {
	    {"", "tnvGetActiveCamera() == camera", "bool:true"},
	    {"tnvSetActiveCamera(tnvGetActiveCamera());", "tnvGetActiveCamera() == camera",
	     "bool:true"},
	    // Not a camera, wrong counts, no handle: nothing changes.
	    {"tnvSetActiveCamera(testNode(\"Crate\"));", "tnvGetActiveCamera() == camera", "bool:true"},
	    {"tnvSetActiveCamera(other, other);", "tnvGetActiveCamera() == camera", "bool:true"},
	    {"tnvSetActiveCamera(\"Other\");", "tnvGetActiveCamera() == camera", "bool:true"},
	    {"tnvSetActiveCamera(null);", "tnvSetActiveCamera()", "null"},
	    // At once, not after the next frame.
	    {"tnvSetActiveCamera(other);", "tnvGetActiveCamera() == other", "bool:true"},
	};
	check(cases);
	EXPECT_EQ(other, smgr->getActiveCamera());

	// An engine camera counts too.
	scene::ICameraSceneNode* engineCamera = smgr->addCameraSceneNode(0, core::vector3df(1, 2, 3));
	engineCamera->setName("Engine");
	smgr->setActiveCamera(static_cast<scene::ICameraSceneNode*>(other));
	ASSERT_TRUE(run("tnvSetActiveCamera(testNode(\"Engine\"));"));
	EXPECT_EQ(engineCamera, smgr->getActiveCamera());

	// A camera of another scene is rejected after the switch.
	ASSERT_TRUE(run("tnvSwitchToScene(\"second\"); tnvSetActiveCamera(camera);"));
	EXPECT_EQ(engineCamera, smgr->getActiveCamera());
	EXPECT_EQ("SecondCamera",
	          std::string(Run->getCurrentSceneManager()->getActiveCamera()->getName()));
}

// Lines against a node's world box and against the collision world, which counts only
// triangles facing the line; screen and world conversions through the active camera.
TEST_F(ScriptApiProgram, GeometryAndCollisionFunctions)
{
	play();
	scene::ISceneManager* smgr = Run->getCurrentSceneManager();
	smgr->getRootSceneNode()->OnAnimate(0);
	smgr->getActiveCamera()->render();
	ASSERT_TRUE(run("::crate <- testNode(\"Crate\"); ::lid <- testNode(\"Lid\");"
	                "::inf <- 1e30 * 1e30;"));
	const SCase cases[] = {
	    // The crate spans -5..5 on each axis; the lid sits on it at y 5..7.
	    {"", "tnvDoesLineCollideWithBoundingBoxOfSceneNode(crate, -99, 0, 0, 99, 0, 0)",
	     "bool:true"},
	    {"", "tnvDoesLineCollideWithBoundingBoxOfSceneNode(crate, -99, 8, 0, 99, 8, 0)",
	     "bool:false"},
	    {"", "tnvDoesLineCollideWithBoundingBoxOfSceneNode(lid, -99, 6, 0, 99, 6, 0)", "bool:true"},
	    // The segment ends before the box.
	    {"", "tnvDoesLineCollideWithBoundingBoxOfSceneNode(crate, -99, 0, 0, -6, 0, 0)",
	     "bool:false"},
	    // A point: inside or outside.
	    {"", "tnvDoesLineCollideWithBoundingBoxOfSceneNode(crate, 1, 1, 1, 1, 1, 1)", "bool:true"},
	    {"", "tnvDoesLineCollideWithBoundingBoxOfSceneNode(crate, 9, 1, 1, 9, 1, 1)", "bool:false"},
	    {"", "tnvDoesLineCollideWithBoundingBoxOfSceneNode(crate, -99, 0, 0, 99, 0)", "null"},
	    {"", "tnvDoesLineCollideWithBoundingBoxOfSceneNode(null, -99, 0, 0, 99, 0, 0)", "null"},
	    {"", "tnvDoesLineCollideWithBoundingBoxOfSceneNode(crate, inf, 0, 0, 99, 0, 0)", "null"},
	    // The floor's top is at y -19, its bottom at y -21.
	    {"", "tnvGetCollisionPointOfWorldWithLine(30, 50, 0, 30, -50, 0)", "vector:30,-19,0"},
	    {"", "tnvGetCollisionPointOfWorldWithLine(30, -50, 0, 30, 50, 0)", "vector:30,-21,0"},
	    // From inside the floor upwards only back faces lie ahead.
	    {"", "tnvGetCollisionPointOfWorldWithLine(30, -20, 0, 30, 50, 0)", "null"},
	    // The crate is not part of the collision world; past the floor's edge is nothing.
	    {"", "tnvGetCollisionPointOfWorldWithLine(0, 50, 0, 0, -10, 0)", "null"},
	    {"", "tnvGetCollisionPointOfWorldWithLine(80, 50, 0, 80, -50, 0)", "null"},
	    {"", "tnvGetCollisionPointOfWorldWithLine(30, 50, 0, 30, -50)", "null"},
	    {"", "tnvGetCollisionPointOfWorldWithLine(30, inf, 0, 30, -50, 0)", "null"},
	    // The camera at (0, 0, -50) looks at the origin, the window is 160 x 120.
	    {"", "tnvGet2DPosFrom3DPos(0, 0, 0)", "vector:80,60,0"},
	    {"", "tnvGet2DPosFrom3DPos(\"0\", 0.0, 0)", "vector:80,60,0"},
	    {"", "tnvGet2DPosFrom3DPos(0, 0)", "null"},
	    {"", "tnvGet2DPosFrom3DPos(0, -inf, 0)", "null"},
	    {"", "tnvGet3DPosFrom2DPos(80)", "null"},
	    {"::far <- tnvGet3DPosFrom2DPos(80, 60);", "abs(far.x) < 0.01 && abs(far.y) < 0.01",
	     "bool:true"},
	    {"", "far.z > 100", "bool:true"},
	};
	check(cases);
}

TEST_F(ScriptApiProgram, VariablesKeepTheScriptTypeOrItsText)
{
	play();
	const u32 variables = Run->getVariableCount();
	const SCase cases[] = {
	    {"", "tnvGetTenvaraVariable(\"Unknown\")", "integer:0"},
	    {"", "tnvGetTenvaraVariable()", "null"},
	    {"", "tnvGetTenvaraVariable(\"Unknown\", 1)", "null"},
	    {"tnvSetTenvaraVariable(\"Score\");", "tnvGetTenvaraVariable(\"Score\")", "integer:0"},
	    {"tnvSetTenvaraVariable(\"Score\", 5);", "tnvGetTenvaraVariable(\"sCORE\")", "integer:5"},
	    {"tnvSetTenvaraVariable(\"Score\", 2.5);", "tnvGetTenvaraVariable(\"Score\")", "float:2.5"},
	    {"tnvSetTenvaraVariable(\"Score\", \"ten\");", "tnvGetTenvaraVariable(\"Score\")",
	     "string:ten"},
	    {"tnvSetTenvaraVariable(\"Flag\", true);", "tnvGetTenvaraVariable(\"Flag\")",
	     "string:true"},
	    {"tnvSetTenvaraVariable(\"Where\", vector3d(1, 2, 3));", "tnvGetTenvaraVariable(\"Where\")",
	     "string:1.000000, 2.000000, 3.000000"},
	    {"tnvSetTenvaraVariable(\"Nothing\", null);", "tnvGetTenvaraVariable(\"Nothing\")",
	     "integer:0"},
	    {"tnvSetTenvaraVariable(7, 8);", "tnvGetTenvaraVariable(\"7\")", "integer:8"},
	    {"tnvSetTenvaraVariable(\"Extra\", 1, 2);", "tnvGetTenvaraVariable(\"Extra\")",
	     "integer:0"},
	};
	check(cases);
	// Score, Flag, Where, Nothing and 7; never Unknown or Extra.
	EXPECT_EQ(variables + 5, Run->getVariableCount());
	EXPECT_EQ(nullptr, Run->getVariable("Unknown", false));
	// A null argument arrives as the integer 0.
	ASSERT_NE(nullptr, Run->getVariable("Nothing", false));
	EXPECT_TRUE(Run->getVariable("Nothing", false)->isInt());
}

// Scripts that pass wrong kinds and counts to every function of the area keep running and
// get nothing or false back.
TEST_F(ScriptApiProgram, WrongArgumentsNeverFail)
{
	play();
	const char* functions[] = {"tnvRegisterKeyDownEvent",
	                           "tnvSwitchToScene",
	                           "tnvGetMousePosX",
	                           "tnvDrawColoredRectangle",
	                           "tnvDrawTextureRectangle",
	                           "tnvSetCloseOnEscapePressed",
	                           "tnvSetCursorVisible",
	                           "tnvSetActiveCamera",
	                           "tnvGetActiveCamera",
	                           "tnvGet3DPosFrom2DPos",
	                           "tnvGet2DPosFrom3DPos",
	                           "tnvDoesLineCollideWithBoundingBoxOfSceneNode",
	                           "tnvGetCollisionPointOfWorldWithLine",
	                           "tnvGetTenvaraVariable",
	                           "tnvSetTenvaraVariable"};
	const char* arguments[] = {"",
	                           "null",
	                           "[1, 2], {a = 1}",
	                           "testNode(\"Crate\"), testNode(\"Crate\"), 1, 2, 3, 4, 5",
	                           "1e30 * 1e30, -1e30 * 1e30, 0, 0, 0, 0",
	                           "2147483647, -2147483647, 2147483647, -2147483647, 5",
	                           "function() {}, vector3d(1, 2, 3), \"x\", 1.5, true, null"};
	for (const char* function : functions)
	{
		for (const char* argument : arguments)
		{
			SCOPED_TRACE(std::string(function) + "(" + argument + ")");
			EXPECT_TRUE(run(std::string("::r <- ") + function + "(" + argument + ");"));
		}
	}
	EXPECT_NE(nullptr, Run->getCurrentSceneManager());

	// Drawing reads its arguments only inside the frame function.
	std::string frame = "function frame()\n{\n";
	for (const char* function :
	     {"tnvDrawColoredRectangle", "tnvDrawTextureRectangle", "tnvDrawTextureRectangleWithAlpha"})
	{
		for (const char* argument :
		     {"testNode(\"Crate\"), 1e30 * 1e30, -1e30 * 1e30, 2147483647, -2147483647",
		      "\"\", 0, 0, 5, 5", "1.5, vector3d(1, 2, 3), true, null, \"7\"",
		      "0xFFFFFFFF, -2147483647, 2147483647, 2147483647, -2147483647", "1, 2, 3, 4",
		      "vector3d(1e30 * 1e30, 0, 0), vector3d(-1e30 * 1e30, 0, 0), vector3d(0.0 / 0.0, 0, "
		      "0), vector3d(3e9, 0, 0), vector3d(-3e9, 0, 0)"})
			frame += std::string("\t") + function + "(" + argument + ");\n";
	}
	frame += "\t::framesDrawn <- true;\n}\ntnvRegisterOnFrameEvent(\"frame\");";
	ASSERT_TRUE(run(frame));
	Run->drawFrame();
	EXPECT_EQ("bool:true", eval("::framesDrawn"));
}

//! Pictures of what the frame function draws, with the software renderer.
class ScriptApiDrawing : public ScriptApiProgram
{
protected:
	void SetUp() override
	{
		if (!getenv("DISPLAY"))
			GTEST_SKIP() << "needs a display";
		ScriptApiProgram::SetUp();
		Debug = false;
	}

	video::SColor pixel(video::IImage* image, u32 x, u32 y) const { return image->getPixel(x, y); }
};

bool near(video::SColor a, video::SColor b)
{
	return abs((int)a.getRed() - (int)b.getRed()) <= 24 &&
	       abs((int)a.getGreen() - (int)b.getGreen()) <= 24 &&
	       abs((int)a.getBlue() - (int)b.getBlue()) <= 24;
}

TEST_F(ScriptApiDrawing, RectanglesAreDrawnOnlyFromTheFrameFunction)
{
	play(video::EDT_BURNINGSVIDEO);
	video::IVideoDriver* driver = Run->getDevice()->getVideoDriver();
	// A yellow texture that is fully transparent.
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(16, 16));
	image->fill(video::SColor(0, 255, 255, 0));
	driver->addTexture("yellow", image);
	image->drop();
	// Hide the scene: only the script's drawing shows on black.
	Run->getCurrentSceneManager()->getRootSceneNode()->setVisible(false);

	ASSERT_TRUE(run("function frame()\n"
	                "{\n"
	                "	tnvDrawColoredRectangle(0xFFFF0000, 10, 10, 40, 30);\n"
	                "	tnvDrawColoredRectangle(0xFF00FF00, 90, 30, 60, 10);\n"
	                "	tnvDrawColoredRectangle(0xFF0000FF, 10, 50, 40);\n"
	                "	tnvDrawTextureRectangle(\"yellow\", 10, 70, 40, 90);\n"
	                "	tnvDrawTextureRectangleWithAlpha(\"yellow\", 60, 70, 90, 90);\n"
	                "	tnvDrawTextureRectangle(\"no such texture\", 100, 70, 130, 90);\n"
	                "}\n"
	                "function key(k) { tnvDrawColoredRectangle(0xFFFFFFFF, 0, 0, 160, 120); }\n"
	                "tnvRegisterOnFrameEvent(\"frame\");\n"
	                "tnvRegisterKeyDownEvent(\"key\");\n"
	                "tnvDrawColoredRectangle(0xFFFFFFFF, 0, 0, 160, 120);"));
	Run->drawFrame();
	// Outside the frame function nothing reaches the picture just drawn.
	Run->OnEvent(keyEvent(KEY_KEY_A, true));
	ASSERT_TRUE(run("tnvDrawColoredRectangle(0xFFFFFFFF, 0, 0, 160, 120);"));
	CRef<video::IImage> shot = CRef<video::IImage>::adopt(driver->createScreenShot());
	ASSERT_TRUE(shot);

	struct SPoint
	{
		u32 X, Y;
		video::SColor Colour;
	};
	const SPoint points[] = {
	    {25, 20, video::SColor(255, 255, 0, 0)},
	    {5, 5, Black},
	    {45, 20, Black},
	    {75, 20, video::SColor(255, 0, 255, 0)},
	    {25, 45, Black},
	    {25, 80, video::SColor(255, 255, 255, 0)},
	    {75, 80, Black},
	    {115, 80, Black},
	    {150, 110, Black},
	};
	for (const SPoint& p : points)
	{
		SCOPED_TRACE(testing::Message() << p.X << ", " << p.Y);
		EXPECT_TRUE(near(p.Colour, pixel(shot.get(), p.X, p.Y)))
		    << std::hex << pixel(shot.get(), p.X, p.Y).color;
	}

	// A rectangle far larger than the screen fills it.
	ASSERT_TRUE(run("function frame() { tnvDrawColoredRectangle(0xFF0000FF, -2147483647, "
	                "-2147483647, 2147483647, 2147483647); }"));
	Run->drawFrame();
	shot = CRef<video::IImage>::adopt(driver->createScreenShot());
	ASSERT_TRUE(shot);
	for (const SPoint& p : {SPoint{0, 0, Black}, SPoint{159, 119, Black}, SPoint{80, 60, Black}})
		EXPECT_TRUE(near(video::SColor(255, 0, 0, 255), pixel(shot.get(), p.X, p.Y)));

	// The cursor position as the script reads it.
	Run->getDevice()->getCursorControl()->setPosition(core::position2di(33, 44));
	EXPECT_EQ("string:33 44", eval("tnvGetMousePosX() + \" \" + tnvGetMousePosY(1)"));
}

// Every script function called thousands of times with random arguments drawn from a pool
// of every kind a script can pass (null, numbers at the limits, non-finite floats, texts,
// vectors, handles of live, removed and other-scene nodes, arrays, tables, functions),
// random handler names among them, then frames drawn: the player keeps running.
// Ending the program and changing the process's working directory are left out.
TEST_F(ScriptApiProgram, RandomCallsOfEveryFunctionLeaveThePlayerRunning)
{
	play();
	ASSERT_TRUE(run(R"(
seed <- 12345;
function next(n) { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed % n; }
removed <- tnvCloneSceneNode(testNode("Lid"));
tnvRemoveSceneNode(removed);
pool <- [null, 0, 1, -1, 2147483647, -2147483647 - 1, 0.5, -1e30, 1e38 * 10, -(1e38 * 10),
         (1e38 * 10) * 0, "", "Crate", "Lid", "first", "second", "Camera", "Position",
         "Rotation", "Visible", "Lighting", "MaterialType", "Walk", "All", "frame",
         "nosuchfunction", "%s%n%x", vector3d(1, 2, 3), vector3d(1e38 * 10, 0, 0),
         testNode("Crate"), testNode("Lid"), testNode("Camera"), testNode("Floor"),
         tnvGetRootSceneNode(), removed, [1, 2], {a = 1}, function() {}];
names <- [];
foreach (name, value in getroottable())
	if (typeof name == "string" && name.find("tnv") == 0 && name != "tnvEndProgram" &&
	    name != "tnvSetWorkingDirectory")
		names.append(name);
names.sort();
calls <- 0;
function randomCalls(count)
{
	for (local i = 0; i < count; i += 1)
	{
		local f = getroottable()[names[next(names.len())]];
		local args = [getroottable()];
		local n = next(6);
		for (local k = 0; k < n; k += 1)
			args.append(pool[next(pool.len())]);
		try { f.acall(args); } catch (e) {}
		calls += 1;
	}
}
)"));
	EXPECT_EQ("integer:41", eval("names.len() + 2"));
	for (int round = 0; round < 6; ++round)
	{
		ASSERT_TRUE(run("randomCalls(500);"));
		Run->drawFrame();
		Run->drawFrame();
	}
	EXPECT_EQ("integer:3000", eval("calls"));
	EXPECT_TRUE(Run->getDevice()->run());
	EXPECT_EQ("string:ok", eval("\"ok\""));
}
