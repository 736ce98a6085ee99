#include "CSqFile.h"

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

bool CSqFile::atEnd()
{
	return feof(File) != 0;
}

bool CSqFile::flush()
{
	return fflush(File) == 0;
}
