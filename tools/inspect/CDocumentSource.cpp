#include "CDocumentSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace irr;

namespace
{
u32 readU32(const u8* bytes)
{
	return (u32)bytes[0] | ((u32)bytes[1] << 8) | ((u32)bytes[2] << 16) | ((u32)bytes[3] << 24);
}

//! Closes the descriptor when the load ends, however it ends.
struct SDescriptorGuard
{
	int& Descriptor;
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
	return bytes.size() >= 4 &&
	       (memcmp(bytes.data(), "drvl", 4) == 0 || memcmp(bytes.data(), "drvL", 4) == 0);
}

bool CDocumentSource::parseTrailer(const u8* b, SPlayerTrailer& t)
{
	t.Magic = readU32(b);
	if (t.Magic != TrailerMagic)
		return false;
	t.DocumentOffset = readU32(b + 4);
	t.DocumentSize = readU32(b + 8);
	t.WindowWidth = (s32)readU32(b + 12);
	t.WindowHeight = (s32)readU32(b + 16);
	t.Reserved1 = readU32(b + 20);
	t.Fullscreen = b[24];
	t.DriverType = b[25];
	t.Stencilbuffer = b[26];
	t.Vsync = b[27];
	t.ZBufferBits = b[28];
	t.Bits = b[29];
	t.AntiAlias = b[30];
	t.Reserved2 = b[31];
	memcpy(t.Reserved3, b + 32, sizeof(t.Reserved3));
	return true;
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
