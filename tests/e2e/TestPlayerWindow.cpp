#include "../player/PlayerTestSupport.h"
#include "ProcessSupport.h"

namespace
{
const std::string Publisher = std::string(TENVARA_BIN_DIR) + "/tenvara-publish";
const std::string Player = std::string(TENVARA_BIN_DIR) + "/tenvara-player";

//! Finds the player's window by its title, reads title and size, gives it the input
//! focus (without a window manager it never becomes active by itself), presses Escape
//! and expects the player to exit with status 0.
void expectWindowThenEscape(CChildProcess& player, const std::string& titlePattern,
	const std::string& expectedTitle, const std::string& expectedSize)
{
	ASSERT_TRUE(player.started());
	const SCommandResult search = runCommand("timeout 30 xdotool search --sync --limit 1 --name " + quoted(titlePattern));
	ASSERT_EQ(0, search.Status) << search.Output;
	const std::string window = search.Output.substr(0, search.Output.find('\n'));

	const SCommandResult name = runCommand("xprop -id " + window + " WM_NAME");
	EXPECT_NE(std::string::npos, name.Output.find("\"" + expectedTitle + "\"")) << name.Output;
	const SCommandResult geometry = runCommand("xwininfo -id " + window);
	EXPECT_NE(std::string::npos, geometry.Output.find("Width: " + expectedSize.substr(0, expectedSize.find('x'))))
		<< geometry.Output;
	EXPECT_NE(std::string::npos, geometry.Output.find("Height: " + expectedSize.substr(expectedSize.find('x') + 1)))
		<< geometry.Output;

	EXPECT_EQ(0, runCommand("xdotool windowfocus --sync " + window).Status);
	// Let the loop draw a few frames with the focus before closing.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_EQ(0, runCommand("xdotool key Escape").Status);
	int status = -1;
	ASSERT_TRUE(player.waitForExit(30000, status)) << "the player did not end on Escape";
	EXPECT_EQ(0, status);
}

bool hasDisplay()
{
	return getenv("DISPLAY") != 0;
}
}

TEST(PlayerWindow, RepublishedForeignExecutableShowsItsCaptionAndEndsOnEscape)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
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
	input.write(publishBytes(builder.save(), foreign, 3000));
	TempFile published("e2e-published");
	const SCommandResult publish = runCommand(quoted(Publisher) + " " + quoted(input.Path) + " -o " + quoted(published.Path));
	ASSERT_EQ(0, publish.Status) << publish.Output;

	CChildProcess player({ published.Path, "-windowed" }, true);
	expectWindowThenEscape(player, "^E2E World - Testing", "E2E World - Testing. Press ESCAPE to close", "400x300");
}

TEST(PlayerWindow, BarePlayerOpensTheDefaultWindow)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	CChildProcess player({ Player }, true);
	expectWindowThenEscape(player, "^ - Testing. Press ESCAPE to close$", " - Testing. Press ESCAPE to close", "640x480");
}

TEST(PlayerWindow, DemoRunsWithTheSoftwareRendererAndEndsCleanly)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	TempFile demo("demo-software");
	const SCommandResult publish = runCommand(quoted(Publisher) + " " + quoted(std::string(TENVARA_BIN_DIR) + "/tenvara-demo")
		+ " -o " + quoted(demo.Path) + " --driver burnings");
	ASSERT_EQ(0, publish.Status) << publish.Output;
	CChildProcess player({ demo.Path, "-windowed" });
	expectWindowThenEscape(player, "^Tenvara Demo - Testing", "Tenvara Demo - Testing. Press ESCAPE to close", "800x600");
}
