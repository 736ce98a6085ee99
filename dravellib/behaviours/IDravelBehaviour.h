#pragma once

#include "services/ITNRestartable.h"

#include <irrlicht.h>

class IBehaviourSceneHost;

//! What the program asks of a document behaviour when its scene starts. Each behaviour
//! class answers for itself; the program never decides by type id. The restart action
//! reaches restart() through ITNRestartable.
class IDravelBehaviour : public ITNRestartable
{
public:
	~IDravelBehaviour() override {}

	//! Behaviours that test against the scene's world (collision response, on click,
	//! game character) take the selector; the others ignore it.
	virtual void setWorldSelector(irr::scene::ITriangleSelector* selector) {}

	//! True when the behaviour, on the active camera, wants the mouse cursor hidden
	//! (a camera behaviour in free-look mode).
	virtual bool hidesCursor() const { return false; }

	//! The running scene the behaviour belongs to; null when the scene is left for good.
	virtual void setSceneHost(IBehaviourSceneHost* host) {}

	//! True while the scene manager is in authoring mode ("IRR_Editor"): input- and
	//! time-driven behaviours then do nothing. The player never sets it.
	static bool isEditor(irr::scene::ISceneManager* sceneManager)
	{
		return sceneManager && sceneManager->getParameters()->getAttributeAsBool("IRR_Editor");
	}
};
