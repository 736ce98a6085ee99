#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

//! The file a program writes as its result, written so that nothing is lost or damaged on
//! the way: the path is checked before anything is written, the content goes into a
//! temporary file beside it, and only a complete result reaches the path.
//!
//! - A missing path becomes a new regular file with mode 0777 minus the umask.
//! - An existing regular file is overwritten in place, so it keeps its inode, its mode,
//!   its owner and every hard link to it. A read-only file is refused, also for root.
//! - A symbolic link is followed; its target must be an existing regular file.
//! - Anything else (directory, device, FIFO, socket) is refused, and so is a path that
//!   names one of the files the result is made from.
//!
//! SIGINT, SIGTERM and SIGHUP remove the temporary file before the process ends through
//! the signal; SIGXFSZ is ignored, so that a write over the file size limit fails with
//! EFBIG and is reported like any other write error.
class COutputFile
{
public:
	//! A file the output must not be (device and inode), with the word used for it in
	//! the error message ("the input").
	struct SSourceFile
	{
		dev_t Device;
		ino_t Inode;
		std::string Role;
	};

	COutputFile() = default;
	COutputFile(const COutputFile&) = delete;
	COutputFile& operator=(const COutputFile&) = delete;
	//! Removes the temporary file unless commit succeeded.
	~COutputFile();

	//! Installs the signal handlers described above. Dispositions set to ignore by the
	//! caller of the program are kept.
	static void installSignalHandlers();

	//! Checks the path and creates the temporary file. False with a one-line message.
	bool open(const std::string& path, const std::vector<SSourceFile>& sources, std::string& error);

	//! Appends bytes to the temporary file.
	bool write(const void* data, size_t size, std::string& error);

	//! Puts the complete content at the path.
	bool commit(std::string& error);

private:
	bool checkExisting(const std::string& path, const std::vector<SSourceFile>& sources,
	                   std::string& error);
	bool commitInPlace(std::string& error);
	bool commitNew(std::string& error);
	void discard();

	//! The path as given (for messages) and the file actually written (a link's target).
	std::string Name;
	std::string Target;
	std::string Temporary;
	int TemporaryFd = -1;
	//! The existing file, opened for writing while the path was checked; -1 for a new one.
	int ExistingFd = -1;
	off_t Size = 0;
};
