/*
 * Turns the JSON description into the document's bytes in one CDravelSerializer. build opens the
 * document record, fills it with settings, script, scenes and start scene in that order, closes
 * it, and only then writes the archive record. Each nested object is read through its own
 * CFieldCodec on the same writer and warnings; once its records are written, warnAboutUnknownKeys
 * reports the keys nobody read. Sizes are bounded twice: each archive entry by the room left under
 * MaxDocumentSize and by MaxEntrySize, and the finished document by MaxDocumentSize.
 */
#include "CDocumentBuilder.h"

#include "CDocumentInspector.h"
#include "CFieldCodec.h"
#include "CSceneWriter.h"
#include "document/CDravelDocument.h"
#include "format/CDravelSerializer.h"
#include "format/CPlayerTrailer.h"
#include "format/DravelFormat.h"

#include <algorithm>

using namespace irr;
using nlohmann::json;
using namespace DravelFormat;

namespace
{
//! count 32-bit integers stored one after the other, given as an array.
std::vector<s32> writeIntegers(CFieldCodec& c, const char* key, size_t count)
{
	// Every value is checked and written as it comes, and the values are returned for callers that
	// test them.
	const json& values = c.at(key);
	const std::string expected = "expected " + std::to_string(count) + " 32-bit integers";
	if (!values.is_array() || values.size() != count)
		c.fail(key, expected);
	std::vector<s32> out;
	for (const json& value : values)
	{
		if (!value.is_number_integer())
			c.fail(key, expected);
		// An unsigned JSON number is compared as u64, so a value such as 2^63 fails instead of
		// reading as negative; the accepted range is -2147483648 to 2147483647.
		const bool fits = value.is_number_unsigned() ? value.get<u64>() <= 0x7FFFFFFFull
		                                             : value.get<s64>() >= -0x80000000ll &&
		                                                   value.get<s64>() <= 0x7FFFFFFFll;
		if (!fits)
			c.fail(key, expected);
		out.push_back((s32)value.get<s64>());
		c.getWriter()->writeInt(out.back());
	}
	return out;
}

//! count byte flags, given as an array of true and false.
void writeFlags(CFieldCodec& c, const char* key, size_t count)
{
	const json& values = c.at(key);
	const std::string expected = "expected " + std::to_string(count) + " times true or false";
	// The count must match exactly; a shorter or longer array fails as a whole.
	if (!values.is_array() || values.size() != count)
		c.fail(key, expected);
	for (const json& value : values)
	{
		if (!value.is_boolean())
			c.fail(key, expected);
		c.getWriter()->writeBool(value.get<bool>());
	}
}
} // namespace

CDocumentBuilder::CDocumentBuilder(CAssetFolder& assets, SFieldWarnings& warnings)
    : Assets(assets), Warnings(warnings)
{
}

std::vector<u8> CDocumentBuilder::build(const json& document)
{
	CDravelSerializer writer;
	CFieldCodec top(document, writer, "", &Warnings);
	// Values the inspector derives from others or from the loaded document.
	for (const char* derived :
	     {"result", "embedded", "caption", "skinnedMeshes", "files", "trailer"})
		top.ignore(derived);

	writer.writeHeader(DravelFormat::Magic, CDravelDocument::CurrentVersion);
	writer.beginRecord(EDRT_DOCUMENT);
	writeSettings(top, writer);
	writeScript(top, writer);
	const u32 sceneCount = writeScenes(top, writer);
	writeStartScene(top, writer, sceneCount);
	writer.endRecord();
	// The archive is written after the document record is closed, as a record of its own.
	writeArchive(top, writer);
	// Top-level keys are checked last, after every writer has read the keys it uses.
	top.warnAboutUnknownKeys();

	// The size includes the header and is checked once the whole document is in memory.
	if (writer.getSize() > MaxDocumentSize)
		throw CFieldError("document", "would pass 4 GiB, more than its records can describe");
	return writer.getBytes();
}

void CDocumentBuilder::writeSettings(CFieldCodec& top, CDravelSerializer& writer)
{
	// Each call below appends to the open record, so their order is the byte layout of the
	// settings.
	CFieldCodec c(top.at("settings"), writer, "settings", &Warnings);
	writer.beginRecord(EDRT_SETTINGS);
	c.int32("firstWord");
	c.text("caption");

	writer.beginRecord(EDRT_SETTINGS_21);
	writeIntegers(c, "ints21", 7);
	writeFlags(c, "flags21", 4);
	writer.endRecord();

	writer.beginRecord(EDRT_SETTINGS_22);
	// These five values are kept because the last one decides whether the texture name is stored:
	// with ints22[4] = 5 it is, with 8 it is not.
	const std::vector<s32> ints22 = writeIntegers(c, "ints22", 5);
	// The texture reference is stored only when one of the three lowest bits is set.
	if (ints22[4] & 7)
		c.text("textureName22");
	else if (c.has("textureName22") && c.at("textureName22") != "")
		Warnings.Lines.push_back(c.pathOf("textureName22") +
		                         ": not stored unless ints22[4] has one of its three lowest "
		                         "bits set, ignored");
	writer.endRecord();

	writer.beginRecord(EDRT_SETTINGS_35);
	writeIntegers(c, "ints35", 5);
	c.text("text35");
	c.int32("lastInt35");
	writer.endRecord();

	writer.beginRecord(EDRT_SETTINGS_36);
	writeIntegers(c, "ints36", 7);
	writeFlags(c, "flags36", 4);
	writer.endRecord();

	writer.endRecord();
	c.warnAboutUnknownKeys();
}

