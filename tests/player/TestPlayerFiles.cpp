/*
 * Checks how the player reads its command line and files from disk. CFifoWriter creates a named
 * pipe and feeds it text from a second thread, so the tests open a real FIFO, and readAll drains
 * an io::IReadFile. The disk test calls CDiskReadFile::open directly and checks what it reads,
 * which paths it refuses and the reason it reports. The script-file test starts a whole player
 * with -script: paths of each kind and reads back what its script engine executed.
 */
#include "support/PlayerTestSupport.h"

#include "CCommandLine.h"
#include "CDiskReadFile.h"

#include <algorithm>
#include <sys/stat.h>
#include <thread>

using namespace irr;

namespace
{
//! A FIFO in the test's directory; a thread writes the text into it once a reader opens it.
class CFifoWriter
{
public:
	// Any leftover node at the path is removed first so mkfifo can create it, and the pid in the
	// name keeps concurrent test processes apart. The writer's fopen blocks until a reader opens
	// the FIFO, so the text is written only once the code under test opens it.
	explicit CFifoWriter(const std::string& text)
	    : Path(testing::TempDir() + "tenvara_fifo_" + std::to_string(getpid()))
	{
		remove(Path.c_str());
		Made = mkfifo(Path.c_str(), 0600) == 0;
		if (Made)
			Writer = std::thread(
			    [this, text]
			    {
				    if (FILE* f = fopen(Path.c_str(), "wb"))
				    {
					    fwrite(text.data(), 1, text.size(), f);
					    fclose(f);
				    }
			    });
	}
	// Joining before removal waits for the writer thread to finish with the path.
	~CFifoWriter()
	{
		if (Writer.joinable())
			Writer.join();
		remove(Path.c_str());
	}

	const std::string Path;
	bool Made = false;

private:
	std::thread Writer;
};

// The string is sized by getSize, then shrunk to the count actually read, with a negative result
// clamped to zero.
std::string readAll(io::IReadFile* file)
{
	std::string text((size_t)file->getSize(), 0);
	text.resize((size_t)std::max(0, file->read(&text[0], (u32)text.size())));
	return text;
}
} // namespace

TEST(CommandLine, HelpAndVersionOnlyAsTheWholeCommandLine)
{
	struct Case
	{
		std::vector<const char*> Args;
		CCommandLine::E_REQUEST Request;
		bool Debug;
	};
	const Case cases[] = {
	    {{"--help"}, CCommandLine::ER_HELP, false},
	    {{"--version"}, CCommandLine::ER_VERSION, false},
	    {{"--help", "-debug"}, CCommandLine::ER_PLAY, true},
	    {{"-debug", "--version"}, CCommandLine::ER_PLAY, true},
	    {{"-help"}, CCommandLine::ER_PLAY, false},
	    {{"--HELP"}, CCommandLine::ER_PLAY, false},
	};
	// --help and --version count only as the sole argument: beside -debug the player plays, and
	// single-dash or uppercase spellings are not recognised.
	for (const Case& c : cases)
	{
		std::vector<const char*> argv = {"tenvara-player"};
		argv.insert(argv.end(), c.Args.begin(), c.Args.end());
		CCommandLine line;
		line.parse((int)argv.size(), argv.data());
		EXPECT_EQ(c.Request, line.getRequest()) << c.Args[0];
		EXPECT_EQ(c.Debug, line.isDebug()) << c.Args[0];
	}
	// The usage text must begin with the program name passed in.
	const std::string usage = CCommandLine::getUsage("./world").c_str();
	EXPECT_EQ(0u, usage.find("Usage: ./world [-debug] [-windowed] [-script:FILE]\n"));
}

