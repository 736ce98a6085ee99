/*
 * Walks a node and its subtree depth-first, handing a world selector or a scene host to each
 * animator that is an IDravelBehaviour. It also decides whether a camera's animators hide the
 * cursor.
 */
#include "CBehaviourSceneRules.h"
#include "IDravelBehaviour.h"

using namespace irr;

void CBehaviourSceneRules::assignWorldSelector(scene::ISceneNode* node,
                                               scene::ITriangleSelector* selector)
{
	if (!node)
		return;
	for (scene::ISceneNodeAnimator* behaviour : node->getAnimators())
	{
		// Engine animators that are not document behaviours are skipped.
		if (IDravelBehaviour* dravel = dynamic_cast<IDravelBehaviour*>(behaviour))
			dravel->setWorldSelector(selector);
	}
	for (scene::ISceneNode* child : node->getChildren())
		assignWorldSelector(child, selector);
}

void CBehaviourSceneRules::assignSceneHost(scene::ISceneNode* node, IBehaviourSceneHost* host)
{
	if (!node)
		return;
	for (scene::ISceneNodeAnimator* behaviour : node->getAnimators())
	{
		if (IDravelBehaviour* dravel = dynamic_cast<IDravelBehaviour*>(behaviour))
			dravel->setSceneHost(host);
	}
	for (scene::ISceneNode* child : node->getChildren())
		assignSceneHost(child, host);
}

bool CBehaviourSceneRules::hidesCursor(scene::ISceneNodeAnimator* behaviour, bool reentry)
{
	if (!behaviour)
		return false;
	if (const IDravelBehaviour* dravel = dynamic_cast<const IDravelBehaviour*>(behaviour))
		return dravel->hidesCursor();
	// An engine animator hides the cursor only on reentry, and only when it has the engine's
	// first-person camera type.
	return reentry && behaviour->getType() == scene::ESNAT_CAMERA_FPS;
}

bool CBehaviourSceneRules::cameraHidesCursor(scene::ICameraSceneNode* camera, bool reentry)
{
	if (!camera)
		return false;
	for (scene::ISceneNodeAnimator* behaviour : camera->getAnimators())
	{
		// The first animator that hides the cursor ends the search.
		if (hidesCursor(behaviour, reentry))
			return true;
	}
	return false;
}
