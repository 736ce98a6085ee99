#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class CDravelSerializer;
class CFieldCodec;
class CPayloadReader;
struct SFieldWarnings;

//! The stored fields of a material record, both ways: type, four packed colours, three
//! floats, the flag bytes and per texture layer its texture reference (as stored), three
//! filter flags and the wrap value. The texture references are listed together as
//! "textures", the rest of each layer as "layers".
class CMaterialCodec
{
public:
	//! The fields of one material record at the codec's position.
	static void code(CFieldCodec& c);

	//! A whole material record's bytes: its fields, "trailing" with bytes after them, or
	//! {"payload": hex} when they do not hold the layout.
	static nlohmann::json describe(const irr::u8* bytes, size_t size);
	static nlohmann::json describe(const std::vector<irr::u8>& bytes);
	//! Reads a material from reader into out; false (reader marked) when it does not fit.
	static bool read(CPayloadReader& reader, nlohmann::json& out);
	//! Writes one whole material record (tag 11) from its description: the fields, or the
	//! "payload" bytes. Throws CFieldError naming the path of a value it cannot write.
	static void writeRecord(const nlohmann::json& material, CDravelSerializer& writer,
	                        const std::string& path, SFieldWarnings* warnings);
};
