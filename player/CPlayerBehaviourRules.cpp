/*
 * Applies the player's rules to a scene's behaviours: giveWorldSelector hands the world selector
 * to behaviours by type id, and cameraHidesCursor walks a camera's behaviours through hidesCursor,
 * which reads the free-look attribute of the two camera behaviour types through
 * readLookOnlyWhenMouseDown.
 */
#include "CPlayerBehaviourRules.h"

using namespace irr;

void CPlayerBehaviourRules::giveWorldSelector(scene::ISceneNodeAnimator* behaviour,
	scene::ITriangleSelector* selector)
{
	if (!behaviour)
		return;
	// The engine's animator type is cast to s32 so that it can be compared with the player's own
	// E_BEHAVIOUR_TYPE ids. The dynamic_cast below still checks the real class before setWorld is
	// called.
	switch ((s32)behaviour->getType())
	{
	case EBT_COLLISION_RESPONSE:
		if (scene::ISceneNodeAnimatorCollisionResponse* response =
				dynamic_cast<scene::ISceneNodeAnimatorCollisionResponse*>(behaviour))
			response->setWorld(selector);
		break;
	case EBT_ON_CLICK:
	case EBT_GAME_CHARACTER:
		// These test clicks and lines of sight against the world once their classes
		// offer a way to receive it.
		break;
	default:
		break;
	}
}

bool CPlayerBehaviourRules::hidesCursor(scene::ISceneNodeAnimator* behaviour, bool reentry,
	io::IFileSystem* fileSystem)
{
	if (!behaviour)
		return false;
	const s32 type = (s32)behaviour->getType();
	// Without a file system readLookOnlyWhenMouseDown returns false, so these camera behaviours
	// then count as hiding the cursor.
	if (type == EBT_CAMERA_FPS || type == EBT_CAMERA_MODEL_VIEWER)
		return !readLookOnlyWhenMouseDown(behaviour, fileSystem);
	return reentry && type == scene::ESNAT_CAMERA_FPS;
}

bool CPlayerBehaviourRules::cameraHidesCursor(scene::ICameraSceneNode* camera, bool reentry,
	io::IFileSystem* fileSystem)
{
	if (!camera)
		return false;
	// Stops at the first behaviour that hides the cursor. A camera with no behaviours gives false.
	const core::list<scene::ISceneNodeAnimator*>& behaviours = camera->getAnimators();
	for (core::list<scene::ISceneNodeAnimator*>::ConstIterator it = behaviours.begin();
		it != behaviours.end(); ++it)
		if (hidesCursor(*it, reentry, fileSystem))
			return true;
	return false;
}

bool CPlayerBehaviourRules::readLookOnlyWhenMouseDown(scene::ISceneNodeAnimator* behaviour,
	io::IFileSystem* fileSystem)
{
	if (!fileSystem)
		return false;
	io::IAttributes* attributes = fileSystem->createEmptyAttributes();
	if (!attributes)
		return false;
	behaviour->serializeAttributes(attributes);
	const bool lookOnlyWhenMouseDown = attributes->getAttributeAsBool("LookOnlyWhenMouseDown");
	attributes->drop();
	return lookOnlyWhenMouseDown;
}
