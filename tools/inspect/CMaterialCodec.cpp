/*
 * Reads or writes a material record through one layout function, code, which both directions
 * share; only the texture layers need separate reading and writing code, because the stored layers
 * are regrouped into two parallel JSON arrays. describe turns a record's bytes into JSON and falls
 * back to a hexadecimal "payload" when they do not hold the layout. writeRecord wraps either the
 * fields or a given payload in a material record, then reports keys that nothing used.
 */
#include "CMaterialCodec.h"

#include "CFieldCodec.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"

using namespace irr;
using nlohmann::json;

namespace
{
// There is one texture reference and one set of layer flags per layer, so both "textures" and
// "layers" must hold exactly this many entries when writing.
const u32 LayerCount = video::MATERIAL_MAX_TEXTURES;

void codeLayerFlags(CFieldCodec& c)
{
	c.flag("bilinear");
	c.flag("trilinear");
	c.flag("anisotropic");
	c.u16("wrap");
}

// In the bytes, each layer's texture reference comes just before its flags; here they are split
// into two arrays. Each layer's flags go into their own object through a codec on the same reader,
// so a short read there still marks the shared reader.
void readLayers(CFieldCodec& c)
{
	CPayloadReader& reader = *c.getReader();
	json textures = json::array();
	json layers = json::array();
	for (u32 i = 0; i < LayerCount; ++i)
	{
		textures.push_back(CFieldCodec::widen(reader.readString()));
		json layer = json::object();
		CFieldCodec layerCodec(reader, layer);
		codeLayerFlags(layerCodec);
		layers.push_back(layer);
	}
	c.object()["textures"] = textures;
	c.object()["layers"] = layers;
}

// at throws when the key is missing and fail never returns, so the caller only gets an array of
// exactly LayerCount entries.
const json& takeArray(CFieldCodec& c, const char* key, const char* expected)
{
	const json& value = c.at(key);
	if (!value.is_array() || value.size() != LayerCount)
		c.fail(key, expected);
	return value;
}

// Writes the layers back interleaved as stored. Each name goes out as a u32 length and then its
// bytes, and each layer object gets its own indexed path and its own check for unknown keys.
void writeLayers(CFieldCodec& c)
{
	const json& textures = takeArray(c, "textures", "expected 4 texture names");
	const json& layers = takeArray(c, "layers", "expected 4 layer objects");
	CDravelSerializer& writer = *c.getWriter();
	for (u32 i = 0; i < LayerCount; ++i)
	{
		const std::string index = "[" + std::to_string(i) + "]";
		std::string name;
		if (!CFieldCodec::narrow(textures[i], name))
			throw CFieldError(c.pathOf("textures") + index,
			                  "expected text of characters U+0000 to U+00FF");
		writer.writeUInt((u32)name.size());
		writer.writeBytes(name.data(), name.size());
		CFieldCodec layerCodec(layers[i], writer, c.pathOf("layers") + index, c.getWarnings());
		codeLayerFlags(layerCodec);
		layerCodec.warnAboutUnknownKeys();
	}
}
} // namespace

// The call order is the byte order, so reordering these lines changes both reading and writing.
// depthTest is coded as a plain byte, so values other than 0 and 1 survive.
void CMaterialCodec::code(CFieldCodec& c)
{
	c.int32("type");
	c.uint("ambient");
	c.uint("diffuse");
	c.uint("emissive");
	c.uint("specular");
	c.real("shininess");
	c.real("param1");
	c.real("param2");
	c.flag("wireframe");
	c.flag("gouraud");
	c.flag("lighting");
	c.flag("depthWrite");
	c.byte("depthTest");
	c.flag("backfaceCulling");
	c.flag("frontfaceCulling");
	c.flag("fog");
	c.flag("normalizeNormals");
	if (c.isReading())
		readLayers(c);
	else
		writeLayers(c);
}

// Fields that do not fit read as zero and mark the reader, so the result is the reader's
// faithfulness, not the codec's.
bool CMaterialCodec::read(CPayloadReader& reader, json& out)
{
	CFieldCodec codec(reader, out);
	code(codec);
	return reader.isFaithful();
}

json CMaterialCodec::describe(const u8* bytes, size_t size)
{
	CPayloadReader reader(bytes, size);
	json out = json::object();
	// When the layout does not fit, any partly read fields are dropped and the whole record is
	// listed as hexadecimal.
	if (!read(reader, out))
		return {{"payload", CPayloadReader::toHex(bytes, size)}};
	// A fresh codec on the same reader and object appends any bytes left after the fields;
	// restAsHex adds "trailing" only when bytes remain.
	CFieldCodec(reader, out).restAsHex("trailing");
	return out;
}

json CMaterialCodec::describe(const std::vector<u8>& bytes)
{
	return describe(bytes.data(), bytes.size());
}

void CMaterialCodec::writeRecord(const json& material, CDravelSerializer& writer,
                                 const std::string& path, SFieldWarnings* warnings)
{
	CFieldCodec c(material, writer, path, warnings);
	writer.beginRecord(DravelFormat::EDRT_MATERIAL);
	// A "payload" replaces the field layout completely; when it is present, no field is coded.
	if (c.has("payload"))
		c.writeHex("payload");
	else
	{
		code(c);
		// Writing "trailing" back after the fields lets a described record with extra bytes come
		// out byte for byte.
		c.restAsHex("trailing");
	}
	writer.endRecord();
	c.warnAboutUnknownKeys();
}
