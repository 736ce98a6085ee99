#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <vector>

struct SStoredRecord;

//! Describes stored payloads field by field from their raw bytes: the payloads of the node types whose loaded objects do not keep every stored field
//! as it was stored (clamped frames, recomputed boxes and directions, ignored words).
//!
//! Fields are printed only when the bytes hold the whole layout and every float is
//! finite; otherwise the bytes themselves are printed in hexadecimal, so that the
//! description always holds everything needed to write the payload again.
class CPayloadDescriber
{
public:
	//! True for the node types whose payload describeNodePayload decodes.
	static bool decodesNodePayload(irr::u32 typeCode);

	//! Adds the stored fields of a node payload to out; "payloadTrailing" with bytes after
	//! the layout, or "rawPayload" (hex) alone when the bytes do not hold the layout.
	static void describeNodePayload(irr::u32 typeCode, const std::vector<irr::u8>& payload,
	                                nlohmann::json& out);

	//! Adds the stored panorama records to out: "texture", the reference of the last
	//! texture record as stored ("" without one, null when that record is damaged), and
	//! "rawRecords" with the records that do not hold exactly their layout, as
	//! {"tag", "payload" (hex)}. The values of whole records are the scene's own.
	static void describePanoramaRecords(const std::vector<SStoredRecord>& records,
	                                    nlohmann::json& out);
};
