/*
 * End-to-end tests of the publisher, which writes a player executable followed by a document and a
 * 48-byte trailer that gives the document's offset, size and window settings. They check that
 * layout, the republishing of already published files, option spellings and ranges, and how
 * failures and unusual outputs are handled. Small helpers read and write whole files, stat paths
 * with or without following links, and create a scratch directory whose sorted listing shows
 * whether anything was left behind. Each test runs the publisher through the shell, sometimes with
 * a prefix such as umask or ulimit. It then checks the exit status and that any error is a single
 * line containing a known phrase, and it compares the files on disk before and after.
 */
#include "support/PlayerTestSupport.h"
#include "support/ProcessSupport.h"

#include <algorithm>
#include <dirent.h>
#include <elf.h>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

namespace
{
const std::string Publisher = std::string(TENVARA_BIN_DIR) + "/tenvara-publish";
const std::string Player = std::string(TENVARA_BIN_DIR) + "/tenvara-player";

//! The whole file, read in one go (players are megabytes: a byte at a time is slow in the
//! unoptimised test build).
Bytes readFile(const std::string& path)
{
	// ios::ate opens at the end, so tellg gives the size to allocate before seeking back; a file
	// that cannot be opened yields an empty result.
	std::ifstream in(path, std::ios::binary | std::ios::ate);
	if (!in)
		return Bytes();
	Bytes bytes((size_t)in.tellg());
	in.seekg(0);
	in.read((char*)bytes.data(), (std::streamsize)bytes.size());
	// Shrinks to the count actually read, in case the file got shorter after it was measured.
	bytes.resize((size_t)in.gcount());
	return bytes;
}

bool exists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

SPlayerTrailer trailerOf(const Bytes& file)
{
	// The trailer is the last ByteSize bytes, so the file must be at least that long.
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

size_t lineCount(const std::string& text)
{
	// Counts newline characters: "error\n" gives 1, while text without a final newline gives 0.
	return (size_t)std::count(text.begin(), text.end(), '\n');
}

void writeFile(const std::string& path, const Bytes& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

//! A file of the given size that starts like a document and is a hole after that, so a
//! large input costs no disk space.
void writeSparseDocument(const std::string& path, off_t size)
{
	// Only the four leading bytes are written; truncate then extends the file to the full size as
	// a hole.
	writeFile(path, Bytes{'d', 'r', 'v', 'l'});
	ASSERT_EQ(0, truncate(path.c_str(), size));
}

struct stat statOf(const std::string& path, bool followLinks = true)
{
	struct stat info;
	// Zero-filled first, so a path that cannot be stat'ed gives all-zero fields instead of
	// garbage.
	memset(&info, 0, sizeof(info));
	if (followLinks)
		stat(path.c_str(), &info);
	else
		lstat(path.c_str(), &info);
	return info;
}

//! A fresh directory for one test, removed with everything in it at the end; its list
//! of names shows whether anything was left behind.
class CScratchDirectory
{
public:
	CScratchDirectory()
	{
		std::string pattern = testing::TempDir() + "tenvara_publish_XXXXXX";
		// mkdtemp replaces the XXXXXX in place; if it fails, Path stays empty, which tests check
		// before using the directory.
		if (mkdtemp(&pattern[0]))
			Path = pattern;
	}
	~CScratchDirectory()
	{
		// Nothing is removed unless the directory was actually created.
		if (!Path.empty())
			runCommand("rm -rf " + ::quoted(Path));
	}
	std::string operator/(const std::string& name) const { return Path + "/" + name; }
	std::vector<std::string> names() const
	{
		std::vector<std::string> result;
		if (DIR* dir = opendir(Path.c_str()))
		{
			while (dirent* entry = readdir(dir))
				if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
					result.push_back(entry->d_name);
			closedir(dir);
		}
		std::sort(result.begin(), result.end());
		return result;
	}
	std::string Path;
};

SCommandResult publish(const std::string& arguments, const std::string& shellPrefix = "")
{
	// shellPrefix is shell text placed before the command, such as "umask 027; ", so it affects
	// only this run.
	return runCommand(shellPrefix + quoted(Publisher) + " " + arguments);
}

//! Names in a directory that start with the prefix (leftover temporary files).
std::vector<std::string> filesStartingWith(const std::string& directory, const std::string& prefix)
{
	// A name shorter than the prefix never matches, and a name equal to the prefix does; the
	// result is not sorted.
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
} // namespace

TEST(Publish, BareDocumentGetsOurPlayerAndTheDefaultTrailer)
{
	TempFile input("doc.drvl");
	TempFile output("published");
	const Bytes document = sampleDocument();
	input.write(document);

	const SCommandResult result =
	    runCommand(quoted(Publisher) + " " + quoted(input.Path) + " -o " + quoted(output.Path));
	ASSERT_EQ(0, result.Status) << result.Output;
	const Bytes player = readFile(Player);
	const Bytes published = readFile(output.Path);
	// The 48 extra bytes are the trailer, so the output is exactly the player, then the document,
	// then the trailer.
	ASSERT_EQ(player.size() + document.size() + 48, published.size());
	EXPECT_TRUE(std::equal(player.begin(), player.end(), published.begin()));
	EXPECT_TRUE(std::equal(document.begin(), document.end(), published.begin() + player.size()));

	const SPlayerTrailer t = trailerOf(published);
	// makePublished(5) gives the default trailer; the test fills in only the offset and size the
	// publisher must compute.
	SPlayerTrailer expected = CPlayerTrailer::makePublished(5);
	expected.DocumentOffset = (irr::u32)player.size();
	expected.DocumentSize = (irr::u32)document.size();
	EXPECT_EQ(0, memcmp(&expected, &t, sizeof(t)));

	struct stat info;
	ASSERT_EQ(0, stat(output.Path.c_str(), &info));
	// The published file must carry at least the owner's execute bit.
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
	// The document goes in as a full foreign executable, so the publisher has to take the document
	// out of it through its trailer.
	input.write(publishBytes(document, foreign, 5000));
	TempFile output("linux");

	const SCommandResult result =
	    runCommand(quoted(Publisher) + " " + quoted(input.Path) + " -o " + quoted(output.Path) +
	               " --width=1024 --fullscreen off --driver burnings --anti-alias yes");
	ASSERT_EQ(0, result.Status) << result.Output;
	const Bytes published = readFile(output.Path);
	const SPlayerTrailer t = trailerOf(published);
	// The foreign bytes are replaced by our player, so the document starts right after it.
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
	ASSERT_EQ(
	    0, runCommand(quoted(Publisher) + " " + quoted(output.Path) + " -o " + quoted(again.Path))
	           .Status);
	// Republishing with no options must reproduce the file byte for byte.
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
	// Cutting the last 10 bytes leaves an incomplete trailer at the end.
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
	TempFile fifo("input.fifo");
	// No writer ever opens this FIFO, so a publisher that tried to read it would hang instead of
	// reporting "not a regular file".
	ASSERT_EQ(0, mkfifo(fifo.Path.c_str(), 0600));
	TempFile huge("huge.drvl");
	// 1 << 32 is exactly 4 GiB, one byte beyond what a 32-bit offset or size can hold, and the
	// hole means it takes no disk space.
	writeSparseDocument(huge.Path, (off_t)1 << 32);
	TempFile scriptPlayer("script-player");
	// The script is executable but is not an ELF program.
	scriptPlayer.write(std::string("#!/bin/sh\necho player\n"));
	chmod(scriptPlayer.Path.c_str(), 0755);
	// A player for another machine: our own ELF header with a different machine field.
	TempFile foreignPlayer("foreign-player");
	Bytes foreignHeader = readFile(Player);
	foreignHeader.resize(4096);
	// EI_NIDENT + 2 is the offset of e_machine in the ELF header; it is set to whichever of
	// AArch64 and x86-64 the real player is not.
	const uint16_t otherMachine =
	    foreignHeader[EI_NIDENT + 2] == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
	memcpy(&foreignHeader[EI_NIDENT + 2], &otherMachine, 2);
	foreignPlayer.write(foreignHeader);
	chmod(foreignPlayer.Path.c_str(), 0755);
	TempFile notExecutable("not-executable-player");
	notExecutable.write(readFile(Player));
	// Mode 0644 has no execute bit at all.
	chmod(notExecutable.Path.c_str(), 0644);

	const std::string directory = testing::TempDir();
	// The output lives in the shared temporary directory, so each case checks that neither it nor
	// any temporary file with its name as prefix is left.
	const std::string output = directory + "tenvara_publish_failure_out";
	struct Case
	{
		const char* Name;
		std::string Arguments;
		std::string Message;
	};
	const Case cases[] = {
	    {"missing input", quoted(directory + "no_such_input") + " -o " + quoted(output),
	     "No such file"},
	    {"not a document", quoted(notADocument.Path) + " -o " + quoted(output),
	     "holds no document"},
	    {"too short for anything", quoted(tiny.Path) + " -o " + quoted(output),
	     "holds no document"},
	    {"truncated trailer", quoted(truncated.Path) + " -o " + quoted(output), "truncated"},
	    {"offsets outside the file", quoted(outside.Path) + " -o " + quoted(output),
	     "outside the file"},
	    {"trailer points at no document", quoted(noDocument.Path) + " -o " + quoted(output),
	     "holds no document"},
	    {"unwritable output", quoted(good.Path) + " -o " + quoted(directory + "no_such_dir/out"),
	     "cannot write"},
	    {"missing player",
	     quoted(good.Path) + " -o " + quoted(output) + " --player " + quoted(directory + "nothing"),
	     "player"},
	    {"bad option value", quoted(good.Path) + " -o " + quoted(output) + " --driver 9",
	     "invalid value"},
	    {"no output", quoted(good.Path), "no output"},
	    {"directory as input", quoted(directory) + " -o " + quoted(output), "is a directory"},
	    {"FIFO as input", quoted(fifo.Path) + " -o " + quoted(output), "not a regular file"},
	    {"over 4 GiB, decided before reading", quoted(huge.Path) + " -o " + quoted(output),
	     "exceed 4 GiB"},
	    {"player is a script",
	     quoted(good.Path) + " -o " + quoted(output) + " --player " + quoted(scriptPlayer.Path),
	     "not an executable program for this machine"},
	    {"player for another machine",
	     quoted(good.Path) + " -o " + quoted(output) + " --player " + quoted(foreignPlayer.Path),
	     "not an executable program for this machine"},
	    {"player without execute permission",
	     quoted(good.Path) + " -o " + quoted(output) + " --player " + quoted(notExecutable.Path),
	     "not executable"},
	    {"player is a directory",
	     quoted(good.Path) + " -o " + quoted(output) + " --player " + quoted(directory),
	     "is a directory"},
	    {"width zero", quoted(good.Path) + " -o " + quoted(output) + " --width 0",
	     "invalid value for --width"},
	    {"width past the screen", quoted(good.Path) + " -o " + quoted(output) + " --width 16385",
	     "invalid value"},
	    {"width past 16 bits", quoted(good.Path) + " -o " + quoted(output) + " --width=99999999",
	     "invalid value"},
	    {"negative height", quoted(good.Path) + " -o " + quoted(output) + " --height -1",
	     "invalid value"},
	    {"width with trailing text", quoted(good.Path) + " -o " + quoted(output) + " --width 640px",
	     "invalid value"},
	    {"no colour bits", quoted(good.Path) + " -o " + quoted(output) + " --bits 0",
	     "invalid value for --bits"},
	    {"too many colour bits", quoted(good.Path) + " -o " + quoted(output) + " --bits 33",
	     "invalid value"},
	    {"too many depth bits", quoted(good.Path) + " -o " + quoted(output) + " --depth-bits 255",
	     "invalid value"},
	    {"unknown boolean", quoted(good.Path) + " -o " + quoted(output) + " --vsync maybe",
	     "invalid value"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		const SCommandResult result = runCommand(quoted(Publisher) + " " + c.Arguments);
		EXPECT_NE(0, result.Status);
		EXPECT_NE(std::string::npos, result.Output.find(c.Message)) << result.Output;
		// Every failure is exactly one line, whatever the cause.
		EXPECT_EQ(1u, lineCount(result.Output)) << result.Output;
		EXPECT_FALSE(exists(output));
		EXPECT_TRUE(filesStartingWith(directory, "tenvara_publish_failure_out").empty());
	}
}

TEST(Publish, OutputThatIsNoRegularFileIsRefusedAndLeftAsItWas)
{
	CScratchDirectory scratch;
	ASSERT_FALSE(scratch.Path.empty());
	writeFile(scratch / "doc.drvl", sampleDocument());
	ASSERT_EQ(0, mkfifo((scratch / "fifo").c_str(), 0600));
	ASSERT_EQ(0, mkdir((scratch / "directory").c_str(), 0700));
	// The socket exists only to create a socket node by bind; it is closed at the end.
	const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
	sockaddr_un address;
	memset(&address, 0, sizeof(address));
	address.sun_family = AF_UNIX;
	const std::string socketPath = scratch / "socket";
	// The path must fit with the terminating zero, which the memset already supplied.
	ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
	memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
	ASSERT_EQ(0, bind(sock, (sockaddr*)&address, sizeof(address)));
	// Symlink targets are relative, so they resolve inside the scratch directory.
	ASSERT_EQ(0, symlink("fifo", (scratch / "link-to-fifo").c_str()));
	ASSERT_EQ(0, symlink("missing", (scratch / "dangling").c_str()));
	// A device node of the null device; creating one needs privileges the tests may
	// not have, so that row is left out then.
	const bool haveDevice = mknod((scratch / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

	struct Case
	{
		const char* Name;
		const char* Message;
	};
	std::vector<Case> cases = {
	    {"fifo", "a FIFO"},
	    {"directory", "a directory"},
	    {"socket", "a socket"},
	    {"link-to-fifo", "a FIFO"},
	    {"dangling", "symbolic link to a missing file"},
	};
	if (haveDevice)
		cases.push_back({"device", "a character device"});
	const std::vector<std::string> before = scratch.names();
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Name);
		// Uses lstat, so a link is compared as itself. An unchanged mode, inode and device number
		// show the node was neither written nor replaced.
		const struct stat old = statOf(scratch / c.Name, false);
		const SCommandResult result =
		    publish(quoted(scratch / "doc.drvl") + " -o " + quoted(scratch / c.Name));
		EXPECT_EQ(1, result.Status);
		EXPECT_NE(std::string::npos, result.Output.find(c.Message)) << result.Output;
		EXPECT_EQ(1u, lineCount(result.Output)) << result.Output;
		const struct stat now = statOf(scratch / c.Name, false);
		EXPECT_EQ(old.st_mode, now.st_mode);
		EXPECT_EQ(old.st_ino, now.st_ino);
		EXPECT_EQ(old.st_rdev, now.st_rdev);
		// An unchanged listing shows that no temporary file remains.
		EXPECT_EQ(before, scratch.names());
	}
	close(sock);
}

TEST(Publish, ExistingOutputIsWrittenInPlaceThroughLinksKeepingModeAndHardLinks)
{
	CScratchDirectory scratch;
	const Bytes document = sampleDocument();
	writeFile(scratch / "doc.drvl", document);
	writeFile(scratch / "target", Bytes(100000, 'o'));
	ASSERT_EQ(0, chmod((scratch / "target").c_str(), 0640));
	ASSERT_EQ(0, link((scratch / "target").c_str(), (scratch / "hard").c_str()));
	ASSERT_EQ(0, symlink("target", (scratch / "link").c_str()));
	const struct stat old = statOf(scratch / "target");

	const SCommandResult result =
	    publish(quoted(scratch / "doc.drvl") + " -o " + quoted(scratch / "link") + " --width 800");
	ASSERT_EQ(0, result.Status) << result.Output;

	// The link itself must still be a link, not replaced by a regular file.
	EXPECT_TRUE(S_ISLNK(statOf(scratch / "link", false).st_mode));
	const struct stat now = statOf(scratch / "target");
	// The same inode shows the target was rewritten in place, not replaced by a new file renamed
	// over it.
	EXPECT_EQ(old.st_ino, now.st_ino);
	EXPECT_EQ(0640u, now.st_mode & 07777);
	// The hard link count stays 2, so "hard" still shares the new contents, as checked below.
	EXPECT_EQ(2u, now.st_nlink);
	const Bytes published = readFile(scratch / "target");
	// The old 100000 bytes are fully replaced; the file ends up exactly as long as a fresh
	// publication.
	ASSERT_EQ(readFile(Player).size() + document.size() + 48, published.size());
	EXPECT_EQ(800, trailerOf(published).WindowWidth);
	EXPECT_EQ(published, readFile(scratch / "hard"));
	EXPECT_EQ((std::vector<std::string>{"doc.drvl", "hard", "link", "target"}), scratch.names());
}

TEST(Publish, OutputThatIsTheInputOrThePlayerIsRefused)
{
	CScratchDirectory scratch;
	const Bytes document = sampleDocument();
	writeFile(scratch / "doc.drvl", document);
	ASSERT_EQ(0, link((scratch / "doc.drvl").c_str(), (scratch / "doc-hard").c_str()));
	ASSERT_EQ(0, symlink("doc.drvl", (scratch / "doc-link").c_str()));
	const Bytes player = readFile(Player);
	writeFile(scratch / "player", player);
	ASSERT_EQ(0, chmod((scratch / "player").c_str(), 0755));
	const std::string input =
	    quoted(scratch / "doc.drvl") + " --player " + quoted(scratch / "player");

	struct Case
	{
		std::string Arguments;
		const char* Message;
	};
	// Identity is found through the file, not the spelling. A "/./" path, a hard link and a
	// symlink to the input are all refused, and so is the player's own copy.
	const Case cases[] = {
	    {input + " -o " + quoted(scratch / "doc.drvl"), "same file as the input"},
	    {input + " -o " + quoted(scratch.Path + "/./doc.drvl"), "same file as the input"},
	    {input + " -o " + quoted(scratch / "doc-hard"), "same file as the input"},
	    {input + " -o " + quoted(scratch / "doc-link"), "same file as the input"},
	    {input + " -o " + quoted(scratch / "player"), "same file as the player"},
	    {quoted(scratch / "doc-link") + " -o " + quoted(scratch / "doc-hard"),
	     "same file as the input"},
	};
	const std::vector<std::string> before = scratch.names();
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.Arguments);
		const SCommandResult result = publish(c.Arguments);
		EXPECT_EQ(1, result.Status);
		EXPECT_NE(std::string::npos, result.Output.find(c.Message)) << result.Output;
		EXPECT_EQ(1u, lineCount(result.Output)) << result.Output;
		// After each refusal the input, the player and the directory listing must be untouched.
		EXPECT_EQ(document, readFile(scratch / "doc.drvl"));
		EXPECT_EQ(player, readFile(scratch / "player"));
		EXPECT_EQ(before, scratch.names());
	}
}

TEST(Publish, NewOutputGetsEveryPermissionTheUmaskAllows)
{
	CScratchDirectory scratch;
	writeFile(scratch / "doc.drvl", sampleDocument());
	const struct
	{
		const char* Umask;
		mode_t Mode;
	} cases[] = {{"022", 0755}, {"027", 0750}, {"077", 0700}, {"002", 0775}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Umask);
		const std::string output = scratch / (std::string("out") + c.Umask);
		const SCommandResult result =
		    publish(quoted(scratch / "doc.drvl") + " -o " + quoted(output),
		            std::string("umask ") + c.Umask + "; ");
		ASSERT_EQ(0, result.Status) << result.Output;
		EXPECT_EQ(c.Mode, statOf(output).st_mode & 07777);
	}
}

TEST(Publish, ReadOnlyOutputIsRefusedWhoeverRunsThePublisher)
{
	// Root may write any file; the mode bits still say the file is not to be changed.
	CScratchDirectory scratch;
	writeFile(scratch / "doc.drvl", sampleDocument());
	const Bytes old(5000, 'r');
	writeFile(scratch / "kept", old);
	ASSERT_EQ(0, chmod((scratch / "kept").c_str(), 0444));

	const SCommandResult result =
	    publish(quoted(scratch / "doc.drvl") + " -o " + quoted(scratch / "kept"));
	EXPECT_EQ(1, result.Status);
	EXPECT_NE(std::string::npos, result.Output.find("read-only")) << result.Output;
	EXPECT_EQ(1u, lineCount(result.Output)) << result.Output;
	EXPECT_EQ(old, readFile(scratch / "kept"));
	// Both the contents and the 0444 mode of the refused file must be unchanged.
	EXPECT_EQ(0444u, statOf(scratch / "kept").st_mode & 07777);
	EXPECT_EQ((std::vector<std::string>{"doc.drvl", "kept"}), scratch.names());
}

TEST(Publish, PublisherEndedBySignalLeavesNoTemporaryFile)
{
	const struct
	{
		int Signal;
		bool ExistingOutput;
	} cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::string(strsignal(c.Signal)) +
		             (c.ExistingOutput ? ", existing output" : ", new output"));
		CScratchDirectory scratch;
		// Large enough that the publisher is still writing when the signal comes.
		writeSparseDocument(scratch / "big.drvl", (off_t)512 << 20);
		const Bytes old(1000, 'k');
		if (c.ExistingOutput)
			writeFile(scratch / "out", old);
		const std::vector<std::string> before = scratch.names();

