/*
 * Writes one scene as an EDRT_SCENE record holding, in order, the name record, the type's values
 * and the node tree. write reads the type first and chooses between the 3D branch (default view
 * and parameter records) and the panorama branch (raw records, resolution, settings and texture).
 * Each nested JSON object is read through its own CFieldCodec on the same writer and warnings, and
 * reports its unread keys after its records are written. The scene's ambient colour is checked
 * once and handed to each root node record written.
 */
#include "CSceneWriter.h"

#include "CFieldCodec.h"
#include "CNodeRecordCodec.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"

using namespace irr;
using nlohmann::json;
using namespace DravelFormat;

void CSceneWriter::write(const json& scene, CDravelSerializer& writer, const std::string& path,
                         SFieldWarnings* warnings)
{
	CFieldCodec c(scene, writer, path, warnings);
	writer.beginRecord(EDRT_SCENE);
	// Any type other than 0 or 1 throws, so only the two branches below exist.
	const s32 type = c.int32("type");
	if (type != Scene3D && type != ScenePanorama)
		c.fail("type", "expected 0 (3D scene) or 1 (panorama)");
	writeNameRecord(c, writer);
	if (type == Scene3D)
		write3DValues(c, writer);
	else
		writePanoramaValues(c, writer);
	writeNodeTree(c, writer);
	writer.endRecord();
	c.warnAboutUnknownKeys();
}

void CSceneWriter::writeNameRecord(CFieldCodec& scene, CDravelSerializer& writer)
{
	writer.beginRecord(EDRT_SCENE_NAME);
	scene.text("name");
	scene.uint("background");
	writer.endRecord();
}

void CSceneWriter::write3DValues(CFieldCodec& scene, CDravelSerializer& writer)
{
	CFieldCodec view(scene.at("view"), writer, scene.pathOf("view"), scene.getWarnings());
	writer.beginRecord(EDRT_DEFAULT_VIEW);
	view.vector3("position");
	view.vector3("target");
	writer.endRecord();
	view.warnAboutUnknownKeys();

	CFieldCodec params(scene.at("params"), writer, scene.pathOf("params"), scene.getWarnings());
	writer.beginRecord(EDRT_SCENE_PARAMETERS);
	// The order of these calls is the byte order of the parameter record.
	params.int32("P1");
	params.int32("P2");
	params.int32("P3");
	params.real("P4");
	params.int32("P5");
	params.flag("Q1");
	params.flag("Q2");
	writer.endRecord();
	params.warnAboutUnknownKeys();
}

void CSceneWriter::writePanoramaValues(CFieldCodec& scene, CDravelSerializer& writer)
{
	CFieldCodec panorama(scene.at("panorama"), writer, scene.pathOf("panorama"),
	                     scene.getWarnings());
	panorama.ignore("textureLoaded");
	panorama.ignore("cubeNode");
	// Damaged records come first, so that the whole records after them decide the values,
	// as the loader keeps the values of the last record of each kind.
	const bool damagedTexture = writeRawRecords(panorama, writer);

	writer.beginRecord(EDRT_PANORAMA_RESOLUTION);
	panorama.int32("R1");
	panorama.int32("R2");
	writer.endRecord();

	writer.beginRecord(EDRT_PANORAMA_SETTINGS);
	panorama.int32("S1");
	panorama.int32("S2");
	panorama.flag("S3");
	writer.endRecord();

	// A null texture stands for a damaged last texture record, which rawRecords holds.
	if (panorama.at("texture").is_null())
	{
		if (!damagedTexture)
			panorama.fail("texture", "null needs a texture record (tag 1006) in rawRecords");
	}
	else
	{
		writer.beginRecord(EDRT_PANORAMA_TEXTURE);
		panorama.text("texture");
		writer.endRecord();
	}
	panorama.warnAboutUnknownKeys();
}

bool CSceneWriter::writeRawRecords(CFieldCodec& panorama, CDravelSerializer& writer)
{
	if (!panorama.has("rawRecords"))
		return false;
	const json& records = panorama.at("rawRecords");
	const std::string path = panorama.pathOf("rawRecords");
	if (!records.is_array())
		panorama.fail("rawRecords", "expected an array of {tag, payload}");
	bool texture = false;
	for (size_t i = 0; i < records.size(); ++i)
	{
		CFieldCodec record(records[i], writer, path + "[" + std::to_string(i) + "]",
		                   panorama.getWarnings());
		const json& stored = record.at("tag");
		// A missing or non-integer tag becomes -1, which the check below refuses.
		const s64 tag = stored.is_number_integer() ? stored.get<s64>() : -1;
		if (tag != EDRT_PANORAMA_RESOLUTION && tag != EDRT_PANORAMA_SETTINGS &&
		    tag != EDRT_PANORAMA_TEXTURE)
			record.fail("tag", "expected 1002, 1005 or 1006");
		texture = texture || tag == EDRT_PANORAMA_TEXTURE;
		// Only the three panorama tags pass, so the cast to u16 keeps the value.
		writer.beginRecord((u16)tag);
		// The payload is written as the payload key gives it, without checking its layout.
		record.writeHex("payload");
		writer.endRecord();
		record.warnAboutUnknownKeys();
	}
	return texture;
}

void CSceneWriter::writeNodeTree(CFieldCodec& scene, CDravelSerializer& writer)
{
	// The ambient light is the payload of the root records.
	CDravelSerializer check;
	// A throwaway codec on a scratch serializer checks that ambient is a colour without writing it
	// here; the JSON value itself goes to each root record.
	CFieldCodec(scene.source(), check, scene.getPath()).colorf("ambient");
	const json& ambient = scene.at("ambient");

	writer.beginRecord(EDRT_NODE_TREE);
	const json& root = scene.at("root");
	// A scene without node records lists its (empty) root node as loaded, type smng:
	// then the tree holds no record.
	const bool loadedRoot = root.is_object() && root.value("type", json()) == "smng";
	if (!loadedRoot)
		CNodeRecordCodec::write(root, ambient, writer, scene.pathOf("root"), scene.getWarnings(),
		                        0);
	// moreRoots is optional; each element is written as a further root record with the same
	// ambient.
	if (scene.has("moreRoots"))
	{
		const json& more = scene.at("moreRoots");
		if (!more.is_array())
			scene.fail("moreRoots", "expected an array of node records");
		for (size_t i = 0; i < more.size(); ++i)
			CNodeRecordCodec::write(more[i], ambient, writer,
			                        scene.pathOf("moreRoots") + "[" + std::to_string(i) + "]",
			                        scene.getWarnings(), 0);
	}
	writer.endRecord();
}
