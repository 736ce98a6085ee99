/*
 * Converts stored action lists between record bytes and JSON in both directions, with one coding
 * function per action id that a CFieldCodec runs either reading or writing. slot picks the
 * direction: reading goes readSlot, describeList, describeAction; writing goes writeSlot,
 * writeAction. Both directions find the layout by id and depth through layoutOf. A conditional's
 * layout calls slot again one level deeper, so depth bounds that recursion. An action that has no
 * layout, or does not decode fully, travels as "payload" hex, and bytes left after a layout travel
 * as "trailing" hex.
 */
#include "CActionListCodec.h"

#include "CFieldCodec.h"
#include "CPayloadReader.h"
#include "actions/CTNActionHandler.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"

#include <iterator>
#include <string>

using namespace irr;
using nlohmann::json;

namespace
{
//! The conditional's id: its layout holds a nested list.
const u32 ConditionalId = 17;

//! A node choice: the identifier under the attribute's name, and the flag that picks
//! the node whose behaviour fired instead.
void nodeChoice(CFieldCodec& c, const char* name)
{
	c.int32(name);
	c.flag("useCurrentSceneNode");
}

//! The fields shared by the position and camera target actions; the time is stored only
//! when the animation flag is set.
void placement(CFieldCodec& c, const char* target)
{
	c.uint("Set position type");
	nodeChoice(c, target);
	c.vector3("Vector");
	c.flag("relativeToCurrentSceneNode");
	c.int32("Relative to which SceneNode");
	if (c.lowBitWord("Move Animated"))
		c.uint("Time to move (ms)");
}

//! The word before the shoot-from fields: its lowest bit tells whether they are stored.
//! It is not listed; a description holding the fields writes it as 1, one without as 0.
bool shootFromStored(CFieldCodec& c)
{
	// Reading trusts only the word's lowest bit. Writing decides by the first shoot-from key
	// alone; when it is there, the other two fields are then required like any other field.
	if (c.isReading())
		return (c.getReader()->readUInt() & 1u) != 0;
	const bool stored = c.has("Shoot from which SceneNode");
	c.getWriter()->writeUInt(stored ? 1u : 0u);
	return stored;
}

void codeVisibility(CFieldCodec& c, u32)
{
	c.uint("Visibility change type");
	nodeChoice(c, "Change which SceneNode");
	c.uint("reserved");
}

void codePosition(CFieldCodec& c, u32)
{
	placement(c, "Change which SceneNode");
}

void codeRotation(CFieldCodec& c, u32)
{
	c.uint("Set rotation type");
	nodeChoice(c, "Change which SceneNode");
	c.vector3("Vector");
	if (c.lowBitWord("Rotate Animated"))
		c.uint("Time to rotate (ms)");
}

void codeScale(CFieldCodec& c, u32)
{
	c.uint("Set scale type");
	nodeChoice(c, "Change which SceneNode");
	c.vector3("Vector");
	c.uint("reserved");
}

void codeTexture(CFieldCodec& c, u32)
{
	c.uint("reserved1");
	nodeChoice(c, "Change which SceneNode");
	c.text("Texture");
	c.uint("reserved2");
}

void codePlaySound(CFieldCodec& c, u32)
{
	c.uint("reserved");
	c.text("SoundFileName");
	c.real("3DRadius");
	c.real("maxDistance");
	c.real("Volume");
	c.flag("PlayAs2D");
	c.int32("Relative to which SceneNode");
	c.flag("relativeToCurrentSceneNode");
	c.vector3("3DPosition");
}

void codeStopSound(CFieldCodec& c, u32)
{
	c.uint("mode");
}

void codeScript(CFieldCodec& c, u32)
{
	c.uint("reserved");
	c.text("JavaScript");
}

void codeWebPage(CFieldCodec& c, u32)
{
	c.uint("reserved");
	c.text("URL");
	c.text("Target");
}

void codeAnimation(CFieldCodec& c, u32)
{
	nodeChoice(c, "Change which SceneNode");
	c.flag("Loop");
	c.text("Animation Name");
	c.uint("reserved");
}

void codeSceneSwitch(CFieldCodec& c, u32)
{
	c.text("Scene");
	c.uint("reserved");
}

void codeActiveCamera(CFieldCodec& c, u32)
{
	c.int32("New active Camera");
	c.uint("reserved");
}

void codeCameraTarget(CFieldCodec& c, u32)
{
	placement(c, "Change which Camera");
}

void codeShoot(CFieldCodec& c, u32)
{
	c.uint("Bullet");
	c.int32("Damage");
	c.real("BulletSpeed");
	c.int32("Which SceneNode as Bullet");
	c.real("WeaponRange");
	if (shootFromStored(c))
	{
		c.int32("Shoot from which SceneNode");
		c.flag("Shoot to camera target");
		c.vector3("Additional Shoot Rotation");
	}
}

void codeQuit(CFieldCodec& c, u32)
{
	c.uint("reserved");
}

void codeOverlayText(CFieldCodec& c, u32)
{
	c.uint("reserved");
	nodeChoice(c, "Change which Overlay");
	c.text("Text");
}

void codeVariable(CFieldCodec& c, u32)
{
	c.uint("reserved");
	c.text("VariableName");
	c.uint("Operation");
	c.uint("ValueType");
	c.text("Value");
}

void codeConditional(CFieldCodec& c, u32 depth)
{
	c.uint("reserved");
	c.text("VariableName");
	c.uint("If");
	c.uint("ValueType");
	c.text("Value");
	// The nested list sits one level deeper than this action's own list; layoutOf ends the
	// recursion once that depth reaches the limit.
	CActionListCodec::slot(c, "Action", depth + 1);
}

void codeRestart(CFieldCodec& c, u32)
{
	nodeChoice(c, "Change which SceneNode");
	c.uint("reserved");
}

using ActionLayout = void (*)(CFieldCodec&, u32);

//! The layouts by action id.
const ActionLayout Layouts[] = {
    codeVisibility,  codePosition,     codeRotation,     codeScale,   codeTexture,
    codePlaySound,   codeStopSound,    codeScript,       codeWebPage, codeAnimation,
    codeSceneSwitch, codeActiveCamera, codeCameraTarget, codeShoot,   codeQuit,
    codeOverlayText, codeVariable,     codeConditional,  codeRestart,
};

//! Whether a conditional in a list of depth may hold its nested list: lists deeper than
//! the player reads are kept as bytes.
bool nestsWithin(u32 depth)
{
	// A behaviour's own list is depth 1 and a conditional in it opens depth 2. Once depth reaches
	// MaxNestingDepth, conditionals in that list get no layout and so fall back to hex.
	return depth < (u32)CTNActionHandler::MaxNestingDepth;
}

//! The layout of an action id in a list of depth, or null when it has none there.
ActionLayout layoutOf(u32 type, u32 depth)
{
	// Ids 0 to 18 index Layouts directly. Id 19 or above, or a conditional in a list that is too
	// deep, yields null, and callers fall back to hex.
	if (type >= std::size(Layouts) || (type == ConditionalId && !nestsWithin(depth)))
		return 0;
	return Layouts[type];
}

std::string indexed(const std::string& path, size_t index)
{
	// For example, path "Action" and index 2 give "Action[2]", which names that action in error
	// messages.
	return path + "[" + std::to_string(index) + "]";
}
} // namespace

