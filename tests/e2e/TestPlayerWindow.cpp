/*
 * End-to-end tests that start the player, or executables built by the publisher, under an X
 * display and inspect the resulting window with xdotool, xprop, xwininfo and ImageMagick. Each
 * test builds or publishes a document into temporary files, launches it as a CChildProcess, then
 * finds its window by title or class name with a search that waits up to 30 seconds. It then
 * checks the title, size, class hint or first drawn colour, ends the player with Escape or by
 * destroying the window, and expects exit status 0. Standard error, captured in a file, must hold
 * no X error. Tests that need a window are skipped when DISPLAY is unset; the null-driver test
 * runs without one.
 */
#include "support/PlayerTestSupport.h"
#include "support/ProcessSupport.h"

#include <algorithm>

namespace
{
// Both tools are taken from the build's binary directory, given at compile time by
// TENVARA_BIN_DIR, so the tests exercise the tools just built.
const std::string Publisher = std::string(TENVARA_BIN_DIR) + "/tenvara-publish";
const std::string Player = std::string(TENVARA_BIN_DIR) + "/tenvara-player";

//! Finds the player's window by its title, reads title and size, gives it the input
//! focus (without a window manager it never becomes active by itself), presses Escape
//! and expects the player to exit with status 0.
void expectWindowThenEscape(CChildProcess& player, const std::string& titlePattern,
                            const std::string& expectedTitle, const std::string& expectedSize)
{
	// ASSERT_* in a void helper returns only from this helper, so a failure here does not stop the
	// calling test.
	ASSERT_TRUE(player.started());
	// The title pattern is a regular expression. --sync makes xdotool wait until a matching window
	// exists, and timeout 30 turns a player that never opens a window into a failed status instead
	// of a hang.
	const SCommandResult search =
	    runCommand("timeout 30 xdotool search --sync --limit 1 --name " + quoted(titlePattern));
	ASSERT_EQ(0, search.Status) << search.Output;
	// xdotool prints one window id per line; only the first line is kept, so "12345\n" becomes
	// "12345".
	const std::string window = search.Output.substr(0, search.Output.find('\n'));

	const SCommandResult name = runCommand("xprop -id " + window + " WM_NAME");
	// Surrounding the expected title with quotes makes it match xprop's whole quoted value rather
	// than a fragment of it.
	EXPECT_NE(std::string::npos, name.Output.find("\"" + expectedTitle + "\"")) << name.Output;
	const SCommandResult geometry = runCommand("xwininfo -id " + window);
	// The expected size is split at the 'x', so "400x300" is looked for as "Width: 400" and,
	// below, "Height: 300" in xwininfo's report.
	EXPECT_NE(std::string::npos,
	          geometry.Output.find("Width: " + expectedSize.substr(0, expectedSize.find('x'))))
	    << geometry.Output;
	EXPECT_NE(std::string::npos,
	          geometry.Output.find("Height: " + expectedSize.substr(expectedSize.find('x') + 1)))
	    << geometry.Output;

	// --sync waits until the focus has actually moved, so the key below goes to the player's
	// window.
	EXPECT_EQ(0, runCommand("xdotool windowfocus --sync " + window).Status);
	// Let the loop draw a few frames with the focus before closing.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_EQ(0, runCommand("xdotool key Escape").Status);
	int status = -1;
	// waitForExit takes milliseconds, so this allows 30 seconds; status stays -1 if it is never
	// filled in.
	ASSERT_TRUE(player.waitForExit(30000, status)) << "the player did not end on Escape";
	EXPECT_EQ(0, status);
}

bool hasDisplay()
{
	// Only an unset DISPLAY counts as no display; a set but empty value still runs the tests.
	return getenv("DISPLAY") != 0;
}
} // namespace

