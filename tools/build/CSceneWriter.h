#pragma once

#include <nlohmann/json.hpp>
#include <string>

class CDravelSerializer;
class CFieldCodec;
struct SFieldWarnings;

//! Writes one scene record from its JSON description: type, name record, the 3D scene's
//! default view and parameters or the panorama's values and texture reference, and the
//! node tree (root record and further root records).
class CSceneWriter
{
public:
	//! Scene types the player reads; a scene of any other type is skipped on loading.
	static constexpr int Scene3D = 0;
	static constexpr int ScenePanorama = 1;

	static void write(const nlohmann::json& scene, CDravelSerializer& writer,
	                  const std::string& path, SFieldWarnings* warnings);

private:
	static void writeNameRecord(CFieldCodec& scene, CDravelSerializer& writer);
	static void write3DValues(CFieldCodec& scene, CDravelSerializer& writer);
	static void writePanoramaValues(CFieldCodec& scene, CDravelSerializer& writer);
	//! Returns true when one of them is a texture record (1006).
	static bool writeRawRecords(CFieldCodec& panorama, CDravelSerializer& writer);
	static void writeNodeTree(CFieldCodec& scene, CDravelSerializer& writer);
};
