#pragma once

#include <irrlicht.h>

class IDravelSerializationSupport;

//! Creates document behaviours (node animators) from their type ids.
class CDravelBehaviourFactory
{
public:
	//! A new behaviour of the given id with its default settings and one reference for
	//! the caller, or null for an id without a class. payload receives the behaviour's
	//! payload interface (null when it has none).
	static irr::scene::ISceneNodeAnimator* createBehaviour(irr::s32 typeId,
		irr::scene::ISceneManager* sceneManager, irr::gui::ICursorControl* cursorControl,
		IDravelSerializationSupport*& payload);
};
