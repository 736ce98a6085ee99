/*
 * Reads and writes the payload of mesh nodes: a box and four flags, then nested records for the
 * source name and the static mesh, which holds buffers, each with a material, vertices and
 * indices. Reading walks the records with readRecord and takes the first record of each expected
 * kind. It lists unknown tags as "otherRecords" and marks the reader short on duplicates, bodies
 * not read exactly, or a buffer without vertices, so the caller shows hexadecimal instead. Writing
 * gives each level its own CFieldCodec with an extended path and the shared warnings, opens the
 * record, writes the children in a fixed order, closes it, then warns about unused keys.
 */
#include "CMeshCodec.h"

#include "CFieldCodec.h"
#include "CMaterialCodec.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace irr;
using namespace DravelFormat;
using nlohmann::json;

namespace
{
//! The stored fields of one vertex of each kind, in order: 'f' a float, 'c' a packed
//! colour. Position, normal, colour and texture coordinates, then the second coordinates
//! or tangent and binormal.
struct SVertexLayout
{
	// The record tag that selects this vertex kind.
	u16 Tag;
	// One character per stored value; its length is the size of each vertex's JSON array (9, 11 or
	// 15).
	const char* Fields;
	// Bytes per vertex. Every field is 4 bytes (a float or a u32), so for example 9 fields × 4 =
	// 36.
	u32 Pitch;
};

// A position in this table is the JSON "vertexType": 0 standard, 1 two texture coordinates, 2
// tangents.
const SVertexLayout VertexLayouts[] = {
    {EDRT_VERTICES, "ffffffcff", sizeof(video::S3DVertex)},
    {EDRT_VERTICES_2TCOORDS, "ffffffcffff", sizeof(video::S3DVertex2TCoords)},
    {EDRT_VERTICES_TANGENTS, "ffffffcffffffff", sizeof(video::S3DVertexTangents)},
};
// Pitch checks a record's length against the field strings, so each structure must be exactly its
// fields' bytes, with no padding.
static_assert(sizeof(video::S3DVertex) == 36, "vertices are stored unpadded");
static_assert(sizeof(video::S3DVertex2TCoords) == 44, "vertices are stored unpadded");
static_assert(sizeof(video::S3DVertexTangents) == 60, "vertices are stored unpadded");

const u32 VertexTypeCount = sizeof(VertexLayouts) / sizeof(VertexLayouts[0]);

//! The vertex type (index into VertexLayouts) of a vertex record tag, or -1.
s32 vertexTypeOfTag(u16 tag)
{
	for (u32 i = 0; i < VertexTypeCount; ++i)
		if (VertexLayouts[i].Tag == tag)
			return (s32)i;
	return -1;
}

// A length that is not a whole number of vertices marks the reader short and reads nothing. For
// example, 80 bytes with pitch 36 leaves 8, so the record is rejected. Otherwise every vertex is
// read until the body is empty.
json readVertices(CPayloadReader& r, const SVertexLayout& layout)
{
	json vertices = json::array();
	if (r.getRemaining() % layout.Pitch != 0)
	{
		r.markShort();
		return vertices;
	}
	while (r.getRemaining() > 0)
	{
		json vertex = json::array();
		for (const char* field = layout.Fields; *field; ++field)
		{
			if (*field == 'c')
				vertex.push_back(r.readUInt());
			else
				vertex.push_back(r.readFloat());
		}
		vertices.push_back(vertex);
	}
	return vertices;
}

// An odd length marks the reader short, and the loop then reads nothing. For example, 5 bytes
// yield an empty array.
json readIndices(CPayloadReader& r)
{
	json indices = json::array();
	if (r.getRemaining() % 2 != 0)
		r.markShort();
	while (!r.isShort() && r.getRemaining() > 0)
		indices.push_back(r.readU16());
	return indices;
}

// Appends "[index]" to a path, so error messages point at one array element.
std::string indexed(const std::string& path, size_t index)
{
	return path + "[" + std::to_string(index) + "]";
}

// A colour must be a non-negative JSON integer no larger than 0xFFFFFFFF. Any other value must be
// a finite number within float range: non-numbers become NaN and fail the isfinite test, and 1e39
// fails the FLT_MAX test.
void writeVertexField(const json& value, char field, CDravelSerializer& writer,
                      const std::string& path)
{
	if (field == 'c')
	{
		if (!value.is_number_unsigned() || value.get<u64>() > 0xFFFFFFFFull)
			throw CFieldError(path, "expected a packed colour (an unsigned 32-bit integer)");
		writer.writeUInt((u32)value.get<u64>());
		return;
	}
	const double v = value.is_number() ? value.get<double>() : NAN;
	if (!std::isfinite(v) || std::fabs(v) > (double)FLT_MAX)
		throw CFieldError(path, "expected a number");
	writer.writeFloat((f32)v);
}

// Each vertex must have exactly as many values as the layout's field string; an empty array writes
// a vertex record with no vertices.
void writeVertices(const json& vertices, const SVertexLayout& layout, CDravelSerializer& writer,
                   const std::string& path)
{
	if (!vertices.is_array())
		throw CFieldError(path, "expected an array of vertices");
	const size_t fieldCount = strlen(layout.Fields);
	writer.beginRecord(layout.Tag);
	for (size_t i = 0; i < vertices.size(); ++i)
	{
		const json& vertex = vertices[i];
		const std::string at = indexed(path, i);
		if (!vertex.is_array() || vertex.size() != fieldCount)
			throw CFieldError(at, "expected " + std::to_string(fieldCount) +
			                          " values for this vertex type");
		for (size_t f = 0; f < fieldCount; ++f)
			writeVertexField(vertex[f], layout.Fields[f], writer, indexed(at, f));
	}
	writer.endRecord();
}

// Each index must be an unsigned JSON integer from 0 to 65535 and is written as a u16.
void writeIndices(const json& indices, CDravelSerializer& writer, const std::string& path)
{
	if (!indices.is_array())
		throw CFieldError(path, "expected an array of indices");
	writer.beginRecord(EDRT_INDICES);
	for (size_t i = 0; i < indices.size(); ++i)
	{
		const json& index = indices[i];
		if (!index.is_number_unsigned() || index.get<u64>() > 0xFFFF)
			throw CFieldError(indexed(path, i), "expected an integer from 0 to 65535");
		writer.writeU16((u16)index.get<u64>());
	}
	writer.endRecord();
}

//! Marks the parent when a sub-record's body did not hold its layout exactly.
void requireWhole(CPayloadReader& parent, const CPayloadReader& body)
{
	// The sub-record must be read faithfully and consumed entirely; leftover bytes would otherwise
	// disappear from the description.
	if (!body.isFaithful() || body.getRemaining() > 0)
		parent.markShort();
}
} // namespace

