/*
 * Moves a node at constant speed from Start toward End, finishing after TimeForWay ms or starting
 * over when looping. Each way of setting Start, End or TimeForWay (constructor, attributes,
 * payload) ends in recalculate, so Direction, Length and Speed follow them. animateNode derives
 * the position from the time since StartTime. Once a non-looping way is over, it can queue the
 * node for deletion and detach itself.
 */
#include "CDravelAnimatorFlyStraight.h"
#include "engine/FiniteVector.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"

#include <cmath>

using namespace irr;

CDravelAnimatorFlyStraight::CDravelAnimatorFlyStraight(u32 now, const core::vector3df& start,
                                                       const core::vector3df& end, u32 timeForWay,
                                                       bool loop, bool removeWhenDone,
                                                       bool moveCameraTarget,
                                                       bool deleteNodeWhenDone,
                                                       scene::ISceneManager* sceneManager)
    : Start(start), End(end), Length(0.f), Speed(0.f), StartTime(now), TimeForWay(timeForWay),
      Loop(loop), RemoveWhenDone(removeWhenDone), MoveCameraTarget(moveCameraTarget),
      DeleteNodeWhenDone(deleteNodeWhenDone), SceneManager(sceneManager)
{
	// Speed and Direction must exist before the first frame.
	recalculate();
}

void CDravelAnimatorFlyStraight::recalculate()
{
	const core::vector3df way = End - Start;
	// Example: Start (0,0,0) and End (100,100,100) give Length about 173.2, and with TimeForWay
	// 10000 Speed is about 0.0173 units per ms. A TimeForWay of 0 gives Speed 0.
	Length = (f32)way.getLength();
	Direction = way;
	Direction.normalize();
	Speed = TimeForWay ? Length / (f32)TimeForWay : 0.f;
}

void CDravelAnimatorFlyStraight::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	if (!node)
		return;
	// Unsigned subtraction stays correct across timer wrap-around. A time before StartTime wraps
	// to a large value, which ends a non-looping way at once.
	const u32 elapsed = timeMs - StartTime;
	bool finished = false;
	core::vector3df position;
	// Example: TimeForWay 10000 and elapsed 12500 give along 2500, a quarter of the way, when
	// looping. Without looping the node rests at End and the way is finished. A looping way never
	// finishes.
	if (Loop || elapsed < TimeForWay)
	{
		// A looping way of no duration has no position along it: the node stays at Start.
		const u32 along = TimeForWay ? elapsed % TimeForWay : 0;
		position = Start + Direction * (Speed * (f32)along);
	}
	else
	{
		position = End;
		finished = true;
	}

	// Non-finite settings give no position at all rather than one that poisons the scene.
	if (isFiniteVector(position))
	{
		// In camera target mode only engine or document cameras are affected, and their position
		// is left alone.
		if (!MoveCameraTarget)
			node->setPosition(position);
		else if (node->getType() == scene::ESNT_CAMERA || node->getType() == DravelNodeType::Camera)
			static_cast<scene::ICameraSceneNode*>(node)->setTarget(position);
	}

	if (!finished)
		return;
	// The factory and clones pass no scene manager, so only behaviours built with one can delete
	// their node.
	if (DeleteNodeWhenDone && SceneManager)
		SceneManager->addToDeletionQueue(node);
	// Removing drops this behaviour; nothing of it may be touched afterwards.
	if (RemoveWhenDone)
		node->removeAnimator(this);
}

scene::ISceneNodeAnimator* CDravelAnimatorFlyStraight::createClone(scene::ISceneNode*,
                                                                   scene::ISceneManager*)
{
	// The clone keeps StartTime and so moves in step with the original, but it drops camera target
	// mode and the scene manager.
	return new CDravelAnimatorFlyStraight(StartTime, Start, End, TimeForWay, Loop, RemoveWhenDone,
	                                      false, DeleteNodeWhenDone, 0);
}

scene::ISceneNodeAnimator* CDravelAnimatorFlyStraight::create(scene::ISceneManager*,
                                                              gui::ICursorControl*, u32 now)
{
	return new CDravelAnimatorFlyStraight(now);
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorFlyStraight::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorFlyStraight::serializeAttributes(io::IAttributes* out,
                                                     io::SAttributeReadWriteOptions*) const
{
	if (!out)
		return;
	// RemoveWhenDone, MoveCameraTarget and DeleteNodeWhenDone are not written.
	out->addVector3d("Start", Start);
	out->addVector3d("End", End);
	out->addInt("TimeForWay", (s32)TimeForWay);
	out->addBool("Loop", Loop);
}

void CDravelAnimatorFlyStraight::deserializeAttributes(io::IAttributes* in,
                                                       io::SAttributeReadWriteOptions*)
{
	if (!in)
		return;
	if (in->existsAttribute("Start"))
		Start = in->getAttributeAsVector3d("Start");
	if (in->existsAttribute("End"))
		End = in->getAttributeAsVector3d("End");
	if (in->existsAttribute("TimeForWay"))
		TimeForWay = (u32)in->getAttributeAsInt("TimeForWay");
	if (in->existsAttribute("Loop"))
		Loop = in->getAttributeAsBool("Loop");
	recalculate();
}

// The field order here must match readPayload.
void CDravelAnimatorFlyStraight::writePayload(CDravelSerializer* writer)
{
	writer->writeVector3(Start);
	writer->writeVector3(End);
	writer->writeUInt(TimeForWay);
	writer->writeBool(Loop);
}

void CDravelAnimatorFlyStraight::readPayload(CDravelDeserializer* reader)
{
	Start = reader->readVector3();
	End = reader->readVector3();
	TimeForWay = reader->readUInt();
	Loop = reader->readBool();
	recalculate();
}
