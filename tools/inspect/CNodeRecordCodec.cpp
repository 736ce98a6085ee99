/*
 * Builds node records from their JSON description, the reverse of the describer's listing. write
 * opens a node record and fills it in a fixed order: the header (its fields, or the bytes under
 * "rawHeader"), the payload record, material records, the metadata record, behaviour records, then
 * each child record at depth + 1, all into one serializer. codeHeader holds the header layout once
 * for both directions: a reading codec fills "type" and the fields from bytes, and a writing codec
 * checks and writes them. Keys each step consumes or ignores count as known when unknown keys are
 * warned about at the end of write.
 */
#include "CNodeRecordCodec.h"

#include "CBehaviourCodec.h"
#include "CFieldCodec.h"
#include "CMaterialCodec.h"
#include "CMetaDataCodec.h"
#include "CNodePayloadCodec.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"

using namespace irr;
using namespace DravelFormat;
using nlohmann::json;

namespace
{
// Appends an index to a path, e.g. "children" and 2 give "children[2]".
std::string indexed(const std::string& path, size_t index)
{
	return path + "[" + std::to_string(index) + "]";
}

//! The four letters of the type, first letter in the lowest byte.
u32 typeCodeOf(CFieldCodec& c)
{
	std::string letters;
	// Only four characters that narrow to single bytes are accepted; any character above U+00FF or
	// any other length fails on "type".
	if (!CFieldCodec::narrow(c.at("type"), letters) || letters.size() != 4)
		c.fail("type", "expected a type code of four characters (U+0000 to U+00FF)");
	u32 code = 0;
	// Little-endian packing, e.g. "abcd" gives 0x64636261.
	for (u32 i = 0; i < 4; ++i)
		code |= (u32)(u8)letters[i] << (8 * i);
	return code;
}

const char* const HeaderKeys[] = {"type",     "id",    "name",    "position",
                                  "rotation", "scale", "visible", "culling"};

//! The header: its fields, or the stored bytes of one whose fields JSON cannot hold
//! (a float that is not finite) with the type code taken from them.
u32 writeHeader(CFieldCodec& c)
{
	if (!c.has("rawHeader"))
		return CNodeRecordCodec::codeHeader(c);
	std::vector<u8> bytes;
	// The hex is checked here so that a bad value fails on "rawHeader"; the parsed bytes only
	// supply the type code.
	if (!CFieldCodec::fromHex(c.source().at("rawHeader"), bytes))
		c.fail("rawHeader", "expected hexadecimal bytes (an even number of digits 0-9, a-f)");
	c.writeHex("rawHeader");
	// The header fields are ignored, not written, because the stored bytes already stand for them.
	for (const char* key : HeaderKeys)
		c.ignore(key);
	u32 code = 0;
	// A header shorter than four bytes gives a zero-padded code, e.g. bytes 4D 53 give 0x534D.
	for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
		code |= (u32)bytes[i] << (8 * i);
	return code;
}

//! The path of the object holding the one at path (the scene of a root record).
std::string parentPath(const std::string& path)
{
	// E.g. "a.b.c" gives "a.b"; a path without a dot gives "".
	const size_t dot = path.rfind('.');
	return dot == std::string::npos ? std::string() : path.substr(0, dot);
}

bool describesMissingPayload(CFieldCodec& c)
{
	// Without the key the payload record is written; with it, any value other than "missing"
	// fails.
	if (!c.has("payload"))
		return false;
	const json& payload = c.at("payload");
	if (payload != "missing")
		c.fail("payload", "expected \"missing\" (the record holds no payload record)");
	return true;
}

void writePayload(CFieldCodec& c, u32 code, const json& ambient, u32 depth)
{
	if (describesMissingPayload(c))
		return;
	CDravelSerializer& writer = *c.getWriter();
	// The choice inside the record is in this order: stored hex first, then the root's ambient
	// light, then the type's layout, and otherwise an error.
	writer.beginRecord(EDRT_NODE_PAYLOAD);
	if (c.has("rawPayload"))
		c.writeHex("rawPayload");
	else if (depth == 0)
	{
		// The root record carries the scene's ambient light.
		const json scene = {{"ambient", ambient}};
		// A codec over a small object of its own, so that an error in the ambient colour names the
		// scene's path, not the node's.
		CFieldCodec sceneCodec(scene, writer, parentPath(c.getPath()), c.getWarnings());
		sceneCodec.colorf("ambient");
	}
	else if (CNodePayloadCodec::decodesNodePayload(code))
		CNodePayloadCodec::writeNodePayload(code, c);
	else
		c.fail("rawPayload", "expected the payload bytes in hexadecimal (the type has no layout), "
		                     "or \"payload\": \"missing\"");
	writer.endRecord();
}

const json& arrayAt(CFieldCodec& c, const char* key)
{
	// Fails on a missing or non-array value, so that the loops below can index it.
	const json& value = c.at(key);
	if (!value.is_array())
		c.fail(key, "expected an array");
	return value;
}
} // namespace

u32 CNodeRecordCodec::codeHeader(CFieldCodec& c)
{
	u32 code = 0;
	if (c.isReading())
	{
		// Reading: the code is split back into four characters, lowest byte first, the reverse of
		// typeCodeOf.
		code = c.getReader()->readUInt();
		char letters[4];
		for (u32 i = 0; i < 4; ++i)
			letters[i] = (char)((code >> (8 * i)) & 0xFF);
		c.object()["type"] = CFieldCodec::widen(std::string(letters, 4));
	}
	else
	{
		code = typeCodeOf(c);
		c.getWriter()->writeUInt(code);
	}
	// The same calls read or write, so both directions share one field order.
	c.int32("id");
	c.text("name");
	c.vector3("position");
	c.vector3("rotation");
	c.vector3("scale");
	c.flag("visible");
	c.uint("culling");
	return code;
}

void CNodeRecordCodec::write(const json& node, const json& ambient, CDravelSerializer& writer,
                             const std::string& path, SFieldWarnings* warnings, u32 depth)
{
	CFieldCodec c(node, writer, path, warnings);
	writer.beginRecord(EDRT_NODE_RECORD);
	const u32 code = writeHeader(c);
	writePayload(c, code, ambient, depth);

	const json& materials = arrayAt(c, "materials");
	for (size_t i = 0; i < materials.size(); ++i)
		CMaterialCodec::writeRecord(materials[i], writer, indexed(c.pathOf("materials"), i),
		                            warnings);
	CMetaDataCodec::write(c);

	const json& behaviours = arrayAt(c, "behaviours");
	for (size_t i = 0; i < behaviours.size(); ++i)
		CBehaviourCodec::write(behaviours[i], writer, indexed(c.pathOf("behaviours"), i), warnings);

	// Records nested deeper than the reader goes are never listed, and never written.
	const json& children = arrayAt(c, "children");
	// Only a node at or below MaxNodeDepth with children fails; an empty "children" array is
	// accepted at any depth.
	if (!children.empty() && depth >= (u32)MaxNodeDepth)
		c.fail("children", "nested deeper than " + std::to_string(MaxNodeDepth) + " levels");
	for (size_t i = 0; i < children.size(); ++i)
		write(children[i], ambient, writer, indexed(c.pathOf("children"), i), warnings, depth + 1);

	// Derived from the loaded node, not stored.
	c.ignore("properties");
	writer.endRecord();
	// Runs last, after every key has been coded or ignored.
	c.warnAboutUnknownKeys();
}
