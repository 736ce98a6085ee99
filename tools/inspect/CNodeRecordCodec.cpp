#include "CNodeRecordCodec.h"

#include "CFieldCodec.h"

using nlohmann::json;

void CNodeRecordCodec::write(const json& node, const json& ambient, CDravelSerializer& writer,
                             const std::string& path, SFieldWarnings* warnings, irr::u32 depth)
{
	(void)node;
	(void)ambient;
	(void)writer;
	(void)warnings;
	(void)depth;
	throw CFieldError(path, "node records cannot be written yet");
}
