#pragma once

#include <irrlicht.h>

//! How the player treats the behaviours of a scene when it starts the scene: which of
//! them get the scene's world collision selector and which camera behaviours hide the
//! mouse cursor. Behaviours are told apart by their type id.
class CPlayerBehaviourRules
{
public:
	enum E_BEHAVIOUR_TYPE
	{
		EBT_COLLISION_RESPONSE = 103,
		EBT_CAMERA_FPS = 104,
		EBT_CAMERA_MODEL_VIEWER = 105,
		EBT_ON_CLICK = 107,
		EBT_GAME_CHARACTER = 113
	};

	//! Hands the selector to a behaviour that tests against the scene's world (collision
	//! response, on click, game character); other behaviours are left alone.
	static void giveWorldSelector(irr::scene::ISceneNodeAnimator* behaviour,
		irr::scene::ITriangleSelector* selector);

	//! True when the behaviour, on the active camera, wants the cursor hidden: a
	//! first-person or model-viewer camera behaviour in free-look mode, or (only when a
	//! scene is started again) the engine's own first-person camera animator.
	static bool hidesCursor(irr::scene::ISceneNodeAnimator* behaviour, bool reentry,
		irr::io::IFileSystem* fileSystem);

	//! True when any behaviour of the camera hides the cursor; false without a camera.
	static bool cameraHidesCursor(irr::scene::ICameraSceneNode* camera, bool reentry,
		irr::io::IFileSystem* fileSystem);

	//! The free-look setting of a camera behaviour, read from its attributes.
	static bool readLookOnlyWhenMouseDown(irr::scene::ISceneNodeAnimator* behaviour,
		irr::io::IFileSystem* fileSystem);
};
