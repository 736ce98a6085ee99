#pragma once

#include "CDocumentSource.h"
#include "CNodeRecordDescriber.h"

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class CDravelDocument;
class CDravelScene;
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

	//! Loads the document bytes and returns their description.
	nlohmann::json inspect(const std::vector<irr::u8>& bytes);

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
	                           std::vector<irr::core::stringc>& meshNames) const;
	nlohmann::json describeSkinnedMeshes(const std::vector<irr::core::stringc>& names) const;
	static nlohmann::json describeSettings(CDravelDocument* document);

	irr::IrrlichtDevice* Device;
	CNodeRecordDescriber Nodes;
};
