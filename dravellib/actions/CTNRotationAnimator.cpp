#include "CTNRotationAnimator.h"
#include "engine/FiniteVector.h"

#include <cmath>

using namespace irr;

CTNRotationAnimator::CTNRotationAnimator(const core::vector3df& start,
                                         const core::vector3df& target, u32 startTime, u32 endTime)
    : Start(start), Target(target), StartTime(startTime), EndTime(endTime), Finished(false)
{
}

void CTNRotationAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	if (!node || Finished)
		return;
	// Times are compared modulo 2^32, so a timer that wrapped around still measures the
	// turn; a time a little before the start counts as the start.
	const u32 duration = EndTime - StartTime;
	const s32 sinceStart = (s32)(timeMs - StartTime);
	const u32 elapsed = sinceStart < 0 ? 0u : (u32)sinceStart;

	core::vector3df rotation = Target;
	if (elapsed < duration)
	{
		const core::quaternion from(Start * core::DEGTORAD);
		const core::quaternion to(Target * core::DEGTORAD);
		core::quaternion between;
		between.slerp(from, to, (f32)elapsed / (f32)duration);
		between.toEuler(rotation);
		rotation *= core::RADTODEG;
	}
	else
	{
		Finished = true;
	}

	// Non-finite settings turn nothing rather than poison the scene.
	if (isFiniteVector(rotation))
		node->setRotation(rotation);
	// Removing drops this animator: nothing of it may be touched afterwards.
	if (Finished)
		node->removeAnimator(this);
}

scene::ISceneNodeAnimator* CTNRotationAnimator::createClone(scene::ISceneNode* /*node*/,
                                                            scene::ISceneManager* /*newManager*/)
{
	CTNRotationAnimator* copy = new CTNRotationAnimator(Start, Target, StartTime, EndTime);
	copy->Finished = Finished;
	return copy;
}
