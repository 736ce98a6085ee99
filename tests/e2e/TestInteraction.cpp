// Documents that answer their visitor, played by the published player with the software
// renderer under the X server and driven with real input: clicks on a node, a key the
// camera does not use, the pointer over an overlay, a timer running on real time, a
// conditional and the quit action. Every check waits for what it expects with a bound of
// a minute, so a loaded machine only makes the tests slower.
#include "support/WindowTestSupport.h"

#include <initializer_list>

#include "actions/CTNActionHandler.h"
#include "actions/CTNActionIf.h"
#include "actions/CTNActionMakeSceneNodeInvisible.h"
#include "actions/CTNActionQuitApplication.h"
#include "actions/CTNActionSetOrChangeAVariable.h"
#include "actions/CTNActionSetOverlayText.h"
#include "actions/CTNActionSwitchToScene.h"
#include "behaviours/CDravelAnimatorCameraFPS.h"
#include "behaviours/CDravelAnimatorOnClick.h"
#include "behaviours/CDravelAnimatorOnKeyPress.h"
#include "behaviours/CDravelAnimatorTimer.h"
#include "engine/CSkinnedMeshRanges.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"

using namespace irr;

namespace
{
const u32 Width = 320;
const u32 Height = 240;
const core::position2di Centre(Width / 2, Height / 2);
const video::SColor Black(255, 0, 0, 0);
const video::SColor Red(255, 255, 0, 0);
const video::SColor Green(255, 0, 255, 0);
const video::SColor Blue(255, 0, 0, 255);
const video::SColor Yellow(255, 255, 255, 0);

//! Where a node at (x, 0, 15) shows, seen by the cameras of these documents: from the
//! origin along +Z with the engine's default field of view.
const core::position2di besideCentre(160 + 56, 120);

bool hasDisplay()
{
	return getenv("DISPLAY") != 0;
}

//! An unlit box of one colour, a document mesh node.
CDravelMeshSceneNode* addBox(scene::ISceneManager* smgr, s32 id, const char* name,
                             const core::vector3df& position, f32 side, video::SColor colour,
                             bool collision = false)
{
	scene::IMesh* box = smgr->getGeometryCreator()->createCubeMesh(core::vector3df(side));
	smgr->getMeshManipulator()->setVertexColors(box, colour);
	for (u32 i = 0; i < box->getMeshBufferCount(); ++i)
		box->getMeshBuffer(i)->getMaterial().Lighting = false;
	CDravelMeshSceneNode* node =
	    new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, id, position);
	node->setName(name);
	node->setOwnedMesh(box);
	node->setCollision(collision);
	box->drop();
	node->drop();
	return node;
}

CDravelCameraSceneNode* addCamera(scene::ISceneManager* smgr)
{
	CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(
	    0, smgr->getRootSceneNode(), smgr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 10));
	camera->setName("Camera");
	camera->setNearValue(0.1f);
	camera->setActive(true);
	camera->drop();
	return camera;
}

//! A list of the actions (the list takes them over); one reference for the caller.
CTNActionHandler* listOf(std::initializer_list<ITNAction*> actions)
{
	CTNActionHandler* list = new CTNActionHandler();
	for (ITNAction* action : actions)
	{
		list->addAction(action);
		action->drop();
	}
	return list;
}

ITNAction* switchTo(const char* scene)
{
	CTNActionSwitchToScene* action = new CTNActionSwitchToScene();
	action->SceneName = scene;
	return action;
}

ITNAction* addToVariable(const char* name, const char* amount)
{
	CTNActionSetOrChangeAVariable* action = new CTNActionSetOrChangeAVariable();
	action->VariableName = name;
	action->Operation = CTNActionSetOrChangeAVariable::Add;
	action->Value = amount;
	return action;
}

ITNAction* overlayText(s32 overlayId, const char* text)
{
	CTNActionSetOverlayText* action = new CTNActionSetOverlayText();
	action->Overlay.NodeId = overlayId;
	action->Text = text;
	return action;
}

ITNAction* show(s32 nodeId)
{
	CTNActionMakeSceneNodeInvisible* action = new CTNActionMakeSceneNodeInvisible();
	action->Mode = CTNActionMakeSceneNodeInvisible::MakeVisible;
	action->Target.NodeId = nodeId;
	return action;
}

