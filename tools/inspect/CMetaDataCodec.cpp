/*
 * Describes and rebuilds a node's metadata record, a sequence of sub-records. Entry records begin
 * with an int type, and only the room-mesh type has a field layout; other entries and unknown tags
 * are kept in hexadecimal. describe falls back to the whole record as "rawMetaData" when its
 * record structure does not parse. write takes either form, or writes nothing for a missing or
 * null "metadata". codeRoomMesh serves both directions, and its cell block size comes from width
 * and height coded just before it.
 */
#include "CMetaDataCodec.h"

#include "CFieldCodec.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "nodes/CDravelMetaDataEntryRoomMesh.h"

using namespace irr;
using namespace DravelFormat;
using nlohmann::json;

namespace
{
const s32 RoomMeshType = CDravelMetaDataEntryRoomMesh::Type;
const u32 CellTextureCount = CDravelMetaDataEntryRoomMesh::CellTextureCount;

//! The cell block holds a byte per cell when both sides are positive, and nothing else.
u64 cellCount(s32 width, s32 height)
{
	// The u64 product cannot overflow for two positive s32 values. For example, 4 × 5 gives 20
	// cell bytes, while 3 × -2 gives 0.
	return width > 0 && height > 0 ? (u64)width * (u64)height : 0;
}

void readCells(CFieldCodec& c, u64 count)
{
	CPayloadReader& r = *c.getReader();
	// The length is checked before any byte is read, so a too-large width × height marks the
	// reader short instead of reading past the end.
	if (count > r.getRemaining())
	{
		r.markShort();
		return;
	}
	// Hexadecimal uses two characters per byte, hence count * 2; the loop that follows only
	// advances the reader past the cells.
	c.object()["cells"] = r.remainingHex().substr(0, (size_t)count * 2);
	for (u64 i = 0; i < count; ++i)
		r.readByte();
}

void writeCells(CFieldCodec& c, u64 count)
{
	const json& cells = c.at("cells");
	// For example, 20 cells need exactly 40 hexadecimal characters.
	if (!cells.is_string() || cells.get_ref<const std::string&>().size() != count * 2)
		c.fail("cells",
		       "expected width x height bytes (" + std::to_string(count) + ") in hexadecimal");
	c.writeHex("cells");
}

void codeCellTextures(CFieldCodec& c)
{
	// Reading widens each name; writing narrows each one and stores it as a u32 length followed by
	// its bytes.
	if (c.isReading())
	{
		json names = json::array();
		for (u32 i = 0; i < CellTextureCount; ++i)
			names.push_back(CFieldCodec::widen(c.getReader()->readString()));
		c.object()["cellTextures"] = names;
		return;
	}
	const json& names = c.at("cellTextures");
	if (!names.is_array() || names.size() != CellTextureCount)
		c.fail("cellTextures", "expected " + std::to_string(CellTextureCount) + " texture names");
	for (size_t i = 0; i < names.size(); ++i)
	{
		std::string name;
		if (!CFieldCodec::narrow(names[i], name))
			throw CFieldError(c.pathOf("cellTextures") + "[" + std::to_string(i) + "]",
			                  "expected text of characters U+0000 to U+00FF");
		c.getWriter()->writeUInt((u32)name.size());
		c.getWriter()->writeBytes(name.data(), name.size());
	}
}
} // namespace

void CMetaDataCodec::codeRoomMesh(CFieldCodec& c)
{
	c.int32("reserved");
	// On writing, these values come from the JSON, so the cells are checked against the width and
	// height given there.
	const s32 width = c.int32("width");
	const s32 height = c.int32("height");
	if (c.isReading())
		readCells(c, cellCount(width, height));
	else
		writeCells(c, cellCount(width, height));
	codeCellTextures(c);
	c.int32("mode");
	c.text("texture");
	c.real("value");
	c.vector3("vector");
}

json CMetaDataCodec::describeEntry(const CPayloadReader& body)
{
	// Too short for its type: kept as a record.
	if (body.getRemaining() < 4)
		return CFieldCodec::describeRecord(EDRT_METADATA_ENTRY, body);
	// Copies are used: body stays untouched, and settings marks the position just after the type,
	// so the fallback payload leaves out the type's bytes.
	CPayloadReader r = body;
	const s32 type = r.readInt();
	const CPayloadReader settings = r;
	json entry = {{"type", type}};
	if (type == RoomMeshType)
	{
		CFieldCodec c(r, entry);
		codeRoomMesh(c);
		// The room mesh is accepted only when read faithfully with no bytes left; otherwise the
		// type is kept and the rest is listed as hexadecimal.
		if (r.isFaithful() && r.getRemaining() == 0)
			return entry;
	}
	return {{"type", type}, {"payload", settings.remainingHex()}};
}

void CMetaDataCodec::describe(const std::vector<u8>& record, json& out)
{
	CPayloadReader r(record);
	json items = json::array();
	while (!r.isShort() && r.getRemaining() > 0)
	{
		u16 tag = 0;
		CPayloadReader body = r.readRecord(tag);
		if (r.isShort())
			break;
		if (tag == EDRT_METADATA_ENTRY)
			items.push_back(describeEntry(body));
		else
			items.push_back(CFieldCodec::describeRecord(tag, body));
	}
	// On a short read, the parsed items are dropped and the whole record is kept as hexadecimal.
	if (r.isShort())
		out["rawMetaData"] = CPayloadReader::toHex(record);
	else
		out["metadata"] = items;
}

void CMetaDataCodec::writeItem(const json& item, CFieldCodec& node, const std::string& path)
{
	CDravelSerializer& writer = *node.getWriter();
	CFieldCodec c(item, writer, path, node.getWarnings());
	// An item with "tag" is a record kept as stored. Any other item is an entry: its type, then
	// either its "payload" or the room-mesh fields.
	if (c.has("tag"))
	{
		const json& tag = c.at("tag");
		if (!tag.is_number_unsigned() || tag.get<u64>() > 0xFFFF)
			c.fail("tag", "expected an integer from 0 to 65535");
		writer.beginRecord((u16)tag.get<u64>());
		c.writeHex("payload");
	}
	else
	{
		writer.beginRecord(EDRT_METADATA_ENTRY);
		const s32 type = c.int32("type");
		if (c.has("payload"))
			c.writeHex("payload");
		else if (type == RoomMeshType)
			codeRoomMesh(c);
		else
			c.fail("payload", "expected the entry's bytes in hexadecimal (its type has no layout)");
	}
	writer.endRecord();
	c.warnAboutUnknownKeys();
}

void CMetaDataCodec::write(CFieldCodec& node)
{
	CDravelSerializer& writer = *node.getWriter();
	// "rawMetaData" takes precedence over "metadata".
	if (node.has("rawMetaData"))
	{
		writer.beginRecord(EDRT_METADATA);
		node.writeHex("rawMetaData");
		writer.endRecord();
		return;
	}
	if (!node.has("metadata"))
		return;
	const json& items = node.at("metadata");
	if (items.is_null())
		return;
	if (!items.is_array())
		node.fail("metadata", "expected an array of entries, or null");
	// An empty array still writes an empty metadata record.
	writer.beginRecord(EDRT_METADATA);
	for (size_t i = 0; i < items.size(); ++i)
		writeItem(items[i], node, node.pathOf("metadata") + "[" + std::to_string(i) + "]");
	writer.endRecord();
}