		CChildProcess child({Publisher, scratch / "big.drvl", "-o", scratch / "out"}, false, true);
		ASSERT_TRUE(child.started());
		bool writing = false;
		// Polls up to 5000 times at 2 ms, about 10 seconds, for a name starting with "out.", which
		// is the publisher's temporary output.
		for (int i = 0; i < 5000 && !writing; ++i)
		{
			for (const std::string& name : scratch.names())
				writing = writing || name.compare(0, 4, "out.") == 0;
			if (!writing)
				std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		ASSERT_TRUE(writing) << "the temporary file never appeared";
		// The signal is sent only once the temporary file exists, so cleanup during writing is
		// what gets tested.
		kill(child.pid(), c.Signal);
		int status = 0;
		ASSERT_TRUE(child.waitForExit(30000, status));
		// The publisher must still end by that same signal, not with an ordinary exit status,
		// after removing its temporary file.
		EXPECT_EQ(c.Signal, child.terminatingSignal());
		EXPECT_EQ(before, scratch.names());
		if (c.ExistingOutput)
		{
			EXPECT_EQ(old, readFile(scratch / "out"));
		}
	}
}

TEST(Publish, FileSizeLimitIsReportedInOneLineAndLeavesNothingBehind)
{
	// The limit (in blocks of at most 1 KiB) is far below the size of the player.
	for (bool existingOutput : {false, true})
	{
		SCOPED_TRACE(existingOutput ? "existing output" : "new output");
		CScratchDirectory scratch;
		writeFile(scratch / "doc.drvl", sampleDocument());
		const Bytes old(1000, 'k');
		if (existingOutput)
			writeFile(scratch / "out", old);
		const std::vector<std::string> before = scratch.names();

		const SCommandResult result = publish(
		    quoted(scratch / "doc.drvl") + " -o " + quoted(scratch / "out"), "ulimit -f 1024; ");
		EXPECT_EQ(1, result.Status);
		EXPECT_NE(std::string::npos, result.Output.find("File too large")) << result.Output;
		EXPECT_EQ(1u, lineCount(result.Output)) << result.Output;
		// Neither a partial output nor a temporary file may remain, and an existing output keeps
		// its old contents.
		EXPECT_EQ(before, scratch.names());
		if (existingOutput)
		{
			EXPECT_EQ(old, readFile(scratch / "out"));
		}
	}
}

