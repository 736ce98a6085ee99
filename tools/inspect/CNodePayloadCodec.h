#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <vector>

class CFieldCodec;
struct SStoredRecord;

//! The stored payloads of node records field by field, both ways: each node type's
//! layout is coded once (codeNodePayload) and serves the inspector, which reads it from
//! the raw bytes, and the builder, which writes it from the description.
//!
//! Fields are printed only when the bytes hold the whole layout and every float is
//! finite; otherwise the bytes themselves are printed in hexadecimal, so that the
//! description always holds everything needed to write the payload again.
class CNodePayloadCodec
{
public:
	//! True for the node types whose payload has a layout here (every node type with a
	//! class).
	static bool decodesNodePayload(irr::u32 typeCode);

	//! Adds the stored fields of a node payload to out; "payloadTrailing" with bytes after
	//! the layout, or "rawPayload" (hex) alone when the bytes do not hold the layout.
	static void describeNodePayload(irr::u32 typeCode, const std::vector<irr::u8>& payload,
	                                nlohmann::json& out);
	//! Writes the payload of a node of a type with a layout from the node's description
	//! (the codec covers the node's object): the layout's fields, then "payloadTrailing".
	static void writeNodePayload(irr::u32 typeCode, CFieldCodec& c);

	//! Adds the stored panorama records to out: "texture", the reference of the last
	//! texture record as stored ("" without one, null when that record is damaged), and
	//! "rawRecords" with the records that do not hold exactly their layout, as
	//! {"tag", "payload" (hex)}. The values of whole records are the scene's own.
	static void describePanoramaRecords(const std::vector<SStoredRecord>& records,
	                                    nlohmann::json& out);

private:
	static void codeNodePayload(irr::u32 typeCode, CFieldCodec& c);
};