//! Runs the list when the variable equals the value.
ITNAction* whenEqual(const char* name, const char* value, CTNActionHandler* list)
{
	CTNActionIf* action = new CTNActionIf();
	action->VariableName = name;
	action->Comparison = CTNActionIf::IsEqual;
	action->Value = value;
	action->setActionList(list);
	list->drop();
	return action;
}

void onKey(scene::ISceneManager* smgr, scene::ISceneNode* node, EKEY_CODE key,
           CTNActionHandler* list)
{
	CDravelAnimatorOnKeyPress* behaviour = new CDravelAnimatorOnKeyPress(smgr);
	behaviour->setKeyCode((u32)key);
	behaviour->setKeyEvent(CDravelAnimatorOnKeyPress::EKE_PRESSED_DOWN);
	behaviour->setActionList(list);
	list->drop();
	node->addAnimator(behaviour);
	behaviour->drop();
}

//! An overlay with a line of white text on black at a pixel rectangle.
CDravel2DOverlayNode* addTextOverlay(CDocumentBuilder& builder, scene::ISceneManager* smgr, s32 id,
                                     const core::recti& where, const char* text)
{
	CDravel2DOverlayNode* overlay = new CDravel2DOverlayNode(smgr->getRootSceneNode(), smgr, id,
	                                                         builder.Device->getGUIEnvironment(),
	                                                         builder.Device->getCursorControl());
	overlay->setName("Text");
	overlay->setPixelMode(true);
	overlay->setPixelPlacement(where.UpperLeftCorner.X, where.UpperLeftCorner.Y, where.getWidth(),
	                           where.getHeight());
	overlay->setDrawBackground(true);
	overlay->setBackgroundColor(Black);
	overlay->setDrawText(true);
	overlay->setTextColor(video::SColor(255, 255, 255, 255));
	overlay->setAlignment(0);
	overlay->setText(text);
	overlay->drop();
	return overlay;
}

//! A running player with its first frames drawn; skips the test without a display.
#define START_PLAYER(player)                                                                       \
	do                                                                                             \
	{                                                                                              \
		const std::string failure = (player).start();                                              \
		ASSERT_EQ("", failure);                                                                    \
		bool still = false;                                                                        \
		(player).waitForStill(still);                                                              \
		ASSERT_TRUE(still) << "the player's pictures never settled";                               \
	} while (0)

//! Escape ends the player with status 0.
void endWithEscape(CWindowedPlayer& player)
{
	EXPECT_TRUE(player.key("Escape"));
	int status = -1;
	ASSERT_TRUE(player.waitForExit(60000, status)) << "the player did not end on Escape";
	EXPECT_EQ(0, status);
}
} // namespace

// A click on the node's projected position switches to a scene whose content differs; a
// click beside the node does nothing. The node either takes no part in collisions or
// does not mind being hidden: with both, the hit on the node would be compared with the
// same surface found in the world, where rounding decides.
TEST(Interaction, ClickOnANodeRunsItsListAndAClickBesideItDoesNot)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	const struct
	{
		bool Collision;
		bool NoClickWhenOccluded;
	} cases[] = {{false, true}, {true, false}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "collision " << c.Collision
		                                << ", no click when occluded " << c.NoClickWhenOccluded);
		CDocumentBuilder builder;
		CDravel3DScene* start = builder.addScene("Start", Black);
		CDravel3DScene* next = builder.addScene("Next", Blue);
		builder.Document->setStartSceneIndex(0);
		scene::ISceneManager* smgr = start->getSceneManager();
		addCamera(smgr);
		CDravelMeshSceneNode* button =
		    addBox(smgr, 10, "Button", core::vector3df(0, 0, 15), 3.f, Red, c.Collision);
		CDravelAnimatorOnClick* click = new CDravelAnimatorOnClick(smgr);
		click->setNoClickWhenOccluded(c.NoClickWhenOccluded);
		CTNActionHandler* list = listOf({switchTo("Next")});
		click->setActionList(list);
		list->drop();
		button->addAnimator(click);
		click->drop();
		addCamera(next->getSceneManager());
		addBox(next->getSceneManager(), 20, "Wide", core::vector3df(0, 0, 15), 12.f, Green);

		CWindowedPlayer player(builder.save(), Width, Height, "click");
		START_PLAYER(player);
		ASSERT_TRUE(colourNear(player.shot().at(Centre.X, Centre.Y), Red));

		// Beside the button: the start scene stays for a second of frames.
		ASSERT_TRUE(player.clickAt(besideCentre.X, besideCentre.Y));
		bool changed = false;
		player.waitFor([](const SWindowShot& p)
		               { return !colourNear(p.at(Centre.X, Centre.Y), Red); },
		               changed, 1000);
		EXPECT_FALSE(changed) << "a click beside the node ran its list";

		ASSERT_TRUE(player.clickAt(Centre.X, Centre.Y));
		bool switched = false;
		const SWindowShot after = player.waitFor(
		    [](const SWindowShot& p) { return colourNear(p.at(Centre.X, Centre.Y), Green); },
		    switched);
		EXPECT_TRUE(switched) << "the click did not switch to the next scene";
		// The next scene's box shows where the start scene showed only its background;
		// the clear colour stays the start scene's.
		EXPECT_TRUE(colourNear(after.at(besideCentre.X, besideCentre.Y), Green));
		EXPECT_TRUE(colourNear(after.at(5, 5), Black));
		endWithEscape(player);
	}
}

