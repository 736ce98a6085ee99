#include "CDiskReadFile.h"

CDiskReadFile* CDiskReadFile::open(const irr::io::path& fileName)
{
	FILE* file = fopen(fileName.c_str(), "rb");
	if (!file)
		return 0;
	long size = -1;
	if (fseek(file, 0, SEEK_END) == 0)
		size = ftell(file);
	if (size < 0 || fseek(file, 0, SEEK_SET) != 0)
	{
		fclose(file);
		return 0;
	}
	return new CDiskReadFile(file, size, fileName);
}

CDiskReadFile::CDiskReadFile(FILE* file, long size, const irr::io::path& fileName)
	: File(file), Size(size), Pos(0), FileName(fileName)
{
}

CDiskReadFile::~CDiskReadFile()
{
	fclose(File);
}

irr::s32 CDiskReadFile::read(void* buffer, irr::u32 sizeToRead)
{
	if (!buffer || Pos >= Size)
		return 0;
	long left = Size - Pos;
	size_t wanted = (long)sizeToRead < left ? sizeToRead : (size_t)left;
	if (wanted > 0x7FFFFFFF)
		wanted = 0x7FFFFFFF;
	size_t got = fread(buffer, 1, wanted, File);
	Pos += (long)got;
	return (irr::s32)got;
}

bool CDiskReadFile::seek(long finalPos, bool relativeMovement)
{
	long target = relativeMovement ? Pos + finalPos : finalPos;
	if (target < 0 || target > Size)
		return false;
	if (fseek(File, target, SEEK_SET) != 0)
		return false;
	Pos = target;
	return true;
}
