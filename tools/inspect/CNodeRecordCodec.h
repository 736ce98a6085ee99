#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <string>

class CDravelSerializer;
class CFieldCodec;
struct SFieldWarnings;

//! Writes node records from their JSON description: the inverse of CNodeRecordDescriber.
class CNodeRecordCodec
{
public:
	//! Writes one whole node record (tag 9) and its child records. depth 0 is a root record;
	//! its payload is the scene's ambient light (four floats, given by the caller).
	//! Throws CFieldError naming the path of a value it cannot write.
	static void write(const nlohmann::json& node, const nlohmann::json& ambient,
	                  CDravelSerializer& writer, const std::string& path, SFieldWarnings* warnings,
	                  irr::u32 depth);

	//! The header fields of a node record: type code (four characters, every byte), id,
	//! name, position, rotation, scale, visibility and culling. Returns the type code.
	static irr::u32 codeHeader(CFieldCodec& c);
};
