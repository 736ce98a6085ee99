/*
 * Reads the files that archive entries name from a folder given at construction. read refuses a
 * name that is not plain and relative, resolves the folder once through realFolder (kept in
 * RealFolder) and the file through realpath, and accepts the file only when its real path lies
 * below the folder's. It then opens the file, checks it on the open descriptor (regular file, at
 * most maxBytes) and reads it whole, recording its device and inode in ReadFiles for the caller.
 * Every refusal throws CFieldError at the JSON path the caller passes.
 */
#include "CAssetFolder.h"

#include "CFieldCodec.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace irr;
using nlohmann::json;

namespace
{
//! Closes a descriptor when the read ends, however it ends.
struct SDescriptor
{
	// -1 means no descriptor, so a throw after a failed open closes nothing.
	int Fd = -1;
	~SDescriptor()
	{
		if (Fd >= 0)
			close(Fd);
	}
};

std::string realPath(const std::string& path)
{
	char resolved[PATH_MAX];
	if (!realpath(path.c_str(), resolved))
		return std::string();
	return resolved;
}

bool isInside(const std::string& real, const std::string& folder)
{
	// True only strictly below the folder: for /a/b, /a/b/c is inside, while /a/b itself and /a/bc
	// are not.
	if (folder == "/")
		return real.size() > 1 && real[0] == '/';
	return real.size() > folder.size() + 1 && real.compare(0, folder.size(), folder) == 0 &&
	       real[folder.size()] == '/';
}
} // namespace

bool CAssetFolder::isPlainRelativeName(const std::string& name)
{
	// The zero byte is refused because the C calls below would see only the part before it.
	if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos)
		return false;
	size_t start = 0;
	// Each part between slashes is checked, the last one too (start may reach size); a part equal
	// to .. refuses the name, so a/../b fails while a/..b and a//b pass.
	while (start <= name.size())
	{
		size_t end = name.find('/', start);
		if (end == std::string::npos)
			end = name.size();
		if (name.compare(start, end - start, "..") == 0 && end - start == 2)
			return false;
		start = end + 1;
	}
	return true;
}

const std::string& CAssetFolder::realFolder(const std::string& path)
{
	// An empty RealFolder means not yet resolved, since a resolved path is never empty.
	if (RealFolder.empty())
	{
		RealFolder = realPath(Folder);
		if (RealFolder.empty())
			throw CFieldError(path, "the folder " + Folder + " cannot be used: " + strerror(errno));
	}
	return RealFolder;
}

std::vector<u8> CAssetFolder::read(const json& name, const std::string& path, u64 maxBytes)
{
	if (!name.is_string())
		throw CFieldError(path, "expected a file name relative to the folder of files");
	const std::string& relative = name.get_ref<const std::string&>();
	if (!isPlainRelativeName(relative))
		throw CFieldError(path, "'" + relative +
		                            "' is not a plain relative file name (absolute, empty or with "
		                            "a '..' part)");
	const std::string folder = realFolder(path);
	const std::string shown = Folder + "/" + relative;
	const std::string real = realPath(shown);
	if (real.empty())
		throw CFieldError(path, "cannot read " + shown + ": " + strerror(errno));
	if (!isInside(real, folder))
		throw CFieldError(path, shown + " leads out of the folder " + Folder +
		                            " (through a symbolic link)");

	SDescriptor file;
	// O_NONBLOCK keeps open from waiting on a FIFO; fstat then checks the opened file itself
	// rather than the path a second time.
	file.Fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
	struct stat info;
	if (file.Fd < 0 || fstat(file.Fd, &info) != 0)
		throw CFieldError(path, "cannot read " + shown + ": " + strerror(errno));
	if (!S_ISREG(info.st_mode))
		throw CFieldError(path, shown + " is not a regular file");
	if ((u64)info.st_size > maxBytes)
		throw CFieldError(path, shown + " holds " + std::to_string((u64)info.st_size) +
		                            " bytes, more than the " + std::to_string(maxBytes) +
		                            " the entry can take (an entry holds less than 2 GiB, a "
		                            "document less than 4 GiB)");

	std::vector<u8> bytes((size_t)info.st_size);
	size_t done = 0;
	while (done < bytes.size())
	{
		// Short reads continue and an interrupted read is retried; a read of 0 before the size
		// fstat gave means the file shrank meanwhile.
		const ssize_t got = ::read(file.Fd, bytes.data() + done, bytes.size() - done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			throw CFieldError(path, "cannot read " + shown + ": " +
			                            (got < 0 ? strerror(errno) : "it became shorter"));
		done += (size_t)got;
	}
	ReadFiles.push_back(SReadFile{info.st_dev, info.st_ino});
	return bytes;
}