// Checks that republishing a foreign executable keeps its window size while the title comes from
// the document's caption.
TEST(PlayerWindow, RepublishedForeignExecutableShowsItsCaptionAndEndsOnEscape)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	// The document exists only in memory: one scene named "start" with an ARGB background, made
	// the start scene.
	CDocumentBuilder builder;
	builder.setCaption("E2E World");
	builder.addScene("start", 0xFF204060);
	builder.Document->setStartSceneIndex(0);
	// Published elsewhere for Direct3D 9 in a 400x300 window: the player falls back to
	// OpenGL and keeps the window size.
	SPlayerTrailer foreign = CPlayerTrailer::makePublished(4);
	foreign.WindowWidth = 400;
	foreign.WindowHeight = 300;
	TempFile input("e2e-foreign.exe");
	// The foreign trailer, rather than the publisher's default, is what carries the 400x300 size
	// into the published file.
	input.write(publishBytes(builder.save(), foreign, 3000));
	TempFile published("e2e-published");
	const SCommandResult publish =
	    runCommand(quoted(Publisher) + " " + quoted(input.Path) + " -o " + quoted(published.Path));
	ASSERT_EQ(0, publish.Status) << publish.Output;

	// "-windowed" keeps the player out of fullscreen, so the size xwininfo reports is the window
	// size.
	CChildProcess player({published.Path, "-windowed"}, true);
	// The pattern is anchored only at the start; the full title check adds the fixed " - Testing.
	// Press ESCAPE to close" suffix to the caption.
	expectWindowThenEscape(player, "^E2E World - Testing",
	                       "E2E World - Testing. Press ESCAPE to close", "400x300");
}

// Without an appended document the caption is empty, so the title starts with " - Testing" and the
// window has the default 640x480 size.
TEST(PlayerWindow, BarePlayerOpensTheDefaultWindow)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	CChildProcess player({Player}, true);
	// Anchoring at both ends keeps this pattern from matching the window of a player whose title
	// starts with a caption.
	expectWindowThenEscape(player, "^ - Testing. Press ESCAPE to close$",
	                       " - Testing. Press ESCAPE to close", "640x480");
}

TEST(PlayerWindow, DemoRunsWithTheSoftwareRendererAndEndsCleanly)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	TempFile demo("demo-software");
	// Only the driver is changed when republishing the demo, so its own 800x600 size and caption
	// must survive.
	const SCommandResult publish = runCommand(
	    quoted(Publisher) + " " + quoted(std::string(TENVARA_BIN_DIR) + "/tenvara-demo") + " -o " +
	    quoted(demo.Path) + " --driver burnings");
	ASSERT_EQ(0, publish.Status) << publish.Output;
	CChildProcess player({demo.Path, "-windowed"});
	expectWindowThenEscape(player, "^Tenvara Demo - Testing",
	                       "Tenvara Demo - Testing. Press ESCAPE to close", "800x600");
}

namespace
{
//! Arguments that start a published document through the shell with its standard error
//! in a file; environment holds assignments put before it (for example "LC_ALL=C ").
std::vector<std::string> withErrorsTo(const std::string& path, const std::string& errors,
                                      const std::string& environment = "")
{
	// exec replaces the shell with the player, so the child process is the player itself; 2> sends
	// its standard error to the file, and any environment assignments come before exec.
	return {"/bin/sh", "-c",
	        environment + "exec " + quoted(path) + " -windowed 2>" + quoted(errors)};
}

std::string readText(const std::string& path)
{
	// An unreadable or missing file yields an empty string; otherwise the file is appended in
	// 512-byte blocks until fread returns 0.
	std::string text;
	if (FILE* f = fopen(path.c_str(), "rb"))
	{
		char buffer[512];
		size_t got;
		while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
			text.append(buffer, got);
		fclose(f);
	}
	return text;
}

//! A one-scene document with the given caption and background, published by the
//! publisher with the given options.
void publishDocument(const TempFile& output, const char* caption, irr::video::SColor background,
                     const std::string& options)
{
	CDocumentBuilder builder;
	builder.setCaption(caption);
	builder.addScene("start", background);
	builder.Document->setStartSceneIndex(0);
	// The document file takes the last path component of the output plus ".drvl", so each test's
	// input name follows its own output name.
	TempFile document(output.Path.substr(output.Path.rfind('/') + 1) + ".drvl");
	document.write(builder.save());
	const SCommandResult publish = runCommand(quoted(Publisher) + " " + quoted(document.Path) +
	                                          " -o " + quoted(output.Path) + " " + options);
	// On failure the calling test continues, but findWindowOf then returns an empty id and the
	// caller's ASSERT_FALSE stops it.
	ASSERT_EQ(0, publish.Status) << publish.Output;
}

std::string instanceOf(const TempFile& published)
{
	// The last path component, for example "caption" for a path ending in "/caption", is the
	// instance name the player puts in WM_CLASS, as the caption test checks.
	return published.Path.substr(published.Path.rfind('/') + 1);
}

//! The window whose class hint names the published file (unique to the test).
std::string findWindowOf(const TempFile& published)
{
	// The class-name pattern is anchored at both ends, so only the window of this exact published
	// file matches.
	const SCommandResult search =
	    runCommand("timeout 30 xdotool search --sync --limit 1 --classname " +
	               quoted("^" + instanceOf(published) + "$"));
	// An empty string signals that no window appeared within the 30-second search.
	return search.Status == 0 ? search.Output.substr(0, search.Output.find('\n')) : std::string();
}

//! Destroys the window from outside and expects the player to end with status 0.
void expectEndOnWindowClose(CChildProcess& player, const std::string& window)
{
	EXPECT_EQ(0, runCommand("xdotool windowclose " + window).Status);
	int status = -1;
	// Ten seconds are allowed, because the player has to notice that its window has gone.
	ASSERT_TRUE(player.waitForExit(10000, status)) << "the player kept running without its window";
	EXPECT_EQ(0, status);
}
} // namespace

