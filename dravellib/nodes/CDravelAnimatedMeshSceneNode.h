#pragma once

#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

namespace irr
{
namespace scene
{

class CDravelBoneSceneNode;

//! Plays key-framed and skinned meshes (type code danm). Speeds are frames per
//! millisecond; the frame shown is computed from the scene time and the time the current
//! loop began, so a node gives the same frame for the same time however often it is
//! animated. Named animations are the ranges registered for the skinned mesh.
class CDravelAnimatedMeshSceneNode : public IAnimatedMeshSceneNode,
                                     public IDravelSerializationSupport
{
public:
	//! The timer gives the begin time of loops started outside OnAnimate; without one the
	//! last animation time is used. The logger receives the joint lookup warnings. Both
	//! may be null and are held for the node's life.
	CDravelAnimatedMeshSceneNode(ISceneNode* parent, ISceneManager* mgr, s32 id,
	                             const core::vector3df& position = core::vector3df(0, 0, 0),
	                             const core::vector3df& rotation = core::vector3df(0, 0, 0),
	                             const core::vector3df& scale = core::vector3df(1, 1, 1),
	                             IAnimatedMesh* mesh = 0, ITimer* timer = 0, ILogger* logger = 0);
	~CDravelAnimatedMeshSceneNode() override;

	void setCurrentFrame(f32 frame) override;
	bool setFrameLoop(s32 begin, s32 end) override;
	//! Frames per millisecond; a non-finite speed is stored as 0.
	void setAnimationSpeed(f32 framesPerMillisecond) override;
	f32 getAnimationSpeed() const override;
	//! Shadow volumes are not offered (see the class notes in the source).
	IShadowVolumeSceneNode* addShadowVolumeSceneNode(const IMesh* shadowMesh = 0, s32 id = -1,
	                                                 bool zfailmethod = true,
	                                                 f32 infinity = 1000.0f) override;
	IBoneSceneNode* getJointNode(const c8* jointName) override;
	IBoneSceneNode* getJointNode(u32 jointID) override;
	u32 getJointCount() const override;
	bool setMD2Animation(EMD2_ANIMATION_TYPE anim) override;
	bool setMD2Animation(const c8* animationName) override;
	f32 getFrameNr() const override;
	s32 getStartFrame() const override;
	s32 getEndFrame() const override;
	void setLoopMode(bool playAnimationLooped) override;
	bool getLoopMode() const override;
	void setAnimationEndCallback(IAnimationEndCallBack* callback = 0) override;
	void setReadOnlyMaterials(bool readonly) override;
	bool isReadOnlyMaterials() const override;
	void setMesh(IAnimatedMesh* mesh) override;
	IAnimatedMesh* getMesh() override;
	const SMD3QuaternionTag* getMD3TagTransformation(const core::stringc& tagname) override;
	void setJointMode(E_JOINT_UPDATE_ON_RENDER mode) override;
	void setTransitionTime(f32 seconds) override;
	void animateJoints(bool calculateAbsolutePositions = true) override;
	void setRenderFromIdentity(bool on) override;

	E_JOINT_UPDATE_ON_RENDER getJointMode() const { return JointMode; }
	u32 getTransitionTime() const { return TransitionTime; }
	//! The name of the current named animation, "All" or "None".
	core::stringc getAnimationName() const;

	void OnRegisterSceneNode() override;
	void OnAnimate(u32 timeMs) override;
	void render() override;
	const core::aabbox3d<f32>& getBoundingBox() const override;
	video::SMaterial& getMaterial(u32 i) override;
	u32 getMaterialCount() const override;
	ESCENE_NODE_TYPE getType() const override;
	void serializeAttributes(io::IAttributes* out,
	                         io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(io::IAttributes* in,
	                           io::SAttributeReadWriteOptions* options = 0) override;
	ISceneNode* clone(ISceneNode* newParent = 0, ISceneManager* newManager = 0) override;

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

private:
	u32 now() const;
	//! The frame for scene time t, notifying the end callback past a non-looping end.
	void computeFrame(u32 timeMs);
	ISkinnedMesh* getSkinnedMesh() const;
	void enableJoints();
	//! The loop setFrameLoop(begin, end) would produce, without changing anything.
	void clampLoop(s32 begin, s32 end, s32& start, s32& last) const;
	IMesh* getFrameMesh();
	void drawDebug(video::IVideoDriver* driver, IMesh* mesh);

	IAnimatedMesh* Mesh;
	ITimer* Timer;
	ILogger* Logger;
	core::array<video::SMaterial> Materials;
	core::aabbox3d<f32> Box;
	s32 StartFrame;
	s32 EndFrame;
	f32 FramesPerMs;
	f32 CurrentFrame;
	u32 BeginTime;
	u32 LastTime;
	bool Looping;
	bool ReadOnlyMaterials;
	bool RenderFromIdentity;
	E_JOINT_UPDATE_ON_RENDER JointMode;
	bool JointsUsed;
	u32 TransitionTime;
	f32 TransitionFactor;
	f32 TransitionBlend;
	IAnimationEndCallBack* EndCallback;
	//! Each entry holds a reference.
	core::array<CDravelBoneSceneNode*> JointNodes;
	core::array<core::matrix4> PretransitionSave;
	//! Key-framed meshes: the frame mesh of the last draw and its frame number.
	IMesh* FrameMesh;
	f32 FrameMeshNr;
	video::SMaterial ScratchMaterial;
};

} // end namespace scene
} // end namespace irr