void CDocumentBuilder::writeScript(CFieldCodec& top, CDravelSerializer& writer)
{
	writer.beginRecord(EDRT_SCRIPT);
	writer.writeInt(0);
	top.text("script");
	writer.endRecord();
}

u32 CDocumentBuilder::writeScenes(CFieldCodec& top, CDravelSerializer& writer)
{
	const json& scenes = top.at("scenes");
	if (!scenes.is_array())
		top.fail("scenes", "expected an array of scenes");
	for (size_t i = 0; i < scenes.size(); ++i)
		CSceneWriter::write(scenes[i], writer, "scenes[" + std::to_string(i) + "]", &Warnings);
	return (u32)scenes.size();
}

void CDocumentBuilder::writeStartScene(CFieldCodec& top, CDravelSerializer& writer, u32 sceneCount)
{
	const json& value = top.at("startScene");
	if (!value.is_number_integer())
		top.fail("startScene", "expected a scene index or -1");
	// A huge unsigned value is capped at 2^40 so it converts to s64 without wrapping and still
	// fails the range check below.
	const s64 index = value.is_number_unsigned() ? (s64)std::min<u64>(value.get<u64>(), 1ull << 40)
	                                             : value.get<s64>();
	// -1 is no start scene (no record). The loader replaces an index past the last scene
	// by 0, so only 0 itself can stand for that.
	if (index < -0x80000000ll || (index >= (s64)sceneCount && index != 0))
		top.fail("startScene",
		         "expected -1 (none) or a scene index below " + std::to_string(sceneCount));
	// With three scenes, 3 and -2147483649 fail, -1 returns here without a record, and 0 to 2 are
	// written; 0 passes even with no scenes.
	if (index == -1)
		return;
	writer.beginRecord(EDRT_START_SCENE);
	writer.writeInt((s32)index);
	writer.endRecord();
}

void CDocumentBuilder::writeArchive(CFieldCodec& top, CDravelSerializer& writer)
{
	CFieldCodec archive(top.at("archive"), writer, "archive", &Warnings);
	// The lists by kind repeat what the entries say.
	for (const char* derived : {"textures", "sounds", "meshes"})
		archive.ignore(derived);
	const json& entries = archive.at("entries");
	if (!entries.is_array())
		archive.fail("entries", "expected an array of entries");
	// An empty entry list writes no archive record at all.
	if (!entries.empty())
	{
		writer.beginRecord(EDRT_ARCHIVE);
		for (size_t i = 0; i < entries.size(); ++i)
			writeArchiveEntry(entries[i], "archive.entries[" + std::to_string(i) + "]", writer);
		writer.endRecord();
	}
	archive.warnAboutUnknownKeys();
}

void CDocumentBuilder::writeArchiveEntry(const json& entry, const std::string& path,
                                         CDravelSerializer& writer)
{
	CFieldCodec c(entry, writer, path, &Warnings);
	// The size the inspector lists is that of the data read from the file.
	c.ignore("size");
	writer.beginRecord(EDRT_ARCHIVE_ENTRY);
	c.int32("kind");
	c.text("name");
	// Entry header: tag, size, kind and name length; then the data's size.
	const u64 used = writer.getSize() + 4;
	const u64 room = used < MaxDocumentSize ? MaxDocumentSize - used : 0;
	if (!c.has("file"))
		c.fail("file", "missing (inspect the document with --extract DIR to get the data of "
		               "its entries)");
	const std::vector<u8> data =
	    Assets.read(c.at("file"), c.pathOf("file"), std::min<u64>(room, MaxEntrySize));
	// The size is at most MaxEntrySize, so it fits the signed 32-bit count.
	writer.writeInt((s32)data.size());
	writer.writeBytes(data.data(), data.size());
	writer.endRecord();
	c.warnAboutUnknownKeys();
}

SPlayerTrailer CDocumentBuilder::readTrailer(const json& trailer, SFieldWarnings& warnings)
{
	CDravelSerializer bytes;
	// The fields are coded by CDocumentInspector::codeTrailer into a scratch serializer, whose
	// bytes CPlayerTrailer::decode then reads.
	CFieldCodec c(trailer, bytes, "trailer", &warnings);
	CDocumentInspector::codeTrailer(c);
	c.warnAboutUnknownKeys();
	return CPlayerTrailer::decode(bytes.getBytes().data());
}
