/*
 * Converts behaviour records between payload bytes and JSON, with one coding function per
 * behaviour id from 100 to 113 that serves both directions through CFieldCodec. describe runs the
 * chosen layout over a reader; when the id has no layout or the bytes do not fit, it keeps the
 * whole payload as hex instead. write runs the same layout over the JSON inside an EDRT_BEHAVIOUR
 * record. Event behaviours hand their action lists to CActionListCodec::slot at its default depth
 * of 1. Bytes left after a layout travel as "trailing" hex.
 */
#include "CBehaviourCodec.h"

#include "CActionListCodec.h"
#include "CFieldCodec.h"
#include "CPayloadReader.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"

#include <iterator>
#include <string>

using namespace irr;
using nlohmann::json;

namespace
{
//! An event behaviour's action list: a word written as 0, then the list slot.
void listAfterReservedWord(CFieldCodec& c, const char* key)
{
	// The reserved word comes before the slot's own presence word; slot does not read or write it.
	c.uint("reserved");
	CActionListCodec::slot(c, key);
}

void codeRotation(CFieldCodec& c)
{
	c.vector3("Rotation");
}

void codeFlyStraight(CFieldCodec& c)
{
	c.vector3("Start");
	c.vector3("End");
	c.uint("TimeForWay");
	c.flag("Loop");
}

void codeFlyCircle(CFieldCodec& c)
{
	c.vector3("Center");
	c.vector3("Direction");
	c.real("Radius");
	c.real("Speed");
}

void codeCollisionResponse(CFieldCodec& c)
{
	c.vector3("Size");
	c.vector3("Gravity");
	c.vector3("RelativePosition");
	c.vector3("reservedVector");
	c.real("slidingValue");
}

//! The stored byte is "no vertical movement".
void codeFirstPersonCamera(CFieldCodec& c)
{
	c.real("MaxVerticalAngle");
	c.real("MoveSpeed");
	c.real("RotateSpeed");
	c.real("JumpSpeed");
	// The JSON key holds the opposite of the stored byte, so CanFly true is stored as 0.
	c.negatedFlag("CanFly");
	c.lowBitWord("LookOnlyWhenMouseDown");
}

//! The stored byte is "no vertical movement".
void codeModelViewerCamera(CFieldCodec& c)
{
	c.real("Radius");
	c.real("RotateSpeed");
	// The JSON key holds the opposite of the stored byte, so VerticalMovementAllowed true is
	// stored as 0.
	c.negatedFlag("VerticalMovementAllowed");
	c.lowBitWord("LookOnlyWhenMouseDown");
}

void codeFollowPath(CFieldCodec& c)
{
	c.uint("TimeNeeded(ms)");
	c.flag("LookIntoMovementDirection");
	c.text("PathToFollow");
	c.flag("OnlyMoveWhenCameraActive");
	c.vector3("AdditionalRotation");
	c.byte("WhenEndReached");
	c.text("Camera");
	c.uint("reserved");
}

void codeOnClick(CFieldCodec& c)
{
	c.flag("BoundingBoxTestOnly");
	c.flag("NoClickWhenOccluded");
	listAfterReservedWord(c, "Action");
}

void codeOnCollide(CFieldCodec& c)
{
	c.uint("Triggered when");
	c.uint("Near to what");
	c.real("Distance");
	c.int32("Near to which SceneNode");
	listAfterReservedWord(c, "Action");
}

void codeAnimateTextures(CFieldCodec& c)
{
	c.uint("Change which material");
	c.int32("TimePerFrame");
	c.int32("Material Index to change");
	c.flag("Loop");
	c.textList("Texture");
}

//! The leave list is stored before the enter list, which has no word before it.
void codeOnMouseMove(CFieldCodec& c)
{
	c.flag("BoundingBoxTestOnly");
	c.flag("NoActionWhenOccluded");
	listAfterReservedWord(c, "ActionOnLeaveMouse");
	// The enter slot follows the leave slot directly, with no reserved word, so it calls slot
	// without listAfterReservedWord.
	CActionListCodec::slot(c, "ActionOnEnterMouse");
}

void codeTimer(CFieldCodec& c)
{
	c.int32("IntervalMS");
	listAfterReservedWord(c, "Action");
}

void codeOnKeyPress(CFieldCodec& c)
{
	c.uint("KeyEvent");
	c.uint("Key");
	c.flag("OnlyIfCameraActive");
	listAfterReservedWord(c, "Action");
}

//! One word written as 0 before the four lists, none between them.
void codeGameCharacter(CFieldCodec& c)
{
	c.uint("Mode");
	c.real("MovementSpeed");
	c.real("ActivationRadius");
	c.flag("CanFly");
	c.int32("Health");
	c.text("Tags");
	c.text("AttacksActorsWithTags");
	c.real("PatrolRadius");
	c.uint("turnDuration");
	c.vector3("AdditionalRotationForLooking");
	c.text("StandAnimation");
	c.text("WalkAnimation");
	c.text("DieAnimation");
	c.text("AttackAnimation");
	c.uint("reserved");
	// The four slots are stored in this fixed order, back to back, each at depth 1.
	for (const char* key : {"ActionOnAttack", "ActionOnActivate", "ActionOnHit", "ActionOnDie"})
		CActionListCodec::slot(c, key);
}

using BehaviourLayout = void (*)(CFieldCodec&);

//! The first id with a layout; the others follow without gaps.
const s32 FirstLayoutId = 100;

//! The layouts by behaviour id, from FirstLayoutId on.
const BehaviourLayout Layouts[] = {
    codeRotation,          codeFlyStraight,       codeFlyCircle,   codeCollisionResponse,
    codeFirstPersonCamera, codeModelViewerCamera, codeFollowPath,  codeOnClick,
    codeOnCollide,         codeAnimateTextures,   codeOnMouseMove, codeTimer,
    codeOnKeyPress,        codeGameCharacter,
};

//! The layout of a behaviour id, or null for an id without one.
BehaviourLayout layoutOf(s32 typeId)
{
	// For example, id 100 maps to Layouts[0], which is codeRotation, and 113 maps to
	// codeGameCharacter. Ids 99 and 114 both give null.
	if (typeId < FirstLayoutId || typeId - FirstLayoutId >= (s32)std::size(Layouts))
		return 0;
	return Layouts[typeId - FirstLayoutId];
}
} // namespace

