#include "support/ProcessSupport.h"

#include <gtest/gtest.h>

namespace
{
const std::string Player = std::string(TENVARA_BIN_DIR) + "/tenvara-player";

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
