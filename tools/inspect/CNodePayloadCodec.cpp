#include "CNodePayloadCodec.h"

#include "CFieldCodec.h"
#include "CMeshCodec.h"
#include "CNodeRecordWalker.h"
#include "CPayloadReader.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "format/DravelNodeTypes.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace irr;
using namespace DravelFormat;
using nlohmann::json;

namespace
{
json text(const std::string& bytes)
{
	return CFieldCodec::widen(bytes);
}

void codeOverlayPayload(CFieldCodec& c)
{
	c.int32("reserved");
	const bool pixelMode = c.flag("pixelMode");
	// Only the placement of the stored mode is stored: pixels, or fractions of the view.
	for (const char* name : {"x", "y", "width", "height"})
	{
		if (pixelMode)
			c.int32(name);
		else
			c.real(name);
	}
	c.flag("drawBackground");
	c.uint("backgroundColor");
	c.text("image");
	c.text("hoverImage");
	c.flag("keepAspectRatio");
	c.flag("drawText");
	c.signedByte("alignment");
	c.text("text");
	c.text("font");
	c.uint("textColor");
	c.flag("hoverAnimate");
	c.flag("hoverSetsTextColor");
	c.uint("hoverTextColor");
	c.flag("hoverSetsBackgroundColor");
	c.uint("hoverBackgroundColor");
	c.flag("hoverShowsImage");
}

void codeAnimatedMeshPayload(CFieldCodec& c)
{
	c.flag("readOnlyMaterials");
	c.int32("reserved1");
	c.int32("startFrame");
	c.int32("endFrame");
	c.real("speed");
	c.signedByte("jointMode");
	c.flag("looping");
	c.int32("reserved2");
	c.text("meshName");
}

void codeLightPayload(CFieldCodec& c)
{
	c.int32("lightType");
	c.colorf("diffuse");
	c.colorf("specular");
	c.flag("castShadows");
	c.vector3("direction");
	c.real("radius");
}

//! Width, height and a flag byte: bit 0 occludes light, bit 1 vertical. Other bits
//! cannot be listed, so a byte holding them does not hold the layout.
void codeBillboardPayload(CFieldCodec& c)
{
	c.real("width");
	c.real("height");
	if (c.isReading())
	{
		const u8 flags = c.getReader()->readByte();
		c.object()["occludesLight"] = (flags & 1) != 0;
		c.object()["vertical"] = (flags & 2) != 0;
		if (flags & ~3u)
			c.getReader()->markShort();
		return;
	}
	const json& occludes = c.at("occludesLight");
	const json& vertical = c.at("vertical");
	if (!occludes.is_boolean())
		c.fail("occludesLight", "expected true or false");
	if (!vertical.is_boolean())
		c.fail("vertical", "expected true or false");
	c.getWriter()->writeByte((u8)((occludes.get<bool>() ? 1 : 0) | (vertical.get<bool>() ? 2 : 0)));
}

void codePathPayload(CFieldCodec& c)
{
	c.real("tightness");
	c.flag("closed");
	c.int32("reserved");
	c.vectorList("points");
}

void codeSoundPayload(CFieldCodec& c)
{
	c.text("soundFileName");
	c.real("radius");
	c.real("maxDistance");
	c.int32("playMode");
	c.flag("storedFlag");
	c.int32("maxInterval");
	c.int32("minInterval");
	c.real("volume");
	c.flag("playAs2D");
	c.int32("reserved");
}

void codeCameraPayload(CFieldCodec& c)
{
	c.vector3("target");
	c.vector3("upVector");
	c.real("fov");
	const f32 aspect = c.real("aspect");
	c.real("near");
	c.real("far");
	c.flag("active");
	// Derived: an aspect of (nearly) zero follows the screen.
	if (c.isReading())
		c.object()["automaticAspect"] = std::fabs(aspect) <= 0.000001f;
	else
		c.ignore("automaticAspect");
}

// --- hotspots ----------------------------------------------------------------------------

const char* const ClickFlags[] = {"OnClick open website", "OnClick goto scene",
                                  "OnClick execute JScript"};

const char* clickFlagOfTag(u16 tag)
{
	return tag == EDRT_HOTSPOT_GO_TO_SCENE      ? "OnClick goto scene"
	       : tag == EDRT_HOTSPOT_OPEN_WEBSITE   ? "OnClick open website"
	       : tag == EDRT_HOTSPOT_EXECUTE_SCRIPT ? "OnClick execute JScript"
	                                            : 0;
}

//! The texts of one click record.
void codeClickTexts(u16 tag, CFieldCodec& c)
{
	if (tag == EDRT_HOTSPOT_GO_TO_SCENE)
		c.text("Scene");
	else if (tag == EDRT_HOTSPOT_OPEN_WEBSITE)
	{
		c.text("Website");
		c.text("Target");
	}
	else
		c.text("JScript");
}

//! The click settings of a hotspot data record, each in a record of its own that sets
//! its flag. The flags and texts are listed under the property names; a setting stored
//! twice cannot be listed so and marks the data as not describable.
void readHotspotClicks(CPayloadReader& r, json& out)
{
	json order = json::array();
	json skipped = json::array();
	while (!r.isShort() && r.getRemaining() > 0)
	{
		u16 tag = 0;
		CPayloadReader body = r.readRecord(tag);
		const char* flag = clickFlagOfTag(tag);
		if (r.isShort())
			break;
		if (!flag)
		{
			skipped.push_back(CFieldCodec::describeRecord(tag, body));
			continue;
		}
		if (out[flag] == true)
		{
			r.markShort();
			break;
		}
		out[flag] = true;
		order.push_back(tag);
		CFieldCodec texts(body, out);
		codeClickTexts(tag, texts);
		// A click record holds its texts and nothing else.
		if (body.isShort() || body.getRemaining() > 0)
			r.markShort();
	}
	out["clickRecords"] = order;
	if (!skipped.empty())
		out["otherDataRecords"] = skipped;
}

//! Writes the click records in the order "clickRecords" lists them; the flags follow
//! from that list.
void writeHotspotClicks(CFieldCodec& c)
{
	for (const char* flag : ClickFlags)
		c.ignore(flag);
	const json& order = c.at("clickRecords");
	if (!order.is_array())
		c.fail("clickRecords", "expected an array of click record tags (4, 5, 6)");
	std::vector<u16> written;
	for (size_t i = 0; i < order.size(); ++i)
	{
		const std::string key = "clickRecords[" + std::to_string(i) + "]";
		const u16 tag = order[i].is_number_unsigned() && order[i].get<u64>() <= 0xFFFF
		                    ? (u16)order[i].get<u64>()
		                    : 0;
		if (!clickFlagOfTag(tag))
			c.fail(key.c_str(), "expected 4 (go to scene), 5 (open website) or 6 (execute script)");
		if (std::find(written.begin(), written.end(), tag) != written.end())
			c.fail(key.c_str(), "each click record can be listed once");
		written.push_back(tag);
		c.getWriter()->beginRecord(tag);
		codeClickTexts(tag, c);
		c.getWriter()->endRecord();
	}
}

//! The hotspot data record: caption, image reference, the stored pair, word, text and
//! flag, then the click settings.
void codeHotspotData(CFieldCodec& c)
{
	c.text("caption");
	c.text("image");
	c.reals("pair", 2);
	c.int32("word");
	c.text("text");
	c.flag("flag");
}

//! The sub-records of a hotspot payload, of which the data record is read. A second
//! data record cannot be listed beside the first and marks the payload as not
//! describable.
void readHotspotRecords(CPayloadReader& r, json& out)
{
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
			skipped.push_back(CFieldCodec::describeRecord(tag, body));
			continue;
		}
		if (haveData)
		{
			r.markShort();
			break;
		}
		haveData = true;
		CFieldCodec data(body, out);
		codeHotspotData(data);
		for (const char* flag : ClickFlags)
			out[flag] = false;
		readHotspotClicks(body, out);
		if (!body.isFaithful())
			r.markShort();
	}
	if (!skipped.empty())
		out["otherRecords"] = skipped;
}

