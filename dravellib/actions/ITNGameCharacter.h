#pragma once

#include <irrlicht.h>

//! What the shoot action and its bullets need from a game character (the behaviour with
//! type id 113). The behaviour lives above the actions; shots reach it through this
//! interface.
class ITNGameCharacter
{
public:
	//! The behaviour type id of a game character.
	static const irr::s32 BehaviourTypeId = 113;

	virtual ~ITNGameCharacter() {}

	//! Health falls by amount (never below 0); the hit or die list runs. Nothing happens
	//! to a character without a node or that is dead already.
	virtual void takeDamage(irr::s32 amount) = 0;
	//! Health above 0.
	virtual bool isAlive() const = 0;
	//! True only while the character's attack list runs.
	virtual bool isExecutingAttack() const = 0;
	//! From the centre of the character's box to the centre of its enemy's, taken when
	//! the attack started.
	virtual irr::core::line3df getAttackLine() const = 0;
	//! The world the character's line of sight is tested against (may be null).
	virtual irr::scene::ITriangleSelector* getWorld() const = 0;

	//! The character of a node: its first behaviour of type 113, or null.
	static ITNGameCharacter* findOn(irr::scene::ISceneNode* node)
	{
		if (!node)
			return 0;
		const irr::core::list<irr::scene::ISceneNodeAnimator*>& animators = node->getAnimators();
		for (irr::core::list<irr::scene::ISceneNodeAnimator*>::ConstIterator it = animators.begin();
		     it != animators.end(); ++it)
			if ((irr::s32)(*it)->getType() == BehaviourTypeId)
				return dynamic_cast<ITNGameCharacter*>(*it);
		return 0;
	}
};
