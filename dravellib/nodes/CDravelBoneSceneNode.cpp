/*
 * Wraps one skinned-mesh joint as a scene node holding its bone index, animation mode and skinning
 * space, with a fixed box half a unit around its origin. setFromMatrix splits a local matrix into
 * position, rotation and scale, and updateAbsolutePositionOfAllChildren then pushes the resulting
 * transform down through every descendant.
 */
#include "CDravelBoneSceneNode.h"

namespace irr
{
namespace scene
{

CDravelBoneSceneNode::CDravelBoneSceneNode(ISceneNode* parent, ISceneManager* mgr, s32 id,
                                           u32 boneIndex, const c8* boneName)
    : IBoneSceneNode(parent, mgr, id), BoneIndex(boneIndex), AnimationMode(EBAM_AUTOMATIC),
      SkinningSpace(EBSS_LOCAL), Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f)
{
	// A null name is stored as an empty string.
	setName(boneName ? boneName : "");
}

u32 CDravelBoneSceneNode::getBoneIndex() const
{
	return BoneIndex;
}

bool CDravelBoneSceneNode::setAnimationMode(E_BONE_ANIMATION_MODE mode)
{
	AnimationMode = mode;
	// Every mode is accepted, so this always reports success.
	return true;
}

E_BONE_ANIMATION_MODE CDravelBoneSceneNode::getAnimationMode() const
{
	return AnimationMode;
}

const core::aabbox3d<f32>& CDravelBoneSceneNode::getBoundingBox() const
{
	return Box;
}

void CDravelBoneSceneNode::OnAnimate(u32 timeMs)
{
	// Only the base node animation runs; the joint's pose comes from setFromMatrix.
	ISceneNode::OnAnimate(timeMs);
}

void CDravelBoneSceneNode::setSkinningSpace(E_BONE_SKINNING_SPACE space)
{
	SkinningSpace = space;
}

E_BONE_SKINNING_SPACE CDravelBoneSceneNode::getSkinningSpace() const
{
	return SkinningSpace;
}

void CDravelBoneSceneNode::updateChildren(ISceneNode* node)
{
	const ISceneNodeList& children = node->getChildren();
	// Depth first: each child's absolute transform is updated before its own children, which read
	// it during their update.
	for (ISceneNodeList::ConstIterator it = children.begin(); it != children.end(); ++it)
	{
		(*it)->updateAbsolutePosition();
		updateChildren(*it);
	}
}

void CDravelBoneSceneNode::updateAbsolutePositionOfAllChildren()
{
	updateChildren(this);
}

ISceneNode* CDravelBoneSceneNode::clone(ISceneNode* newParent, ISceneManager* newManager)
{
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;
	CDravelBoneSceneNode* node =
	    new CDravelBoneSceneNode(newParent, newManager, ID, BoneIndex, getName());
	node->cloneMembers(this, newManager);
	node->AnimationMode = AnimationMode;
	node->SkinningSpace = SkinningSpace;
	node->Box = Box;
	// With a parent, the parent holds the node's reference, so the returned pointer is borrowed;
	// without one the caller owns it.
	if (newParent)
		node->drop();
	return node;
}

void CDravelBoneSceneNode::setFromMatrix(const core::matrix4& local)
{
	// The rotation comes out in degrees, the unit setRotation takes.
	setPosition(local.getTranslation());
	setRotation(local.getRotationDegrees());
	setScale(local.getScale());
}

} // end namespace scene
} // end namespace irr
