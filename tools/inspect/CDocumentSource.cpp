/*
 * Finds the document's bytes in a file: the whole file when it starts with a document magic,
 * otherwise the range named by the trailer at the end of a published player. load resets every
 * member and decides between the two cases from the head. It reads only what it needs through
 * readRange, which uses pread offsets on regular files and a copy in Stream for pipes and devices.
 * Failures go through fail, which records the reason and empties Bytes, so a false return leaves
 * no partial document.
 */
#include "CDocumentSource.h"
#include "format/DravelFormat.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace irr;

namespace
{
//! Closes the descriptor when the load ends, however it ends.
struct SDescriptorGuard
{
	int& Descriptor;
	// Holds a reference to the member, so the descriptor is closed and the member reset to -1 on
	// every return from load.
	~SDescriptorGuard()
	{
		if (Descriptor >= 0)
			close(Descriptor);
		Descriptor = -1;
	}
};
} // namespace

bool CDocumentSource::hasDocumentMagic(const std::vector<u8>& bytes)
{
	return bytes.size() >= 4 && DravelFormat::isMagic(bytes.data());
}

bool CDocumentSource::parseTrailer(const u8* bytes, SPlayerTrailer& trailer)
{
	trailer = CPlayerTrailer::decode(bytes);
	return CPlayerTrailer::hasMagic(trailer);
}

bool CDocumentSource::fail(const std::string& reason)
{
	Error = reason;
	Bytes.clear();
	return false;
}

bool CDocumentSource::readRange(u64 offset, u64 count, std::vector<u8>& target)
{
	target.resize((size_t)count);
	if (IsStream)
	{
		if (offset + count > Stream.size())
			return fail("is shorter than expected");
		if (count > 0)
			memcpy(target.data(), Stream.data() + offset, (size_t)count);
		return true;
	}
	u64 done = 0;
	while (done < count)
	{
		// pread may return fewer bytes than asked; the loop resumes at the new offset, and EINTR
		// is retried.
		const ssize_t got =
		    pread(Descriptor, target.data() + done, (size_t)(count - done), (off_t)(offset + done));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return fail(strerror(errno));
		if (got == 0)
			return fail("ends before its size says (was it changed while being read?)");
		done += (u64)got;
	}
	return true;
}

bool CDocumentSource::load(const std::string& path)
{
	Bytes.clear();
	Embedded = false;
	Error.clear();
	Stream.clear();
	IsStream = false;

	Descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (Descriptor < 0)
		return fail(strerror(errno));
	SDescriptorGuard guard{Descriptor};
	struct stat info;
	if (fstat(Descriptor, &info) != 0)
		return fail(strerror(errno));
	if (S_ISDIR(info.st_mode))
		return fail("is a directory");

	u64 size = 0;
	if (S_ISREG(info.st_mode))
		size = (u64)info.st_size;
	else
	{
		// Pipes and devices cannot be read from their end: take them in whole.
		IsStream = true;
		u8 chunk[65536];
		for (;;)
		{
			const ssize_t got = read(Descriptor, chunk, sizeof(chunk));
			if (got < 0 && errno == EINTR)
				continue;
			if (got < 0)
				return fail(strerror(errno));
			if (got == 0)
				break;
			// The limit is checked before each chunk is appended, so Stream never grows past
			// StreamLimit.
			if (Stream.size() + (u64)got > StreamLimit)
				return fail("is not a regular file and longer than 1 GiB");
			Stream.insert(Stream.end(), chunk, chunk + got);
		}
		size = Stream.size();
	}

	std::vector<u8> head;
	if (!readRange(0, size < 4 ? size : 4, head))
		return false;
	if (hasDocumentMagic(head))
	{
		// A document's sizes are 32-bit; a longer file cannot be one.
		if (size > 0xFFFFFFFFull)
			return fail("is larger than a document can be (4 GiB)");
		return readRange(0, size, Bytes);
	}

	std::vector<u8> tail;
	if (size < TrailerSize || !readRange(size - TrailerSize, TrailerSize, tail) ||
	    !parseTrailer(tail.data(), Trailer))
	{
		// readRange failures have already set a reason; only a file shorter than the trailer, or
		// one whose trailer magic is wrong, gets this general text.
		if (Error.empty())
			Error = "holds no document (neither a document nor a published player)";
		return false;
	}
	if ((u64)Trailer.DocumentOffset + Trailer.DocumentSize > size)
		return fail("has a trailer whose document lies outside the file");
	if (!readRange(Trailer.DocumentOffset, Trailer.DocumentSize, Bytes))
		return false;
	if (!hasDocumentMagic(Bytes))
		return fail("has a trailer that points at bytes that are not a document");
	Embedded = true;
	return true;
}
