#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class CFieldCodec;
class CPayloadReader;

//! The metadata record of a node record, both ways: "metadata" lists its sub-records in
//! stored order, each entry record as {"type", ...} with the stored fields of the
//! room-mesh entry (type 0) or {"type", "payload" (hex)} for other types and entries that
//! do not hold their layout, and any other sub-record as {"tag", "payload"}. A record
//! that is not a run of whole sub-records is listed as "rawMetaData" (hex) instead.
class CMetaDataCodec
{
public:
	//! Adds "metadata" (or "rawMetaData") for the stored record bytes to out.
	static void describe(const std::vector<irr::u8>& record, nlohmann::json& out);
	//! Writes the metadata record of the node the codec covers, when its description has
	//! one ("metadata" not null, or "rawMetaData").
	static void write(CFieldCodec& node);

private:
	static nlohmann::json describeEntry(const CPayloadReader& body);
	static void writeItem(const nlohmann::json& item, CFieldCodec& node, const std::string& path);
	static void codeRoomMesh(CFieldCodec& c);
};