TEST(Publish, HelpVersionAndOptionSpellings)
{
	CScratchDirectory scratch;
	writeFile(scratch / "doc.drvl", sampleDocument());

	const struct
	{
		const char* Arguments;
		const char* Expected;
	} informational[] = {
	    {"--help", "usage: tenvara-publish"},
	    {"-h", "usage: tenvara-publish"},
	    {"--version", "tenvara-publish "},
	    {"in -o out --width 0 --help", "usage: tenvara-publish"},
	};
	for (const auto& c : informational)
	{
		SCOPED_TRACE(c.Arguments);
		const SCommandResult result = publish(c.Arguments);
		EXPECT_EQ(0, result.Status) << result.Output;
		// find returning 0 means the output starts with the expected text, not merely contains it.
		EXPECT_EQ(0u, result.Output.find(c.Expected)) << result.Output;
	}
	EXPECT_EQ(1u, lineCount(publish("--version").Output));

	// -o=FILE like every --name=value, and values in any letter case.
	const SCommandResult result =
	    publish(quoted(scratch / "doc.drvl") + " " + quoted("-o=" + (scratch / "out")) +
	            " --fullscreen=Yes --vsync TRUE --stencil On --anti-alias FALSE --driver SoftWare");
	ASSERT_EQ(0, result.Status) << result.Output;
	const SPlayerTrailer t = trailerOf(readFile(scratch / "out"));
	EXPECT_EQ(1, t.Fullscreen);
	EXPECT_EQ(1, t.Vsync);
	EXPECT_EQ(1, t.Stencilbuffer);
	EXPECT_EQ(0, t.AntiAlias);
	// "SoftWare" selects driver type 1, and "OpenGL" below selects type 5.
	EXPECT_EQ(1, t.DriverType);
	ASSERT_EQ(0, publish(quoted(scratch / "doc.drvl") + " -o " + quoted(scratch / "out2") +
	                     " --driver OpenGL")
	                 .Status);
	EXPECT_EQ(5, trailerOf(readFile(scratch / "out2")).DriverType);
}
