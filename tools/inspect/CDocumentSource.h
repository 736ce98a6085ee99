#pragma once

#include "format/CPlayerTrailer.h"
#include "format/SPlayerTrailer.h"

#include <irrlicht.h>
#include <string>
#include <vector>

//! The bytes of a document, taken either from a document file or from a published
//! player that carries the document in front of its 48-byte trailer.
class CDocumentSource
{
public:
	static const irr::u32 TrailerSize = CPlayerTrailer::ByteSize;
	//! Input that is not a regular file (a pipe, a device) is read as a stream of at
	//! most this many bytes: it cannot be read from its end.
	static const irr::u64 StreamLimit = 1ull << 30;

	//! Reads the file. A file that starts with a document magic is the document itself;
	//! otherwise the trailer at its end names the document's range, and only that range
	//! is read from a regular file. Returns false when the file cannot be read or holds
	//! no document; getError then says why in a few words.
	bool load(const std::string& path);

	const std::vector<irr::u8>& getBytes() const { return Bytes; }
	//! True when the document came out of a published executable.
	bool isEmbedded() const { return Embedded; }
	//! The trailer of a published executable (valid when isEmbedded).
	const SPlayerTrailer& getTrailer() const { return Trailer; }
	const std::string& getError() const { return Error; }

	//! Takes the trailer apart; false when the magic is wrong.
	static bool parseTrailer(const irr::u8* bytes, SPlayerTrailer& trailer);
	//! True when the bytes start with "drvl" or "drvL".
	static bool hasDocumentMagic(const std::vector<irr::u8>& bytes);

private:
	//! Reads count bytes at offset into target, from the open file or the stream copy.
	bool readRange(irr::u64 offset, irr::u64 count, std::vector<irr::u8>& target);
	bool fail(const std::string& reason);

	std::vector<irr::u8> Bytes;
	bool Embedded = false;
	SPlayerTrailer Trailer = {};
	std::string Error;
	int Descriptor = -1;
	//! The whole input when it is a stream.
	std::vector<irr::u8> Stream;
	bool IsStream = false;
};
