#include "CSqFile.h"

#include <cerrno>
#include <sys/stat.h>

CSqFile::~CSqFile()
{
	if (Own && File)
		fclose(File);
}

int CSqFile::read(void* buffer, int size)
{
	if (size <= 0)
		return 0;
	return (int)fread(buffer, 1, (size_t)size, File);
}

int CSqFile::write(const void* buffer, int size)
{
	if (size <= 0)
		return 0;
	// written data reaches the file at once: a script may drop a file object
	// without closing it and open the file again before it is collected
	int written = (int)fwrite(buffer, 1, (size_t)size, File);
	fflush(File);
	return written;
}

bool CSqFile::seek(long offset, ESeekOrigin origin)
{
	int whence = origin == ESO_BEGIN ? SEEK_SET : (origin == ESO_CURRENT ? SEEK_CUR : SEEK_END);
	return fseek(File, offset, whence) == 0;
}

long CSqFile::tell()
{
	return ftell(File);
}

long CSqFile::length()
{
	long position = ftell(File);
	if (position < 0 || fseek(File, 0, SEEK_END) != 0)
		return -1;
	long end = ftell(File);
	fseek(File, position, SEEK_SET);
	return end;
}

// A regular file is at its end as soon as the position reaches its size (writes still
// in the buffer only move the position further); other streams only know it once a
// read has failed.
bool CSqFile::atEnd()
{
	if (feof(File))
		return true;
	struct stat st;
	if (fstat(fileno(File), &st) != 0 || !S_ISREG(st.st_mode))
		return false;
	long position = ftell(File);
	return position >= 0 && (off_t)position >= st.st_size;
}

FILE* CSqFile::open(const char* path, const char* mode)
{
	FILE* f = fopen(path, mode);
	if (!f)
		return nullptr;
	struct stat st;
	if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode))
	{
		fclose(f);
		errno = EISDIR;
		return nullptr;
	}
	return f;
}

bool CSqFile::flush()
{
	return fflush(File) == 0;
}
