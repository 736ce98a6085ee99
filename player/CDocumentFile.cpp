/*
 * Finds the document in a file named on the command line and describes it by a trailer, as the
 * player's own executable is. open reads the file through CDiskReadFile. locateDocument takes a
 * file that starts with the document magic as a bare document; otherwise it reads the trailer at
 * the file's end and checks the range that trailer names. The overrides are applied last, to
 * whichever trailer resulted.
 */
#include "CDocumentFile.h"

#include "CDiskReadFile.h"
#include "CTrailerOverrides.h"
#include "format/CPlayerTrailer.h"
#include "format/DravelFormat.h"

#include <cerrno>
#include <cstring>

using namespace irr;

namespace
{
//! The driver a publisher writes for a bare document when no option chooses one.
const u8 BareDocumentDriver = 5;
} // namespace

bool CDocumentFile::readTrailer(io::IReadFile* file, SPlayerTrailer& trailer)
{
	// Defaults with magic 0 come first, so every early false leaves the trailer of a player
	// without a document.
	CPlayerTrailer::setDefaults(trailer);
	trailer.Magic = 0;
	trailer.Reserved1 = 0;
	if (!file)
		return false;

	u8 bytes[CPlayerTrailer::ByteSize];
	const long size = file->getSize();
	if (size < (long)CPlayerTrailer::ByteSize || !file->seek(size - CPlayerTrailer::ByteSize) ||
	    file->read(bytes, CPlayerTrailer::ByteSize) != (s32)CPlayerTrailer::ByteSize)
		return false;

	// A wrong magic leaves what was read in Magic and Reserved1 only.
	trailer = CPlayerTrailer::decode(bytes);
	if (CPlayerTrailer::hasMagic(trailer))
		return true;
	CPlayerTrailer::setDefaults(trailer);
	return false;
}

bool CDocumentFile::carriesDocument(const core::stringc& path)
{
	if (path.empty())
		return false;
	CRef<io::IReadFile> file = CRef<io::IReadFile>::adopt(CDiskReadFile::open(path));
	SPlayerTrailer trailer;
	return readTrailer(file.get(), trailer);
}

bool CDocumentFile::open(const core::stringc& path, const CTrailerOverrides& overrides,
                         core::stringc& error)
{
	core::stringc refusal;
	// Cleared so that strerror reports this open's failure; a refusal text from CDiskReadFile
	// takes precedence.
	errno = 0;
	File = CRef<io::IReadFile>::adopt(CDiskReadFile::open(path, &refusal));
	if (!File)
	{
		error = path + ": " + (refusal.empty() ? core::stringc(strerror(errno)) : refusal);
		return false;
	}
	if (!locateDocument(path, error))
	{
		// Dropping the file keeps getFile null after any failed open.
		File.reset();
		return false;
	}
	overrides.applyTo(Trailer);
	return true;
}

bool CDocumentFile::locateDocument(const core::stringc& path, core::stringc& error)
{
	const long size = File->getSize();
	// The trailer's offset and size are 32-bit, so a larger file could not be described.
	if ((long long)size > MaxFileSize)
	{
		error = path + ": larger than 4 GiB, more than a document can be";
		return false;
	}
	// Checked before any trailer, so a file starting with the magic is always bare. Example: a
	// 1000-byte document gets offset 0, size 1000 and BareDocumentDriver.
	if (startsWithDocumentMagic(0))
	{
		Trailer = CPlayerTrailer::makePublished(BareDocumentDriver);
		Trailer.DocumentOffset = 0;
		Trailer.DocumentSize = (u32)size;
		return true;
	}
	if (!readTrailer(File.get(), Trailer))
	{
		error = path + ": holds no document (neither a document nor a published player)";
		return false;
	}
	// The whole range must lie in the file and begin like a document.
	const long long end = (long long)Trailer.DocumentOffset + (long long)Trailer.DocumentSize;
	// The sum is taken in 64 bits, so a large offset plus size cannot wrap below the file size.
	if (end > (long long)size || !startsWithDocumentMagic((long)Trailer.DocumentOffset))
	{
		error = path + ": holds no document where its trailer points";
		return false;
	}
	return true;
}

bool CDocumentFile::startsWithDocumentMagic(long offset)
{
	u8 head[4] = {0, 0, 0, 0};
	// Fewer than 4 bytes after offset, a failed seek or a short read all count as no magic.
	return offset + 4 <= File->getSize() && File->seek(offset) && File->read(head, 4) == 4 &&
	       DravelFormat::isMagic(head);
}
