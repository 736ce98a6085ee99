/*
 * Checks what the player writes to its debug console and to standard error. Standard error is
 * redirected at the descriptor level into a temporary file and read back on restore, while
 * CPlayerRun starts a player on published document bytes, with or without debugging, and hands out
 * its console lines. Tests compare whole lines, so each expected message must match a line exactly
 * and appear once.
 */
#include "support/PlayerTestSupport.h"

#include "nodes/CDravelMeshSceneNode.h"

#include <algorithm>
#include <fcntl.h>

using namespace irr;

namespace
{
const char NoSoundLine[] = "No sound output device could be opened: playing without sound";

//! Sends everything written to standard error into a file while it lives.
class CCapturedStandardError
{
public:
	// Flushes stdio first so that earlier buffered output does not land in the file, keeps a copy
	// of descriptor 2, then points descriptor 2 at the file.
	CCapturedStandardError() : File("stderr.txt")
	{
		fflush(stderr);
		Saved = dup(2);
		const int target = open(File.Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		dup2(target, 2);
		close(target);
	}
	~CCapturedStandardError() { restore(); }

	//! Restores standard error and returns what was written meanwhile.
	std::string restore()
	{
		// Saved being -1 makes a second restore, such as the destructor's after an explicit one,
		// only reread the file.
		if (Saved >= 0)
		{
			fflush(stderr);
			dup2(Saved, 2);
			close(Saved);
			Saved = -1;
		}
		std::string text;
		if (FILE* f = fopen(File.Path.c_str(), "rb"))
		{
			char buffer[4096];
			size_t got;
			while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
				text.append(buffer, got);
			fclose(f);
		}
		return text;
	}

private:
	TempFile File;
	int Saved = -1;
};

std::vector<std::string> splitLines(const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	// Only text ended by a newline counts: "a\nb" yields just "a".
	for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
	{
		lines.push_back(text.substr(start, end - start));
		start = end + 1;
	}
	return lines;
}

size_t countOf(const std::vector<std::string>& lines, const std::string& line)
{
	return (size_t)std::count(lines.begin(), lines.end(), line);
}

//! A start scene with one mesh node whose two buffers name the same texture, which only
//! the builder's device has.
Bytes documentNamingAMissingTexture(const char* textureName)
{
	CDocumentBuilder builder;
	CDravel3DScene* scene = builder.addScene("start", 0xFF000000);
	scene::ISceneManager* smgr = scene->getSceneManager();
	video::ITexture* texture =
	    builder.Device->getVideoDriver()->addTexture(core::dimension2du(2, 2), textureName);
	CDravelMeshSceneNode* node = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 1);
	scene::SMesh* mesh = new scene::SMesh();
	for (int i = 0; i < 2; ++i)
	{
		scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
		// One vertex and one index keep each buffer minimal.
		buffer->Vertices.push_back(video::S3DVertex());
		buffer->Indices.push_back(0);
		buffer->Material.setTexture(0, texture);
		mesh->addMeshBuffer(buffer);
		buffer->drop();
	}
	node->setOwnedMesh(mesh);
	mesh->drop();
	node->drop();
	builder.Document->setStartSceneIndex(0);
	return publishBytes(builder.save(), publishedTrailer());
}

//! A platform whose sound engine start logs lines through the engine, before the
//! console exists.
class CLoggingPlatform : public CTestPlatform
{
public:
	irr::sound::ISoundEngine* createSoundEngine() override
	{
		// Logs forty lines during construction, before the null engine makes the player log the
		// no-sound line.
		for (int i = 0; i < 40; ++i)
			CPlayer::getPlayer()->getDevice()->getLogger()->log(
			    ("early " + std::to_string(i)).c_str());
		return 0;
	}
};
} // namespace

TEST(DebugOutput, LinesLoggedBeforeTheConsoleAreShownAndEveryLineGoesToStandardError)
{
	const Bytes exe = documentNamingAMissingTexture("tenvara-missing-wall.png");
	const std::string missing = "Texture not found: tenvara-missing-wall.png";

	CCapturedStandardError quietRun;
	{
		// Without debugging, even printToConsole must leave standard error empty.
		CPlayerRun run(exe, false);
		run->printToConsole(L"not shown anywhere");
	}
	EXPECT_EQ("", quietRun.restore()) << "without -debug nothing reaches standard error";

	CCapturedStandardError debugRun;
	std::vector<std::string> lines;
	{
		CPlayerRun run(exe, true);
		lines = run.consoleLines();
		EXPECT_TRUE(run->getDebugConsole()->isVisible());
		run->printToConsole(L"after start");
	}
	const std::string written = debugRun.restore();
	ASSERT_FALSE(lines.empty());
	// The header heads the console but, as checked below, never reaches standard error.
	EXPECT_EQ("Tenvara Debug Console", lines.front());
	EXPECT_EQ(1u, countOf(lines, NoSoundLine));
	EXPECT_EQ(1u, countOf(lines, missing)) << "logged once although two materials name it";
	for (const std::string& line : {std::string(NoSoundLine), missing, std::string("after start")})
		EXPECT_NE(std::string::npos, written.find(line + "\n")) << line;
	EXPECT_EQ(std::string::npos, written.find("Tenvara Debug Console"));
}

