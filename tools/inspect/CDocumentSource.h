#pragma once

#include <irrlicht.h>
#include <string>
#include <vector>

//! The bytes of a document, taken either from a document file or from a published
//! player that carries the document in front of its 48-byte trailer.
class CDocumentSource
{
public:
	//! Reads the file. A file that starts with a document magic is the document itself;
	//! otherwise the trailer at its end names the document's range. Returns false when
	//! the file cannot be read or holds no document.
	bool load(const std::string& path);

	const std::vector<irr::u8>& getBytes() const { return Bytes; }
	//! True when the document came out of a published executable.
	bool isEmbedded() const { return Embedded; }

	//! Finds the document range of a published executable from its trailer; false when
	//! there is no valid trailer or the range lies outside the file.
	static bool findEmbeddedDocument(const std::vector<irr::u8>& file, irr::u32& offset, irr::u32& size);
	//! True when the bytes start with "drvl" or "drvL".
	static bool hasDocumentMagic(const std::vector<irr::u8>& bytes);

private:
	std::vector<irr::u8> Bytes;
	bool Embedded = false;
};
