#include "../player/PlayerTestSupport.h"
#include "ProcessSupport.h"

#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace
{
const std::string Publisher = std::string(TENVARA_BIN_DIR) + "/tenvara-publish";
const std::string Player = std::string(TENVARA_BIN_DIR) + "/tenvara-player";

Bytes readFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

SPlayerTrailer trailerOf(const Bytes& file)
{
	return CPlayerTrailer::decode(file.data() + file.size() - CPlayerTrailer::ByteSize);
}

Bytes sampleDocument()
{
	CDocumentBuilder builder;
	builder.setCaption("Published");
	builder.addScene("start", 0xFF204060);
	builder.Document->setStartSceneIndex(0);
	return builder.save();
}

//! Names in a directory that start with the prefix (leftover temporary files).
std::vector<std::string> filesStartingWith(const std::string& directory, const std::string& prefix)
{
	std::vector<std::string> names;
	if (DIR* dir = opendir(directory.c_str()))
	{
		while (dirent* entry = readdir(dir))
			if (std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0)
				names.push_back(entry->d_name);
		closedir(dir);
	}
	return names;
}
}

TEST(Publish, BareDocumentGetsOurPlayerAndTheDefaultTrailer)
{
	TempFile input("doc.drvl");
	TempFile output("published");
	const Bytes document = sampleDocument();
	input.write(document);

	const SCommandResult result = runCommand(quoted(Publisher) + " " + quoted(input.Path) + " -o " + quoted(output.Path));
	ASSERT_EQ(0, result.Status) << result.Output;
	const Bytes player = readFile(Player);
	const Bytes published = readFile(output.Path);
	ASSERT_EQ(player.size() + document.size() + 48, published.size());
	EXPECT_TRUE(std::equal(player.begin(), player.end(), published.begin()));
	EXPECT_TRUE(std::equal(document.begin(), document.end(), published.begin() + player.size()));

	const SPlayerTrailer t = trailerOf(published);
	SPlayerTrailer expected = CPlayerTrailer::makePublished(5);
	expected.DocumentOffset = (irr::u32)player.size();
	expected.DocumentSize = (irr::u32)document.size();
	EXPECT_EQ(0, memcmp(&expected, &t, sizeof(t)));

	struct stat info;
	ASSERT_EQ(0, stat(output.Path.c_str(), &info));
	EXPECT_TRUE(info.st_mode & S_IXUSR);
}

TEST(Publish, PublishedExecutableIsRepublishedKeepingItsSettingsUnlessOptionsChangeThem)
{
	// A player of another platform: foreign bytes, the document, its own trailer.
	SPlayerTrailer foreign = CPlayerTrailer::makePublished(4);
	foreign.WindowWidth = 800;
	foreign.WindowHeight = 600;
	foreign.Bits = 32;
	foreign.Fullscreen = 1;
	const Bytes document = sampleDocument();
	TempFile input("foreign.exe");
	input.write(publishBytes(document, foreign, 5000));
	TempFile output("linux");

	const SCommandResult result = runCommand(quoted(Publisher) + " " + quoted(input.Path) + " -o " + quoted(output.Path)
		+ " --width=1024 --fullscreen off --driver burnings --anti-alias yes");
	ASSERT_EQ(0, result.Status) << result.Output;
	const Bytes published = readFile(output.Path);
	const SPlayerTrailer t = trailerOf(published);
	EXPECT_EQ(readFile(Player).size(), t.DocumentOffset);
	ASSERT_EQ(document.size(), t.DocumentSize);
	EXPECT_TRUE(std::equal(document.begin(), document.end(), published.begin() + t.DocumentOffset));
	EXPECT_EQ(1024, t.WindowWidth);
	EXPECT_EQ(600, t.WindowHeight);
	EXPECT_EQ(32, t.Bits);
	EXPECT_EQ(0, t.Fullscreen);
	EXPECT_EQ(2, t.DriverType);
	EXPECT_EQ(1, t.AntiAlias);

	// The output of the publisher can itself be published again.
	TempFile again("again");
	ASSERT_EQ(0, runCommand(quoted(Publisher) + " " + quoted(output.Path) + " -o " + quoted(again.Path)).Status);
	EXPECT_EQ(published, readFile(again.Path));
}

TEST(Publish, FailuresReportOneLineAndLeaveNoOutput)
{
	const Bytes document = sampleDocument();
	TempFile notADocument("plain.txt");
	notADocument.write(std::string(200, 'x'));
	TempFile tiny("tiny");
	tiny.write(std::string("abc"));
	TempFile truncated("truncated.exe");
	Bytes cut = publishBytes(document, CPlayerTrailer::makePublished(5));
	cut.resize(cut.size() - 10);
	truncated.write(cut);
	TempFile outside("outside.exe");
	SPlayerTrailer wide = CPlayerTrailer::makePublished(5);
	Bytes far = publishBytes(document, wide);
	far[far.size() - 48 + 8] = 0xFF; // document size far past the end
	far[far.size() - 48 + 10] = 0x7F;
	outside.write(far);
	TempFile noDocument("nodoc.exe");
	Bytes wrongTarget = publishBytes(document, wide);
	wrongTarget[1000] = 'X'; // the bytes the trailer names are no document
	noDocument.write(wrongTarget);
	TempFile good("good.drvl");
	good.write(document);

	const std::string directory = testing::TempDir();
	const std::string output = directory + "tenvara_publish_failure_out";
	struct Case
	{
		const char* Name;
		std::string Arguments;
		std::string Message;
	};
	const Case cases[] = {
		{ "missing input", quoted(directory + "no_such_input") + " -o " + quoted(output), "No such file" },
		{ "not a document", quoted(notADocument.Path) + " -o " + quoted(output), "holds no document" },
		{ "too short for anything", quoted(tiny.Path) + " -o " + quoted(output), "holds no document" },
		{ "truncated trailer", quoted(truncated.Path) + " -o " + quoted(output), "truncated" },
		{ "offsets outside the file", quoted(outside.Path) + " -o " + quoted(output), "outside the file" },
		{ "trailer points at no document", quoted(noDocument.Path) + " -o " + quoted(output), "holds no document" },
		{ "unwritable output", quoted(good.Path) + " -o " + quoted(directory + "no_such_dir/out"), "cannot write" },
		{ "missing player", quoted(good.Path) + " -o " + quoted(output) + " --player " + quoted(directory + "nothing"), "player" },
		{ "bad option value", quoted(good.Path) + " -o " + quoted(output) + " --driver 9", "invalid value" },
		{ "no output", quoted(good.Path), "no output" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		const SCommandResult result = runCommand(quoted(Publisher) + " " + c.Arguments);
		EXPECT_NE(0, result.Status);
		EXPECT_NE(std::string::npos, result.Output.find(c.Message)) << result.Output;
		EXPECT_EQ(1, std::count(result.Output.begin(), result.Output.end(), '\n')) << result.Output;
		EXPECT_FALSE(exists(output));
		EXPECT_TRUE(filesStartingWith(directory, "tenvara_publish_failure_out").empty());
	}
}