// Publishes the demo with vsync on and expects it to play, with at most a notice about vsync on
// standard error.
TEST(PlayerWindow, VsyncDocumentPlaysWithOpenGLWhereTheServerRefusesIt)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	TempFile published("vsync");
	const SCommandResult publish = runCommand(
	    quoted(Publisher) + " " + quoted(std::string(TENVARA_BIN_DIR) + "/tenvara-demo") + " -o " +
	    quoted(published.Path) + " --vsync on");
	ASSERT_EQ(0, publish.Status) << publish.Output;
	TempFile errors("vsync.err");
	CChildProcess player(withErrorsTo(published.Path, errors.Path), true);
	expectWindowThenEscape(player, "^Tenvara Demo - Testing",
	                       "Tenvara Demo - Testing. Press ESCAPE to close", "800x600");
	// The file is read only after expectWindowThenEscape has waited for the exit, so all output is
	// in it.
	const std::string text = readText(errors.Path);
	// Any X protocol error printed by the display library would appear here.
	EXPECT_EQ(std::string::npos, text.find("X Error")) << text;
	// Xvfb refuses the swap interval; a server that accepts it leaves no line at all.
	EXPECT_TRUE(text.empty() || text.find("playing without it") != std::string::npos) << text;
}

TEST(PlayerWindow, WindowDestroyedFromOutsideEndsThePlayerCleanly)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	struct Case
	{
		const char* Driver;
		// Focused windows keep drawing frames; unfocused ones stay idle until the window is
		// destroyed.
		bool Focused; // drawing frames when destroyed, or idle
	};
	const Case cases[] = {
	    {"burnings", true}, {"burnings", false}, {"opengl", true}, {"opengl", false}};
	for (const Case& c : cases)
	{
		// Labels failures with the case, for example "opengl idle".
		SCOPED_TRACE(std::string(c.Driver) + (c.Focused ? " drawing" : " idle"));
		// The file name depends only on the driver, so both focus cases of one driver reuse it;
		// the previous player has already ended by then.
		TempFile published(std::string("closed_") + c.Driver);
		publishDocument(published, "Closed", 0xFF445566, std::string("--driver ") + c.Driver);
		TempFile errors("closed.err");
		CChildProcess player(withErrorsTo(published.Path, errors.Path), true);
		const std::string window = findWindowOf(published);
		ASSERT_FALSE(window.empty());
		if (c.Focused)
		{
			EXPECT_EQ(0, runCommand("xdotool windowfocus --sync " + window).Status);
		}
		// Gives the player 300 ms in its drawing or idle state before the window is destroyed
		// under it.
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		expectEndOnWindowClose(player, window);
		const std::string text = readText(errors.Path);
		EXPECT_EQ(std::string::npos, text.find("X Error")) << text;
		// Beyond X errors, no line containing "refused" may appear when the window is destroyed.
		EXPECT_EQ(std::string::npos, text.find("refused")) << text;
	}
}

