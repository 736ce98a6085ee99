/*
 * Turns the stored payload bytes of a node into JSON fields, chosen by the node's type code, using
 * CPayloadReader to read them. describeNodePayload decodes into a scratch object first. It then
 * copies the fields into out only when the reader reports the bytes faithful; otherwise it writes
 * the bytes as hex under rawPayload. Hotspot payloads nest three levels deep: payload, then
 * sub-records, then the data record, then its click records. Each level marks its parent reader
 * short when a child does not hold its layout exactly, so one damaged inner record turns the whole
 * payload into raw hex. describePanoramaRecords checks each record on its own and keeps the whole
 * records' values out of the output.
 */
#include "CPayloadDescriber.h"

#include "CDocumentInspector.h"
#include "CNodeRecordWalker.h"
#include "CPayloadReader.h"
#include "format/DravelFormat.h"
#include "format/DravelNodeTypes.h"

#include <string>

using namespace irr;
using namespace DravelFormat;
using nlohmann::json;

namespace
{
// The length is passed along explicitly, so zero bytes kept by readString reach the widening
// instead of ending the text.
json text(const std::string& bytes)
{
	return CDocumentInspector::widen(bytes.data(), bytes.size());
}

json readVector(CPayloadReader& r)
{
	return CDocumentInspector::describeVector(r.readVector3());
}

// Four floats in red, green, blue, alpha order; any non-finite one makes the reader unfaithful
// through readFloat.
json readColorf(CPayloadReader& r)
{
	const f32 red = r.readFloat();
	const f32 green = r.readFloat();
	const f32 blue = r.readFloat();
	const f32 alpha = r.readFloat();
	return json::array({red, green, blue, alpha});
}

json readBox(CPayloadReader& r)
{
	const core::vector3df minEdge = r.readVector3();
	const core::vector3df maxEdge = r.readVector3();
	// Stored corner by corner, not repaired into a valid box.
	return {{"min", CDocumentInspector::describeVector(minEdge)},
	        {"max", CDocumentInspector::describeVector(maxEdge)}};
}

// Unlike every other decoded type, the overlay layout has no leading box; decodeNodePayload
// returns before readBox for it.
void decodeOverlayPayload(CPayloadReader& r, json& out)
{
	out["reserved"] = r.readInt();
	const bool pixelMode = r.readBool();
	out["pixelMode"] = pixelMode;
	// Only the placement of the stored mode is stored: pixels, or fractions of the view.
	for (const char* name : {"x", "y", "width", "height"})
		out[name] = pixelMode ? json(r.readInt()) : json(r.readFloat());
	out["drawBackground"] = r.readBool();
	out["backgroundColor"] = r.readUInt();
	out["image"] = text(r.readString());
	out["hoverImage"] = text(r.readString());
	out["keepAspectRatio"] = r.readBool();
	out["drawText"] = r.readBool();
	// The sign-extending casts list a stored byte 0xff as -1 rather than 255.
	out["alignment"] = (s32)(s8)r.readByte();
	out["text"] = text(r.readString());
	out["font"] = text(r.readString());
	out["textColor"] = r.readUInt();
	out["hoverAnimate"] = r.readBool();
	out["hoverSetsTextColor"] = r.readBool();
	out["hoverTextColor"] = r.readUInt();
	out["hoverSetsBackgroundColor"] = r.readBool();
	out["hoverBackgroundColor"] = r.readUInt();
	out["hoverShowsImage"] = r.readBool();
}

//! A sub-record the reader of its parent skips, as {"tag", "payload"}.
json describeSkippedRecord(u16 tag, const CPayloadReader& body)
{
	// Callers pass a freshly read body, so the hex covers that whole body.
	return {{"tag", tag}, {"payload", body.remainingHex()}};
}

//! The click settings of a hotspot data record, each in a record of its own that sets
//! its flag. The flags and texts are listed under the property names; a setting stored
//! twice cannot be listed so and marks the data as not describable.
void decodeHotspotClicks(CPayloadReader& r, json& out)
{
	json order = json::array();
	json skipped = json::array();
	// Every remaining byte is taken as a sub-record, so no trailing bytes are left after this loop
	// unless the reader went short.
	while (!r.isShort() && r.getRemaining() > 0)
	{
		u16 tag = 0;
		CPayloadReader body = r.readRecord(tag);
		const char* flag = tag == EDRT_HOTSPOT_GO_TO_SCENE      ? "OnClick goto scene"
		                   : tag == EDRT_HOTSPOT_OPEN_WEBSITE   ? "OnClick open website"
		                   : tag == EDRT_HOTSPOT_EXECUTE_SCRIPT ? "OnClick execute JScript"
		                                                        : 0;
		// readRecord marks r short when the six-byte header or the body does not fit, and the body
		// is then empty; it must not be listed.
		if (r.isShort())
			break;
		if (!flag)
		{
			skipped.push_back(describeSkippedRecord(tag, body));
			continue;
		}
		// decodeHotspotData presets each flag to false, so true here means this click kind was
		// already stored once.
		if (out[flag] == true)
		{
			r.markShort();
			break;
		}
		out[flag] = true;
		// The tags are kept in stored order, because the flag properties alone cannot say which
		// click record came first.
		order.push_back(tag);
		if (tag == EDRT_HOTSPOT_GO_TO_SCENE)
			out["Scene"] = text(body.readString());
		else if (tag == EDRT_HOTSPOT_OPEN_WEBSITE)
		{
			out["Website"] = text(body.readString());
			out["Target"] = text(body.readString());
		}
		else
			out["JScript"] = text(body.readString());
		// A click record holds its texts and nothing else.
		if (body.isShort() || body.getRemaining() > 0)
			r.markShort();
	}
	out["clickRecords"] = order;
	if (!skipped.empty())
		out["otherDataRecords"] = skipped;
}

//! The hotspot data record: caption, image reference, the stored pair, word, text and
//! flag, then the click settings.
void decodeHotspotData(CPayloadReader& r, json& out)
{
	out["caption"] = text(r.readString());
	out["image"] = text(r.readString());
	const f32 x = r.readFloat();
	const f32 y = r.readFloat();
	out["pair"] = json::array({x, y});
	out["word"] = r.readInt();
	out["text"] = text(r.readString());
	out["flag"] = r.readBool();
	for (const char* flag :
	     {"OnClick open website", "OnClick goto scene", "OnClick execute JScript"})
		out[flag] = false;
	decodeHotspotClicks(r, out);
}

//! A hotspot payload: box (read by the caller), width, height, then sub-records of which
//! the data record is read. A second data record cannot be listed beside the first and
//! marks the payload as not describable.
void decodeHotspotPayload(CPayloadReader& r, json& out)
{
	// The box of 24 bytes has already been read by decodeNodePayload; width and height follow it.
	out["width"] = r.readInt();
	out["height"] = r.readInt();
	json skipped = json::array();
	bool haveData = false;
	while (!r.isShort() && r.getRemaining() > 0)
	{
		u16 tag = 0;
		CPayloadReader body = r.readRecord(tag);
		if (r.isShort())
			break;
		if (tag != EDRT_HOTSPOT_DATA)
		{
			skipped.push_back(describeSkippedRecord(tag, body));
			continue;
		}
		if (haveData)
		{
			r.markShort();
			break;
		}
		haveData = true;
		decodeHotspotData(body, out);
		// The data record's own reader carries its short and non-finite flags separately, so its
		// failure is passed up here; describeNodePayload then prints the raw payload.
		if (!body.isFaithful())
			r.markShort();
	}
	if (!skipped.empty())
		out["otherRecords"] = skipped;
}

void decodeSoundPayload(CPayloadReader& r, json& out)
{
	out["soundFileName"] = text(r.readString());
	out["radius"] = r.readFloat();
	out["maxDistance"] = r.readFloat();
	out["playMode"] = r.readInt();
	out["storedFlag"] = r.readBool();
	out["maxInterval"] = r.readInt();
	out["minInterval"] = r.readInt();
	out["volume"] = r.readFloat();
	out["playAs2D"] = r.readBool();
	out["reserved"] = r.readInt();
}

void decodeNodePayload(u32 typeCode, CPayloadReader& r, json& out)
{
	if (typeCode == DravelNodeType::Overlay2D)
	{
		decodeOverlayPayload(r, out);
		return;
	}
	// Every type other than Overlay2D opens with two stored corner vectors, 24 bytes.
	out["box"] = readBox(r);
	switch (typeCode)
	{
	case DravelNodeType::Hotspot:
		decodeHotspotPayload(r, out);
		break;
	case DravelNodeType::Sound3D:
		decodeSoundPayload(r, out);
		break;
	case DravelNodeType::AnimatedMesh:
		out["readOnlyMaterials"] = r.readBool();
		out["reserved1"] = r.readInt();
		out["startFrame"] = r.readInt();
		out["endFrame"] = r.readInt();
		out["speed"] = r.readFloat();
		out["jointMode"] = (s32)(s8)r.readByte();
		out["looping"] = r.readBool();
		out["reserved2"] = r.readInt();
		out["meshName"] = text(r.readString());
		break;
	case DravelNodeType::Light:
		out["lightType"] = r.readInt();
		out["diffuse"] = readColorf(r);
		out["specular"] = readColorf(r);
		out["castShadows"] = r.readBool();
		out["direction"] = readVector(r);
		out["radius"] = r.readFloat();
		break;
	case DravelNodeType::Billboard:
	{
		out["width"] = r.readFloat();
		out["height"] = r.readFloat();
		// Bit 0 is occludesLight and bit 1 is vertical: for example, flags 2 give false and true.
		const u8 flags = r.readByte();
		out["occludesLight"] = (flags & 1) != 0;
		out["vertical"] = (flags & 2) != 0;
		break;
	}
	case DravelNodeType::DummyTransformation:
	{
		json matrix = json::array();
		// Sixteen floats, 64 bytes.
		for (u32 i = 0; i < 16; ++i)
			matrix.push_back(r.readFloat());
		out["matrix"] = matrix;
		break;
	}
	case DravelNodeType::Path:
	{
		out["tightness"] = r.readFloat();
		out["closed"] = r.readBool();
		out["reserved"] = r.readInt();
		const u32 count = r.readUInt();
		json points = json::array();
		// Each point is three floats, 12 bytes. With count 1000 and 100 bytes left, 12000 > 100
		// marks the reader short and skips the loop, so a damaged count never drives a long loop.
		if (r.canHold(count, 12))
		{
			for (u32 i = 0; i < count; ++i)
				points.push_back(readVector(r));
		}
		out["points"] = points;
		break;
	}
	default:
		break;
	}
}
} // namespace

