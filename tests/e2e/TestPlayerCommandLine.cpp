#include "DirectPlaySupport.h"
#include "support/ProcessSupport.h"

#include <gtest/gtest.h>

namespace
{
const std::string Player = std::string(TENVARA_BIN_DIR) + "/tenvara-player";
const std::string Demo = std::string(TENVARA_BIN_DIR) + "/tenvara-demo";
const std::string DemoDocument = std::string(TENVARA_BIN_DIR) + "/../examples/demo/demo.drvl";
const std::string TestingCaption = " - Testing. Press ESCAPE to close";

Bytes readBytes(const std::string& path)
{
	Bytes bytes;
	if (FILE* f = fopen(path.c_str(), "rb"))
	{
		irr::u8 buffer[65536];
		size_t got;
		while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
			bytes.insert(bytes.end(), buffer, buffer + got);
		fclose(f);
	}
	return bytes;
}

//! Runs a command with its standard output thrown away: the result holds what it wrote
//! on standard error.
SCommandResult runForStandardError(const std::string& command)
{
	return runCommand("(" + command + " 2>&1 >/dev/null)");
}

//! Starts the bare player (no document) under a sound setup that has no output device
//! whatever the machine has (OpenAL limited to ALSA, ALSA without any configuration),
//! waits until its start-up has reached the command-line script (up to a minute, start-up
//! is slow under the sanitizers), then ends it. The output is "running\n" or "ended\n"
//! (whether the player was still alive then), followed by what it wrote on standard error.
SCommandResult runUntilScriptStage(const std::string& arguments)
{
	return runCommand("f=$(mktemp); "
	                  "env -u ALSOFT_LOGLEVEL ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH=/dev/null "
	                  "ASAN_OPTIONS=detect_leaks=0 " +
	                  quoted(Player) + " " + arguments +
	                  " 2>$f >/dev/null & p=$!; "
	                  "for i in $(seq 600); do grep -q 'script file' $f && break; kill -0 $p "
	                  "2>/dev/null || break; sleep 0.1; done; "
	                  "sleep 0.5; if kill -0 $p 2>/dev/null; then echo running; kill -KILL $p; "
	                  "else echo ended; fi; "
	                  "wait $p 2>/dev/null; cat $f; rm -f $f");
}

size_t occurrences(const std::string& text, const std::string& part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		++count;
	return count;
}
} // namespace

TEST(PlayerCommandLine, HelpAndVersionPrintAndExitZero)
{
	const SCommandResult help = runCommand(quoted(Player) + " --help");
	EXPECT_EQ(0, help.Status);
	EXPECT_EQ(0u, help.Output.find("Usage: " + Player + " [-debug] [-windowed] [-script:FILE]\n"))
	    << help.Output;
	const SCommandResult version = runCommand(quoted(Player) + " --version");
	EXPECT_EQ(0, version.Status);
	EXPECT_EQ(0u, version.Output.find("Tenvara player ")) << version.Output;
	EXPECT_EQ(1u, occurrences(version.Output, "\n")) << version.Output;
}

TEST(PlayerCommandLine, EveryToolAnswersHelpAndVersion)
{
	for (const char* tool : {"tenvara-player", "tenvara-publish", "tenvara-inspect", "tenvara-sq"})
	{
		const std::string program = quoted(std::string(TENVARA_BIN_DIR) + "/" + tool);
		const SCommandResult help = runCommand(program + " --help");
		EXPECT_EQ(0, help.Status) << tool;
		EXPECT_NE(std::string::npos, help.Output.find("sage: ")) << tool << ": " << help.Output;
		const SCommandResult version = runCommand(program + " --version");
		EXPECT_EQ(0, version.Status) << tool;
		EXPECT_EQ(1u, occurrences(version.Output, "\n")) << tool << ": " << version.Output;
		EXPECT_EQ(0u, occurrences(version.Output, "unknown")) << tool << ": " << version.Output;
	}
	// A script whose name begins with a dash runs after "--".
	const std::string name = "-dash_" + std::to_string(getpid()) + ".nut";
	const std::string directory = testing::TempDir();
	const SCommandResult dashed = runCommand(
	    "cd " + quoted(directory) + " && printf 'print(\"ran \" + vargv[0]);' > ./" + quoted(name) +
	    " && " + quoted(std::string(TENVARA_BIN_DIR) + "/tenvara-sq") + " -- " + quoted(name) +
	    " --version; s=$?; rm -f ./" + quoted(name) + "; exit $s");
	EXPECT_EQ(0, dashed.Status);
	EXPECT_EQ("ran --version\n", dashed.Output);
}