// Tab is none of the first-person camera's keys: pressed, it reaches the on-key behaviour,
// whose list counts in a variable shown by an overlay, and shows a marker only when the
// count reaches two.
TEST(Interaction, KeyOutsideTheCameraKeysCountsInAnOverlayAndAConditionalWaitsForTwo)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	CDocumentBuilder builder;
	CDravel3DScene* scene = builder.addScene("Keys", Black);
	builder.Document->setStartSceneIndex(0);
	scene::ISceneManager* smgr = scene->getSceneManager();
	CDravelCameraSceneNode* camera = addCamera(smgr);
	CDravelAnimatorCameraFPS* walk = new CDravelAnimatorCameraFPS(smgr, 0);
	walk->setLookOnlyWhenMouseDown(true);
	camera->addAnimator(walk);
	walk->drop();
	const core::recti counter(10, 10, 110, 40);
	addTextOverlay(builder, smgr, 50, counter, "Count: 0");
	CDravelMeshSceneNode* marker = addBox(smgr, 60, "Marker", core::vector3df(0, 0, 15), 3.f, Red);
	marker->setVisible(false);
	CDravelMeshSceneNode* holder =
	    addBox(smgr, 61, "Holder", core::vector3df(0, -4, 15), 1.f, Blue);
	onKey(smgr, holder, KEY_TAB,
	      listOf({addToVariable("count", "1"), overlayText(50, "Count: $count$"),
	              whenEqual("count", "2", listOf({show(60)}))}));

	CWindowedPlayer player(builder.save(), Width, Height, "keys");
	START_PLAYER(player);
	const SWindowShot first = player.shot();
	ASSERT_TRUE(first.valid());
	const std::vector<u8> zero = first.region(counter);
	ASSERT_TRUE(colourNear(first.at(Centre.X, Centre.Y), Black));

	ASSERT_TRUE(player.key("Tab"));
	bool counted = false;
	const SWindowShot once =
	    player.waitFor([&](const SWindowShot& p) { return p.region(counter) != zero; }, counted);
	ASSERT_TRUE(counted) << "the overlay's text did not change";
	// The list ran whole in one frame: the conditional has already looked at the count.
	EXPECT_TRUE(colourNear(once.at(Centre.X, Centre.Y), Black)) << "the marker showed at one";
	const std::vector<u8> one = once.region(counter);

	ASSERT_TRUE(player.key("Tab"));
	bool shown = false;
	const SWindowShot twice = player.waitFor(
	    [&](const SWindowShot& p)
	    { return p.region(counter) != one && colourNear(p.at(Centre.X, Centre.Y), Red); },
	    shown);
	EXPECT_TRUE(shown) << "the second press did not change the text and show the marker";
	EXPECT_NE(zero, twice.region(counter));
	endWithEscape(player);
}

