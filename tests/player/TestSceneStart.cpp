/*
 * Checks what happens when a scene starts or is entered again, how variables are looked up by
 * name, and how input events reach the escape rule, the script handlers and the current scene's
 * camera. threeScenes builds three scenes with different camera setups. countCameras walks a node
 * tree and counts camera nodes, which shows whether re-entering a scene adds another camera. The
 * last test checks that each started scene keeps one CBehaviourSceneHost, found through its scene
 * manager and released with the player.
 */
#include "support/PlayerTestSupport.h"

#include "nodes/CDravelCameraSceneNode.h"
#include "runtime/CBehaviourSceneHost.h"
#include "services/ITNVariable.h"

#include <algorithm>

using namespace irr;

namespace
{
// Counts the node itself when it is a camera, then adds the counts of all its children
// recursively.
u32 countCameras(scene::ISceneNode* node)
{
	u32 count = dynamic_cast<scene::ICameraSceneNode*>(node) ? 1 : 0;
	for (scene::ISceneNode* child : node->getChildren())
		count += countCameras(child);
	return count;
}

u32 countCameras(scene::ISceneManager* smgr)
{
	return countCameras(smgr->getRootSceneNode());
}

bool cursorVisible(CPlayer* player)
{
	return player->getDevice()->getCursorControl()->isVisible();
}

//! "world": no camera node, default view (1, 2, 3) -> (4, 2, 3); "room": an inactive camera
//! (id 1) followed by an active one (id 2); "hall": empty.
Bytes threeScenes()
{
	CDocumentBuilder builder;
	CDravel3DScene* world = builder.addScene("world", 0xFF000000);
	world->setDefaultView(core::vector3df(1, 2, 3), core::vector3df(4, 2, 3));
	CDravel3DScene* room = builder.addScene("room", 0xFF000000);
	scene::ISceneManager* smgr = room->getSceneManager();
	for (s32 id = 1; id <= 2; ++id)
	{
		CDravelCameraSceneNode* camera =
		    new CDravelCameraSceneNode(0, smgr->getRootSceneNode(), smgr, id);
		// Only id 2 is active, so the player must pick the active camera rather than the first
		// one.
		camera->setActive(id == 2);
		// The root node holds the camera, so the reference from new is dropped.
		camera->drop();
	}
	builder.addScene("hall", 0xFF000000);
	builder.Document->setStartSceneIndex(0);
	return publishBytes(builder.save(), publishedTrailer());
}
} // namespace

TEST(SceneStart, SceneWithoutActiveCameraGetsFirstPersonCameraAtTheDefaultView)
{
	CPlayerRun run(threeScenes());
	scene::ISceneManager* smgr = run->getCurrentSceneManager();
	ASSERT_EQ(run->getDocument()->getScene(0)->getSceneManager(), smgr);
	scene::ICameraSceneNode* camera = smgr->getActiveCamera();
	ASSERT_NE(nullptr, camera);
	// "world" has no camera node, so the player adds an engine first-person camera at the default
	// view, moving at 0.5 and turning at 300. That camera hides the cursor, and a world selector
	// is created too.
	EXPECT_EQ(scene::ESNT_CAMERA, camera->getType());
	EXPECT_EQ(core::vector3df(1, 2, 3), camera->getPosition());
	EXPECT_TRUE(camera->getTarget().equals(core::vector3df(4, 2, 3)));
	ASSERT_EQ(1u, camera->getAnimators().size());
	scene::ISceneNodeAnimatorCameraFPS* fps =
	    static_cast<scene::ISceneNodeAnimatorCameraFPS*>(*camera->getAnimators().begin());
	EXPECT_EQ(scene::ESNAT_CAMERA_FPS, fps->getType());
	EXPECT_FLOAT_EQ(0.5f, fps->getMoveSpeed());
	EXPECT_FLOAT_EQ(300.f, fps->getRotateSpeed());
	EXPECT_FALSE(cursorVisible(run.Player));
	EXPECT_NE(nullptr, run->getCurrentWorldSelector());
}

TEST(SceneStart, FirstActiveCameraNodeBecomesTheActiveCamera)
{
	CPlayerRun run(threeScenes());
	run->switchToScene("room");
	scene::ICameraSceneNode* camera = run->getCurrentSceneManager()->getActiveCamera();
	ASSERT_NE(nullptr, camera);
	// Id 2 is chosen although id 1 comes first. It receives input, no extra camera is added, and
	// the cursor stays visible.
	EXPECT_EQ(2, camera->getID());
	EXPECT_TRUE(camera->isInputReceiverEnabled());
	EXPECT_EQ(2u, countCameras(run->getCurrentSceneManager()));
	EXPECT_TRUE(cursorVisible(run.Player)); // no camera behaviour asks to hide it
}

