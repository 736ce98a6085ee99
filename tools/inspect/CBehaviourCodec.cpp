#include "CBehaviourCodec.h"

#include "CActionListDescriber.h"
#include "CDocumentInspector.h"
#include "CFieldCodec.h"
#include "CPayloadReader.h"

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

//! An action list slot of an event behaviour: the word written as 0, then the list.
void readListSlot(CPayloadReader& r, const char* name, json& out)
{
	out["reserved"] = r.readUInt();
	out[name] = CActionListDescriber::readSlot(r);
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
	case 107: // on click
		out["BoundingBoxTestOnly"] = r.readBool();
		out["NoClickWhenOccluded"] = r.readBool();
		readListSlot(r, "Action", out);
		return true;
	case 108: // on collide (proximity)
		out["Triggered when"] = r.readUInt();
		out["Near to what"] = r.readUInt();
		out["Distance"] = r.readFloat();
		out["Near to which SceneNode"] = r.readInt();
		readListSlot(r, "Action", out);
		return true;
	case 110: // on mouse move; the leave list is stored before the enter list
		out["BoundingBoxTestOnly"] = r.readBool();
		out["NoActionWhenOccluded"] = r.readBool();
		readListSlot(r, "ActionOnLeaveMouse", out);
		out["ActionOnEnterMouse"] = CActionListDescriber::readSlot(r);
		return true;
	case 111: // timer
		out["IntervalMS"] = r.readInt();
		readListSlot(r, "Action", out);
		return true;
	case 112: // on key press
		out["KeyEvent"] = r.readUInt();
		out["Key"] = r.readUInt();
		out["OnlyIfCameraActive"] = r.readBool();
		readListSlot(r, "Action", out);
		return true;
	case 113: // game character
		out["Mode"] = r.readUInt();
		out["MovementSpeed"] = r.readFloat();
		out["ActivationRadius"] = r.readFloat();
		out["CanFly"] = r.readBool();
		out["Health"] = r.readInt();
		out["Tags"] = text(r.readString());
		out["AttacksActorsWithTags"] = text(r.readString());
		out["PatrolRadius"] = r.readFloat();
		out["turnDuration"] = r.readUInt();
		out["AdditionalRotationForLooking"] = readVector(r);
		out["StandAnimation"] = text(r.readString());
		out["WalkAnimation"] = text(r.readString());
		out["DieAnimation"] = text(r.readString());
		out["AttackAnimation"] = text(r.readString());
		out["reserved"] = r.readUInt();
		for (const char* name :
		     {"ActionOnAttack", "ActionOnActivate", "ActionOnHit", "ActionOnDie"})
			out[name] = CActionListDescriber::readSlot(r);
		return true;
	default:
		return false;
	}
}

} // namespace

json CBehaviourCodec::describe(s32 typeId, const std::vector<u8>& payload)
{
	json out = {{"type", typeId}};
	CPayloadReader reader(payload);
	if (!decodeBehaviour(typeId, reader, out) || !reader.isFaithful())
		return {{"type", typeId}, {"payload", CPayloadReader::toHex(payload)}};
	if (reader.getRemaining() > 0)
		out["trailing"] = reader.remainingHex();
	return out;
}

void CBehaviourCodec::write(const json& behaviour, CDravelSerializer& writer,
                            const std::string& path, SFieldWarnings* warnings)
{
	(void)behaviour;
	(void)writer;
	(void)warnings;
	throw CFieldError(path, "behaviours cannot be written yet");
}