TEST(DebugOutput, EarlyLinesKeepOnlyWhatTheConsoleCanShow)
{
	// The executable path names an empty file, so no document follows the player.
	TempFile exe("exe");
	exe.write(Bytes());
	CLoggingPlatform platform;
	platform.ExecutablePath = exe.Path;
	CCapturedStandardError captured;
	CPlayer* player = new CPlayer(true, false, 0, &platform);
	gui::IGUIListBox* console = player->getDebugConsole();
	ASSERT_NE(nullptr, console);
	// Of the 40 early lines only the last 30, early 10 to early 39, stay at indices 0 to 29, with
	// the no-sound line at 30 and selected.
	EXPECT_EQ(31u, console->getItemCount());
	EXPECT_EQ(NoSoundLine, narrow(console->getListItem(30)));
	EXPECT_EQ("early 10", narrow(console->getListItem(0)));
	EXPECT_EQ(30, console->getSelected());
	delete player;
	const std::string written = captured.restore();
	EXPECT_NE(std::string::npos, written.find("early 0\n")) << "standard error misses nothing";
}

TEST(DebugOutput, StandardErrorGetsUtf8WithOneLinePerConsoleItem)
{
	struct Case
	{
		std::wstring Text;
		std::string Written;
	};
	// Each wide text must reach standard error as UTF-8 with one trailing newline; newline,
	// carriage return and escape each turn into a space, and an unpaired surrogate becomes a fixed
	// replacement sequence.
	const Case cases[] = {
	    {L"Caf\xE9 \xFC"
	     L"ber",
	     "Caf\xC3\xA9 \xC3\xBC"
	     "ber\n"},
	    {L"two\nlines\r\x1B[2J", "two lines  [2J\n"},
	    {L"\x4E2D \x1F600", "\xE4\xB8\xAD \xF0\x9F\x98\x80\n"},
	    {L"\xD800", "\xEF\xBF\xBD\n"},
	};
	// A player with no document and with debugging on.
	CPlayerRun run(Bytes(), true);
	for (const Case& c : cases)
	{
		CCapturedStandardError captured;
		run->printToConsole(c.Text.c_str());
		EXPECT_EQ(c.Written, captured.restore());
	}
	// Engine log bytes are widened one by one, so 0xE9 arrives as U+00E9.
	CCapturedStandardError captured;
	run->getDevice()->getLogger()->log("Caf\xE9", ELL_WARNING);
	EXPECT_EQ("Caf\xC3\xA9\n", captured.restore());
}

TEST(DebugOutput, ADocumentThatDoesNotLoadSaysWhyAndThePlayerStillOpensItsWindow)
{
	CDocumentBuilder builder;
	builder.addScene("start", 0xFF000000);
	Bytes newer = builder.save();
	ASSERT_GT(newer.size(), 8u);
	newer[4] = '9'; // version "9220": made by a newer program

	struct SCase
	{
		Bytes Document;
		std::string Line;
	};
	// Two documents that fail to load, each paired with the one line it must produce.
	const SCase cases[] = {
	    {Bytes{'n', 'o', 't', ' ', 'a', ' ', 'd', 'o', 'c', 'u', 'm', 'e', 'n', 't'},
	     "The data appended to the player is not a document or is damaged"},
	    {newer, "The document was made for a newer player and cannot be shown"},
	};
	for (const SCase& c : cases)
	{
		// With or without debugging, the reason reaches standard error exactly once; with
		// debugging, the console also shows it once.
		for (const bool debug : {false, true})
		{
			CCapturedStandardError captured;
			std::vector<std::string> lines;
			{
				CPlayerRun run(publishBytes(c.Document, publishedTrailer()), debug);
				EXPECT_NE(nullptr, run->getDevice()) << "the empty window still opens";
				if (debug)
					lines = run.consoleLines();
			}
			const std::string written = captured.restore();
			EXPECT_EQ(1u, countOf(splitLines(written), c.Line)) << c.Line << "\n" << written;
			if (debug)
			{
				EXPECT_EQ(1u, countOf(lines, c.Line)) << c.Line;
			}
		}
	}
}