TEST(SceneStart, ReentryKeepsStateAndReappliesTheCursorRule)
{
	CPlayerRun run(threeScenes());
	scene::ISceneManager* world = run->getCurrentSceneManager();
	scene::ICameraSceneNode* camera = world->getActiveCamera();
	scene::ITriangleSelector* worldSelector = run->getCurrentWorldSelector();
	// The camera is moved before leaving, so that re-entry can be shown to keep the scene's state
	// instead of rebuilding it.
	camera->setPosition(core::vector3df(7, 8, 9));

	run->switchToScene("room");
	EXPECT_TRUE(cursorVisible(run.Player));
	// Each scene has its own world selector.
	EXPECT_NE(worldSelector, run->getCurrentWorldSelector());

	run->switchToScene("world");
	EXPECT_EQ(world, run->getCurrentSceneManager());
	EXPECT_EQ(camera, world->getActiveCamera());
	// Re-entry reuses what was built: still one camera, still at (7, 8, 9), with the old selector.
	EXPECT_EQ(1u, countCameras(world));
	EXPECT_EQ(core::vector3df(7, 8, 9), camera->getPosition());
	EXPECT_EQ(worldSelector, run->getCurrentWorldSelector());
	// The engine's first-person animator hides the cursor again on re-entry.
	EXPECT_FALSE(cursorVisible(run.Player));

	// Switching to the current scene is a re-entry too.
	run->getDevice()->getCursorControl()->setVisible(true);
	run->switchToScene("world");
	EXPECT_EQ(1u, countCameras(world));
	EXPECT_FALSE(cursorVisible(run.Player));
}

TEST(SceneStart, UnknownOrNullSceneNameKeepsTheCurrentScene)
{
	CPlayerRun run(threeScenes(), true);
	scene::ISceneManager* before = run->getCurrentSceneManager();
	run->switchToScene("World"); // names are compared exactly
	// A null name is ignored silently, so only the unknown name prints a message.
	run->switchToScene(0);
	EXPECT_EQ(before, run->getCurrentSceneManager());
	const std::vector<std::string> lines = run.consoleLines();
	EXPECT_EQ("The scene does not exist: World", lines.back());
	EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(),
	                           [](const std::string& line)
	                           { return line.find("The scene does not exist") == 0; }))
	    << "a null name prints nothing";
}