json CBehaviourCodec::describe(s32 typeId, const std::vector<u8>& payload)
{
	const BehaviourLayout layout = layoutOf(typeId);
	json out = {{"type", typeId}};
	CPayloadReader reader(payload);
	if (layout)
	{
		CFieldCodec codec(reader, out);
		layout(codec);
	}
	// The fallback hex holds the full payload, including any bytes the layout had already
	// consumed.
	if (!layout || !reader.isFaithful())
		return {{"type", typeId}, {"payload", CPayloadReader::toHex(payload)}};
	if (reader.getRemaining() > 0)
		out["trailing"] = reader.remainingHex();
	return out;
}

void CBehaviourCodec::write(const json& behaviour, CDravelSerializer& writer,
                            const std::string& path, SFieldWarnings* warnings)
{
	CFieldCodec codec(behaviour, writer, path, warnings);
	writer.beginRecord(DravelFormat::EDRT_BEHAVIOUR);
	// The type is written first in the record, before either the payload or the layout fields.
	const s32 typeId = codec.int32("type");
	// "payload" takes priority over a layout, so a behaviour described as hex round-trips byte for
	// byte.
	if (codec.has("payload"))
		codec.writeHex("payload");
	else if (const BehaviourLayout layout = layoutOf(typeId))
		layout(codec);
	else
		codec.fail("payload",
		           "missing (behaviour type " + std::to_string(typeId) + " has no fields)");
	// Trailing hex is written inside the record, after whichever body was written.
	codec.restAsHex("trailing");
	writer.endRecord();
	// This runs after the record is closed; it reports JSON keys that no field consumed.
	codec.warnAboutUnknownKeys();
}
