#include "COutputFile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

//! The temporary file the signal handler removes. Written only while the signals are
//! blocked, so the handler never sees half of a path.
char PendingPath[PATH_MAX + 16];
volatile sig_atomic_t HasPendingPath = 0;

void removePendingAndEnd(int signalNumber)
{
	if (HasPendingPath)
		unlink(PendingPath);
	// The handler was installed with SA_RESETHAND, so the default action is back; the
	// signal stays blocked until the handler returns and then ends the process.
	raise(signalNumber);
}

//! Blocks the cleanup signals for its lifetime; a signal that arrives meanwhile is
//! delivered when the block ends.
class CSignalBlock
{
public:
	CSignalBlock()
	{
		sigset_t set;
		sigemptyset(&set);
		for (int s : CleanupSignals)
			sigaddset(&set, s);
		sigprocmask(SIG_BLOCK, &set, &Previous);
	}
	~CSignalBlock() { sigprocmask(SIG_SETMASK, &Previous, 0); }

private:
	sigset_t Previous;
};

void setPending(const std::string& path)
{
	CSignalBlock block;
	memcpy(PendingPath, path.c_str(), path.size() + 1);
	HasPendingPath = 1;
}

void clearPending()
{
	HasPendingPath = 0;
}

bool writeAll(int fd, const unsigned char* data, size_t size)
{
	while (size > 0)
	{
		const ssize_t written = ::write(fd, data, size);
		if (written < 0)
		{
			if (errno == EINTR)
				continue;
			return false;
		}
		data += written;
		size -= (size_t)written;
	}
	return true;
}

const char* describeKind(mode_t mode)
{
	if (S_ISDIR(mode))
		return "a directory";
	if (S_ISCHR(mode))
		return "a character device";
	if (S_ISBLK(mode))
		return "a block device";
	if (S_ISFIFO(mode))
		return "a FIFO";
	if (S_ISSOCK(mode))
		return "a socket";
	return "not a regular file";
}

mode_t currentUmask()
{
	const mode_t mask = umask(0);
	umask(mask);
	return mask;
}
} // namespace

void COutputFile::installSignalHandlers()
{
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_handler = removePendingAndEnd;
	action.sa_flags = SA_RESETHAND;
	sigemptyset(&action.sa_mask);
	for (int s : CleanupSignals)
		sigaddset(&action.sa_mask, s);
	for (int s : CleanupSignals)
	{
		struct sigaction previous;
		if (sigaction(s, 0, &previous) == 0 && previous.sa_handler == SIG_IGN)
			continue;
		sigaction(s, &action, 0);
	}
	signal(SIGXFSZ, SIG_IGN);
}

COutputFile::~COutputFile()
{
	discard();
}

void COutputFile::discard()
{
	if (ExistingFd >= 0)
		close(ExistingFd);
	ExistingFd = -1;
	if (TemporaryFd >= 0)
		close(TemporaryFd);
	TemporaryFd = -1;
	if (!Temporary.empty())
	{
		CSignalBlock block;
		unlink(Temporary.c_str());
		clearPending();
		Temporary.clear();
	}
}

bool COutputFile::open(const std::string& path, const std::vector<SSourceFile>& sources,
                       std::string& error)
{
	discard();
	Name = path;
	Target = path;
	Size = 0;

	struct stat info;
	if (lstat(path.c_str(), &info) == 0)
	{
		if (S_ISLNK(info.st_mode))
		{
			char* resolved = realpath(path.c_str(), 0);
			if (!resolved)
			{
				error = "cannot write " + path + ": a symbolic link to a missing file (" +
				        strerror(errno) + ")";
				return false;
			}
			Target = resolved;
			free(resolved);
			if (lstat(Target.c_str(), &info) != 0)
			{
				error = "cannot write " + path + ": " + strerror(errno);
				return false;
			}
		}
		if (!checkExisting(path, sources, error))
			return false;
	}
	else if (errno != ENOENT)
	{
		error = "cannot write " + path + ": " + strerror(errno);
		return false;
	}

	std::string temporary = Target + ".XXXXXX";
	if (temporary.size() >= sizeof(PendingPath))
	{
		error = "cannot write " + path + ": " + strerror(ENAMETOOLONG);
		return false;
	}
	{
		// The handler must know the file from the moment it exists.
		CSignalBlock block;
		TemporaryFd = mkostemp(&temporary[0], O_CLOEXEC);
		if (TemporaryFd < 0)
		{
			error = "cannot write " + path + ": " + strerror(errno);
			return false;
		}
		Temporary = temporary;
		setPending(Temporary);
	}
	return true;
}