TEST(PlayerWindow, WindowWithoutFocusShowsTheStartScene)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	TempFile published("unfocused");
	// The background 0xFF3366CC is chosen so that its low 24 bits, "3366CC", can be compared with
	// the screenshot below.
	publishDocument(published, "Unfocused", 0xFF3366CC, "--driver burnings");
	TempFile errors("unfocused.err");
	CChildProcess player(withErrorsTo(published.Path, errors.Path));
	const std::string window = findWindowOf(published);
	ASSERT_FALSE(window.empty());
	// Nothing gives the window the focus: the start scene's background must still
	// replace the black loading screen.
	TempFile picture("unfocused.png");
	std::string colour;
	// Polls up to 50 times at 100 ms, about 5 seconds, stopping as soon as the colour matches.
	for (int attempt = 0; attempt < 50 && colour != "3366CC"; ++attempt)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		// import captures the window into a PNG, and convert prints the pixel at (10,10) as hex
		// digits; only the first six characters are compared, so a failed command simply leads to
		// another attempt.
		const SCommandResult shot =
		    runCommand("import -window " + window + " " + quoted(picture.Path) + " && convert " +
		               quoted(picture.Path) + " -format '%[hex:p{10,10}]' info:");
		colour = shot.Output.substr(0, 6);
	}
	EXPECT_EQ("3366CC", colour);
	expectEndOnWindowClose(player, window);
}

TEST(PlayerWindow, CaptionOutsideAsciiIsTheTitleInTheCLocale)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	TempFile published("caption");
	// 8-bit caption bytes, not UTF-8: each byte is one character.
	publishDocument(published,
	                "Caf\xE9 \xFC"
	                "ber",
	                0xFF000000, "--driver burnings");
	TempFile errors("caption.err");
	// The player runs in the C locale, so the caption cannot be interpreted through a multibyte
	// locale.
	CChildProcess player(withErrorsTo(published.Path, errors.Path, "LC_ALL=C "));
	const std::string window = findWindowOf(published);
	ASSERT_FALSE(window.empty());
	// Each non-ASCII caption byte must become a two-byte UTF-8 sequence in _NET_WM_NAME, for
	// example E9 becomes C3 A9.
	const std::string expected = "_NET_WM_NAME(UTF8_STRING) = \"Caf\xC3\xA9 \xC3\xBC"
	                             "ber - Testing. Press ESCAPE to close\"";
	SCommandResult properties;
	// Polls up to 50 times at 100 ms until the expected title is set.
	for (int attempt = 0; attempt < 50 && properties.Output.find(expected) == std::string::npos;
	     ++attempt)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		// xprop runs under a UTF-8 locale, and both properties are read in one call.
		properties = runCommand("LC_ALL=C.UTF-8 xprop -id " + window + " _NET_WM_NAME WM_CLASS");
	}
	EXPECT_NE(std::string::npos, properties.Output.find(expected)) << properties.Output;
	// WM_CLASS must hold the file's base name as the instance and "Tenvara" as the class.
	EXPECT_NE(std::string::npos, properties.Output.find("WM_CLASS(STRING) = \"" +
	                                                    instanceOf(published) + "\", \"Tenvara\""))
	    << properties.Output;
	expectEndOnWindowClose(player, window);
}

// Needs no display: a document published for driver 0 must end by itself without opening a window.
TEST(PlayerWindow, DocumentForTheNullDriverSaysSoAndEnds)
{
	TempFile published("null");
	publishDocument(published, "Null", 0xFF000000, "--driver 0");
	// timeout 20 ends a player that fails to exit, so the status check fails instead of hanging.
	const SCommandResult run = runCommand("timeout 20 " + quoted(published.Path));
	EXPECT_EQ(0, run.Status) << run.Output;
	EXPECT_NE(std::string::npos, run.Output.find("the document asks for no window")) << run.Output;
	// Exactly one newline means the notice is the only line printed.
	EXPECT_EQ(1, std::count(run.Output.begin(), run.Output.end(), '\n')) << run.Output;
}