// The overlay takes its hover colour while the real pointer is over it and its own
// colour again when the pointer leaves.
TEST(Interaction, HoveringAnOverlayChangesItsColour)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	CDocumentBuilder builder;
	CDravel3DScene* scene = builder.addScene("Hover", Black);
	builder.Document->setStartSceneIndex(0);
	scene::ISceneManager* smgr = scene->getSceneManager();
	addCamera(smgr);
	CDravel2DOverlayNode* overlay = new CDravel2DOverlayNode(smgr->getRootSceneNode(), smgr, 70,
	                                                         builder.Device->getGUIEnvironment(),
	                                                         builder.Device->getCursorControl());
	overlay->setName("Panel");
	overlay->setFractionPlacement(0.25f, 0.25f, 0.5f, 0.5f);
	overlay->setBackgroundColor(Blue);
	overlay->setHoverAnimate(true);
	overlay->setHoverBackgroundColor(true, Yellow);
	overlay->drop();

	CWindowedPlayer player(builder.save(), Width, Height, "hover");
	ASSERT_TRUE(player.start().empty());
	ASSERT_TRUE(player.pointTo(5, 5));
	const auto centreIs = [](video::SColor colour) {
		return [colour](const SWindowShot& p)
		{ return colourNear(p.at(Centre.X, Centre.Y), colour); };
	};
	bool passed = false;
	player.waitFor(centreIs(Blue), passed);
	ASSERT_TRUE(passed) << "the overlay is not its own colour with the pointer away";

	ASSERT_TRUE(player.pointTo(Centre.X, Centre.Y));
	const SWindowShot over = player.waitFor(centreIs(Yellow), passed);
	EXPECT_TRUE(passed) << "the overlay did not take its hover colour";
	// Only the overlay changes: outside it the background stays.
	EXPECT_TRUE(colourNear(over.at(40, 30), Black));

	ASSERT_TRUE(player.pointTo(Width - 5, Height - 5));
	player.waitFor(centreIs(Blue), passed);
	EXPECT_TRUE(passed) << "the overlay kept its hover colour after the pointer left";
	endWithEscape(player);
}

// A timer of four seconds shows its marker once that much real time has passed since the
// document was loaded, never before: the window exists before the document loads, so the
// marker cannot show earlier than the interval after the window was found (less the time
// the search for it may lag, allowed two seconds here).
TEST(Interaction, TimerRunsItsListAfterItsIntervalOfRealTime)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	const int IntervalMs = 4000;
	CDocumentBuilder builder;
	CDravel3DScene* scene = builder.addScene("Timer", Black);
	builder.Document->setStartSceneIndex(0);
	scene::ISceneManager* smgr = scene->getSceneManager();
	addCamera(smgr);
	CDravelMeshSceneNode* marker = addBox(smgr, 60, "Marker", core::vector3df(0, 0, 15), 3.f, Red);
	marker->setVisible(false);
	CDravelMeshSceneNode* holder =
	    addBox(smgr, 61, "Holder", core::vector3df(0, -4, 15), 1.f, Blue);
	CDravelAnimatorTimer* timer = new CDravelAnimatorTimer(smgr);
	timer->setInterval(IntervalMs);
	CTNActionHandler* list = listOf({show(60)});
	timer->setActionList(list);
	list->drop();
	holder->addAnimator(timer);
	timer->drop();

	CWindowedPlayer player(builder.save(), Width, Height, "timer");
	ASSERT_TRUE(player.start().empty());
	const auto found = std::chrono::steady_clock::now();
	bool shown = false;
	player.waitFor([](const SWindowShot& p) { return colourNear(p.at(Centre.X, Centre.Y), Red); },
	               shown);
	const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
	                         std::chrono::steady_clock::now() - found)
	                         .count();
	EXPECT_TRUE(shown) << "the timer never ran its list";
	EXPECT_GE(elapsed, IntervalMs - 2000) << "the timer ran its list early";
	endWithEscape(player);
}

