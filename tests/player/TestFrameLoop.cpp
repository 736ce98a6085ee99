/*
 * Checks the player's frame loop and what its frames show. The loop tests set a timer by hand,
 * drive runPass with a scripted frame handler, and read back which kind of pass ran and how often
 * the script was called. The picture tests render with the software Burning's Video driver and
 * sample screenshot pixels, so they skip when no display is set. twoScenes publishes each document
 * behind a trailer, so every run loads it the way a published executable would.
 */
#include "support/PlayerTestSupport.h"

#include "nodes/CDravelCameraSceneNode.h"

using namespace irr;

namespace
{
//! A document with two empty 3D scenes "a" (the start scene) and "b".
Bytes twoScenes(video::SColor backgroundA, video::SColor backgroundB)
{
	CDocumentBuilder builder;
	builder.addScene("a", backgroundA);
	builder.addScene("b", backgroundB);
	// Scene index 0 is "a", so the player opens on it and backgroundA is the start scene's colour.
	builder.Document->setStartSceneIndex(0);
	return publishBytes(builder.save(), publishedTrailer());
}

void withScripts(CTestPlatform& p)
{
	// Passed as the platform setup, so the run gets a script engine whose calls the tests read
	// through Platform.Script.
	p.WithScriptEngine = true;
}
} // namespace

TEST(FrameLoop, DrawsAtMostOneFrameEvery16MillisecondsAndIdlesWhileInactive)
{
	CPlayerRun run(twoScenes(0xFF000000, 0xFF000000), false, false, 0, withScripts);
	run->setScriptHandler(CPlayer::ESH_FRAME, "onFrame");
	std::vector<std::string>& calls = run.Platform.Script->Calls;
	// Cleared after setup, so calls.size() counts only the frame-function calls made by the passes
	// below.
	calls.clear();
	// The time is set by hand before each pass, so runPass sees exactly the step's time.
	CStoppedTimer timer(run->getDevice());

	struct Step
	{
		u32 Time;
		bool Active;
		CPlayer::E_LOOP_PASS Expected;
	};
	const Step steps[] = {
	    {1000, true, CPlayer::ELP_DREW}, // the loop starts one interval in the past
	    {1000, true, CPlayer::ELP_THROTTLED},
	    {1015, true, CPlayer::ELP_THROTTLED},
	    {1016, true, CPlayer::ELP_DREW},
	    {1040, false, CPlayer::ELP_IDLE},
	    {9000, false, CPlayer::ELP_IDLE},
	    {9000, true, CPlayer::ELP_DREW}, // back from idle: one frame, no catching up
	    {9001, true, CPlayer::ELP_THROTTLED},
	    {9016, true, CPlayer::ELP_DREW},
	};
	// Starting one interval back means the pass at 1000 finds a full interval elapsed. The steps
	// imply an interval of 16: 1015 is 15 after the frame at 1000 and is throttled, while 1016
	// draws.
	u32 lastFrame = steps[0].Time - CPlayer::FrameInterval;
	size_t drawn = 0;
	for (const Step& step : steps)
	{
		timer.set(step.Time);
		// runPass takes lastFrame by reference and is expected to move it to the current time only
		// when it draws.
		EXPECT_EQ(step.Expected, run->runPass(lastFrame, step.Active)) << "at " << step.Time;
		if (step.Expected == CPlayer::ELP_DREW)
		{
			++drawn;
			// After the idle gap, the draw at 9000 sets lastFrame to 9000 itself rather than
			// stepping through the missed intervals, so 9001 throttles and 9016 draws.
			EXPECT_EQ(step.Time, lastFrame);
		}
		// Each drawn frame calls onFrame once, and throttled and idle passes call nothing.
		EXPECT_EQ(drawn, calls.size()) << "frame function calls at " << step.Time;
	}
	EXPECT_EQ("onFrame()", calls.back());
}

