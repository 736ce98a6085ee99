#pragma once

#include <irrlicht.h>

class IDravelSerializationSupport;

//! An animator factory that also builds the document's behaviours from their type ids.
//! Registered with a scene manager like any engine animator factory; the behaviour
//! record reader asks every factory of this kind registered with the scene manager, in
//! registration order, until one builds the behaviour.
class IDravelBehaviourFactory : public irr::scene::ISceneNodeAnimatorFactory
{
public:
	//! A new behaviour of the given id with its default settings and one reference for
	//! the caller, or null for an id this factory has no class for. payload receives the
	//! behaviour's payload interface (null when it has none). now is the device time.
	virtual irr::scene::ISceneNodeAnimator*
	createBehaviour(irr::s32 typeId, irr::scene::ISceneManager* sceneManager,
	                irr::gui::ICursorControl* cursorControl, irr::u32 now,
	                IDravelSerializationSupport*& payload) = 0;

	//! Asks the factories of this kind registered with the scene manager in turn.
	static irr::scene::ISceneNodeAnimator*
	createFromRegistered(irr::s32 typeId, irr::scene::ISceneManager* sceneManager,
	                     irr::gui::ICursorControl* cursorControl, irr::u32 now,
	                     IDravelSerializationSupport*& payload)
	{
		payload = 0;
		if (!sceneManager)
			return 0;
		for (irr::u32 i = 0; i < sceneManager->getRegisteredSceneNodeAnimatorFactoryCount(); ++i)
		{
			IDravelBehaviourFactory* factory = dynamic_cast<IDravelBehaviourFactory*>(
			    sceneManager->getSceneNodeAnimatorFactory(i));
			if (!factory)
				continue;
			if (irr::scene::ISceneNodeAnimator* behaviour =
			        factory->createBehaviour(typeId, sceneManager, cursorControl, now, payload))
				return behaviour;
		}
		return 0;
	}
};
