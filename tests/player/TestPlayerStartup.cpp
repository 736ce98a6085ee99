/*
 * Checks the player's start-up: parsing the command line, encoding and decoding the 48-byte
 * trailer at the end of the executable, choosing window and driver settings, the window caption,
 * the debug console, the script source and the services it registers. Most tests build a document,
 * publish it behind a trailer and start a CPlayerRun. The test platform records device creation
 * attempts in Platform.Attempts, so the chosen parameters can be read back without opening a
 * window. The one test that needs a real window uses the software driver and skips when no display
 * is set.
 */
#include "support/PlayerTestSupport.h"

#include "CCommandLine.h"
#include "CPlayerWindow.h"
#include "document/CDravelScene.h"
#include "services/StagehandServices.h"
#include "support/ProcessSupport.h"

#include <algorithm>

using namespace irr;

TEST(CommandLine, ArgumentsAreMatchedExactlyAndLaterScriptsWin)
{
	struct Case
	{
		std::vector<const char*> Args;
		bool Debug;
		bool Windowed;
		const char* Script;
	};
	// Flags match only their exact spelling, so case variants, a missing dash and a double dash
	// are ignored, and a repeated -windowed does no harm. The last -script: wins, an empty
	// -script: leaves no script file, and the text after the colon is taken whole, spaces
	// included.
	const Case cases[] = {
	    {{}, false, false, 0},
	    {{"-debug"}, true, false, 0},
	    {{"-windowed", "-windowed"}, false, true, 0},
	    {{"-Debug", "-WINDOWED", "debug", "--debug"}, false, false, 0},
	    {{"-script:a.nut", "-script:b.nut"}, false, false, "b.nut"},
	    {{"-script:a.nut", "-script:"}, false, false, 0},
	    {{"-script:dir/x y.nut", "-debug", "other"}, true, false, "dir/x y.nut"},
	};
	for (const Case& c : cases)
	{
		std::vector<const char*> argv = {"tenvara-player"};
		argv.insert(argv.end(), c.Args.begin(), c.Args.end());
		CCommandLine line;
		line.parse((int)argv.size(), argv.data());
		EXPECT_EQ(c.Debug, line.isDebug());
		EXPECT_EQ(c.Windowed, line.isWindowed());
		if (c.Script)
			EXPECT_STREQ(c.Script, line.getScriptFile());
		else
			EXPECT_EQ(nullptr, line.getScriptFile());
	}
}

TEST(PlayerTrailer, EncodesLittleEndianAtFixedOffsets)
{
	// Each field gets its own value so its bytes can be found in the expected little-endian head.
	// raw[47] is the last byte of Reserved3, and decoding must give back every field unchanged.
	SPlayerTrailer t = CPlayerTrailer::makePublished(2);
	t.DocumentOffset = 0x01020304;
	t.DocumentSize = 0x0A0B0C0D;
	t.WindowWidth = 800;
	t.Reserved1 = 0xDEADBEEF;
	t.Reserved3[15] = 7;
	u8 raw[48];
	CPlayerTrailer::encode(t, raw);
	const u8 expectedHead[] = {0x76, 0x98, 0x34, 0x12, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B,
	                           0x0A, 0x20, 0x03, 0,    0,    0xE0, 0x01, 0,    0,    0xEF, 0xBE,
	                           0xAD, 0xDE, 0,    2,    0,    0,    16,   16,   0,    0xFF};
	EXPECT_EQ(0, memcmp(expectedHead, raw, sizeof(expectedHead)));
	EXPECT_EQ(7, raw[47]);
	const SPlayerTrailer back = CPlayerTrailer::decode(raw);
	EXPECT_EQ(0, memcmp(&t, &back, sizeof(t)));
}

