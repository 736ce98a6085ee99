/*
 * Implements the bullet flight. animateNode moves the node along the way by positionAt, then asks
 * findStruckNode for a living character whose box overlaps the bullet's. land ends the flight on a
 * hit or on arrival by queuing the bullet for deletion, detaching the animator and dealing damage.
 */
#include "CTNBulletAnimator.h"
#include "CTNActionShoot.h"
#include "ITNGameCharacter.h"
#include "engine/CRef.h"
#include "engine/FiniteVector.h"

using namespace irr;

CTNBulletAnimator::CTNBulletAnimator(const core::vector3df& start, const core::vector3df& end,
                                     u32 duration, bool hasStartTime, u32 startTime,
                                     const scene::ISceneNode* shooter, s32 damage)
    : Start(start), End(end), Duration(duration), HasStartTime(hasStartTime), StartTime(startTime),
      Shooter(shooter), Damage(damage), Finished(false)
{
}

core::vector3df CTNBulletAnimator::positionAt(u32 timeMs)
{
	if (!HasStartTime)
	{
		HasStartTime = true;
		StartTime = timeMs;
	}
	// The difference is taken modulo 2^32, so a timer that wrapped around still measures
	// the way, and every way, however long, ends within 2^32 ms.
	const u32 elapsed = timeMs - StartTime;
	if (elapsed < Duration)
		return Start + (End - Start) * (f32)((f64)elapsed / (f64)Duration);
	Finished = true;
	return End;
}

void CTNBulletAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	if (!node || Finished)
		return;
	const core::vector3df position = positionAt(timeMs);
	// A non-finite position leaves the node where it was, but the hit test and the end of the way
	// still run.
	if (isFiniteVector(position))
	{
		node->setPosition(position);
		node->updateAbsolutePosition();
	}
	scene::ISceneNode* struck = findStruckNode(node);
	if (struck || Finished)
		land(node, struck);
}

scene::ISceneNode* CTNBulletAnimator::findStruckNode(scene::ISceneNode* bullet) const
{
	scene::ISceneManager* sceneManager = bullet->getSceneManager();
	if (!sceneManager)
		return 0;
	core::array<scene::ISceneNode*> characters;
	CTNActionShoot::collectCharacterNodes(sceneManager, characters);
	const core::aabbox3df box = bullet->getTransformedBoundingBox();
	for (u32 i = 0; i < characters.size(); ++i)
	{
		scene::ISceneNode* node = characters[i];
		// Characters come in tree order, hidden ones included, so the first overlapping one in
		// that order takes the hit.
		if (node == Shooter || node == bullet)
			continue;
		const ITNGameCharacter* character = ITNGameCharacter::findOn(node);
		if (character && character->isAlive() &&
		    box.intersectsWithBox(node->getTransformedBoundingBox()))
			return node;
	}
	return 0;
}

void CTNBulletAnimator::land(scene::ISceneNode* bullet, scene::ISceneNode* struck)
{
	Finished = true;
	// Removing this animator from the node drops it, and the damage runs the struck
	// character's action lists: the animator keeps itself alive until it is done.
	CRef<scene::ISceneNodeAnimator> self(this);
	// The bullet is only queued for deletion, not removed at once, since it is being animated
	// right now.
	if (scene::ISceneManager* sceneManager = bullet->getSceneManager())
		sceneManager->addToDeletionQueue(bullet);
	bullet->removeAnimator(this);
	if (ITNGameCharacter* character = ITNGameCharacter::findOn(struck))
		character->takeDamage(Damage);
}

scene::ISceneNodeAnimator* CTNBulletAnimator::createClone(scene::ISceneNode* /*node*/,
                                                          scene::ISceneManager* /*newManager*/)
{
	CTNBulletAnimator* copy =
	    new CTNBulletAnimator(Start, End, Duration, HasStartTime, StartTime, Shooter, Damage);
	copy->Finished = Finished;
	return copy;
}
