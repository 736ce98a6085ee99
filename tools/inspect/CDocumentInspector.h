#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <vector>

class CDravelDocument;
class CDravelScene;

//! Loads a document with an engine device and describes everything it holds as JSON:
//! the load result, settings, script, archive names and each scene with its node tree.
class CDocumentInspector
{
public:
	//! The device gives the loader its scene managers and caches; it is not grabbed.
	explicit CDocumentInspector(irr::IrrlichtDevice* device);

	//! Loads the document bytes and returns their description.
	nlohmann::json inspect(const std::vector<irr::u8>& bytes);

	static nlohmann::json describeVector(const irr::core::vector3df& v);
	static nlohmann::json describeColorf(const irr::video::SColorf& c);
	static nlohmann::json describeMaterial(const irr::video::SMaterial& material);
	static nlohmann::json describeMesh(irr::scene::IMesh* mesh);
	nlohmann::json describeNode(irr::scene::ISceneNode* node, irr::u32 depth) const;
	nlohmann::json describeScene(CDravelScene* scene) const;

private:
	//! Names of the archive entries by kind, read straight from the archive record.
	nlohmann::json listArchive(irr::io::IReadFile* file, std::vector<irr::core::stringc>& meshNames) const;
	nlohmann::json describeSkinnedMeshes(const std::vector<irr::core::stringc>& names) const;
	static nlohmann::json describeSettings(CDravelDocument* document);
	static void describeNodePayload(irr::scene::ISceneNode* node, nlohmann::json& out);
	static nlohmann::json describeProperties(irr::scene::ISceneNode* node, irr::video::IVideoDriver* driver,
		irr::io::IFileSystem* fileSystem);

	irr::IrrlichtDevice* Device;
};