TEST(Variables, NamesMatchIgnoringTheCaseOfAsciiLettersOnly)
{
	CPlayerRun run(Bytes(10, 0));
	// A null name gives null even with create on. A name not yet known gives null unless create is
	// true.
	EXPECT_EQ(nullptr, run->getVariable(0, true));
	EXPECT_EQ(nullptr, run->getVariable("Score", false));
	ITNVariable* score = run->getVariable("Score", true);
	ASSERT_NE(nullptr, score);
	EXPECT_STREQ("Score", score->getName());

	struct Case
	{
		const char* Name;
		bool Same;
	};
	const Case cases[] = {
	    {"score", true},   {"SCORE", true}, {"Score", true},
	    {"Scores", false}, {"Scor", false}, {"", false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.Same, run->getVariable(c.Name, false) == score) << c.Name;

	// Bytes above 127 are not folded, so 0xC9 and 0xE9 name different variables, while ASCII T and
	// t still match. With Score that makes 3 variables.
	ITNVariable* upper = run->getVariable("\xC9t\xC9", true);
	ITNVariable* lower = run->getVariable("\xE9t\xE9", true);
	EXPECT_NE(upper, lower);
	EXPECT_EQ(upper, run->getVariable("\xC9T\xC9", true));
	EXPECT_EQ(3u, run->getVariableCount());
}

TEST(InputRouting, EscapeClosesOnlyWhileCloseOnEscapeIsOn)
{
	for (bool pressed : {true, false})
	{
		CPlayerRun run(threeScenes(), false, false, 0,
		               [](CTestPlatform& p) { p.WithScriptEngine = true; });
		run->setScriptHandler(CPlayer::ESH_KEY_DOWN, "down");
		run->setScriptHandler(CPlayer::ESH_KEY_UP, "up");
		run.Platform.Script->Calls.clear();

		// With close-on-escape off, Escape reaches the script as key 27, is not consumed, and the
		// device keeps running. With it on, the event is consumed, the device stops, and the
		// script gets no further call.
		run->setCloseOnEscape(false);
		EXPECT_FALSE(run->OnEvent(keyEvent(KEY_ESCAPE, pressed)));
		EXPECT_TRUE(run->getDevice()->run());
		EXPECT_EQ(std::vector<std::string>{pressed ? "down(27)" : "up(27)"},
		          run.Platform.Script->Calls);

		run->setCloseOnEscape(true);
		EXPECT_TRUE(run->OnEvent(keyEvent(KEY_ESCAPE, pressed)));
		EXPECT_FALSE(run->getDevice()->run());
		EXPECT_EQ(1u, run.Platform.Script->Calls.size());
	}
}

TEST(InputRouting, ScriptHandlersGetKeyCodesAndButtonNumbers)
{
	CPlayerRun run(threeScenes(), false, false, 0,
	               [](CTestPlatform& p) { p.WithScriptEngine = true; });
	std::vector<std::string>& calls = run.Platform.Script->Calls;

	struct Case
	{
		const char* Name;
		std::vector<CPlayer::E_SCRIPT_HANDLER> Handlers;
		SEvent Event;
		std::vector<std::string> Expected;
	};
	typedef CPlayer P;
	const std::vector<P::E_SCRIPT_HANDLER> all = {P::ESH_KEY_DOWN, P::ESH_KEY_UP, P::ESH_MOUSE_DOWN,
	                                              P::ESH_MOUSE_UP};
	// Keys pass their key code, 65 for A, and mouse buttons pass 0, 1 and 2 for left, right and
	// middle. Double clicks, movement and the wheel call nothing, and a release needs an up
	// handler.
	const Case cases[] = {
	    {"key down", all, keyEvent(KEY_KEY_A, true), {"h0(65)"}},
	    {"key up", all, keyEvent(KEY_KEY_A, false), {"h1(65)"}},
	    {"left press", all, mouseEvent(EMIE_LMOUSE_PRESSED_DOWN), {"h2(0)"}},
	    {"right press", all, mouseEvent(EMIE_RMOUSE_PRESSED_DOWN), {"h2(1)"}},
	    {"middle release", all, mouseEvent(EMIE_MMOUSE_LEFT_UP), {"h3(2)"}},
	    {"release with only a down handler",
	     {P::ESH_MOUSE_DOWN},
	     mouseEvent(EMIE_LMOUSE_LEFT_UP),
	     {}},
	    {"double click", all, mouseEvent(EMIE_LMOUSE_DOUBLE_CLICK), {}},
	    {"movement", all, mouseEvent(EMIE_MOUSE_MOVED), {}},
	    {"wheel", all, mouseEvent(EMIE_MOUSE_WHEEL), {}},
	    {"no handlers", {}, keyEvent(KEY_KEY_A, true), {}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		// Every handler is cleared with an empty name before each case, so only that case's
		// handlers are set. Each is named h plus its enum value, which shows in calls which
		// handler fired.
		for (int h = 0; h < P::ESH_COUNT; ++h)
			run->setScriptHandler((P::E_SCRIPT_HANDLER)h, "");
		for (P::E_SCRIPT_HANDLER h : c.Handlers)
			run->setScriptHandler(h, ("h" + std::to_string((int)h)).c_str());
		calls.clear();
		run->OnEvent(c.Event);
		EXPECT_EQ(c.Expected, calls);
	}
}

TEST(InputRouting, EventsReachTheCurrentScenesCamera)
{
	CPlayerRun run(threeScenes());
	// The engine's first-person camera consumes the keys of its key map.
	EXPECT_TRUE(run->OnEvent(keyEvent(KEY_UP, true)));
	EXPECT_FALSE(run->OnEvent(keyEvent(KEY_KEY_Q, true)));
	run->switchToScene("room"); // a document camera without behaviours consumes nothing
	EXPECT_FALSE(run->OnEvent(keyEvent(KEY_UP, true)));

	SEvent log;
	memset(&log, 0, sizeof(log));
	log.EventType = EET_LOG_TEXT_EVENT;
	log.LogEvent.Text = "message";
	// Log text events are consumed.
	EXPECT_TRUE(run->OnEvent(log));

	CPlayerRun empty(Bytes(10, 0));
	// Without a document there is no scene camera, so nothing consumes the key.
	EXPECT_FALSE(empty->OnEvent(keyEvent(KEY_UP, true)));
}

TEST(SceneStart, EachStartedSceneHasARunningStateFoundThroughItsSceneManager)
{
	// Declared outside the block so the lookup can still be checked after the player is destroyed.
	scene::ISceneManager* first = 0;
	{
		CPlayerRun run(threeScenes());
		first = run->getCurrentSceneManager();
		CBehaviourSceneHost* host = run->getCurrentSceneHost();
		ASSERT_NE(nullptr, host);
		// The host is found from its scene manager and holds the same world selector the player
		// reports.
		EXPECT_EQ(host, IBehaviourSceneHost::find(first));
		EXPECT_EQ(run->getCurrentWorldSelector(), host->getWorldSelector());

		// A scene not started yet has none; starting it creates one, re-entry keeps it.
		scene::ISceneManager* room = run->getDocument()->getScene(1)->getSceneManager();
		EXPECT_EQ(nullptr, IBehaviourSceneHost::find(room));
		run->switchToScene("room");
		CBehaviourSceneHost* roomHost = run->getCurrentSceneHost();
		EXPECT_EQ(roomHost, IBehaviourSceneHost::find(room));
		run->switchToScene("world");
		EXPECT_EQ(host, run->getCurrentSceneHost());
		run->switchToScene("room");
		EXPECT_EQ(roomHost, run->getCurrentSceneHost());
	}
	EXPECT_EQ(nullptr, IBehaviourSceneHost::find(first))
	    << "hosts leave the lookup with the player";
}