// The header fields come first, in stored order; then reading and writing of the nested records
// take separate paths.
void CMeshCodec::codePayload(CFieldCodec& c)
{
	c.box("box");
	c.flag("readOnlyMaterials");
	c.flag("fourthFlag");
	c.flag("collision");
	c.flag("occludesLight");
	if (c.isReading())
		readPayloadRecords(c);
	else
		writePayloadRecords(c);
}

void CMeshCodec::readPayloadRecords(CFieldCodec& c)
{
	CPayloadReader& r = *c.getReader();
	json& out = c.object();
	json others = json::array();
	bool haveName = false;
	bool haveMesh = false;
	// Defaults make both keys always present: when writing, an empty name means no name record and
	// a null mesh means no mesh record.
	out["sourceName"] = "";
	out["mesh"] = nullptr;
	while (!r.isShort() && r.getRemaining() > 0)
	{
		u16 tag = 0;
		CPayloadReader body = r.readRecord(tag);
		// readRecord marks the outer reader short when the record does not fit, and nothing more
		// can be parsed after that.
		if (r.isShort())
			break;
		if (tag == EDRT_MESH_SOURCE_NAME && !haveName)
		{
			haveName = true;
			out["sourceName"] = CFieldCodec::widen(body.readString());
			requireWhole(r, body);
		}
		else if (tag == EDRT_STATIC_MESH && !haveMesh)
		{
			haveMesh = true;
			out["mesh"] = readStaticMesh(body);
			requireWhole(r, body);
		}
		else if (tag == EDRT_MESH_SOURCE_NAME || tag == EDRT_STATIC_MESH)
			r.markShort(); // a second one could not be listed beside the first
		else
			others.push_back(CFieldCodec::describeRecord(tag, body));
	}
	// "otherRecords" appears only when an unknown record was found.
	if (!others.empty())
		out["otherRecords"] = others;
	// Derived: the node owns the mesh it reads from its payload.
	out["ownsMesh"] = haveMesh;
}

void CMeshCodec::writePayloadRecords(CFieldCodec& c)
{
	CDravelSerializer& writer = *c.getWriter();
	// "ownsMesh" is derived when reading, so writing accepts it without using it.
	c.ignore("ownsMesh");
	std::string name;
	if (!CFieldCodec::narrow(c.at("sourceName"), name))
		c.fail("sourceName", "expected text of characters U+0000 to U+00FF");
	// An empty name writes no source name record at all.
	if (!name.empty())
	{
		writer.beginRecord(EDRT_MESH_SOURCE_NAME);
		writer.writeString(core::stringc(name.data(), (u32)name.size()));
		writer.endRecord();
	}
	const json& mesh = c.at("mesh");
	if (!mesh.is_null())
		writeStaticMesh(mesh, c);
	// Unknown records are written after the mesh, whatever their place in the stored bytes.
	c.writeRecordList("otherRecords");
}