TEST(PlayerTrailer, InvalidTrailersFallBackToDefaultsAndLoadNothing)
{
	CDocumentBuilder builder;
	builder.addScene("one", video::SColor(0xFF102030));
	builder.Document->setStartSceneIndex(0);
	const Bytes document = builder.save();

	SPlayerTrailer custom = publishedTrailer();
	custom.WindowWidth = 320;
	custom.WindowHeight = 200;
	custom.Bits = 32;
	Bytes wrongMagic = publishBytes(document, custom);
	// Flipping the first trailer byte breaks the magic.
	wrongMagic[wrongMagic.size() - 48] ^= 0xFF;
	// Reserved fields get arbitrary values to show that validity ignores them.
	SPlayerTrailer junkReserved = custom;
	junkReserved.Reserved1 = 0x12345678;
	junkReserved.Reserved2 = 0x00;
	memset(junkReserved.Reserved3, 0xAB, sizeof(junkReserved.Reserved3));

	struct Case
	{
		const char* Name;
		Bytes Executable;
		bool Valid;
	};
	const Case cases[] = {
	    {"no trailer", Bytes(4000, 0x90), false},
	    {"wrong magic", wrongMagic, false},
	    {"shorter than a trailer", Bytes(47, 0x12), false},
	    {"empty file", Bytes(), false},
	    {"valid", publishBytes(document, custom), true},
	    {"reserved bytes hold anything", publishBytes(document, junkReserved), true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		CPlayerRun run(c.Executable);
		const SPlayerTrailer& t = run->getTrailer();
		// Attempts[0] is the first device the player tried to create, so it shows the parameters
		// taken from the trailer or the defaults.
		const SIrrlichtCreationParameters& p = run.Platform.Attempts.at(0);
		if (c.Valid)
		{
			EXPECT_EQ(320, t.WindowWidth);
			EXPECT_EQ(core::dimension2du(320, 200), p.WindowSize);
			EXPECT_EQ(32, p.Bits);
			EXPECT_EQ(video::EDT_OPENGL, p.DriverType);
			EXPECT_EQ(1u, run->getDocument()->getSceneCount());
			ASSERT_NE(nullptr, run->getCurrentSceneManager());
		}
		else
		{
			// Any invalid trailer yields a zeroed document window and the defaults: 640x480,
			// Direct3D 9, 16-bit colour and depth, windowed, and an empty document with no current
			// scene.
			EXPECT_EQ(0u, t.DocumentOffset);
			EXPECT_EQ(0u, t.DocumentSize);
			EXPECT_EQ(core::dimension2du(640, 480), p.WindowSize);
			EXPECT_EQ(video::EDT_DIRECT3D9, p.DriverType);
			EXPECT_EQ(16, p.Bits);
			EXPECT_EQ(16, p.ZBufferBits);
			EXPECT_FALSE(p.Fullscreen);
			EXPECT_EQ(0u, run->getDocument()->getSceneCount());
			EXPECT_EQ(nullptr, run->getCurrentSceneManager());
		}
	}
}

TEST(PlayerTrailer, DocumentWindowIsCutAtTheEndOfTheExecutable)
{
	CDocumentBuilder builder;
	builder.addScene("one", video::SColor(0xFF102030));
	builder.Document->setStartSceneIndex(0);
	Bytes exe = publishBytes(builder.save(), publishedTrailer());
	// Point the document size far past the end of the file.
	exe[exe.size() - 48 + 8] = 0xFF;
	exe[exe.size() - 48 + 9] = 0xFF;
	exe[exe.size() - 48 + 10] = 0xFF;
	// The player clips the document size to the end of the file and still loads the one scene.
	CPlayerRun run(exe);
	EXPECT_EQ(1u, run->getDocument()->getSceneCount());

	Bytes outside = exe;
	outside[outside.size() - 48 + 7] = 0x7F; // offset beyond the file
	CPlayerRun runOutside(outside);
	// With the offset past the end there is nothing to read, so the document is empty.
	EXPECT_EQ(0u, runOutside->getDocument()->getSceneCount());
}

TEST(PlayerStartup, WindowedFlagOverridesFullscreen)
{
	SPlayerTrailer t = publishedTrailer();
	t.Fullscreen = 1;
	const Bytes exe = publishBytes(CDocumentBuilder().save(), t);
	// The third argument asks for a windowed run, which turns a fullscreen trailer into a windowed
	// attempt.
	EXPECT_TRUE(CPlayerRun(exe, false, false).Platform.Attempts.at(0).Fullscreen);
	EXPECT_FALSE(CPlayerRun(exe, false, true).Platform.Attempts.at(0).Fullscreen);
}

TEST(PlayerStartup, WindowSidesOfZeroOrLessTakeTheDefault)
{
	struct Case
	{
		s32 Width, Height;
		core::dimension2du Expected;
	};
	// Each side is checked on its own. A width of -5 takes 640 but keeps the height of 300, and
	// 1x1 is kept as it is.
	const Case cases[] = {
	    {0, 0, core::dimension2du(640, 480)},
	    {-5, 300, core::dimension2du(640, 300)},
	    {320, 0, core::dimension2du(320, 480)},
	    {1, 1, core::dimension2du(1, 1)},
	};
	for (const Case& c : cases)
	{
		SPlayerTrailer t = publishedTrailer();
		t.WindowWidth = c.Width;
		t.WindowHeight = c.Height;
		CPlayerRun run(publishBytes(CDocumentBuilder().save(), t));
		EXPECT_EQ(c.Expected, run.Platform.Attempts.at(0).WindowSize) << c.Width << "x" << c.Height;
	}
}

TEST(PlayerStartup, DriverFallbackWalksThreePassesOfDirect3D8ThenOpenGL)
{
	SPlayerTrailer t = publishedTrailer();
	t.DriverType = 4;
	t.Fullscreen = 1;
	t.Stencilbuffer = 1;
	const Bytes exe = publishBytes(CDocumentBuilder().save(), t);
	typedef video::E_DRIVER_TYPE D;
	struct Attempt
	{
		D Driver;
		bool Fullscreen;
		bool Stencil;
	};
	struct Case
	{
		const char* Name;
		std::function<bool(D)> Succeeds;
		std::vector<Attempt> Expected;
		bool HasDevice;
	};
	// Driver byte 4 first tries Direct3D 9, fullscreen with stencil. Then come three passes of
	// Direct3D 8 and then OpenGL: first with the trailer's fullscreen and stencil, then windowed,
	// then windowed without stencil, stopping at the first success. If nothing works that makes 1
	// + 3 x 2 = 7 attempts.
	const Case cases[] = {
	    {"trailer driver works",
	     [](D d) { return d == video::EDT_DIRECT3D9; },
	     {{video::EDT_DIRECT3D9, true, true}},
	     true},
	    {"Direct3D 8 in pass 1 keeps fullscreen and stencil",
	     [](D d) { return d == video::EDT_DIRECT3D8; },
	     {{video::EDT_DIRECT3D9, true, true}, {video::EDT_DIRECT3D8, true, true}},
	     true},
	    {"Linux: OpenGL in pass 1",
	     [](D d) { return d == video::EDT_OPENGL; },
	     {{video::EDT_DIRECT3D9, true, true},
	      {video::EDT_DIRECT3D8, true, true},
	      {video::EDT_OPENGL, true, true}},
	     true},
	    {"nothing works: seven attempts",
	     [](D) { return false; },
	     {{video::EDT_DIRECT3D9, true, true},
	      {video::EDT_DIRECT3D8, true, true},
	      {video::EDT_OPENGL, true, true},
	      {video::EDT_DIRECT3D8, false, true},
	      {video::EDT_OPENGL, false, true},
	      {video::EDT_DIRECT3D8, false, false},
	      {video::EDT_OPENGL, false, false}},
	     false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		CPlayerRun run(exe, false, false, 0, [&](CTestPlatform& p) { p.Succeeds = c.Succeeds; });
		ASSERT_EQ(c.Expected.size(), run.Platform.Attempts.size());
		for (size_t i = 0; i < c.Expected.size(); ++i)
		{
			EXPECT_EQ(c.Expected[i].Driver, run.Platform.Attempts[i].DriverType) << "attempt " << i;
			EXPECT_EQ(c.Expected[i].Fullscreen, run.Platform.Attempts[i].Fullscreen)
			    << "attempt " << i;
			EXPECT_EQ(c.Expected[i].Stencil, run.Platform.Attempts[i].Stencilbuffer)
			    << "attempt " << i;
		}
		// Without a device no document is loaded, and run() returns at once.
		EXPECT_EQ(c.HasDevice, run->getDevice() != nullptr);
		if (!c.HasDevice)
		{
			EXPECT_EQ(nullptr, run->getDocument());
			run->run(); // returns at once without a device
		}
	}
}

TEST(PlayerStartup, DriverByteIsReadSigned)
{
	SPlayerTrailer t = publishedTrailer();
	// 0xFF read as a signed byte is -1. That attempt fails, Direct3D 8 fails, and OpenGL is third
	// and last, since the default platform setup accepts it.
	t.DriverType = 0xFF;
	CPlayerRun run(publishBytes(CDocumentBuilder().save(), t));
	// -1 names no driver: the attempt fails and the fallback follows.
	EXPECT_EQ(-1, CPlayerTrailer::getDriverType(run->getTrailer()));
	ASSERT_EQ(3u, run.Platform.Attempts.size());
	EXPECT_EQ(video::EDT_OPENGL, run.Platform.Attempts[2].DriverType);
}

TEST(PlayerStartup, CaptionAtEachStep)
{
	struct Case
	{
		const char* Name;
		const char* Version;
		bool Published;
		std::string Final;
	};
	const std::string testing = " - Testing. Press ESCAPE to close";
	// As the case names say, "0219" is still shown and "0221" is refused. A refused document and
	// an unpublished one leave only the suffix as the caption.
	const Case cases[] = {
	    {"document caption", 0, true, "My World" + testing},
	    {"older version still shows it", "0219", true, "My World" + testing},
	    {"newer version is refused", "0221", true, testing},
	    {"no document", 0, false, testing},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		CDocumentBuilder builder;
		builder.setCaption("My World");
		builder.addScene("start", video::SColor(0xFF000000));
		builder.Document->setStartSceneIndex(0);
		const Bytes document = builder.save(c.Version);
		CPlayerRun run(c.Published ? publishBytes(document, publishedTrailer()) : document);
		// The caption while loading is fixed, whatever the document says.
		EXPECT_EQ(L"Tenvara Engine, Loading...", run.Platform.CaptionWhileLoading);
		EXPECT_EQ(c.Final, narrow(run->getWindowCaption().c_str()));
		const bool refused = c.Version && std::string(c.Version) == "0221";
		// Only a published document that was not refused starts a scene.
		EXPECT_EQ(c.Published && !refused, run->getCurrentSceneManager() != nullptr);

		// Turning close-on-escape off drops the suffix, leaving only the document's caption, or an
		// empty one.
		run->setCloseOnEscape(false);
		EXPECT_EQ(c.Final.substr(0, c.Final.size() - testing.size()),
		          narrow(run->getWindowCaption().c_str()));
	}
}

TEST(PlayerStartup, CaptionBytesAreWidenedOneByOne)
{
	CDocumentBuilder builder;
	// Each byte becomes one wide character, so the single byte 0xE9 is character 0xE9 at index 3,
	// with no UTF-8 decoding.
	builder.setCaption("Caf\xE9");
	CPlayerRun run(publishBytes(builder.save(), publishedTrailer()));
	const core::stringw& caption = run->getWindowCaption();
	ASSERT_GE(caption.size(), 4u);
	EXPECT_EQ((wchar_t)0xE9, caption[3]);
}

TEST(DebugConsole, ExistsOnlyWithDebugAndSitsTopRight)
{
	struct Case
	{
		s32 Width, Height;
		core::rect<s32> Expected;
	};
	// In a 640x480 window the console is 400 wide and 100 high at the top right. A 300x80 window
	// is smaller than that, so the console fills the whole window.
	const Case cases[] = {
	    {640, 480, core::rect<s32>(240, 0, 640, 100)},
	    {300, 80, core::rect<s32>(0, 0, 300, 80)},
	};
	for (const Case& c : cases)
	{
		SPlayerTrailer t = publishedTrailer();
		t.WindowWidth = c.Width;
		t.WindowHeight = c.Height;
		const Bytes exe = publishBytes(CDocumentBuilder().save(), t);
		// Without -debug there is no console at all.
		EXPECT_EQ(nullptr, CPlayerRun(exe, false)->getDebugConsole());
		CPlayerRun run(exe, true);
		gui::IGUIListBox* console = run->getDebugConsole();
		ASSERT_NE(nullptr, console);
		EXPECT_EQ(c.Expected, console->getAbsolutePosition());
		// The title comes first; what was logged before the console existed follows and
		// makes it visible.
		const std::vector<std::string> lines = run.consoleLines();
		ASSERT_FALSE(lines.empty());
		EXPECT_EQ("Tenvara Debug Console", lines.front());
		EXPECT_EQ(lines.size() > 1, console->isVisible());
	}
}

TEST(DebugConsole, KeepsTheLast31LinesNewestSelectedAndReceivesLogMessages)
{
	CPlayerRun run(Bytes(), true);
	gui::IGUIListBox* console = run->getDebugConsole();
	ASSERT_NE(nullptr, console);
	for (int i = 0; i < 40; ++i)
		run->printToConsole(core::stringw(i).c_str());
	EXPECT_TRUE(console->isVisible());
	ASSERT_EQ(31u, console->getItemCount());
	EXPECT_EQ("9", run.consoleLines().front());
	EXPECT_EQ("39", run.consoleLines().back());
	EXPECT_EQ(30, console->getSelected());

	// Engine log messages appear as "text: hint", and still only 31 lines are kept.
	run->getDevice()->getLogger()->log("hello", "hint", ELL_INFORMATION);
	EXPECT_EQ("hello: hint", run.consoleLines().back());
	EXPECT_EQ(31u, console->getItemCount());
}

TEST(PlayerStartup, CommandLineScriptReplacesTheDocumentScript)
{
	CDocumentBuilder builder;
	builder.Document->setScriptText("print(\"document\")");
	const Bytes exe = publishBytes(builder.save(), publishedTrailer());
	TempFile script("script.nut");
	script.write(std::string("print(\"file\")"));
	TempFile empty("empty.nut");
	empty.write(std::string());
	const std::string missing = testing::TempDir() + "no_such_script.nut";

	struct Case
	{
		const char* Name;
		const char* Script;
		std::string Executed;
		bool Warning;
	};
	// A file's text replaces the document's script. An empty file or a missing one keeps the
	// document's script, and only the missing file prints a warning.
	const Case cases[] = {
	    {"none", 0, "execute:print(\"document\")", false},
	    {"file", script.Path.c_str(), "execute:print(\"file\")", false},
	    {"empty file keeps the document's", empty.Path.c_str(), "execute:print(\"document\")",
	     false},
	    {"missing file warns", missing.c_str(), "execute:print(\"document\")", true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		CPlayerRun run(exe, true, false, c.Script,
		               [](CTestPlatform& p) { p.WithScriptEngine = true; });
		ASSERT_NE(nullptr, run.Platform.Script);
		EXPECT_EQ(std::vector<std::string>{c.Executed}, run.Platform.Script->Calls);
		const std::vector<std::string> lines = run.consoleLines();
		const bool warned =
		    std::find(lines.begin(), lines.end(),
		              "Warning: could not open script file " + missing) != lines.end();
		EXPECT_EQ(c.Warning, warned);
	}
}

TEST(PlayerStartup, DocumentWithoutStartSceneStartsNone)
{
	CDocumentBuilder builder;
	builder.addScene("a", video::SColor(0xFF112233));
	const Bytes exe = publishBytes(builder.save(), publishedTrailer());
	CPlayerRun run(exe);
	// No start scene index is set, so the scene loads but none starts. The services still hold the
	// loaded document, with the player as the control interface.
	EXPECT_EQ(1u, run->getDocument()->getSceneCount());
	EXPECT_EQ(nullptr, run->getCurrentSceneManager());
	EXPECT_EQ(run->getDocument(), irr::stagehand::getStagehandServices()->getDocument());
	EXPECT_EQ(static_cast<ITNControlInterface*>(run.Player),
	          irr::stagehand::getStagehandServices()->getControlInterface());
}

TEST(PlayerStartup, DocumentForTheNullDriverCreatesNoDeviceAndSaysSo)
{
	const Bytes exe = publishBytes(CDocumentBuilder().save(), CPlayerTrailer::makePublished(0));
	// stderr is captured across start-up to check that the player prints exactly one line giving
	// the reason.
	testing::internal::CaptureStderr();
	CPlayerRun run(exe);
	const std::string errors = testing::internal::GetCapturedStderr();
	// A null-driver trailer means no device attempt at all, while the creation parameters still
	// record EDT_NULL.
	EXPECT_TRUE(run.Platform.Attempts.empty());
	EXPECT_EQ(nullptr, run->getDevice());
	EXPECT_EQ(video::EDT_NULL, run->getCreationParameters().DriverType);
	EXPECT_NE(std::string::npos, errors.find("the document asks for no window")) << errors;
	EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
	run->run(); // returns at once
}

TEST(PlayerStartup, SoftwareWindowGetsTheUtf8TitleAndClassHintAndNoticesItsDestruction)
{
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "needs a display";
	CDocumentBuilder builder;
	// The caption bytes must reach _NET_WM_NAME converted to UTF-8, and WM_CLASS must contain
	// "Tenvara".
	builder.setCaption("Caf\xE9 \xFC"
	                   "ber");
	builder.addScene("start", video::SColor(0xFF000000));
	builder.Document->setStartSceneIndex(0);
	// The test process keeps the C locale, in which the engine cannot set such a title.
	CPlayerRun run(publishBytes(builder.save(), publishedTrailer()), false, false, 0,
	               [](CTestPlatform& p) { p.StandIn = video::EDT_BURNINGSVIDEO; });
	ASSERT_NE(nullptr, run->getPlayerWindow());
	const std::string window = std::to_string(run->getPlayerWindow()->getWindow());
	ASSERT_NE("0", window);
	EXPECT_FALSE(run->getPlayerWindow()->isGone());

	const SCommandResult properties =
	    runCommand("LC_ALL=C.UTF-8 xprop -id " + window + " _NET_WM_NAME WM_CLASS");
	EXPECT_NE(std::string::npos, properties.Output.find("\"Caf\xC3\xA9 \xC3\xBC"
	                                                    "ber - Testing. Press ESCAPE to close\""))
	    << properties.Output;
	EXPECT_NE(std::string::npos, properties.Output.find(", \"Tenvara\"")) << properties.Output;

	// Destroyed from outside: the player notices, and requests to the window are silent.
	EXPECT_EQ(0, runCommand("xdotool windowclose " + window).Status);
	// xdotool closes the window from outside the player, and isGone is then polled every 20 ms for
	// up to 2 seconds.
	bool gone = false;
	for (int attempt = 0; attempt < 100 && !gone; ++attempt)
	{
		usleep(20000);
		gone = run->getPlayerWindow()->isGone();
	}
	EXPECT_TRUE(gone);
	// With the window gone, drawing and syncing with the server must print nothing to stderr.
	testing::internal::CaptureStderr();
	run->drawFrame();
	CPlayerWindow::syncWithServer(run->getDevice());
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	run->run(); // returns at once: the window is gone
}
