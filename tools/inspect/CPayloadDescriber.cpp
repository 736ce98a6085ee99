#include "CPayloadDescriber.h"

#include "CDocumentInspector.h"
#include "CPayloadReader.h"
#include "format/DravelNodeTypes.h"

#include <string>

using namespace irr;
using nlohmann::json;

namespace
{
json text(const std::string& bytes)
{
	return CDocumentInspector::widen(bytes.data(), bytes.size());
}

json readVector(CPayloadReader& r)
{
	return CDocumentInspector::describeVector(r.readVector3());
}

json readColorf(CPayloadReader& r)
{
	const f32 red = r.readFloat();
	const f32 green = r.readFloat();
	const f32 blue = r.readFloat();
	const f32 alpha = r.readFloat();
	return json::array({red, green, blue, alpha});
}

json readBox(CPayloadReader& r)
{
	const core::vector3df minEdge = r.readVector3();
	const core::vector3df maxEdge = r.readVector3();
	// Stored corner by corner, not repaired into a valid box.
	return {{"min", CDocumentInspector::describeVector(minEdge)},
	        {"max", CDocumentInspector::describeVector(maxEdge)}};
}

//! Decodes the layout of a behaviour id into out; false for an id without one.
bool decodeBehaviour(s32 typeId, CPayloadReader& r, json& out)
{
	switch (typeId)
	{
	case 100: // rotation
		out["Rotation"] = readVector(r);
		return true;
	case 101: // straight flight
		out["Start"] = readVector(r);
		out["End"] = readVector(r);
		out["TimeForWay"] = r.readUInt();
		out["Loop"] = r.readBool();
		return true;
	case 102: // circular flight
		out["Center"] = readVector(r);
		out["Direction"] = readVector(r);
		out["Radius"] = r.readFloat();
		out["Speed"] = r.readFloat();
		return true;
	case 103: // collision response
		out["Size"] = readVector(r);
		out["Gravity"] = readVector(r);
		out["RelativePosition"] = readVector(r);
		out["reservedVector"] = readVector(r);
		out["slidingValue"] = r.readFloat();
		return true;
	case 104: // first-person camera; the stored byte is "no vertical movement"
		out["MaxVerticalAngle"] = r.readFloat();
		out["MoveSpeed"] = r.readFloat();
		out["RotateSpeed"] = r.readFloat();
		out["JumpSpeed"] = r.readFloat();
		out["CanFly"] = !r.readBool();
		out["LookOnlyWhenMouseDown"] = (r.readUInt() & 1) != 0;
		return true;
	case 105: // model viewer camera; the stored byte is "no vertical movement"
		out["Radius"] = r.readFloat();
		out["RotateSpeed"] = r.readFloat();
		out["VerticalMovementAllowed"] = !r.readBool();
		out["LookOnlyWhenMouseDown"] = (r.readUInt() & 1) != 0;
		return true;
	case 106: // path following
		out["TimeNeeded(ms)"] = r.readUInt();
		out["LookIntoMovementDirection"] = r.readBool();
		out["PathToFollow"] = text(r.readString());
		out["OnlyMoveWhenCameraActive"] = r.readBool();
		out["AdditionalRotation"] = readVector(r);
		out["WhenEndReached"] = r.readByte();
		out["Camera"] = text(r.readString());
		out["reserved"] = r.readUInt();
		return true;
	case 109: // texture animation
	{
		out["Change which material"] = r.readUInt();
		out["TimePerFrame"] = r.readInt();
		out["Material Index to change"] = r.readInt();
		out["Loop"] = r.readBool();
		const u32 count = r.readUInt();
		json textures = json::array();
		// Every reference is at least its 4-byte length.
		if (r.canHold(count, 4))
		{
			for (u32 i = 0; i < count && !r.isShort(); ++i)
				textures.push_back(text(r.readString()));
		}
		out["Texture"] = textures;
		return true;
	}
	default:
		return false;
	}
}

void decodeNodePayload(u32 typeCode, CPayloadReader& r, json& out)
{
	out["box"] = readBox(r);
	switch (typeCode)
	{
	case DravelNodeType::AnimatedMesh:
		out["readOnlyMaterials"] = r.readBool();
		out["reserved1"] = r.readInt();
		out["startFrame"] = r.readInt();
		out["endFrame"] = r.readInt();
		out["speed"] = r.readFloat();
		out["jointMode"] = (s32)(s8)r.readByte();
		out["looping"] = r.readBool();
		out["reserved2"] = r.readInt();
		out["meshName"] = text(r.readString());
		break;
	case DravelNodeType::Light:
		out["lightType"] = r.readInt();
		out["diffuse"] = readColorf(r);
		out["specular"] = readColorf(r);
		out["castShadows"] = r.readBool();
		out["direction"] = readVector(r);
		out["radius"] = r.readFloat();
		break;
	case DravelNodeType::Billboard:
	{
		out["width"] = r.readFloat();
		out["height"] = r.readFloat();
		const u8 flags = r.readByte();
		out["occludesLight"] = (flags & 1) != 0;
		out["vertical"] = (flags & 2) != 0;
		break;
	}
	case DravelNodeType::DummyTransformation:
	{
		json matrix = json::array();
		for (u32 i = 0; i < 16; ++i)
			matrix.push_back(r.readFloat());
		out["matrix"] = matrix;
		break;
	}
	case DravelNodeType::Path:
	{
		out["tightness"] = r.readFloat();
		out["closed"] = r.readBool();
		out["reserved"] = r.readInt();
		const u32 count = r.readUInt();
		json points = json::array();
		if (r.canHold(count, 12))
		{
			for (u32 i = 0; i < count; ++i)
				points.push_back(readVector(r));
		}
		out["points"] = points;
		break;
	}
	default:
		break;
	}
}
} // namespace

json CPayloadDescriber::describeBehaviour(s32 typeId, const std::vector<u8>& payload)
{
	json out = {{"type", typeId}};
	CPayloadReader reader(payload);
	if (!decodeBehaviour(typeId, reader, out) || !reader.isFaithful())
		return {{"type", typeId}, {"payload", CPayloadReader::toHex(payload)}};
	if (reader.getRemaining() > 0)
		out["trailing"] = reader.remainingHex();
	return out;
}

bool CPayloadDescriber::decodesNodePayload(u32 typeCode)
{
	return typeCode == DravelNodeType::AnimatedMesh || typeCode == DravelNodeType::Light ||
	       typeCode == DravelNodeType::Billboard ||
	       typeCode == DravelNodeType::DummyTransformation || typeCode == DravelNodeType::Path;
}

void CPayloadDescriber::describeNodePayload(u32 typeCode, const std::vector<u8>& payload, json& out)
{
	if (!decodesNodePayload(typeCode))
		return;
	json fields = json::object();
	CPayloadReader reader(payload);
	decodeNodePayload(typeCode, reader, fields);
	if (!reader.isFaithful())
	{
		out["rawPayload"] = CPayloadReader::toHex(payload);
		return;
	}
	if (reader.getRemaining() > 0)
		fields["payloadTrailing"] = reader.remainingHex();
	for (auto& field : fields.items())
		out[field.key()] = field.value();
}
