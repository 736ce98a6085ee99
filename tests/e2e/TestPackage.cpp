#include "DirectPlaySupport.h"
#include "support/ProcessSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
const std::string BuildDir = std::string(TENVARA_BIN_DIR) + "/..";

//! A directory of its own under the test's temporary directory, removed with the object.
class CScratchDirectory
{
public:
	CScratchDirectory()
	{
		std::string pattern = testing::TempDir() + "tenvara_package_XXXXXX";
		if (mkdtemp(&pattern[0]))
			Path = pattern;
	}
	~CScratchDirectory()
	{
		if (!Path.empty())
			runCommand("rm -rf " + ::quoted(Path));
	}
	std::string Path;
};

std::vector<std::string> lines(const std::string& text)
{
	std::vector<std::string> out;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		if (!line.empty())
			out.push_back(line);
	return out;
}

//! The package names of a Depends field, without versions or alternatives' separators.
std::set<std::string> packageNames(const std::string& depends)
{
	std::set<std::string> names;
	std::string name;
	bool inName = true;
	for (char c : depends + ",")
	{
		if (c == ',' || c == '|')
		{
			if (!name.empty())
				names.insert(name);
			name.clear();
			inName = true;
		}
		else if (c == '(' || c == ' ')
			inName = name.empty() && c == ' ';
		else if (inName)
			name += c;
	}
	return names;
}

bool isExecutableFile(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111);
}

long long fileSize(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 ? (long long)info.st_size : -1;
}

//! The packages (without architecture) that hold a file of this name on this machine.
std::set<std::string> packagesHolding(const std::string& fileName)
{
	std::set<std::string> packages;
	for (const std::string& line : lines(runCommand("dpkg -S " + ::quoted("*/" + fileName)).Output))
	{
		const size_t colon = line.find(':');
		if (colon == std::string::npos || line.find("no path found") != std::string::npos)
			continue;
		std::istringstream list(line.substr(0, line.rfind(": ")));
		for (std::string entry; std::getline(list, entry, ',');)
		{
			entry.erase(0, entry.find_first_not_of(' '));
			packages.insert(entry.substr(0, entry.find(':')));
		}
	}
	return packages;
}
} // namespace

