/*
 * Implements the one-way move. startOn reads the device time through the stagehand services and
 * attaches a new animator to the node. Each animateNode call interpolates from Start to End and
 * writes the result into the position or, for a camera, the target. The animator detaches itself
 * once Duration has passed.
 */
#include "CTNFlightAnimator.h"
#include "engine/CRef.h"
#include "engine/FiniteVector.h"
#include "format/DravelNodeTypes.h"
#include "services/StagehandServices.h"

#include <cmath>

using namespace irr;

namespace
{
// Counts both the engine's own camera type and the document's camera node type as cameras.
bool isCamera(scene::ISceneNode* node)
{
	return node->getType() == scene::ESNT_CAMERA || node->getType() == DravelNodeType::Camera;
}
} // namespace

CTNFlightAnimator::CTNFlightAnimator(EMoved moved, const core::vector3df& start,
                                     const core::vector3df& end, u32 duration, bool hasStartTime,
                                     u32 startTime)
    : Moved(moved), Start(start), End(end), Duration(duration), HasStartTime(hasStartTime),
      StartTime(startTime), Finished(false)
{
}

bool CTNFlightAnimator::readDeviceTime(u32& now)
{
	stagehand::StagehandServices* services = stagehand::getStagehandServices();
	IrrlichtDevice* device = services ? services->getDevice() : 0;
	ITimer* timer = device ? device->getTimer() : 0;
	now = timer ? timer->getTime() : 0;
	return timer != 0;
}

void CTNFlightAnimator::startOn(scene::ISceneNode* node, EMoved moved, const core::vector3df& start,
                                const core::vector3df& end, u32 duration)
{
	if (!node)
		return;
	u32 now = 0;
	const bool hasStartTime = readDeviceTime(now);
	CRef<scene::ISceneNodeAnimator> flight = CRef<scene::ISceneNodeAnimator>::adopt(
	    new CTNFlightAnimator(moved, start, end, duration, hasStartTime, now));
	node->addAnimator(flight.get());
}

void CTNFlightAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	if (!node || Finished)
		return;
	if (!HasStartTime)
	{
		HasStartTime = true;
		StartTime = timeMs;
	}
	// The difference is taken modulo 2^32, so a timer that wrapped around still measures
	// the way; a time a little before the start counts as the start.
	const s32 sinceStart = (s32)(timeMs - StartTime);
	// For example, StartTime 1000 and a frame at 990 give sinceStart -10 and elapsed 0, so the
	// node sits at Start instead of jumping by a wrapped 2^32 - 10.
	const u32 elapsed = sinceStart < 0 ? 0u : (u32)sinceStart;
	core::vector3df position = End;
	if (elapsed < Duration)
		position = Start + (End - Start) * ((f32)elapsed / (f32)Duration);
	else
		Finished = true;

	// Non-finite settings move nothing rather than poison the scene.
	if (isFiniteVector(position))
	{
		// A camera-target move on a node that is not a camera changes nothing, but it still runs
		// out its time and removes itself.
		if (Moved == MovesPosition)
			node->setPosition(position);
		else if (isCamera(node))
			static_cast<scene::ICameraSceneNode*>(node)->setTarget(position);
	}
	// Removing drops this animator: nothing of it may be touched afterwards.
	if (Finished)
		node->removeAnimator(this);
}

scene::ISceneNodeAnimator* CTNFlightAnimator::createClone(scene::ISceneNode* /*node*/,
                                                          scene::ISceneManager* /*newManager*/)
{
	CTNFlightAnimator* copy =
	    new CTNFlightAnimator(Moved, Start, End, Duration, HasStartTime, StartTime);
	// The copy carries the start time and the finished state, so it continues the same move rather
	// than restarting it.
	copy->Finished = Finished;
	return copy;
}