void CActionListCodec::slot(CFieldCodec& codec, const char* key, u32 depth)
{
	// Reading stores the result straight into the codec's JSON object under key. Writing takes the
	// value at key and its full path for messages.
	if (codec.isReading())
		codec.object()[key] = readSlot(*codec.getReader(), depth);
	else
		writeSlot(codec.at(key), *codec.getWriter(), codec.pathOf(key), codec.getWarnings(), depth);
}

json CActionListCodec::readSlot(CPayloadReader& reader, u32 depth)
{
	// A zero word means there is no list. A reader that ran short while reading the word also
	// yields null rather than a list.
	if (reader.readUInt() == 0 || reader.isShort())
		return nullptr;
	u16 tag = 0;
	const CPayloadReader list = reader.readRecord(tag);
	json actions;
	// A short record, a wrong tag or a bad body drops the whole list. Marking the reader short
	// makes the failure visible to whoever reads on, not only as a null value.
	if (reader.isShort() || tag != DravelFormat::EDRT_ACTION_LIST ||
	    !describeList(list, depth, actions))
	{
		reader.markShort();
		return nullptr;
	}
	return actions;
}

void CActionListCodec::writeSlot(const json& list, CDravelSerializer& writer,
                                 const std::string& path, SFieldWarnings* warnings, u32 depth)
{
	// Null is the mirror of a zero presence word: only the word is written, with no record after
	// it.
	if (list.is_null())
	{
		writer.writeUInt(0);
		return;
	}
	if (!list.is_array())
		throw CFieldError(path, "expected null or an array of actions");
	// The presence word is always written as 1, although readSlot accepts any nonzero value.
	writer.writeUInt(1);
	writer.beginRecord(DravelFormat::EDRT_ACTION_LIST);
	for (size_t i = 0; i < list.size(); ++i)
		writeAction(list[i], writer, indexed(path, i), warnings, depth);
	writer.endRecord();
}

bool CActionListCodec::describeList(CPayloadReader list, u32 depth, json& out)
{
	out = json::array();
	// list is a copy, so consuming it here does not advance the caller's reader.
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

json CActionListCodec::describeAction(CPayloadReader action, u32 depth)
{
	// At least 4 bytes are known to be present, because describeList checked the record length
	// before calling.
	const u32 type = action.readUInt();
	const ActionLayout layout = layoutOf(type, depth);
	json out = {{"type", type}};
	// fields is a separate copy, so action still points just past the id. On fallback,
	// remainingHex then gives every byte after the id, not only those the layout left.
	CPayloadReader fields = action;
	if (layout)
	{
		CFieldCodec codec(fields, out);
		layout(codec, depth);
	}
	// The partly filled out is discarded when the layout read past the end or met a value it
	// cannot carry.
	if (!layout || !fields.isFaithful())
		return {{"type", type}, {"payload", action.remainingHex()}};
	// Bytes after a complete layout are kept so that writeAction can put them back.
	if (fields.getRemaining() > 0)
		out["trailing"] = fields.remainingHex();
	return out;
}

void CActionListCodec::writeAction(const json& action, CDravelSerializer& writer,
                                   const std::string& path, SFieldWarnings* warnings, u32 depth)
{
	CFieldCodec codec(action, writer, path, warnings);
	writer.beginRecord(DravelFormat::EDRT_ACTION);
	const u32 type = codec.uint("type");
	// "payload" takes priority over a layout, so an action described as hex is written back byte
	// for byte even when its id has a layout.
	if (codec.has("payload"))
		codec.writeHex("payload");
	else if (const ActionLayout layout = layoutOf(type, depth))
		layout(codec, depth);
	else if (type == ConditionalId)
		codec.fail("payload", "missing (a conditional in a list nested " + std::to_string(depth) +
		                          " deep is kept only as its bytes)");
	else
		codec.fail("payload", "missing (action type " + std::to_string(type) + " has no fields)");
	// Trailing hex goes inside the same record, after either the payload or the layout fields.
	codec.restAsHex("trailing");
	writer.endRecord();
	// This runs after the record is closed; it reports keys that no field consumed.
	codec.warnAboutUnknownKeys();
}