// The package is built from the test build, sanitized or not. Its dependencies are found
// by dpkg-shlibdeps from what the installed programs link, so a sanitized build's package
// also depends on the sanitizer runtime: the test asks that every library a program
// needs comes from a declared dependency, whatever the build links.
TEST(Package, DebianPackageHoldsProgramsExamplesAndDesktopFilesAndPlaysADocument)
{
	CScratchDirectory scratch;
	ASSERT_FALSE(scratch.Path.empty());
	// The package is built uncompressed here: its contents are what is checked, and
	// compressing a sanitized build's 265 MB takes minutes.
	const SCommandResult built = runCommand(
	    "cd " + ::quoted(scratch.Path) +
	    " && cpack -G DEB -D CPACK_DEBIAN_COMPRESSION_TYPE=none --config " +
	    ::quoted(BuildDir + "/CPackConfig.cmake") + " -B " + ::quoted(scratch.Path + "/out"));
	ASSERT_EQ(0, built.Status) << built.Output;
	const std::vector<std::string> packages =
	    lines(runCommand("ls " + ::quoted(scratch.Path + "/out") + "/*.deb").Output);
	ASSERT_EQ(1u, packages.size()) << built.Output;
	const std::string package = packages[0];

	// Contents: programs, every example document with its published player (copied
	// whole, never stripped), manual pages, desktop entry and MIME type.
	const std::string root = scratch.Path + "/root";
	ASSERT_EQ(0, runCommand("dpkg-deb -x " + ::quoted(package) + " " + ::quoted(root)).Status);
	for (const char* program :
	     {"tenvara-player", "tenvara-publish", "tenvara-inspect", "tenvara-build", "tenvara-sq"})
	{
		EXPECT_TRUE(isExecutableFile(root + "/usr/bin/" + program)) << program;
		EXPECT_LT(0, fileSize(root + "/usr/share/man/man1/" + program + ".1")) << program;
	}
	const std::vector<std::string> documents =
	    lines(runCommand("ls " + ::quoted(BuildDir) + "/examples/*/*.drvl").Output);
	EXPECT_FALSE(documents.empty());
	for (const std::string& document : documents)
	{
		const std::string file = document.substr(document.rfind('/') + 1);
		const std::string name = file.substr(0, file.rfind('.'));
		EXPECT_EQ(fileSize(document), fileSize(root + "/usr/share/tenvara/examples/" + file))
		    << file;
		const std::string published = std::string(TENVARA_BIN_DIR) + "/tenvara-" + name;
		if (fileSize(published) >= 0)
		{
			EXPECT_TRUE(isExecutableFile(root + "/usr/bin/tenvara-" + name)) << name;
			EXPECT_EQ(fileSize(published), fileSize(root + "/usr/bin/tenvara-" + name)) << name;
		}
	}
	const std::string desktop = root + "/usr/share/applications/tenvara-player.desktop";
	const std::string entry = runCommand("cat " + ::quoted(desktop)).Output;
	EXPECT_NE(std::string::npos, entry.find("\nExec=tenvara-player %f\n")) << entry;
	EXPECT_NE(std::string::npos, entry.find("\nMimeType=application/x-tenvara-document;\n"))
	    << entry;
	// The MIME XML is what the desktop's MIME database accepts: compiled into a database
	// of its own, it yields the type and its file name pattern.
	const std::string mime = scratch.Path + "/mime";
	ASSERT_EQ(0, runCommand("mkdir -p " + ::quoted(mime + "/packages") + " && cp " +
	                        ::quoted(root + "/usr/share/mime/packages/tenvara.xml") + " " +
	                        ::quoted(mime + "/packages/"))
	                 .Status);
	const SCommandResult database = runCommand("update-mime-database " + ::quoted(mime));
	EXPECT_EQ(0, database.Status) << database.Output;
	EXPECT_LT(0, fileSize(mime + "/application/x-tenvara-document.xml"));
	EXPECT_NE(std::string::npos, runCommand("cat " + ::quoted(mime + "/globs2"))
	                                 .Output.find("application/x-tenvara-document:*.drvl"));

	// Declared dependencies: the engine's libraries by their Debian names, no development
	// package, and a package for every library the installed programs need.
	const std::string depends = runCommand("dpkg-deb -f " + ::quoted(package) + " Depends").Output;
	const std::set<std::string> declared = packageNames(depends.substr(0, depends.find('\n')));
	for (const char* library : {"libirrlicht1.8", "libopenal1", "libsndfile1", "libfreetype6",
	                            "libfontconfig1", "libx11-6", "libc6", "libstdc++6"})
		EXPECT_EQ(1u, declared.count(library)) << library << " in " << depends;
	EXPECT_NE(std::string::npos, depends.find("libode")) << depends;
	for (const std::string& name : declared)
		EXPECT_EQ(std::string::npos, name.find("-dev")) << name;
	for (const char* program :
	     {"tenvara-player", "tenvara-publish", "tenvara-inspect", "tenvara-build", "tenvara-sq"})
		for (const std::string& line :
		     lines(runCommand("readelf -d " + ::quoted(root + "/usr/bin/" + program) +
		                      " | sed -n 's/.*(NEEDED).*\\[\\(.*\\)\\]/\\1/p'")
		               .Output))
		{
			const std::set<std::string> holders = packagesHolding(line);
			bool covered = false;
			for (const std::string& holder : holders)
				covered = covered || declared.count(holder) > 0;
			EXPECT_TRUE(covered) << program << " needs " << line << " (from "
			                     << (holders.empty() ? std::string("no package") : *holders.begin())
			                     << "), Depends: " << depends;
		}

	// The unpacked player plays an installed example document.
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "playing needs a display";
	const std::string demo = root + "/usr/share/tenvara/examples/demo.drvl";
	CDirectPlay play(root + "/usr/bin/tenvara-player", {"-windowed", "--driver", "2", demo},
	                 "packaged");
	ASSERT_EQ("", play.waitForWindow());
	EXPECT_EQ("640x480", play.size());
	SWindowShot picture;
	EXPECT_TRUE(play.waitForScene(640, 480, picture))
	    << CDirectPlay::countColours(picture) << " colours";
}
