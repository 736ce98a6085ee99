#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <string>

class CFieldCodec;
class CPayloadReader;
class CDravelSerializer;

//! The payload of mesh and sky box nodes, both ways: box and four flags, then the
//! source name record and the static mesh record with its buffers, each buffer with its
//! material, vertices (one array of stored fields per vertex) and indices.
//!
//! A payload holding one of these records twice, a buffer without vertex record or
//! holding two, or a vertex or index record that is not a whole number of its items
//! does not hold the layout (the caller lists its bytes instead). Records the loader
//! skips are listed as "otherRecords" where they occur.
class CMeshCodec
{
public:
	static void codePayload(CFieldCodec& c);

private:
	static void readPayloadRecords(CFieldCodec& c);
	static void writePayloadRecords(CFieldCodec& c);
	static nlohmann::json readStaticMesh(CPayloadReader& r);
	static void writeStaticMesh(const nlohmann::json& mesh, CFieldCodec& parent);
	static nlohmann::json readBuffer(CPayloadReader& r);
	static void writeBuffer(const nlohmann::json& buffer, CDravelSerializer& writer,
	                        const std::string& path, CFieldCodec& parent);
};
