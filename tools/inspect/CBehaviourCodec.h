#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class CDravelSerializer;
struct SFieldWarnings;

//! The stored settings of behaviour records, field by field.
class CBehaviourCodec
{
public:
	//! {"type": id, ...settings}: the settings under their attribute names (or a name of
	//! their meaning), "trailing" with bytes after the layout; for an id without a
	//! layout, or bytes that do not hold it, {"type": id, "payload": hex}.
	static nlohmann::json describe(irr::s32 typeId, const std::vector<irr::u8>& payload);

	//! Writes one whole behaviour record (tag, type id, settings) from its description, the
	//! inverse of describe: the "payload" bytes when it has them (any id), otherwise the
	//! fields of the id's layout; "trailing" bytes after either. Throws CFieldError naming
	//! the path of a value it cannot write (the writer is then left inside the record, to
	//! be thrown away); keys no field takes are listed in warnings.
	static void write(const nlohmann::json& behaviour, CDravelSerializer& writer,
	                  const std::string& path, SFieldWarnings* warnings);
};
