/*
 * Gives the player read access to one disk file through the engine's read interface. open sorts
 * the path by fstat. Directories are refused, regular files keep their descriptor and are read in
 * place with pread, and pipes or devices are read into Content at once, leaving Descriptor at -1.
 * read and seek serve both forms from the same Pos and Size.
 */
#include "CDiskReadFile.h"
#include "engine/CFileContents.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void setRefusal(irr::core::stringc* refusal, const char* text)
{
	if (refusal)
		*refusal = text;
}

} // namespace

CDiskReadFile* CDiskReadFile::open(const irr::io::path& fileName, irr::core::stringc* refusal)
{
	// Cleared first, so a null result with empty text means open or fstat failed and errno tells
	// why.
	setRefusal(refusal, "");
	const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
	if (descriptor < 0)
		return 0;
	struct stat info;
	if (fstat(descriptor, &info) != 0)
	{
		::close(descriptor);
		return 0;
	}
	if (S_ISDIR(info.st_mode))
	{
		// A directory opens for reading, but its reported size (up to 2^63 - 1 on some
		// file systems) means nothing and reading it fails.
		::close(descriptor);
		setRefusal(refusal, "is a directory");
		return 0;
	}
	if (S_ISREG(info.st_mode))
	{
		// Size is held as a long, so a larger size is refused rather than truncated.
		if (info.st_size < 0 || (unsigned long long)info.st_size > (unsigned long long)LONG_MAX)
		{
			::close(descriptor);
			return 0;
		}
		return new CDiskReadFile(descriptor, (long)info.st_size, fileName);
	}

	// A pipe or device: whatever it gives until its end is the file.
	std::vector<char> content;
	std::string error;
	const CFileContents::E_RESULT result =
	    CFileContents::readDescriptor(descriptor, (size_t)MaxStreamBytes, content, error);
	::close(descriptor);
	if (result != CFileContents::EFR_OK)
	{
		setRefusal(refusal, result == CFileContents::EFR_TOO_LARGE ? "gives more than 64 MiB"
		                                                           : "cannot be read");
		return 0;
	}
	// Descriptor -1 makes read copy from Content instead of calling pread.
	CDiskReadFile* file = new CDiskReadFile(-1, (long)content.size(), fileName);
	file->Content.assign(content.begin(), content.end());
	return file;
}

CDiskReadFile::CDiskReadFile(int descriptor, long size, const irr::io::path& fileName)
    : Descriptor(descriptor), Size(size), Pos(0), FileName(fileName)
{
}

CDiskReadFile::~CDiskReadFile()
{
	if (Descriptor >= 0)
		::close(Descriptor);
}

irr::s32 CDiskReadFile::read(void* buffer, irr::u32 sizeToRead)
{
	if (!buffer || Pos >= Size)
		return 0;
	const long left = Size - Pos;
	// Example: Size 100, Pos 90 and sizeToRead 50 give wanted 10; the cap below keeps the count
	// within the s32 result.
	size_t wanted = (long)sizeToRead < left ? sizeToRead : (size_t)left;
	if (wanted > 0x7FFFFFFF)
		wanted = 0x7FFFFFFF;
	if (Descriptor < 0)
	{
		memcpy(buffer, Content.data() + Pos, wanted);
		Pos += (long)wanted;
		return (irr::s32)wanted;
	}
	size_t done = 0;
	while (done < wanted)
	{
		const ssize_t got =
		    pread(Descriptor, (irr::u8*)buffer + done, wanted - done, (off_t)(Pos + (long)done));
		// An interrupted call is retried; end of file or another error stops the loop, and only
		// the bytes actually read advance Pos.
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		done += (size_t)got;
	}
	Pos += (long)done;
	return (irr::s32)done;
}

bool CDiskReadFile::seek(long finalPos, bool relativeMovement)
{
	// From any Pos in [0, Size], a move longer than Size lands outside, so it is refused before
	// the addition.
	if (relativeMovement && (finalPos > Size || finalPos < -Size))
		return false;
	const long target = relativeMovement ? Pos + finalPos : finalPos;
	if (target < 0 || target > Size)
		return false;
	Pos = target;
	return true;
}
