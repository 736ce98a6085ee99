#pragma once

#include <irrlicht.h>

//! What a behaviour needs from the running scene it belongs to: the scene's world
//! collision selector, the cursor, the registry of behaviours that receive input events
//! and the time the scene was first drawn. The program keeps one host per scene manager;
//! behaviours never reach into the player for these.
class IBehaviourSceneHost
{
public:
	virtual ~IBehaviourSceneHost() {}

	//! The scene's world collision selector, or null before the scene first started.
	virtual irr::scene::ITriangleSelector* getWorldSelector() const = 0;
	virtual irr::gui::ICursorControl* getCursorControl() const = 0;

	//! Input events reach registered behaviours after the active camera, in registration
	//! order, until one consumes it. The registry takes a reference; a behaviour already
	//! registered is not added again. Returns the behaviour's index in the registry.
	virtual irr::s32 addEventReceivingAnimator(irr::scene::ISceneNodeAnimator* behaviour) = 0;
	//! Releases the registry's reference; unknown behaviours are ignored.
	virtual void removeEventReceivingAnimator(irr::scene::ISceneNodeAnimator* behaviour) = 0;

	//! Device time of the scene's first drawn frame; false before it was drawn.
	virtual bool getFirstDrawTime(irr::u32& time) const = 0;

	//! The host of a scene manager, or null before its scene was first started. Hosts
	//! enter and leave this lookup themselves (registerHost, unregisterHost); behaviours
	//! that know only their scene manager (clones, behaviours added later) find it here.
	static IBehaviourSceneHost* find(irr::scene::ISceneManager* sceneManager);

protected:
	static void registerHost(irr::scene::ISceneManager* sceneManager, IBehaviourSceneHost* host);
	static void unregisterHost(IBehaviourSceneHost* host);
};
