#pragma once

#include <irrlicht.h>

class ITNVariable;

//! What nodes, behaviours, actions and scripts may ask of the running player. They reach
//! it through the services object, never through the player itself.
class ITNControlInterface
{
public:
	virtual ~ITNControlInterface() {}

	//! Makes the scene of that exact name current at once (first start or re-entry).
	//! Null or an unknown name changes nothing.
	virtual void switchToScene(const irr::c8* sceneName) = 0;
	//! Requests a camera; it becomes active after the next drawn frame, once it belongs
	//! to the current scene. Null is ignored.
	virtual void setActiveCamera(irr::scene::ICameraSceneNode* camera) = 0;
	//! The variable of that name (ASCII letters compared without case), created on
	//! request. The caller gets no reference of its own.
	virtual ITNVariable* getVariable(const irr::c8* name, bool createIfNotExist) = 0;
};
