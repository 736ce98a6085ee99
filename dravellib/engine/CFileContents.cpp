/*
 * Reads a whole file into memory without ever holding more than maxBytes. read opens the path,
 * refuses directories (reported either by open's EISDIR or by fstat), rejects a regular file whose
 * stated size is already over the limit and reserves exactly that size, then hands the descriptor
 * to readDescriptor, which reads blocks until the end of data. SDescriptor closes the descriptor
 * on every return path. readText reuses read and copies the bytes into a string.
 */
#include "CFileContents.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
//! Closes the descriptor when the read ends, however it ends.
struct SDescriptor
{
	int Fd;
	~SDescriptor()
	{
		if (Fd >= 0)
			close(Fd);
	}
};
} // namespace

CFileContents::E_RESULT CFileContents::read(const std::string& path, size_t maxBytes,
                                            std::vector<char>& bytes, std::string& error)
{
	bytes.clear();
	error.clear();
	SDescriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
	if (file.Fd < 0)
	{
		// errno is saved once, so the message and the result come from the same failure.
		const int reason = errno;
		error = reason == EISDIR ? "is a directory" : strerror(reason);
		return reason == EISDIR ? EFR_IS_DIRECTORY : EFR_CANNOT_OPEN;
	}
	struct stat info;
	if (fstat(file.Fd, &info) != 0)
	{
		error = strerror(errno);
		return EFR_READ_ERROR;
	}
	if (S_ISDIR(info.st_mode))
	{
		error = "is a directory";
		return EFR_IS_DIRECTORY;
	}
	// The size of a regular file sizes the buffer; anything else is read until its end.
	if (S_ISREG(info.st_mode))
	{
		if ((unsigned long long)info.st_size > maxBytes)
		{
			error = "is too large";
			return EFR_TOO_LARGE;
		}
		bytes.reserve((size_t)info.st_size);
	}
	return readDescriptor(file.Fd, maxBytes, bytes, error);
}

CFileContents::E_RESULT CFileContents::readDescriptor(int descriptor, size_t maxBytes,
                                                      std::vector<char>& bytes, std::string& error)
{
	bytes.clear();
	error.clear();
	// A 64 KiB stack block. The limit is checked per block, so the vector never grows past
	// maxBytes.
	char block[65536];
	for (;;)
	{
		const ssize_t got = ::read(descriptor, block, sizeof(block));
		if (got < 0)
		{
			if (errno == EINTR)
				continue;
			const bool directory = errno == EISDIR;
			error = directory ? "is a directory" : strerror(errno);
			bytes.clear();
			return directory ? EFR_IS_DIRECTORY : EFR_READ_ERROR;
		}
		if (got == 0)
			break;
		// For example, with maxBytes 100000 and 65536 bytes already held, a second full block
		// makes 131072, so the read stops with EFR_TOO_LARGE and an empty buffer.
		if (bytes.size() + (size_t)got > maxBytes)
		{
			error = "is too large";
			bytes.clear();
			return EFR_TOO_LARGE;
		}
		bytes.insert(bytes.end(), block, block + got);
	}
	return EFR_OK;
}

CFileContents::E_RESULT CFileContents::readText(const std::string& path, size_t maxBytes,
                                                std::string& text, std::string& error)
{
	std::vector<char> bytes;
	const E_RESULT result = read(path, maxBytes, bytes, error);
	// Every failure path leaves bytes empty, so text is empty whenever the result is not EFR_OK.
	text.assign(bytes.begin(), bytes.end());
	return result;
}