TEST(PlayerCommandLine, DirectoryScriptAndMissingSoundDeviceGiveOneLineEachAndThePlayerRuns)
{
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "needs a display";
	const std::string warning = "Warning: could not open script file /tmp (is a directory)\n";

	const SCommandResult quiet = runUntilScriptStage("-script:/tmp");
	EXPECT_EQ("running\n" + warning, quiet.Output)
	    << "only the warning, none of the sound libraries' lines";

	const SCommandResult debug = runUntilScriptStage("-debug -script:/tmp");
	EXPECT_EQ(0u, debug.Output.find("running\n")) << debug.Output;
	EXPECT_EQ(1u, occurrences(debug.Output, warning)) << debug.Output;
	EXPECT_EQ(1u, occurrences(debug.Output,
	                          "No sound output device could be opened: playing without sound\n"))
	    << debug.Output;
	EXPECT_EQ(0u, occurrences(debug.Output, "ALSA lib")) << debug.Output;
	EXPECT_EQ(0u, occurrences(debug.Output, "AL lib")) << debug.Output;
}

TEST(PlayerCommandLine, NoWindowGivesOneLineWhyAndExitStatusZero)
{
	struct Case
	{
		std::string Command;
		std::string Line;
	};
	const std::string noDisplay = "env -u DISPLAY ";
	const std::string unset =
	    ": no window: DISPLAY is not set; start the player in a graphical session (or under "
	    "xvfb-run)\n";
	const std::string unreachable =
	    ": no window: the X display ':4711' cannot be opened; check that its server runs and "
	    "lets this user in (xauth)\n";
	const Case cases[] = {
	    {noDisplay + quoted(Player), "tenvara-player" + unset},
	    {noDisplay + quoted(Player) + " " + quoted(DemoDocument), "tenvara-player" + unset},
	    {noDisplay + quoted(Demo) + " -windowed", "tenvara-demo" + unset},
	    {"env DISPLAY= " + quoted(Demo), "tenvara-demo" + unset},
	    // A published player ignores a document argument: the file is not even looked at.
	    {noDisplay + quoted(Demo) + " /nonexistent.drvl --width=x", "tenvara-demo" + unset},
	    {"env DISPLAY=:4711 " + quoted(Player) + " " + quoted(DemoDocument),
	     "tenvara-player" + unreachable},
	};
	for (const Case& c : cases)
	{
		const SCommandResult result = runForStandardError(c.Command);
		EXPECT_EQ(0, result.Status) << c.Command;
		EXPECT_EQ(c.Line, result.Output) << c.Command;
	}

	// A display without GLX: OpenGL gives no window, and nothing follows it on Linux. The
	// server must not reset between the player's connections (it refuses them meanwhile).
	const SCommandResult noGlx =
	    runCommand("xvfb-run -a -s '-noreset -screen 0 640x480x24 -extension GLX' sh -c " +
	               quoted(quoted(Player) + " " + quoted(DemoDocument) + " 2>&1 >/dev/null; " +
	                      quoted(Demo) + " 2>&1 >/dev/null"));
	EXPECT_EQ(0, noGlx.Status) << noGlx.Output;
	const std::string glx = " gave no window for OpenGL (it needs a working GLX); the software "
	                        "renderer needs nothing of the display: ";
	EXPECT_EQ(2u, occurrences(noGlx.Output, "\n")) << noGlx.Output;
	EXPECT_EQ(1u, occurrences(noGlx.Output, glx + "add --driver 2\n")) << noGlx.Output;
	EXPECT_EQ(1u, occurrences(noGlx.Output, glx + "publish the document with tenvara-publish "
	                                              "--driver 2\n"))
	    << noGlx.Output;
	EXPECT_EQ(0u, noGlx.Output.find("tenvara-player: no window: the X display ':")) << noGlx.Output;
}

