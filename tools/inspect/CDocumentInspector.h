#pragma once

#include "CDocumentSource.h"
#include "CNodeRecordDescriber.h"

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class CDravelDocument;
class CDravelScene;
class CFieldCodec;
struct SSceneRecords;

//! Loads a document with an engine device and describes everything it holds as JSON:
//! the load result, settings, script, archive entries and each scene with its node tree.
//!
//! Document text is 8-bit; every byte is printed as the character of the same code
//! point (0xE9 as U+00E9), which is how the player widens it.
class CDocumentInspector
{
public:
	//! The device gives the loader its scene managers and caches; it is not grabbed.
	explicit CDocumentInspector(irr::IrrlichtDevice* device);

	//! Where the data of one archive entry lies in the document bytes.
	struct SArchiveData
	{
		size_t Offset = 0;
		size_t Size = 0;
		//! The stored name's bytes.
		std::string Name;
	};

	//! Loads the document bytes and returns their description.
	nlohmann::json inspect(const std::vector<irr::u8>& bytes);

	//! The data of every entry of archive.entries, in the same order (after inspect).
	const std::vector<SArchiveData>& getArchiveData() const { return ArchiveData; }

	//! Writes the data of every archive entry of the inspected document into a file of
	//! its own in folder (created when missing), named after the entry's index and the
	//! last part of its stored name, and notes the file's name in the entry's `file`.
	//! Nothing is written outside the folder, whatever the stored names: symbolic links
	//! are never followed. False with the reason in error.
	bool extractArchive(const std::string& folder, const std::vector<irr::u8>& bytes,
	                    nlohmann::json& description, std::string& error) const;
	//! The file name an entry's data is extracted to: its index and the last part of its
	//! stored name, every character outside [A-Za-z0-9._-] replaced by '_'.
	static std::string extractedName(size_t index, const std::string& storedName);

	//! The 48-byte trailer of a published player, field by field, in either direction.
	//! Writing sets the magic and leaves the document's range zero (the publisher fills
	//! it in); documentOffset and documentSize are derived then.
	static void codeTrailer(CFieldCodec& c);

	//! The bytes as UTF-8, each byte taken as the code point of its value.
	static std::string widen(const char* bytes, size_t count);
	static nlohmann::json describeTrailer(const SPlayerTrailer& trailer);
	static nlohmann::json describeVector(const irr::core::vector3df& v);
	static nlohmann::json describeBox(const irr::core::aabbox3df& box);
	static nlohmann::json describeColorf(const irr::video::SColorf& c);
	static nlohmann::json describeMaterial(const irr::video::SMaterial& material);
	static nlohmann::json describeMesh(irr::scene::IMesh* mesh);
	nlohmann::json describeScene(CDravelScene* scene, const SSceneRecords& records) const;

private:
	//! Names of the archive entries by kind, read straight from the archive record.
	nlohmann::json listArchive(irr::io::IReadFile* file,
	                           std::vector<irr::core::stringc>& meshNames);
	nlohmann::json describeSkinnedMeshes(const std::vector<irr::core::stringc>& names) const;
	static nlohmann::json describeSettings(CDravelDocument* document);
	//! count bytes as an array of numbers.
	static void codeReservedBytes(CFieldCodec& c, const char* key, size_t count);

	irr::IrrlichtDevice* Device;
	CNodeRecordDescriber Nodes;
	std::vector<SArchiveData> ArchiveData;
};