TEST(DiskReadFile, RegularFilesPipesAndDevicesAreReadDirectoriesAndEndlessStreamsRefused)
{
	TempFile regular("regular.bin");
	regular.write(std::string("0123456789"));
	core::stringc refusal = "unset";
	CDiskReadFile* file = CDiskReadFile::open(regular.Path.c_str(), &refusal);
	ASSERT_NE(nullptr, file);
	EXPECT_STREQ("", refusal.c_str());
	EXPECT_EQ(10, file->getSize());
	// After seek(7), an 8-byte read returns only the 3 remaining bytes and leaves the position at
	// 10. seek(11) lies past the end, and a relative -11 from 10 would give -1, so both fail,
	// while -4 lands on 6.
	EXPECT_TRUE(file->seek(7));
	char tail[8] = {};
	EXPECT_EQ(3, file->read(tail, sizeof(tail)));
	EXPECT_STREQ("789", tail);
	EXPECT_FALSE(file->seek(11));
	EXPECT_FALSE(file->seek(-11, true));
	EXPECT_TRUE(file->seek(-4, true));
	EXPECT_EQ(6, file->getPos());
	file->drop();

	CFifoWriter fifo("through a pipe");
	ASSERT_TRUE(fifo.Made);
	file = CDiskReadFile::open(fifo.Path.c_str(), &refusal);
	ASSERT_NE(nullptr, file);
	// The whole pipe text is read, and seeking back to 10 afterwards still works, so the file is
	// expected to hold the stream once it has been read.
	EXPECT_EQ("through a pipe", readAll(file));
	EXPECT_TRUE(file->seek(10));
	char word[8] = {};
	EXPECT_EQ(4, file->read(word, sizeof(word)));
	EXPECT_STREQ("pipe", word);
	file->drop();

	file = CDiskReadFile::open("/dev/null", &refusal);
	ASSERT_NE(nullptr, file);
	EXPECT_EQ(0, file->getSize());
	file->drop();

	struct Refused
	{
		std::string Path;
		const char* Reason;
	};
	// Each refusal reason is checked, and refusal is reset before every open so that each result
	// comes from that call alone. A missing file gives null with no reason text.
	const Refused refused[] = {
	    {testing::TempDir(), "is a directory"},
	    {"/", "is a directory"},
	    {"/dev/zero", "gives more than 64 MiB"},
	    {testing::TempDir() + "tenvara_no_such_file", ""},
	};
	for (const Refused& r : refused)
	{
		refusal = "unset";
		EXPECT_EQ(nullptr, CDiskReadFile::open(r.Path.c_str(), &refusal)) << r.Path;
		EXPECT_EQ(core::stringc(r.Reason), refusal) << r.Path;
	}
}

TEST(ScriptFile, DirectoriesAreRefusedWithAWarningPipesAndDevicesAreRead)
{
	CDocumentBuilder builder;
	builder.Document->setScriptText("document()");
	const Bytes exe = publishBytes(builder.save(), publishedTrailer());
	const std::string directory = testing::TempDir();
	const std::string directoryWarning =
	    "Warning: could not open script file " + directory + " (is a directory)";

	struct Case
	{
		const char* Name;
		std::string Path;
		std::string Executed;
		std::string Warning;
	};
	// The directory is refused with a warning and the document's script runs instead. The FIFO's
	// text replaces it. /dev/null opens but is empty, which keeps the document's script without a
	// warning.
	CFifoWriter fifo("fromPipe()");
	ASSERT_TRUE(fifo.Made);
	const Case cases[] = {
	    {"directory", directory, "execute:document()", directoryWarning},
	    {"fifo", fifo.Path, "execute:fromPipe()", ""},
	    {"empty device", "/dev/null", "execute:document()", ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		CPlayerRun run(exe, true, false, c.Path.c_str(),
		               [](CTestPlatform& p) { p.WithScriptEngine = true; });
		ASSERT_NE(nullptr, run.Platform.Script);
		EXPECT_EQ(std::vector<std::string>{c.Executed}, run.Platform.Script->Calls);
		const std::vector<std::string> lines = run.consoleLines();
		const bool warned = std::find(lines.begin(), lines.end(), directoryWarning) != lines.end();
		EXPECT_EQ(!c.Warning.empty(), warned);
	}
}
