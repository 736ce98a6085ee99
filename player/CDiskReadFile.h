#pragma once

#include <irrlicht.h>
#include <vector>

//! A read-only file on disk behind the engine's read-file interface. The player opens
//! its own executable and a command-line script file with it, before or apart from any
//! engine file system. Directories are refused. Regular files are read in place; pipes
//! and devices (for example /dev/stdin) have no size to trust, so their content is read
//! up to MaxStreamBytes into memory when the file is opened.
class CDiskReadFile : public irr::io::IReadFile
{
public:
	//! Most bytes taken from a file that is not a regular file.
	static const long MaxStreamBytes = 64L * 1024 * 1024;

	//! Null when the file cannot be opened for reading, is a directory, its size cannot
	//! be found or a pipe or device gives more than MaxStreamBytes. refusal (may be null)
	//! then receives why the file was refused ("is a directory", ...), or stays empty when
	//! the system refused to open it (a missing file, no permission).
	static CDiskReadFile* open(const irr::io::path& fileName, irr::core::stringc* refusal = 0);
	~CDiskReadFile() override;

	irr::s32 read(void* buffer, irr::u32 sizeToRead) override;
	//! Positions outside [0, size] are refused.
	bool seek(long finalPos, bool relativeMovement = false) override;
	long getSize() const override { return Size; }
	long getPos() const override { return Pos; }
	const irr::io::path& getFileName() const override { return FileName; }

private:
	CDiskReadFile(int descriptor, long size, const irr::io::path& fileName);

	//! The open file, or -1 when the content was read into Content.
	int Descriptor;
	std::vector<irr::u8> Content;
	long Size;
	long Pos;
	irr::io::path FileName;
};