TEST(FrameLoop, FrameFunctionRunsFlaggedAndItsSceneSwitchShowsNextFrame)
{
	CPlayerRun run(twoScenes(0xFF000000, 0xFF000000), false, false, 0, withScripts);
	CPlayer* player = run.Player;
	scene::ISceneManager* sceneA = player->getCurrentSceneManager();
	scene::ISceneManager* drawnDuringCall = 0;
	bool flagged = false;
	// OnCall runs while onFrame is being called, so it observes the player mid-frame and asks for
	// a scene switch from inside the handler.
	run.Platform.Script->OnCall = [&](const char*)
	{
		flagged = player->isInFrameCallback();
		drawnDuringCall = player->getCurrentSceneManager();
		player->switchToScene("b");
	};
	run->setScriptHandler(CPlayer::ESH_FRAME, "onFrame");
	run->drawFrame();
	EXPECT_TRUE(flagged);
	EXPECT_FALSE(player->isInFrameCallback());
	// The frame in progress kept scene a. The switch appears as the current scene only after
	// drawFrame returns.
	EXPECT_EQ(sceneA, drawnDuringCall);
	EXPECT_NE(sceneA, player->getCurrentSceneManager());
	// The script engine is pointed at the new scene manager as well.
	EXPECT_EQ(run.Platform.Script->SceneManager, player->getCurrentSceneManager());
}

TEST(FrameLoop, RequestedCameraWaitsForItsSceneAndADrawnFrame)
{
	CDocumentBuilder builder;
	builder.addScene("a", 0xFF000000);
	CDravel3DScene* b = builder.addScene("b", 0xFF000000);
	// Parenting to the root node makes the scene graph hold a reference, so the reference from new
	// is dropped at once.
	CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(
	    0, b->getSceneManager()->getRootSceneNode(), b->getSceneManager(), 42);
	camera->drop();
	builder.Document->setStartSceneIndex(0);
	CPlayerRun run(publishBytes(builder.save(), publishedTrailer()));

	CDravelScene* sceneB = run->getDocument()->getScene(1);
	// The run loads its own copy of the document, so the camera is found again by its id 42 in the
	// loaded scene b.
	scene::ICameraSceneNode* requested =
	    static_cast<scene::ICameraSceneNode*>(sceneB->getSceneManager()->getSceneNodeFromId(42));
	ASSERT_NE(nullptr, requested);

	run->setActiveCamera(requested);
	run->setActiveCamera(0); // ignored: the request stays
	EXPECT_EQ(requested, run->getPendingCamera());
	run->drawFrame();
	EXPECT_EQ(requested, run->getPendingCamera()); // not in the current scene

	run->switchToScene("b");
	// Switching alone does not apply the request. The next drawn frame applies it and then clears
	// it.
	EXPECT_NE(requested, sceneB->getSceneManager()->getActiveCamera());
	run->drawFrame();
	EXPECT_EQ(nullptr, run->getPendingCamera());
	EXPECT_EQ(requested, sceneB->getSceneManager()->getActiveCamera());
}

