#pragma once

#include "engine/CRef.h"
#include "format/SPlayerTrailer.h"

#include <irrlicht.h>

class CTrailerOverrides;

//! A document file handed to the player on its command line: a bare document (the
//! whole file is the document) or a published player of any platform (the document is
//! the range its trailer names). Either way it ends up described by a trailer, as the
//! player's own executable is: where the document lies and how the window is set up (a
//! bare document gets the settings a publisher gives it by default).
class CDocumentFile
{
public:
	//! Most bytes a trailer's 32-bit offset and size can describe.
	static const long long MaxFileSize = 0xFFFFFFFFLL;

	//! Reads the trailer in the last 48 bytes of a file. False when the file is shorter
	//! or the magic is wrong; the trailer then holds the settings of a player without a
	//! document (magic 0).
	static bool readTrailer(irr::io::IReadFile* file, SPlayerTrailer& trailer);
	//! Whether the executable at path carries a document of its own.
	static bool carriesDocument(const irr::core::stringc& path);

	//! Opens the file and finds its document; the overrides change the window settings.
	//! False with a one-line reason (starting with the path) when the file cannot be
	//! read or holds no document.
	bool open(const irr::core::stringc& path, const CTrailerOverrides& overrides,
	          irr::core::stringc& error);

	//! The open file, null before a successful open.
	irr::io::IReadFile* getFile() const { return File.get(); }
	//! Where the document lies in the file and how its window is set up.
	const SPlayerTrailer& getTrailer() const { return Trailer; }

private:
	bool locateDocument(const irr::core::stringc& path, irr::core::stringc& error);
	bool startsWithDocumentMagic(long offset);

	CRef<irr::io::IReadFile> File;
	SPlayerTrailer Trailer = SPlayerTrailer();
};