// Must name exactly the types decodeNodePayload has a branch for (Overlay2D before the switch, the
// rest as cases).
bool CPayloadDescriber::decodesNodePayload(u32 typeCode)
{
	return typeCode == DravelNodeType::AnimatedMesh || typeCode == DravelNodeType::Light ||
	       typeCode == DravelNodeType::Billboard ||
	       typeCode == DravelNodeType::DummyTransformation || typeCode == DravelNodeType::Path ||
	       typeCode == DravelNodeType::Overlay2D || typeCode == DravelNodeType::Sound3D ||
	       typeCode == DravelNodeType::Hotspot;
}

void CPayloadDescriber::describeNodePayload(u32 typeCode, const std::vector<u8>& payload, json& out)
{
	if (!decodesNodePayload(typeCode))
		return;
	// A scratch object, so that an unfaithful decode leaves out holding only rawPayload and none
	// of the partly read fields.
	json fields = json::object();
	CPayloadReader reader(payload);
	decodeNodePayload(typeCode, reader, fields);
	if (!reader.isFaithful())
	{
		out["rawPayload"] = CPayloadReader::toHex(payload);
		return;
	}
	if (reader.getRemaining() > 0)
		fields["payloadTrailing"] = reader.remainingHex();
	// Fields are merged key by key into out, replacing any entry of the same name.
	for (auto& field : fields.items())
		out[field.key()] = field.value();
}