// The quit action ends the player with status 0, also with more actions after it in its
// list.
TEST(Interaction, QuitActionEndsThePlayer)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	CDocumentBuilder builder;
	CDravel3DScene* scene = builder.addScene("Quit", Black);
	builder.Document->setStartSceneIndex(0);
	scene::ISceneManager* smgr = scene->getSceneManager();
	addCamera(smgr);
	addTextOverlay(builder, smgr, 50, core::recti(10, 10, 110, 40), "Running");
	CDravelMeshSceneNode* holder = addBox(smgr, 61, "Holder", core::vector3df(0, 0, 15), 3.f, Blue);
	onKey(
	    smgr, holder, KEY_KEY_Q,
	    listOf({new CTNActionQuitApplication(), overlayText(50, "Still here"), switchTo("Quit")}));

	CWindowedPlayer player(builder.save(), Width, Height, "quit");
	START_PLAYER(player);
	ASSERT_TRUE(player.key("q"));
	int status = -1;
	ASSERT_TRUE(player.waitForExit(60000, status)) << "the quit action did not end the player";
	EXPECT_EQ(0, status);
}

namespace
{
Bytes readFile(const std::string& path)
{
	Bytes bytes;
	if (FILE* f = fopen(path.c_str(), "rb"))
	{
		u8 buffer[4096];
		size_t got;
		while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
			bytes.insert(bytes.end(), buffer, buffer + got);
		fclose(f);
	}
	return bytes;
}

SEvent mouseAt(EMOUSE_INPUT_EVENT kind, const core::position2di& at)
{
	SEvent e = mouseEvent(kind);
	e.MouseInput.X = at.X;
	e.MouseInput.Y = at.Y;
	return e;
}
} // namespace

// The demo as the build writes it, played headless with its events posted to the player:
// clicks on a block and on the spinner count in the overlay, the block turns and the
// spinner hides until the lamp's timer brings it back, Tab goes to the gallery and back,
// and walking up to the pedestal shows the message that walking away hides.
TEST(InteractionDemo, DemoAnswersClicksKeysTimeAndProximity)
{
	const Bytes document = readFile(std::string(TENVARA_BIN_DIR) + "/../examples/demo/demo.drvl");
	ASSERT_FALSE(document.empty());
	CTestDevice device;
	CStoppedTimer timer(device.get());
	u32 now = 50000;
	timer.set(now);
	{
		CPlayerRun run(publishBytes(document, publishedTrailer()));
		ASSERT_NE(nullptr, run->getCurrentSceneManager());
		scene::ISceneManager* courtyard = run->getCurrentSceneManager();
		const auto frames = [&](u32 ms)
		{
			for (u32 end = now + ms; now < end;)
			{
				now += 16;
				timer.set(now);
				run->drawFrame();
			}
		};
		const auto named = [&](const char* name)
		{ return run->getCurrentSceneManager()->getSceneNodeFromName(name); };
		// Clicks the point of the node at the given height above the floor.
		const auto click = [&](scene::ISceneNode* node, f32 height)
		{
			scene::ISceneManager* smgr = run->getCurrentSceneManager();
			core::vector3df point = node->getAbsolutePosition();
			point.Y = height;
			const core::position2di at =
			    smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
			        point, smgr->getActiveCamera());
			run->OnEvent(mouseAt(EMIE_LMOUSE_PRESSED_DOWN, at));
			run->OnEvent(mouseAt(EMIE_LMOUSE_LEFT_UP, at));
		};
		frames(2400); // the visitor lands on the floor

		CDravel2DOverlayNode* counter = dynamic_cast<CDravel2DOverlayNode*>(named("Counter"));
		ASSERT_NE(nullptr, counter);
		EXPECT_EQ("Clicks: 0", std::string(counter->getText().c_str()));
		EXPECT_NE(nullptr, counter->getFont());

		// The block nearest the visitor's start, in front of the others.
		scene::ISceneNode* block = named("Block 4");
		ASSERT_NE(nullptr, block);
		const f32 turnedFrom = block->getRotation().Y;
		// Low on the block, where the line of the click meets the floor before any block
		// behind it.
		click(block, 0.5f);
		frames(600);
		EXPECT_EQ("Clicks: 1", std::string(counter->getText().c_str()));
		EXPECT_NEAR(turnedFrom + 90.f, block->getRotation().Y, 0.01f);
		// The other blocks stay as they were.
		for (u32 i = 1; i <= 7; ++i)
		{
			scene::ISceneNode* other = named(("Block " + std::to_string(i)).c_str());
			ASSERT_NE(nullptr, other);
			if (other != block)
			{
				EXPECT_FLOAT_EQ(25.f * (f32)(i - 1), other->getRotation().Y) << i;
			}
		}

		// The lamp's timer runs on real time: it may show the spinner again and blink the
		// glow in the very frame the click hides it, which the glow tells.
		scene::ISceneNode* spinner = named("Spinner");
		scene::ISceneNode* glow = named("Glow");
		ASSERT_TRUE(spinner && glow);
		ASSERT_TRUE(spinner->isVisible());
		const bool glowBefore = glow->isVisible();
		click(spinner, spinner->getAbsolutePosition().Y);
		frames(16);
		EXPECT_EQ("Clicks: 2", std::string(counter->getText().c_str()));
		if (glow->isVisible() == glowBefore)
		{
			EXPECT_FALSE(spinner->isVisible());
		}
		const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!spinner->isVisible() && std::chrono::steady_clock::now() < bound)
			frames(16);
		EXPECT_TRUE(spinner->isVisible()) << "the lamp's timer never showed the spinner again";

		// Tab to the gallery and back.
		run->OnEvent(keyEvent(KEY_TAB, true));
		run->OnEvent(keyEvent(KEY_TAB, false));
		frames(100);
		ASSERT_NE(courtyard, run->getCurrentSceneManager());
		EXPECT_NE(nullptr, named("Gallery camera"));
		run->OnEvent(keyEvent(KEY_TAB, true));
		run->OnEvent(keyEvent(KEY_TAB, false));
		frames(100);
		EXPECT_EQ(courtyard, run->getCurrentSceneManager());

		// Forward until the pedestal stops the visitor, then back to the south wall.
		scene::ISceneNode* message = named("Message");
		ASSERT_NE(nullptr, message);
		EXPECT_FALSE(message->isVisible());
		run->OnEvent(keyEvent(KEY_UP, true));
		for (u32 ms = 0; ms < 10000 && !message->isVisible(); ms += 16)
			frames(16);
		run->OnEvent(keyEvent(KEY_UP, false));
		EXPECT_TRUE(message->isVisible()) << "walking up to the pedestal showed no message";
		run->OnEvent(keyEvent(KEY_KEY_S, true));
		for (u32 ms = 0; ms < 10000 && message->isVisible(); ms += 16)
			frames(16);
		run->OnEvent(keyEvent(KEY_KEY_S, false));
		EXPECT_FALSE(message->isVisible()) << "walking away left the message";
	}
	scene::CSkinnedMeshRanges::releaseAll();
}