bool COutputFile::checkExisting(const std::string& path, const std::vector<SSourceFile>& sources,
                                std::string& error)
{
	struct stat info;
	if (lstat(Target.c_str(), &info) != 0)
	{
		error = "cannot write " + path + ": " + strerror(errno);
		return false;
	}
	if (!S_ISREG(info.st_mode))
	{
		error = "refusing to write " + path + ": it is " + describeKind(info.st_mode) +
		        ", not a regular file";
		return false;
	}
	for (const SSourceFile& source : sources)
		if (source.Device == info.st_dev && source.Inode == info.st_ino)
		{
			error = "refusing to write " + path + ": it is the same file as " + source.Role;
			return false;
		}
	// Root may write anything, so the mode bits decide what counts as read-only.
	const uid_t user = geteuid();
	if ((user == 0 || user == info.st_uid) && !(info.st_mode & S_IWUSR))
	{
		error = "refusing to overwrite " + path + ": the file is read-only";
		return false;
	}

	// Opened now, so that what is written at the end is the file checked here.
	ExistingFd = ::open(Target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
	if (ExistingFd < 0)
	{
		error = "cannot write " + path + ": " + strerror(errno);
		return false;
	}
	struct stat opened;
	if (fstat(ExistingFd, &opened) != 0 || opened.st_dev != info.st_dev ||
	    opened.st_ino != info.st_ino || !S_ISREG(opened.st_mode))
	{
		error = "cannot write " + path + ": the file changed while it was checked";
		return false;
	}
	return true;
}

bool COutputFile::write(const void* data, size_t size, std::string& error)
{
	if (TemporaryFd < 0)
	{
		error = "cannot write " + Name + ": not open";
		return false;
	}
	if (!writeAll(TemporaryFd, (const unsigned char*)data, size))
	{
		error = "cannot write " + Name + ": " + strerror(errno);
		return false;
	}
	Size += (off_t)size;
	return true;
}

bool COutputFile::commit(std::string& error)
{
	if (TemporaryFd < 0)
	{
		error = "cannot write " + Name + ": not open";
		return false;
	}
	const bool ok = ExistingFd >= 0 ? commitInPlace(error) : commitNew(error);
	discard();
	return ok;
}

bool COutputFile::commitNew(std::string& error)
{
	if (fchmod(TemporaryFd, 0777 & ~currentUmask()) != 0 || close(TemporaryFd) != 0)
	{
		TemporaryFd = -1;
		error = "cannot write " + Name + ": " + strerror(errno);
		return false;
	}
	TemporaryFd = -1;

	CSignalBlock block;
	// Never replaces what another program put at the path meanwhile.
	int result = renameat2(AT_FDCWD, Temporary.c_str(), AT_FDCWD, Target.c_str(), RENAME_NOREPLACE);
	if (result != 0 && (errno == EINVAL || errno == ENOSYS))
	{
		// A file system without the no-replace rename: a hard link fails the same way
		// when the name is taken.
		result = link(Temporary.c_str(), Target.c_str());
		if (result == 0)
			unlink(Temporary.c_str());
		else if (errno != EEXIST)
			result = rename(Temporary.c_str(), Target.c_str());
	}
	if (result != 0)
	{
		error = errno == EEXIST
		            ? "refusing to write " + Name + ": a file appeared there while publishing"
		            : "cannot write " + Name + ": " + strerror(errno);
		return false;
	}
	clearPending();
	Temporary.clear();
	return true;
}

bool COutputFile::commitInPlace(std::string& error)
{
	struct stat before;
	if (fstat(ExistingFd, &before) != 0)
	{
		error = "cannot write " + Name + ": " + strerror(errno);
		return false;
	}
	// Reserving the space first turns a full disk into an error while the old content
	// is still intact.
	const int reserved = posix_fallocate(ExistingFd, 0, Size);
	if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL)
	{
		if (ftruncate(ExistingFd, before.st_size) != 0)
		{
			// Nothing more can be done; the message below still says what happened.
		}
		error = "cannot write " + Name + ": " + strerror(reserved) + " (left unchanged)";
		return false;
	}

	// Once the old content is being replaced, a signal waits until the copy is done.
	CSignalBlock block;
	std::vector<unsigned char> buffer(1 << 20);
	off_t position = 0;
	bool ok = lseek(TemporaryFd, 0, SEEK_SET) == 0;
	while (ok && position < Size)
	{
		const ssize_t got = read(TemporaryFd, buffer.data(), buffer.size());
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
		{
			if (got == 0)
				errno = EIO;
			ok = false;
			break;
		}
		ssize_t done = 0;
		while (ok && done < got)
		{
			const ssize_t written =
			    pwrite(ExistingFd, buffer.data() + done, (size_t)(got - done), position + done);
			if (written < 0 && errno == EINTR)
				continue;
			ok = written > 0;
			if (ok)
				done += written;
		}
		position += done;
	}
	int failure = ok ? 0 : (errno != 0 ? errno : EIO);
	if (ok && ftruncate(ExistingFd, Size) != 0)
		failure = errno;
	if (close(ExistingFd) != 0 && failure == 0)
		failure = errno;
	ExistingFd = -1;
	if (failure != 0)
	{
		error = "cannot write " + Name + ": " + strerror(failure) + " (the file is incomplete)";
		return false;
	}
	return true;
}
