#pragma once

#include <irrlicht.h>
#include <cstdio>

//! A read-only file on disk behind the engine's read-file interface. The player opens
//! its own executable with it before any device (and so any engine file system) exists.
class CDiskReadFile : public irr::io::IReadFile
{
public:
	//! Null when the file cannot be opened for reading or its size cannot be found.
	static CDiskReadFile* open(const irr::io::path& fileName);
	virtual ~CDiskReadFile();

	virtual irr::s32 read(void* buffer, irr::u32 sizeToRead);
	//! Positions outside [0, size] are refused.
	virtual bool seek(long finalPos, bool relativeMovement = false);
	virtual long getSize() const { return Size; }
	virtual long getPos() const { return Pos; }
	virtual const irr::io::path& getFileName() const { return FileName; }

private:
	CDiskReadFile(FILE* file, long size, const irr::io::path& fileName);

	FILE* File;
	long Size;
	long Pos;
	irr::io::path FileName;
};