// A static mesh body is its box followed by records; "buffers" is always set, even when empty.
json CMeshCodec::readStaticMesh(CPayloadReader& r)
{
	json out = json::object();
	CFieldCodec c(r, out);
	c.box("box");
	json buffers = json::array();
	json others = json::array();
	while (!r.isShort() && r.getRemaining() > 0)
	{
		u16 tag = 0;
		CPayloadReader body = r.readRecord(tag);
		if (r.isShort())
			break;
		if (tag == EDRT_MESH_BUFFER)
		{
			buffers.push_back(readBuffer(body));
			requireWhole(r, body);
		}
		else
			others.push_back(CFieldCodec::describeRecord(tag, body));
	}
	out["buffers"] = buffers;
	if (!others.empty())
		out["otherRecords"] = others;
	return out;
}

void CMeshCodec::writeStaticMesh(const json& mesh, CFieldCodec& parent)
{
	CDravelSerializer& writer = *parent.getWriter();
	const std::string path = parent.pathOf("mesh");
	// A child codec on the "mesh" object, with that object's path, reports its own unknown keys
	// into the shared warnings.
	CFieldCodec c(mesh, writer, path, parent.getWarnings());
	writer.beginRecord(EDRT_STATIC_MESH);
	c.box("box");
	const json& buffers = c.at("buffers");
	if (!buffers.is_array())
		c.fail("buffers", "expected an array of buffers");
	for (size_t i = 0; i < buffers.size(); ++i)
		writeBuffer(buffers[i], writer, indexed(c.pathOf("buffers"), i), c);
	c.writeRecordList("otherRecords");
	writer.endRecord();
	c.warnAboutUnknownKeys();
}

// Reads one buffer body: its box, then at most one material, one index record and one vertex
// record of any kind, plus unknown records.
json CMeshCodec::readBuffer(CPayloadReader& r)
{
	json out = json::object();
	CFieldCodec c(r, out);
	c.box("box");
	out["material"] = nullptr;
	out["indices"] = nullptr;
	bool haveMaterial = false;
	bool haveIndices = false;
	s32 vertexType = -1;
	json others = json::array();
	while (!r.isShort() && r.getRemaining() > 0)
	{
		u16 tag = 0;
		CPayloadReader body = r.readRecord(tag);
		if (r.isShort())
			break;
		// kind is -1 for every tag that is not a vertex record.
		const s32 kind = vertexTypeOfTag(tag);
		if (tag == EDRT_MATERIAL && !haveMaterial)
		{
			haveMaterial = true;
			json material = json::object();
			// read's result is not used here; requireWhole below picks up an unfaithful or partly
			// read material body.
			CMaterialCodec::read(body, material);
			out["material"] = material;
		}
		else if (tag == EDRT_INDICES && !haveIndices)
		{
			haveIndices = true;
			out["indices"] = readIndices(body);
		}
		else if (kind >= 0 && vertexType < 0)
		{
			vertexType = kind;
			out["vertexType"] = kind;
			out["vertices"] = readVertices(body, VertexLayouts[kind]);
		}
		else if (tag == EDRT_MATERIAL || tag == EDRT_INDICES || kind >= 0)
		{
			r.markShort(); // a second one could not be listed beside the first
			break;
		}
		else
		{
			others.push_back(CFieldCodec::describeRecord(tag, body));
			// Skips requireWhole, because describeRecord keeps the whole body.
			continue;
		}
		// Applies to the material, index and vertex bodies taken above.
		requireWhole(r, body);
	}
	// A buffer without vertices is dropped by the loader; it is not listed as one.
	if (vertexType < 0)
		r.markShort();
	if (!others.empty())
		out["otherRecords"] = others;
	return out;
}

void CMeshCodec::writeBuffer(const json& buffer, CDravelSerializer& writer, const std::string& path,
                             CFieldCodec& parent)
{
	// Writes the buffer in a fixed order: box, material, vertices, indices, then unknown records.
	CFieldCodec c(buffer, writer, path, parent.getWarnings());
	writer.beginRecord(EDRT_MESH_BUFFER);
	c.box("box");
	const json& material = c.at("material");
	if (!material.is_null())
		CMaterialCodec::writeRecord(material, writer, c.pathOf("material"), c.getWarnings());
	// "vertexType" and "vertices" are required, while material and indices may be null and are
	// then left out.
	const json& type = c.at("vertexType");
	if (!type.is_number_integer() || type.get<s64>() < 0 || type.get<s64>() >= VertexTypeCount)
		c.fail("vertexType", "expected 0 (standard), 1 (two texture coordinates) or 2 (tangents)");
	// For example, vertexType 1 selects "ffffffcffff", so each vertex must be an array of 11
	// values.
	writeVertices(c.at("vertices"), VertexLayouts[type.get<s64>()], writer, c.pathOf("vertices"));
	const json& indices = c.at("indices");
	if (!indices.is_null())
		writeIndices(indices, writer, c.pathOf("indices"));
	c.writeRecordList("otherRecords");
	writer.endRecord();
	c.warnAboutUnknownKeys();
}