//! The data record (when the description has one: its caption), then the skipped
//! sub-records.
void writeHotspotRecords(CFieldCodec& c)
{
	if (c.has("caption"))
	{
		c.getWriter()->beginRecord(EDRT_HOTSPOT_DATA);
		codeHotspotData(c);
		writeHotspotClicks(c);
		c.writeRecordList("otherDataRecords");
		c.getWriter()->endRecord();
	}
	c.writeRecordList("otherRecords");
}

void codeHotspotPayload(CFieldCodec& c)
{
	c.int32("width");
	c.int32("height");
	if (c.isReading())
		readHotspotRecords(*c.getReader(), c.object());
	else
		writeHotspotRecords(c);
}
} // namespace

bool CNodePayloadCodec::decodesNodePayload(u32 typeCode)
{
	return DravelNodeType::isKnownCode(typeCode);
}

void CNodePayloadCodec::codeNodePayload(u32 typeCode, CFieldCodec& c)
{
	if (typeCode == DravelNodeType::Overlay2D)
	{
		codeOverlayPayload(c);
		return;
	}
	if (typeCode == DravelNodeType::Mesh || typeCode == DravelNodeType::SkyBox)
	{
		CMeshCodec::codePayload(c);
		return;
	}
	c.box("box");
	switch (typeCode)
	{
	case DravelNodeType::Hotspot:
		codeHotspotPayload(c);
		break;
	case DravelNodeType::Sound3D:
		codeSoundPayload(c);
		break;
	case DravelNodeType::AnimatedMesh:
		codeAnimatedMeshPayload(c);
		break;
	case DravelNodeType::Camera:
		codeCameraPayload(c);
		break;
	case DravelNodeType::Light:
		codeLightPayload(c);
		break;
	case DravelNodeType::Billboard:
		codeBillboardPayload(c);
		break;
	case DravelNodeType::DummyTransformation:
		c.reals("matrix", 16);
		break;
	case DravelNodeType::Path:
		codePathPayload(c);
		break;
	default:
		break;
	}
}

void CNodePayloadCodec::describeNodePayload(u32 typeCode, const std::vector<u8>& payload, json& out)
{
	if (!decodesNodePayload(typeCode))
		return;
	json fields = json::object();
	CPayloadReader reader(payload);
	CFieldCodec codec(reader, fields);
	codeNodePayload(typeCode, codec);
	if (!reader.isFaithful())
	{
		out["rawPayload"] = CPayloadReader::toHex(payload);
		return;
	}
	codec.restAsHex("payloadTrailing");
	for (auto& field : fields.items())
		out[field.key()] = field.value();
}

void CNodePayloadCodec::writeNodePayload(u32 typeCode, CFieldCodec& c)
{
	codeNodePayload(typeCode, c);
	c.restAsHex("payloadTrailing");
}

void CNodePayloadCodec::describePanoramaRecords(const std::vector<SStoredRecord>& records,
                                                json& out)
{
	json texture = "";
	json raw = json::array();
	for (const SStoredRecord& record : records)
	{
		CPayloadReader r(record.Bytes);
		std::string reference;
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
