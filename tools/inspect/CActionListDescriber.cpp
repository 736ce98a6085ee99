#include "CActionListDescriber.h"

#include "CDocumentInspector.h"
#include "CPayloadReader.h"
#include "actions/CTNActionHandler.h"
#include "format/DravelFormat.h"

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

//! A node choice: the identifier under the attribute's name, and the flag that picks
//! the node whose behaviour fired instead.
void readNodeChoice(CPayloadReader& r, const char* name, const char* currentName, json& out)
{
	out[name] = r.readInt();
	out[currentName] = r.readBool();
}

//! The eight fields shared by the position and camera target actions.
void readPlacement(CPayloadReader& r, const char* targetName, json& out)
{
	out["Set position type"] = r.readUInt();
	readNodeChoice(r, targetName, "useCurrentSceneNode", out);
	out["Vector"] = readVector(r);
	out["relativeToCurrentSceneNode"] = r.readBool();
	out["Relative to which SceneNode"] = r.readInt();
	// Only the lowest bit counts; the time is stored only when it is set.
	const bool animated = (r.readUInt() & 1u) != 0;
	out["Move Animated"] = animated;
	if (animated)
		out["Time to move (ms)"] = r.readUInt();
}

//! Decodes the layout of an action id into out; false for an id without one.
bool decodeAction(u32 type, CPayloadReader& r, u32 depth, json& out)
{
	switch (type)
	{
	case 0: // visibility
		out["Visibility change type"] = r.readUInt();
		readNodeChoice(r, "Change which SceneNode", "useCurrentSceneNode", out);
		out["reserved"] = r.readUInt();
		return true;
	case 1: // position
		readPlacement(r, "Change which SceneNode", out);
		return true;
	case 2: // rotation
	{
		out["Set rotation type"] = r.readUInt();
		readNodeChoice(r, "Change which SceneNode", "useCurrentSceneNode", out);
		out["Vector"] = readVector(r);
		const bool animated = (r.readUInt() & 1u) != 0;
		out["Rotate Animated"] = animated;
		if (animated)
			out["Time to rotate (ms)"] = r.readUInt();
		return true;
	}
	case 3: // scale
		out["Set scale type"] = r.readUInt();
		readNodeChoice(r, "Change which SceneNode", "useCurrentSceneNode", out);
		out["Vector"] = readVector(r);
		out["reserved"] = r.readUInt();
		return true;
	case 4: // texture
		out["reserved1"] = r.readUInt();
		readNodeChoice(r, "Change which SceneNode", "useCurrentSceneNode", out);
		out["Texture"] = text(r.readString());
		out["reserved2"] = r.readUInt();
		return true;
	case 5: // play sound
		out["reserved"] = r.readUInt();
		out["SoundFileName"] = text(r.readString());
		out["3DRadius"] = r.readFloat();
		out["maxDistance"] = r.readFloat();
		out["Volume"] = r.readFloat();
		out["PlayAs2D"] = r.readBool();
		out["Relative to which SceneNode"] = r.readInt();
		out["relativeToCurrentSceneNode"] = r.readBool();
		out["3DPosition"] = readVector(r);
		return true;
	case 6: // stop sound
		out["mode"] = r.readUInt();
		return true;
	case 7: // script text
		out["reserved"] = r.readUInt();
		out["JavaScript"] = text(r.readString());
		return true;
	case 8: // web page
		out["reserved"] = r.readUInt();
		out["URL"] = text(r.readString());
		out["Target"] = text(r.readString());
		return true;
	case 9: // named animation
		readNodeChoice(r, "Change which SceneNode", "useCurrentSceneNode", out);
		out["Loop"] = r.readBool();
		out["Animation Name"] = text(r.readString());
		out["reserved"] = r.readUInt();
		return true;
	case 10: // scene switch
		out["Scene"] = text(r.readString());
		out["reserved"] = r.readUInt();
		return true;
	case 11: // active camera
		out["New active Camera"] = r.readInt();
		out["reserved"] = r.readUInt();
		return true;
	case 12: // camera target
		readPlacement(r, "Change which Camera", out);
		return true;
	case 13: // shoot; the shoot-from fields are stored only when the flag's lowest bit is set
		out["Bullet"] = r.readUInt();
		out["Damage"] = r.readInt();
		out["BulletSpeed"] = r.readFloat();
		out["Which SceneNode as Bullet"] = r.readInt();
		out["WeaponRange"] = r.readFloat();
		if ((r.readUInt() & 1u) != 0)
		{
			out["Shoot from which SceneNode"] = r.readInt();
			out["Shoot to camera target"] = r.readBool();
			out["Additional Shoot Rotation"] = readVector(r);
		}
		return true;
	case 14: // quit
		out["reserved"] = r.readUInt();
		return true;
	case 15: // overlay text
		out["reserved"] = r.readUInt();
		readNodeChoice(r, "Change which Overlay", "useCurrentSceneNode", out);
		out["Text"] = text(r.readString());
		return true;
	case 16: // set or change a variable
		out["reserved"] = r.readUInt();
		out["VariableName"] = text(r.readString());
		out["Operation"] = r.readUInt();
		out["ValueType"] = r.readUInt();
		out["Value"] = text(r.readString());
		return true;
	case 17: // conditional with its nested list
		// Lists nested deeper than the player reads are kept as bytes.
		if (depth >= (u32)CTNActionHandler::MaxNestingDepth)
			return false;
		out["reserved"] = r.readUInt();
		out["VariableName"] = text(r.readString());
		out["If"] = r.readUInt();
		out["ValueType"] = r.readUInt();
		out["Value"] = text(r.readString());
		out["Action"] = CActionListDescriber::readSlot(r, depth + 1);
		return true;
	case 18: // restart behaviours
		readNodeChoice(r, "Change which SceneNode", "useCurrentSceneNode", out);
		out["reserved"] = r.readUInt();
		return true;
	default:
		return false;
	}
}
} // namespace

json CActionListDescriber::readSlot(CPayloadReader& reader, u32 depth)
{
	if (reader.readUInt() == 0 || reader.isShort())
		return nullptr;
	u16 tag = 0;
	const CPayloadReader list = reader.readRecord(tag);
	json actions;
	if (reader.isShort() || tag != DravelFormat::EDRT_ACTION_LIST ||
	    !describeList(list, depth, actions))
	{
		reader.markShort();
		return nullptr;
	}
	return actions;
}

bool CActionListDescriber::describeList(CPayloadReader list, u32 depth, json& out)
{
	out = json::array();
	while (list.getRemaining() > 0)
	{
		u16 tag = 0;
		const CPayloadReader action = list.readRecord(tag);
		// Every action record starts with its id.
		if (list.isShort() || tag != DravelFormat::EDRT_ACTION || action.getRemaining() < 4)
			return false;
		out.push_back(describeAction(action, depth));
	}
	return true;
}

json CActionListDescriber::describeAction(CPayloadReader action, u32 depth)
{
	const u32 type = action.readUInt();
	json out = {{"type", type}};
	CPayloadReader fields = action;
	if (!decodeAction(type, fields, depth, out) || !fields.isFaithful())
		return {{"type", type}, {"payload", action.remainingHex()}};
	if (fields.getRemaining() > 0)
		out["trailing"] = fields.remainingHex();
	return out;
}
