#pragma once

#include <irrlicht.h>

//! The flight of a bullet fired by a shot: the node goes from Start to End in Duration ms
//! beginning at StartTime. After each move it tests its box against the box of every
//! living game character but the shooter's; the first it meets takes the damage. On a hit
//! or on arrival the node is queued for deletion and the animator removes itself. It is
//! not a document behaviour and is never written with the node.
//!
//! Without a start time (no timer at hand when the shot was fired) the flight starts at
//! the first time the node is animated.
class CTNBulletAnimator : public irr::scene::ISceneNodeAnimator
{
public:
	//! The shooter is only compared with the nodes met on the way, never used otherwise,
	//! so it may be removed while the bullet flies.
	CTNBulletAnimator(const irr::core::vector3df& start, const irr::core::vector3df& end,
	                  irr::u32 duration, bool hasStartTime, irr::u32 startTime,
	                  const irr::scene::ISceneNode* shooter, irr::s32 damage);

	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
	                                            irr::scene::ISceneManager* newManager = 0) override;
	irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override
	{
		return irr::scene::ESNAT_FLY_STRAIGHT;
	}
	bool hasFinished() const override { return Finished; }

	const irr::core::vector3df& getStart() const { return Start; }
	const irr::core::vector3df& getEnd() const { return End; }
	irr::u32 getDuration() const { return Duration; }
	irr::s32 getDamage() const { return Damage; }

private:
	//! Where the bullet is at the time; sets Finished once the way is done.
	irr::core::vector3df positionAt(irr::u32 timeMs);
	//! The first living character, not the shooter's, whose box meets the bullet's.
	irr::scene::ISceneNode* findStruckNode(irr::scene::ISceneNode* bullet) const;
	//! Queues the bullet for deletion, removes this animator and deals the damage.
	void land(irr::scene::ISceneNode* bullet, irr::scene::ISceneNode* struck);

	irr::core::vector3df Start;
	irr::core::vector3df End;
	irr::u32 Duration;
	bool HasStartTime;
	irr::u32 StartTime;
	const irr::scene::ISceneNode* Shooter;
	irr::s32 Damage;
	bool Finished;
};