// The timer measures its interval in real time: the engine's virtual time stopped, or
// jumped far ahead, neither holds it back nor brings it on.
TEST(InteractionHeadless, TimerCountsRealTimeNotTheEngineTime)
{
	const int IntervalMs = 2000;
	CDocumentBuilder builder;
	CDravel3DScene* scene = builder.addScene("Timer", Black);
	builder.Document->setStartSceneIndex(0);
	scene::ISceneManager* smgr = scene->getSceneManager();
	addCamera(smgr);
	CDravelMeshSceneNode* marker = addBox(smgr, 60, "Marker", core::vector3df(0, 0, 15), 3.f, Red);
	marker->setVisible(false);
	CDravelMeshSceneNode* holder =
	    addBox(smgr, 61, "Holder", core::vector3df(0, -4, 15), 1.f, Blue);
	CDravelAnimatorTimer* timer = new CDravelAnimatorTimer(smgr);
	timer->setInterval(IntervalMs);
	CTNActionHandler* list = listOf({show(60)});
	timer->setActionList(list);
	list->drop();
	holder->addAnimator(timer);
	timer->drop();
	const Bytes document = builder.save();

	CStoppedTimer engineTime(builder.Device);
	engineTime.set(1000);
	const auto loaded = std::chrono::steady_clock::now();
	CPlayerRun run(publishBytes(document, publishedTrailer()));
	scene::ISceneNode* shown =
	    run->getCurrentSceneManager() ? run->getCurrentSceneManager()->getSceneNodeFromId(60) : 0;
	ASSERT_NE(nullptr, shown);
	const auto sinceLoad = [&]
	{
		return std::chrono::duration_cast<std::chrono::milliseconds>(
		           std::chrono::steady_clock::now() - loaded)
		    .count();
	};

	// A day of engine time at once: the interval of real time has not passed.
	engineTime.set(1000 + 24 * 3600 * 1000);
	run->drawFrame();
	if (sinceLoad() < IntervalMs)
	{
		EXPECT_FALSE(shown->isVisible()) << "the timer followed the engine's time";
	}
	// The engine's time standing still: the list runs once the real interval is over.
	const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!shown->isVisible() && std::chrono::steady_clock::now() < bound)
	{
		run->drawFrame();
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_TRUE(shown->isVisible()) << "the timer never ran with the engine's time stopped";
	EXPECT_GE(sinceLoad(), IntervalMs);
}

