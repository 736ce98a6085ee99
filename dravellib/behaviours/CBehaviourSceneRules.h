#pragma once

#include <irrlicht.h>

class IBehaviourSceneHost;

//! How a scene's behaviours are prepared when the scene starts: which of them get the
//! world collision selector and whether the active camera's behaviours hide the cursor.
//! Behaviours answer through IDravelBehaviour; the engine's own animators are handled
//! by their engine interfaces.
class CBehaviourSceneRules
{
public:
	//! Hands the selector to every behaviour of the node and of its subtree that tests
	//! against the world; others are left alone.
	static void assignWorldSelector(irr::scene::ISceneNode* node,
	                                irr::scene::ITriangleSelector* selector);

	//! Tells every document behaviour of the node and of its subtree which running scene
	//! it belongs to.
	static void assignSceneHost(irr::scene::ISceneNode* node, IBehaviourSceneHost* host);

	//! True when the behaviour, on the active camera, wants the cursor hidden: a document
	//! camera behaviour in free-look mode, or (only when a scene is started again) the
	//! engine's own first-person camera animator.
	static bool hidesCursor(irr::scene::ISceneNodeAnimator* behaviour, bool reentry);

	//! True when any behaviour of the camera hides the cursor; false without a camera.
	static bool cameraHidesCursor(irr::scene::ICameraSceneNode* camera, bool reentry);
};
