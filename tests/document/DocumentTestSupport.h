#pragma once

#include "support/CTestDevice.h"

#include <irrlicht.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

typedef std::vector<irr::u8> ByteVector;

//! A read file over a private copy of the bytes; one reference for the caller.
inline irr::io::IReadFile* createReadFile(irr::IrrlichtDevice* device, const ByteVector& bytes,
                                          const char* name = "archive")
{
	irr::u8* copy = new irr::u8[bytes.size() + 1];
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	return device->getFileSystem()->createMemoryReadFile(copy, (irr::s32)bytes.size(), name, true);
}

//! Little-endian byte builders for hand-assembled fixtures.
inline void put(ByteVector& out, std::initializer_list<irr::u8> bytes)
{
	out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void putU32(ByteVector& out, irr::u32 v)
{
	put(out, {(irr::u8)v, (irr::u8)(v >> 8), (irr::u8)(v >> 16), (irr::u8)(v >> 24)});
}

inline void putText(ByteVector& out, const std::string& text)
{
	out.insert(out.end(), text.begin(), text.end());
}

//! The bytes of a small PNG image written by the engine's own image writer.
inline ByteVector makePngBytes(irr::IrrlichtDevice* device, irr::u32 size = 2)
{
	irr::video::IVideoDriver* driver = device->getVideoDriver();
	irr::video::IImage* image =
	    driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(size, size));
	image->fill(irr::video::SColor(255, 10, 20, 30));
	std::vector<irr::u8> buffer(65536);
	irr::io::IWriteFile* out = device->getFileSystem()->createMemoryWriteFile(
	    buffer.data(), (irr::s32)buffer.size(), "image.png");
	const bool written = driver->writeImageToFile(image, out);
	buffer.resize(written ? (size_t)out->getPos() : 0);
	out->drop();
	image->drop();
	return buffer;
}

//! Writes bytes to a file; true on success.
inline bool writeFileBytes(const std::string& path, const ByteVector& bytes)
{
	FILE* f = fopen(path.c_str(), "wb");
	if (!f)
		return false;
	const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
	return fclose(f) == 0 && ok;
}

//! A fresh, empty folder below the test temporary folder.
inline std::string makeTempFolder(const std::string& prefix)
{
	std::string path = ::testing::TempDir();
	if (path.empty() || path.back() != '/')
		path += '/';
	path += prefix + "XXXXXX";
	return mkdtemp(&path[0]) ? path : std::string();
}

//! Removes a folder and everything below it.
inline void removeTree(const std::string& path)
{
	nftw(
	    path.c_str(),
	    [](const char* name, const struct stat*, int, struct FTW*) { return remove(name); }, 16,
	    FTW_DEPTH | FTW_PHYS);
}