TEST(PlayerCommandLine, DocumentFileThatCannotBePlayedIsRefusedInOneLine)
{
	TempFile text("not-a-document.txt");
	text.write(std::string("just some words, no document and no trailer\n"));
	TempFile cut("cut-published");
	const Bytes demo = readBytes(Demo);
	ASSERT_GT(demo.size(), 100u);
	cut.write(Bytes(demo.begin(), demo.end() - 20));

	struct Case
	{
		std::string Arguments;
		int Status;
		std::string Line;
	};
	const Case cases[] = {
	    {"/nonexistent/x.drvl", 1, "/nonexistent/x.drvl: No such file or directory"},
	    {"/tmp", 1, "/tmp: is a directory"},
	    {quoted(text.Path), 1,
	     text.Path + ": holds no document (neither a document nor a published player)"},
	    {quoted(cut.Path), 1,
	     cut.Path + ": holds no document (neither a document nor a published player)"},
	    {"--width abc " + quoted(DemoDocument), 2, "invalid value for --width: 'abc' (see --help)"},
	    {quoted(DemoDocument) + " --driver=vulkan", 2,
	     "invalid value for --driver: 'vulkan' (see --help)"},
	    {quoted(DemoDocument) + " --height", 2, "--height needs a value (see --help)"},
	    {quoted(DemoDocument) + " other.drvl", 2,
	     "more than one document: '" + DemoDocument + "' and 'other.drvl' (see --help)"},
	};
	for (const Case& c : cases)
	{
		// No display is needed: the file is refused before any window is asked for.
		const SCommandResult result =
		    runForStandardError("env -u DISPLAY " + quoted(Player) + " " + c.Arguments);
		EXPECT_EQ(c.Status, result.Status) << c.Arguments;
		EXPECT_EQ("tenvara-player: " + c.Line + "\n", result.Output) << c.Arguments;
	}
}

TEST(PlayerCommandLine, PlaysDocumentFileOrPublishedPlayerWithItsWindowSettings)
{
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "needs a display";
	struct Case
	{
		std::vector<std::string> Arguments;
		std::string Size;
	};
	const Case cases[] = {
	    // A bare document gets what a default publish gives it: 640x480.
	    {{DemoDocument, "-windowed"}, "640x480"},
	    // A published player keeps the size of its trailer.
	    {{Demo, "-windowed"}, "800x600"},
	    // Options change single settings, here with the software renderer.
	    {{"--width", "320", "--height=240", "--driver", "burnings", "--", DemoDocument}, "320x240"},
	};
	int index = 0;
	for (const Case& c : cases)
	{
		CDirectPlay play(Player, c.Arguments, "direct" + std::to_string(index++));
		const std::string failure = play.waitForWindow();
		ASSERT_EQ("", failure) << c.Arguments.front();
		EXPECT_EQ(c.Size, play.size()) << c.Arguments.front();
		// The document has been read: its caption stands before the player's own text.
		bool loaded = false;
		for (int i = 0; i < 600 && !loaded; ++i, usleep(100 * 1000))
		{
			const std::string caption = play.caption();
			loaded = caption.size() > TestingCaption.size() &&
			         caption.compare(caption.size() - TestingCaption.size(), TestingCaption.size(),
			                         TestingCaption) == 0;
		}
		EXPECT_TRUE(loaded) << play.caption();
	}
}
