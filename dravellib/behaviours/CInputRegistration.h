#pragma once

#include <irrlicht.h>

class IBehaviourSceneHost;

//! A behaviour's entry in its scene's input registry: present while the behaviour has a
//! node and its scene manager has a running host. The registry holds a reference to the
//! behaviour, so leaving it may destroy the behaviour and this entry with it: nothing is
//! touched after the registry is told.
class CInputRegistration
{
public:
	CInputRegistration() : Registered(0) {}

	bool isRegistered() const { return Registered != 0; }

	//! Joins the registry of the scene manager's host when there is a node, leaves it when
	//! there is none. A host that is no longer found is gone, and its registry with it.
	void update(irr::scene::ISceneNodeAnimator* behaviour, irr::scene::ISceneManager* sceneManager,
	            bool hasNode);

	//! The scene is left for good: its registry lets go of the behaviour.
	void leave(irr::scene::ISceneNodeAnimator* behaviour, irr::scene::ISceneManager* sceneManager);

private:
	IBehaviourSceneHost* Registered;
};
