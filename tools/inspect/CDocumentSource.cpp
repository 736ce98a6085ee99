#include "CDocumentSource.h"

#include <cstring>
#include <fstream>
#include <iterator>

using namespace irr;

namespace
{
	const u32 TrailerSize = 48;
	const u32 TrailerMagic = 0x12349876u;

	u32 readU32(const std::vector<u8>& bytes, size_t at)
	{
		return (u32)bytes[at] | ((u32)bytes[at + 1] << 8) | ((u32)bytes[at + 2] << 16) | ((u32)bytes[at + 3] << 24);
	}
}

bool CDocumentSource::hasDocumentMagic(const std::vector<u8>& bytes)
{
	return bytes.size() >= 4 && (memcmp(bytes.data(), "drvl", 4) == 0 || memcmp(bytes.data(), "drvL", 4) == 0);
}

bool CDocumentSource::findEmbeddedDocument(const std::vector<u8>& file, u32& offset, u32& size)
{
	if (file.size() < TrailerSize)
		return false;
	const size_t trailer = file.size() - TrailerSize;
	if (readU32(file, trailer) != TrailerMagic)
		return false;
	offset = readU32(file, trailer + 4);
	size = readU32(file, trailer + 8);
	return (u64)offset + (u64)size <= (u64)file.size();
}

bool CDocumentSource::load(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return false;
	std::vector<u8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

	if (hasDocumentMagic(file))
	{
		Bytes.swap(file);
		Embedded = false;
		return true;
	}
	u32 offset = 0;
	u32 size = 0;
	if (!findEmbeddedDocument(file, offset, size))
		return false;
	Bytes.assign(file.begin() + offset, file.begin() + offset + size);
	Embedded = true;
	return true;
}
