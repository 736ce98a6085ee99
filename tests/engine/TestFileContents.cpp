// Whole-file reads of paths a person or a document names: regular files, directories,
// pipes, missing files and files over the limit.
#include "engine/CFileContents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// Names a file under the test temp directory; the process id keeps test runs that happen at the
// same time from sharing a file.
std::string tempPath(const char* name)
{
	return testing::TempDir() + "tenvara_contents_" + std::to_string(getpid()) + "_" + name;
}

// Binary mode keeps the newline as one byte, so "hello\nworld" stays 11 bytes. A failed open ends
// only this helper, but the calling test is still marked failed.
void writeText(const std::string& path, const std::string& text)
{
	FILE* f = fopen(path.c_str(), "wb");
	ASSERT_TRUE(f);
	fwrite(text.data(), 1, text.size(), f);
	fclose(f);
}
} // namespace

TEST(FileContents, ReadsRegularFilesAndRefusesWhatIsNotOne)
{
	const std::string file = tempPath("plain");
	writeText(file, "hello\nworld");
	struct SCase
	{
		std::string Path;
		size_t Limit;
		CFileContents::E_RESULT Result;
		std::string Text;
		std::string Error;
	};
	// The limit is inclusive: the 11-byte file reads at limit 11 and is too large at 10. /dev/zero
	// never ends, so it can only pass if reading stops at the limit. A missing file reports the
	// system's error text.
	const SCase cases[] = {
	    {file, 100, CFileContents::EFR_OK, "hello\nworld", ""},
	    {file, 11, CFileContents::EFR_OK, "hello\nworld", ""},
	    {file, 10, CFileContents::EFR_TOO_LARGE, "", "is too large"},
	    {testing::TempDir(), 100, CFileContents::EFR_IS_DIRECTORY, "", "is a directory"},
	    {"/", 100, CFileContents::EFR_IS_DIRECTORY, "", "is a directory"},
	    {tempPath("missing"), 100, CFileContents::EFR_CANNOT_OPEN, "", "No such file or directory"},
	    {"/dev/null", 100, CFileContents::EFR_OK, "", ""},
	    {"/dev/zero", 1 << 20, CFileContents::EFR_TOO_LARGE, "", "is too large"},
	};
	for (const SCase& c : cases)
	{
		// Starting from "unchanged" shows that readText sets text on every result, leaving it
		// empty when it fails.
		std::string text = "unchanged";
		std::string error;
		EXPECT_EQ(c.Result, CFileContents::readText(c.Path, c.Limit, text, error)) << c.Path;
		EXPECT_EQ(c.Text, text) << c.Path;
		EXPECT_EQ(c.Error, error) << c.Path;
	}
	remove(file.c_str());
}

// Opening a FIFO blocks until both ends are open, so the writer needs its own thread. 200000 bytes
// is more than a Linux pipe holds at once, so readText must keep reading until end of file.
TEST(FileContents, ReadsAPipeUntilItsEnd)
{
	const std::string fifo = tempPath("fifo");
	ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
	const std::string sent(200000, 'x');
	std::thread writer([&] { writeText(fifo, sent); });
	std::string text;
	std::string error;
	EXPECT_EQ(CFileContents::EFR_OK, CFileContents::readText(fifo, 1 << 20, text, error));
	writer.join();
	EXPECT_EQ(sent, text);
	remove(fifo.c_str());
}