TEST(FramePicture, ClearColourIsTheStartScenesBackground)
{
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "needs a display";
	struct Case
	{
		const char* Name;
		bool WithDocument;
		const char* SwitchTo;
		video::SColor Expected;
	};
	// Even after switching to b, whose background differs, the clear colour stays the start
	// scene's. Without a document the frame is cleared to black.
	const Case cases[] = {
	    {"start scene", true, 0, video::SColor(0xFF336699)},
	    {"after a switch still the start scene's", true, "b", video::SColor(0xFF336699)},
	    {"no document: opaque black", false, 0, video::SColor(0xFF000000)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		// 100 zero bytes carry no valid trailer, so that run has no document.
		CPlayerRun run(c.WithDocument ? twoScenes(0xFF336699, 0xFFCC2211) : Bytes(100, 0), false,
		               false, 0, [](CTestPlatform& p) { p.StandIn = video::EDT_BURNINGSVIDEO; });
		ASSERT_NE(nullptr, run->getDevice());
		if (c.SwitchTo)
			run->switchToScene(c.SwitchTo);
		run->drawFrame();
		video::IImage* shot = run->getDevice()->getVideoDriver()->createScreenShot();
		ASSERT_NE(nullptr, shot);
		// Only the RGB bits are compared, so the alpha the driver writes does not matter. In an
		// empty scene both the point near the bottom centre and the one near the top-left corner
		// show the clear colour.
		EXPECT_EQ(c.Expected.color & 0xFFFFFF, shot->getPixel(320, 400).color & 0xFFFFFF);
		EXPECT_EQ(c.Expected.color & 0xFFFFFF, shot->getPixel(5, 5).color & 0xFFFFFF);
		shot->drop();
	}
}

TEST(FramePicture, LoadingScreenShowsCentredWhiteTextOnBlack)
{
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "needs a display";
	// KeepLoadingScreen keeps the picture of the loading screen in Platform.LoadingScreen for the
	// checks below.
	CPlayerRun run(Bytes(100, 0), false, false, 0,
	               [](CTestPlatform& p)
	               {
		               p.StandIn = video::EDT_BURNINGSVIDEO;
		               p.KeepLoadingScreen = true;
	               });
	video::IImage* shot = run.Platform.LoadingScreen;
	ASSERT_NE(nullptr, shot);
	// The built-in font draws the 25 characters about 90 pixels wide and 10 high.
	core::rect<s32> white(shot->getDimension().Width, shot->getDimension().Height, 0, 0);
	u32 others = 0;
	// The rectangle starts inverted, so the first white pixel pulls both corners onto it and later
	// ones widen it. If no pixel is white, it stays invalid.
	for (u32 y = 0; y < shot->getDimension().Height; ++y)
		for (u32 x = 0; x < shot->getDimension().Width; ++x)
		{
			const u32 c = shot->getPixel(x, y).color & 0xFFFFFF;
			if (c == 0xFFFFFF)
				white.addInternalPoint((s32)x, (s32)y);
			else if (c != 0)
				++others;
		}
	// Every pixel must be pure white or black, so no grey edges or other colours are allowed.
	EXPECT_EQ(0u, others);
	ASSERT_TRUE(white.isValid());
	// The white box must be centred within 4 pixels of the middle of a 640x480 picture, and be
	// wide and flat like one line of text.
	EXPECT_NEAR(320, white.getCenter().X, 4);
	EXPECT_NEAR(240, white.getCenter().Y, 4);
	EXPECT_GT(white.getWidth(), 60);
	EXPECT_LT(white.getHeight(), 20);
}

TEST(FrameLoop, InactiveWindowDrawsTheFirstFrameOnceWithoutTheFrameFunction)
{
	CPlayerRun run(twoScenes(0xFF000000, 0xFF000000), false, false, 0, withScripts);
	run->setScriptHandler(CPlayer::ESH_FRAME, "onFrame");
	std::vector<std::string>& calls = run.Platform.Script->Calls;
	calls.clear();
	CStoppedTimer timer(run->getDevice());

	struct Step
	{
		u32 Time;
		bool Active;
		CPlayer::E_LOOP_PASS Expected;
		size_t FrameFunctionCalls;
	};
	// A window that has never been active draws the start scene once as ELP_FIRST_FRAME without
	// calling onFrame, then idles. After activation the usual pacing applies with onFrame on each
	// drawn frame, and deactivation idles again.
	const Step steps[] = {
	    {1000, false, CPlayer::ELP_FIRST_FRAME, 0}, // never active: the start scene once
	    {1100, false, CPlayer::ELP_IDLE, 0},        {5000, false, CPlayer::ELP_IDLE, 0},
	    {5000, true, CPlayer::ELP_DREW, 1}, // activated: the usual pacing, with the script
	    {5010, true, CPlayer::ELP_THROTTLED, 1},    {5016, true, CPlayer::ELP_DREW, 2},
	    {5020, false, CPlayer::ELP_IDLE, 2},
	};
	u32 lastFrame = steps[0].Time - CPlayer::FrameInterval;
	for (const Step& step : steps)
	{
		timer.set(step.Time);
		EXPECT_EQ(step.Expected, run->runPass(lastFrame, step.Active)) << "at " << step.Time;
		EXPECT_EQ(step.FrameFunctionCalls, calls.size()) << "at " << step.Time;
	}
}

TEST(FramePicture, InactiveWindowShowsTheStartSceneInsteadOfTheLoadingScreen)
{
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "needs a display";
	CPlayerRun run(twoScenes(0xFF336699, 0xFFCC2211), false, false, 0,
	               [](CTestPlatform& p) { p.StandIn = video::EDT_BURNINGSVIDEO; });
	ASSERT_NE(nullptr, run->getDevice());
	u32 lastFrame = 0;
	// The first-frame pass must leave the start scene's colour in the middle, where the loading
	// text was drawn, as well as at the corner.
	EXPECT_EQ(CPlayer::ELP_FIRST_FRAME, run->runPass(lastFrame, false));
	video::IImage* shot = run->getDevice()->getVideoDriver()->createScreenShot();
	ASSERT_NE(nullptr, shot);
	// The loading text sat in the middle of a black picture.
	EXPECT_EQ(0x336699u, shot->getPixel(320, 240).color & 0xFFFFFF);
	EXPECT_EQ(0x336699u, shot->getPixel(5, 5).color & 0xFFFFFF);
	shot->drop();
}