namespace
{
//! Points OpenAL Soft of the processes started meanwhile at its wave-file writer; puts the
//! previous setting back at the end.
class CWaveOutput
{
public:
	CWaveOutput() : Config("alsoft.conf"), Wave("output.wav")
	{
		if (const char* old = getenv("ALSOFT_CONF"))
			Previous.reset(new std::string(old));
		if (const char* old = getenv("ALSOFT_DRIVERS"))
			PreviousDrivers.reset(new std::string(old));
		Config.write("[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\n"
		             "[wave]\nfile = " +
		             Wave.Path + "\n");
		setenv("ALSOFT_CONF", Config.Path.c_str(), 1);
		unsetenv("ALSOFT_DRIVERS");
	}
	~CWaveOutput()
	{
		if (Previous)
			setenv("ALSOFT_CONF", Previous->c_str(), 1);
		else
			unsetenv("ALSOFT_CONF");
		if (PreviousDrivers)
			setenv("ALSOFT_DRIVERS", PreviousDrivers->c_str(), 1);
	}

	//! Samples of the written wave data that are not silent (any format: silence is
	//! zero bytes for integer and float samples alike).
	size_t soundingBytes() const
	{
		const Bytes bytes = readFile(Wave.Path);
		size_t at = 12;
		while (at + 8 <= bytes.size())
		{
			const u32 size = (u32)bytes[at + 4] | (u32)bytes[at + 5] << 8 |
			                 (u32)bytes[at + 6] << 16 | (u32)bytes[at + 7] << 24;
			if (memcmp(&bytes[at], "data", 4) == 0)
			{
				size_t count = 0;
				for (size_t i = at + 8; i < bytes.size(); ++i)
					count += bytes[i] != 0 ? 1 : 0;
				return count;
			}
			at += 8 + (size_t)size + (size & 1);
		}
		return 0;
	}

private:
	TempFile Config;
	TempFile Wave;
	std::unique_ptr<std::string> Previous;
	std::unique_ptr<std::string> PreviousDrivers;
};
} // namespace

// The published demo played with real input and real sound output: a click on the block
// in front of the visitor changes the click count on screen and plays the click sound
// from the document's archive.
TEST(InteractionDemo, ClickOnABlockCountsAndSoundsInThePublishedDemo)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	const Bytes demo = readFile(std::string(TENVARA_BIN_DIR) + "/tenvara-demo");
	ASSERT_FALSE(demo.empty());
	CWaveOutput output;
	CWindowedPlayer player(demo, 800, 600, "demo");
	ASSERT_EQ("", player.start());
	// The red block in front on the right, once the visitor stands on the floor.
	const core::position2di block(620, 420);
	const auto reddish = [&](const SWindowShot& p)
	{
		const video::SColor c = p.at((u32)block.X, (u32)block.Y);
		return c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40;
	};
	bool ready = false;
	const SWindowShot before = player.waitFor(reddish, ready);
	ASSERT_TRUE(ready) << "the block is not where the test clicks";
	// The count's last digit, clear of the lamp's blinking glow.
	const core::recti digit(150, 15, 200, 55);
	const std::vector<u8> zero = before.region(digit);

	ASSERT_TRUE(player.clickAt(block.X, block.Y));
	bool counted = false;
	player.waitFor([&](const SWindowShot& p) { return p.region(digit) != zero; }, counted);
	EXPECT_TRUE(counted) << "the click count did not change";
	endWithEscape(player);
	EXPECT_GT(output.soundingBytes(), 1000u) << "the click sound was not heard";
}
