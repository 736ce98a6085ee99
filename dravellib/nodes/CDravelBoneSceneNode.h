#pragma once

#include <irrlicht.h>

namespace irr
{
namespace scene
{

//! One joint of a skinned mesh as a scene node, so that other nodes can be attached to
//! a joint. The animated mesh node creates one per joint and copies the joint's animated
//! transformation into it after each animation step.
class CDravelBoneSceneNode : public IBoneSceneNode
{
public:
	CDravelBoneSceneNode(ISceneNode* parent, ISceneManager* mgr, s32 id, u32 boneIndex,
	                     const c8* boneName);

	u32 getBoneIndex() const override;
	bool setAnimationMode(E_BONE_ANIMATION_MODE mode) override;
	E_BONE_ANIMATION_MODE getAnimationMode() const override;
	const core::aabbox3d<f32>& getBoundingBox() const override;
	void OnAnimate(u32 timeMs) override;
	void setSkinningSpace(E_BONE_SKINNING_SPACE space) override;
	E_BONE_SKINNING_SPACE getSkinningSpace() const override;
	void updateAbsolutePositionOfAllChildren() override;
	ISceneNode* clone(ISceneNode* newParent = 0, ISceneManager* newManager = 0) override;

	//! Takes position, rotation and scale from a joint's local animated matrix.
	void setFromMatrix(const core::matrix4& local);

private:
	static void updateChildren(ISceneNode* node);

	u32 BoneIndex;
	E_BONE_ANIMATION_MODE AnimationMode;
	E_BONE_SKINNING_SPACE SkinningSpace;
	core::aabbox3d<f32> Box;
};

} // end namespace scene
} // end namespace irr
