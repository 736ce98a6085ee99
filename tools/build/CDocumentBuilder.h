#pragma once

#include "CAssetFolder.h"

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class CDravelSerializer;
class CFieldCodec;
struct SFieldWarnings;
struct SPlayerTrailer;

//! Writes a document from its JSON description (the form tenvara-inspect prints), in the
//! layout and record order of our document writer: the document record with settings,
//! script, scenes and start scene, then the archive record with the entries' data read
//! from the asset folder. Values it cannot write throw CFieldError naming their path;
//! keys it does not know are reported as warnings.
class CDocumentBuilder
{
public:
	//! Largest document the format's 32-bit record sizes describe.
	static constexpr irr::u64 MaxDocumentSize = 0xFFFFFFFFull;
	//! Largest archive entry the loader reads: its size is read as a signed number.
	static constexpr irr::u64 MaxEntrySize = 0x7FFFFFFFull;

	CDocumentBuilder(CAssetFolder& assets, SFieldWarnings& warnings);

	//! The document's bytes.
	std::vector<irr::u8> build(const nlohmann::json& document);

	//! The trailer described by a JSON `trailer` object (magic set, document range zero).
	static SPlayerTrailer readTrailer(const nlohmann::json& trailer, SFieldWarnings& warnings);

private:
	void writeSettings(CFieldCodec& top, CDravelSerializer& writer);
	void writeScript(CFieldCodec& top, CDravelSerializer& writer);
	irr::u32 writeScenes(CFieldCodec& top, CDravelSerializer& writer);
	void writeStartScene(CFieldCodec& top, CDravelSerializer& writer, irr::u32 sceneCount);
	void writeArchive(CFieldCodec& top, CDravelSerializer& writer);
	void writeArchiveEntry(const nlohmann::json& entry, const std::string& path,
	                       CDravelSerializer& writer);

	CAssetFolder& Assets;
	SFieldWarnings& Warnings;
};
