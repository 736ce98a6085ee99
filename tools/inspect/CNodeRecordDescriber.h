#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>

struct SNodeRecord;

//! Describes node records and the nodes built from them as JSON.
class CNodeRecordDescriber
{
public:
	//! The device's driver and file system list node properties; it is not grabbed.
	explicit CNodeRecordDescriber(irr::IrrlichtDevice* device);

	//! A loaded node and the nodes below it, as the scene holds them.
	nlohmann::json describeNode(irr::scene::ISceneNode* node, irr::u32 depth) const;
	//! A node record and its child records, with what was built from them.
	nlohmann::json describeRecord(const SNodeRecord& record, irr::u32 depth) const;

private:
	//! The header fields from the stored bytes, with "rawHeader" when they cannot hold them.
	static void describeHeaderBytes(const SNodeRecord& record, nlohmann::json& out);
	//! The payload of a record: its stored fields, "rawPayload" or "payload": "missing".
	static void describePayload(const SNodeRecord& record, irr::u32 depth, nlohmann::json& out);
	//! Materials, behaviours, type payload and properties of a built node.
	void describeBuiltNode(irr::scene::ISceneNode* node, nlohmann::json& out) const;
	static void describeNodePayload(irr::scene::ISceneNode* node, nlohmann::json& out);
	static nlohmann::json describeProperties(irr::scene::ISceneNode* node,
	                                         irr::video::IVideoDriver* driver,
	                                         irr::io::IFileSystem* fileSystem);

	irr::IrrlichtDevice* Device;
};