void CPayloadDescriber::describePanoramaRecords(const std::vector<SStoredRecord>& records,
                                                json& out)
{
	// It stays "" when no texture record is stored.
	json texture = "";
	json raw = json::array();
	for (const SStoredRecord& record : records)
	{
		CPayloadReader r(record.Bytes);
		std::string reference;
		// The resolution layout is two ints, 8 bytes; the settings layout is two ints and a flag,
		// 9 bytes. These read no floats, so only shortness and leftover bytes decide wholeness.
		if (record.Tag == EDRT_PANORAMA_RESOLUTION)
		{
			r.readInt();
			r.readInt();
		}
		else if (record.Tag == EDRT_PANORAMA_SETTINGS)
		{
			r.readInt();
			r.readInt();
			r.readBool();
		}
		else
			reference = r.readString();
		// Whole means exactly the layout. For example, a 10-byte resolution record leaves 2 bytes
		// and is listed raw.
		const bool whole = !r.isShort() && r.getRemaining() == 0;
		if (!whole)
			raw.push_back({{"tag", record.Tag}, {"payload", CPayloadReader::toHex(record.Bytes)}});
		// The loader keeps the texture of the last reference.
		if (record.Tag == EDRT_PANORAMA_TEXTURE)
			texture = whole ? json(text(reference)) : json(nullptr);
	}
	out["texture"] = texture;
	if (!raw.empty())
		out["rawRecords"] = raw;
}
