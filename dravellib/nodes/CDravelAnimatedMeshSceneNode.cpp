/*
 * Plays an animated mesh as a scene node: a frame loop kept within the mesh's frame count, a speed
 * in frames per millisecond and a loop flag together give the current frame, which OnAnimate
 * derives from the time elapsed since BeginTime. Rendering draws the mesh for that frame with the
 * node's own copy of the materials, one material per mesh buffer, in the solid pass, the
 * transparent pass or both. For skinned meshes, enableJoints builds one bone child node per joint
 * and poses them from the mesh's animated matrices. Attributes and the binary payload carry
 * frames, speed, looping, joint mode and the mesh; setMesh has to come before setFrameLoop,
 * because the loop is clamped against the mesh's frames.
 */
#include "CDravelAnimatedMeshSceneNode.h"
#include "CDravelBoneSceneNode.h"
#include "DravelNodeAttributes.h"
#include "engine/CSkinnedMeshRanges.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"

#include <cmath>

// Shadow volumes: the engine creates its shadow volume node only for its own mesh nodes,
// and nothing in the player asks for one, so addShadowVolumeSceneNode returns null.
// Joint control (joint mode 2) and transition blending are kept as state; the mesh is
// always posed from its own key frames, since the engine offers no public way to drive a
// skinned mesh from outside joint transformations.

namespace irr
{
namespace scene
{

namespace
{
// Ceiling for toMilliseconds; every longer or invalid duration saturates to this value.
const u32 MaxMilliseconds = 0xffffffffu;

//! value clamped to [low, high]; high below low gives low.
s32 clampFrame(s32 value, s32 low, s32 high)
{
	// High is tested before low, so low wins: clampFrame(5, 0, -1) first gives -1, then 0.
	if (value > high)
		value = high;
	if (value < low)
		value = low;
	return value;
}

//! Milliseconds as a double truncated towards zero and limited to the 32-bit range.
u32 toMilliseconds(f64 ms)
{
	// The sign is dropped so that a negative speed still gives a positive time: (10 - 0) / -0.5 is
	// -20, which becomes 20 ms.
	ms = fabs(ms);
	// Written as a negated comparison so that NaN fails it too and saturates.
	if (!(ms < (f64)MaxMilliseconds))
		return MaxMilliseconds;
	return (u32)ms;
}

// Shared by both getJointNode overloads when the mesh is missing or not skinned.
const c8* const NoJointMessage = "No mesh, or mesh not of skinned mesh type";
} // namespace

// The default speed of 0.25 frames per millisecond holds until a skinned mesh brings its own
// speed; the unit box stands in until setMesh replaces it.
CDravelAnimatedMeshSceneNode::CDravelAnimatedMeshSceneNode(ISceneNode* parent, ISceneManager* mgr,
                                                           s32 id, const core::vector3df& position,
                                                           const core::vector3df& rotation,
                                                           const core::vector3df& scale,
                                                           IAnimatedMesh* mesh, ITimer* timer,
                                                           ILogger* logger)
    : IAnimatedMeshSceneNode(parent, mgr, id, position, rotation, scale), Mesh(0), Timer(timer),
      Logger(logger), Box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f), StartFrame(0), EndFrame(0),
      FramesPerMs(0.25f), CurrentFrame(0.f), BeginTime(0), LastTime(0), Looping(true),
      ReadOnlyMaterials(false), RenderFromIdentity(false), JointMode(EJUOR_NONE), JointsUsed(false),
      TransitionTime(0), TransitionFactor(0.f), TransitionBlend(0.f), EndCallback(0), FrameMesh(0),
      FrameMeshNr(-1.f)
{
	// Both references are dropped in the destructor.
	if (Timer)
		Timer->grab();
	if (Logger)
		Logger->grab();
	// Without a timer this is 0, because LastTime is still 0; it stays the start time when setMesh
	// ignores a null mesh.
	BeginTime = now();
	setMesh(mesh);
}

// JointNodes holds one reference of its own per bone node, so each entry is dropped here, apart
// from the references the node tree holds.
CDravelAnimatedMeshSceneNode::~CDravelAnimatedMeshSceneNode()
{
	for (u32 i = 0; i < JointNodes.size(); ++i)
		JointNodes[i]->drop();
	if (Mesh)
		Mesh->drop();
	if (EndCallback)
		EndCallback->drop();
	if (Timer)
		Timer->drop();
	if (Logger)
		Logger->drop();
}

// Without a timer, the time of the last OnAnimate stands in for the clock.
u32 CDravelAnimatedMeshSceneNode::now() const
{
	return Timer ? Timer->getTime() : LastTime;
}

// The single test other methods use to decide whether joint and skinning paths apply.
ISkinnedMesh* CDravelAnimatedMeshSceneNode::getSkinnedMesh() const
{
	if (!Mesh || Mesh->getMeshType() != EAMT_SKINNED)
		return 0;
	return static_cast<ISkinnedMesh*>(Mesh);
}

// --- frames ------------------------------------------------------------------------------

void CDravelAnimatedMeshSceneNode::clampLoop(s32 begin, s32 end, s32& start, s32& last) const
{
	// The frame count of a mesh without keys is 0, so the last frame may be -1: the loop
	// then stays on frame 0.
	const s64 count = Mesh ? (s64)Mesh->getFrameCount() : 0;
	// The last valid frame: a count of 50 gives 49 and a count of 0 gives -1.
	const s32 maxFrame = (s32)core::clamp<s64>(count - 1, -1, 0x7fffffff);
	// Reversed bounds are swapped: with 50 frames, begin 40 and end 10 give start 10 and last 40.
	if (end < begin)
	{
		start = clampFrame(end, 0, maxFrame);
		last = clampFrame(begin, start, maxFrame);
	}
	else
	{
		start = clampFrame(begin, 0, maxFrame);
		last = clampFrame(end, start, maxFrame);
	}
	// Whatever the mesh holds, the result keeps 0 <= start <= last.
	if (start < 0)
		start = 0;
	if (last < start)
		last = start;
}

// Fails without a mesh. Otherwise the current frame goes back to the loop start, which restarts
// the timing.
bool CDravelAnimatedMeshSceneNode::setFrameLoop(s32 begin, s32 end)
{
	if (!Mesh)
		return false;
	clampLoop(begin, end, StartFrame, EndFrame);
	setCurrentFrame((f32)StartFrame);
	return true;
}

void CDravelAnimatedMeshSceneNode::setCurrentFrame(f32 frame)
{
	// A NaN or infinite frame falls back to the loop start.
	if (!std::isfinite(frame))
		frame = (f32)StartFrame;
	CurrentFrame = core::clamp(frame, (f32)StartFrame, (f32)EndFrame);
	const u32 time = now();
	// BeginTime is moved back so that computeFrame at this time gives the same frame: frame 10
	// with start 0 at 0.02 frames per ms is 500 ms, so BeginTime becomes now - 500. The u32
	// subtraction may wrap, which computeFrame's u32 difference undoes.
	if (FramesPerMs == 0.f)
		BeginTime = time;
	else
		BeginTime = time - toMilliseconds((CurrentFrame - StartFrame) / FramesPerMs);

	// The joints' current pose is saved, and the blend rises by 1/TransitionTime per ms; 250 ms
	// gives 0.004, so the blend reaches 1 after 250 ms.
	if (JointsUsed && TransitionTime)
	{
		PretransitionSave.set_used(JointNodes.size());
		for (u32 i = 0; i < JointNodes.size(); ++i)
			PretransitionSave[i] = JointNodes[i]->getRelativeTransformation();
		TransitionFactor = 1.f / (f32)TransitionTime;
		TransitionBlend = 0.f;
	}
}

void CDravelAnimatedMeshSceneNode::setAnimationSpeed(f32 framesPerMillisecond)
{
	// A non-finite speed becomes 0, which holds the loop on its start frame.
	FramesPerMs = std::isfinite(framesPerMillisecond) ? framesPerMillisecond : 0.f;
}

f32 CDravelAnimatedMeshSceneNode::getAnimationSpeed() const
{
	return FramesPerMs;
}

void CDravelAnimatedMeshSceneNode::computeFrame(u32 timeMs)
{
	// Elapsed time as a u32 difference, so a wrapped timer still gives the right count.
	const f64 elapsed = (f64)(u32)(timeMs - BeginTime);
	// The blend grows with elapsed time and is switched off once it passes 1.
	if (TransitionFactor != 0.f)
	{
		TransitionBlend = (f32)(TransitionFactor * elapsed);
		if (TransitionBlend > 1.f)
		{
			TransitionFactor = 0.f;
			TransitionBlend = 0.f;
		}
	}

	// A one-frame loop or zero speed pins the frame to the loop start.
	if (StartFrame == EndFrame || FramesPerMs == 0.f)
	{
		CurrentFrame = (f32)StartFrame;
		return;
	}
	const f64 speed = FramesPerMs;
	if (Looping)
	{
		// Divided in single precision, as speeds are stored: 50 frames at 0.025 frames
		// per millisecond make a loop of exactly 2000 ms.
		const f64 length = (f64)toMilliseconds((f32)(EndFrame - StartFrame) / FramesPerMs);
		// Truncation can make the loop length 0 (1 frame at 2 frames per ms is 0.5 ms), and fmod
		// by 0 would give NaN.
		if (length == 0.)
		{
			CurrentFrame = (f32)StartFrame;
			return;
		}
		// Example: loop 0..50 at 0.025 is 2000 ms long; 2500 ms elapsed leaves 500 ms, so the
		// frame is 12.5. At -0.025 it is 50 - 12.5 = 37.5.
		const f64 inLoop = fmod(elapsed, length);
		CurrentFrame =
		    speed > 0. ? (f32)(StartFrame + speed * inLoop) : (f32)(EndFrame - inLoop * -speed);
		// Keeps floating-point rounding from stepping outside the loop.
		CurrentFrame = core::clamp(CurrentFrame, (f32)StartFrame, (f32)EndFrame);
		return;
	}

	// Played once: the frame stops at the end frame, or at the start frame for a negative speed.
	bool ended = false;
	if (speed > 0.)
	{
		const f64 frame = StartFrame + speed * elapsed;
		ended = frame > EndFrame;
		CurrentFrame = ended ? (f32)EndFrame : (f32)frame;
	}
	else
	{
		const f64 frame = EndFrame - elapsed * -speed;
		ended = frame < StartFrame;
		CurrentFrame = ended ? (f32)StartFrame : (f32)frame;
	}
	// Nothing records that the callback already ran, so it runs on every OnAnimate while the time
	// stays past the end.
	if (ended && EndCallback)
	{
		// The callback may replace itself or drop the node's last outside reference.
		IAnimationEndCallBack* callback = EndCallback;
		callback->grab();
		grab();
		callback->OnAnimationEnd(this);
		drop();
		callback->drop();
	}
}

// LastTime is set first, so that now() without a timer agrees with the frame being computed; the
// children animate afterwards.
void CDravelAnimatedMeshSceneNode::OnAnimate(u32 timeMs)
{
	LastTime = timeMs;
	computeFrame(timeMs);
	ISceneNode::OnAnimate(timeMs);
}

f32 CDravelAnimatedMeshSceneNode::getFrameNr() const
{
	return CurrentFrame;
}

s32 CDravelAnimatedMeshSceneNode::getStartFrame() const
{
	return StartFrame;
}

s32 CDravelAnimatedMeshSceneNode::getEndFrame() const
{
	return EndFrame;
}

void CDravelAnimatedMeshSceneNode::setLoopMode(bool playAnimationLooped)
{
	Looping = playAnimationLooped;
}

bool CDravelAnimatedMeshSceneNode::getLoopMode() const
{
	return Looping;
}

// Grabbing the new callback before dropping the old one keeps a shared pointer alive; null clears
// the callback.
void CDravelAnimatedMeshSceneNode::setAnimationEndCallback(IAnimationEndCallBack* callback)
{
	if (callback == EndCallback)
		return;
	if (callback)
		callback->grab();
	if (EndCallback)
		EndCallback->drop();
	EndCallback = callback;
}

void CDravelAnimatedMeshSceneNode::setReadOnlyMaterials(bool readonly)
{
	ReadOnlyMaterials = readonly;
}

bool CDravelAnimatedMeshSceneNode::isReadOnlyMaterials() const
{
	return ReadOnlyMaterials;
}

void CDravelAnimatedMeshSceneNode::setRenderFromIdentity(bool on)
{
	RenderFromIdentity = on;
}

// --- mesh --------------------------------------------------------------------------------

void CDravelAnimatedMeshSceneNode::setMesh(IAnimatedMesh* mesh)
{
	// A null mesh is ignored, and the current mesh and loop stay.
	if (!mesh)
		return;
	mesh->grab();
	if (Mesh)
		Mesh->drop();
	Mesh = mesh;
	// Invalidates the cached frame mesh so that getFrameMesh asks the new mesh.
	FrameMesh = 0;
	FrameMeshNr = -1.f;
	Box = Mesh->getBoundingBox();

	// One material is copied per buffer of frame 0; a null buffer gets a default material so
	// material and buffer indices stay aligned.
	Materials.clear();
	IMesh* first = Mesh->getMesh(0);
	if (first)
	{
		for (u32 i = 0; i < first->getMeshBufferCount(); ++i)
		{
			IMeshBuffer* buffer = first->getMeshBuffer(i);
			Materials.push_back(buffer ? buffer->getMaterial() : video::SMaterial());
		}
	}
	// The whole mesh becomes the loop: the frame count is passed as the end and clampLoop cuts it
	// to count - 1, so 50 frames give 0..49.
	setFrameLoop(0, (s32)core::min_(Mesh->getFrameCount(), (u32)0x7fffffff));
	// Only a skinned mesh with a nonzero speed replaces the speed; otherwise the node keeps the
	// one it had.
	if (getSkinnedMesh() && Mesh->getAnimationSpeed() != 0.f)
		setAnimationSpeed(Mesh->getAnimationSpeed());
}

IAnimatedMesh* CDravelAnimatedMeshSceneNode::getMesh()
{
	return Mesh;
}

// Always null; this node exposes no MD3 tags.
const SMD3QuaternionTag* CDravelAnimatedMeshSceneNode::getMD3TagTransformation(const core::stringc&)
{
	return 0;
}

IShadowVolumeSceneNode* CDravelAnimatedMeshSceneNode::addShadowVolumeSceneNode(const IMesh*, s32,
                                                                               bool, f32)
{
	return 0;
}

bool CDravelAnimatedMeshSceneNode::setMD2Animation(EMD2_ANIMATION_TYPE anim)
{
	if (!Mesh || Mesh->getMeshType() != EAMT_MD2)
		return false;
	IAnimatedMeshMD2* md2 = static_cast<IAnimatedMeshMD2*>(Mesh);
	s32 begin = 0, end = 0, fps = 0;
	md2->getFrameLoop(anim, begin, end, fps);
	// Frames per second become frames per millisecond: 9 fps gives 0.009.
	setAnimationSpeed(fps / 1000.f);
	setFrameLoop(begin, end);
	return true;
}

bool CDravelAnimatedMeshSceneNode::setMD2Animation(const c8* animationName)
{
	if (!Mesh || Mesh->getMeshType() != EAMT_MD2 || !animationName)
		return false;
	IAnimatedMeshMD2* md2 = static_cast<IAnimatedMeshMD2*>(Mesh);
	s32 begin = 0, end = 0, fps = 0;
	// An unknown name leaves the speed and the loop untouched.
	if (!md2->getFrameLoop(animationName, begin, end, fps))
		return false;
	setAnimationSpeed(fps / 1000.f);
	setFrameLoop(begin, end);
	return true;
}

// --- joints ------------------------------------------------------------------------------

void CDravelAnimatedMeshSceneNode::enableJoints()
{
	// Joint nodes are built only once per node, and only for skinned meshes.
	ISkinnedMesh* skinned = getSkinnedMesh();
	if (JointsUsed || !skinned)
		return;
	core::array<ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
	// Maps each joint to its index so that child joints can be found in the list below.
	core::map<ISkinnedMesh::SJoint*, u32> indexOf;
	for (u32 i = 0; i < joints.size(); ++i)
		indexOf.insert(joints[i], i);

	for (u32 i = 0; i < joints.size(); ++i)
	{
		// Each bone node starts as a direct child of this node and carries its joint index, which
		// clone uses to match nodes later.
		CDravelBoneSceneNode* bone = new CDravelBoneSceneNode(
		    this, SceneManager, -1, i, joints[i] ? joints[i]->Name.c_str() : "");
		// The list keeps its own reference, so an entry stays valid when a script removes
		// the joint node from the tree.
		JointNodes.push_back(bone);
	}
	// Children hang under their parent joint's node. Only a parent listed earlier is
	// followed, which keeps the node tree free of cycles whatever the mesh holds.
	for (u32 i = 0; i < joints.size(); ++i)
	{
		if (!joints[i])
			continue;
		for (u32 c = 0; c < joints[i]->Children.size(); ++c)
		{
			core::map<ISkinnedMesh::SJoint*, u32>::Node* child =
			    indexOf.find(joints[i]->Children[c]);
			// The child must be listed later and still hang directly under this node, so it is
			// neither claimed twice nor taken back after being moved.
			if (child && child->getValue() > i &&
			    JointNodes[child->getValue()]->getParent() == this)
				JointNodes[i]->addChild(JointNodes[child->getValue()]);
		}
	}
	// Read mode with one immediate pose, so that the joint nodes hold valid transformations from
	// the start.
	JointsUsed = true;
	JointMode = EJUOR_READ;
	animateJoints(true);
}

void CDravelAnimatedMeshSceneNode::animateJoints(bool calculateAbsolutePositions)
{
	ISkinnedMesh* skinned = getSkinnedMesh();
	if (!skinned || !JointsUsed)
		return;
	// Poses the mesh at the current frame, then copies each joint's local matrix into the bone
	// node with the same index.
	skinned->animateMesh(CurrentFrame, 1.0f);
	const core::array<ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
	const u32 count = core::min_(joints.size(), JointNodes.size());
	for (u32 i = 0; i < count; ++i)
	{
		if (joints[i])
			JointNodes[i]->setFromMatrix(joints[i]->LocalAnimatedMatrix);
	}
	if (calculateAbsolutePositions)
	{
		// Only root bone nodes start the update; deeper ones are reached through
		// updateAbsolutePositionOfAllChildren.
		for (u32 i = 0; i < JointNodes.size(); ++i)
		{
			if (JointNodes[i]->getParent() == this)
			{
				JointNodes[i]->updateAbsolutePosition();
				JointNodes[i]->updateAbsolutePositionOfAllChildren();
			}
		}
	}
}

void CDravelAnimatedMeshSceneNode::setJointMode(E_JOINT_UPDATE_ON_RENDER mode)
{
	// The mode is stored even when the mesh is not skinned and no joint nodes exist.
	enableJoints();
	JointMode = mode;
}

void CDravelAnimatedMeshSceneNode::setTransitionTime(f32 seconds)
{
	// Zero, negative and non-finite times change nothing.
	if (!(seconds > 0.f))
		return;
	enableJoints();
	JointMode = EJUOR_CONTROL;
	// Seconds become whole milliseconds (0.25 s is 250 ms); blending begins at the next
	// setCurrentFrame.
	TransitionTime = toMilliseconds(floor((f64)seconds * 1000.));
}

IBoneSceneNode* CDravelAnimatedMeshSceneNode::getJointNode(const c8* jointName)
{
	ISkinnedMesh* skinned = getSkinnedMesh();
	if (!skinned)
	{
		if (Logger)
			Logger->log(NoJointMessage, ELL_WARNING);
		return 0;
	}
	enableJoints();
	// A null name gives -1 and takes the not-found path.
	const s32 number = jointName ? skinned->getJointNumber(jointName) : -1;
	if (number < 0)
	{
		if (Logger)
			Logger->log("Joint with specified name not found in skinned mesh.",
			            jointName ? jointName : "", ELL_WARNING);
		return 0;
	}
	if ((u32)number >= JointNodes.size())
	{
		if (Logger)
			Logger->log("Joint was found in mesh, but is not loaded into node", jointName,
			            ELL_WARNING);
		return 0;
	}
	return JointNodes[number];
}

IBoneSceneNode* CDravelAnimatedMeshSceneNode::getJointNode(u32 jointID)
{
	if (!getSkinnedMesh())
	{
		if (Logger)
			Logger->log(NoJointMessage, ELL_WARNING);
		return 0;
	}
	enableJoints();
	if (jointID >= JointNodes.size())
	{
		if (Logger)
			Logger->log("Joint not loaded into node", ELL_WARNING);
		return 0;
	}
	return JointNodes[jointID];
}

// Counts the mesh's joints, which may differ from the bone nodes built so far.
u32 CDravelAnimatedMeshSceneNode::getJointCount() const
{
	ISkinnedMesh* skinned = getSkinnedMesh();
	return skinned ? skinned->getJointCount() : 0;
}

// --- drawing -----------------------------------------------------------------------------

IMesh* CDravelAnimatedMeshSceneNode::getFrameMesh()
{
	ISkinnedMesh* skinned = getSkinnedMesh();
	if (!skinned)
	{
		// Several nodes may share a key-framed mesh; ask again only for a new frame.
		if (!FrameMesh || fabsf(CurrentFrame - FrameMeshNr) > 0.000001f)
		{
			// Key-framed meshes get an integer frame, so fractional frames reuse the nearest lower
			// key frame.
			FrameMesh = Mesh->getMesh((s32)CurrentFrame, 255, StartFrame, EndFrame);
			FrameMeshNr = CurrentFrame;
		}
		return FrameMesh;
	}
	// Shared skinned meshes are posed for this node at every draw.
	skinned->animateMesh(CurrentFrame, 1.0f);
	// Skinning follows the pose; in read mode the bone nodes follow the mesh at each draw.
	skinned->skinMesh();
	if (JointsUsed && JointMode == EJUOR_READ)
		animateJoints(true);
	return skinned;
}

void CDravelAnimatedMeshSceneNode::OnRegisterSceneNode()
{
	// An invisible node registers neither itself nor its children, because the base call below is
	// skipped.
	if (!IsVisible || !SceneManager)
		return;
	video::IVideoDriver* driver = SceneManager->getVideoDriver();
	bool solid = false;
	bool transparent = false;
	// A node with both kinds of material registers in both passes, and render then draws only the
	// buffers that match each pass.
	for (u32 i = 0; i < Materials.size(); ++i)
	{
		if (DravelNodeAttributes::isTransparent(driver, Materials[i]))
			transparent = true;
		else
			solid = true;
	}
	if (solid)
		SceneManager->registerNodeForRendering(this, ESNRP_SOLID);
	if (transparent)
		SceneManager->registerNodeForRendering(this, ESNRP_TRANSPARENT);
	ISceneNode::OnRegisterSceneNode();
}

void CDravelAnimatedMeshSceneNode::render()
{
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	if (!Mesh || !driver)
		return;
	IMesh* mesh = getFrameMesh();
	if (!mesh)
		return;
	// The bounding box follows the frame actually drawn.
	Box = mesh->getBoundingBox();

	const bool transparentPass = SceneManager->getSceneNodeRenderPass() == ESNRP_TRANSPARENT;
	ISkinnedMesh* skinned = getSkinnedMesh();
	driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
	// The smaller count keeps buffer and material indices valid when a mesh has more buffers than
	// the copied materials.
	const u32 count = core::min_(mesh->getMeshBufferCount(), Materials.size());
	for (u32 i = 0; i < count; ++i)
	{
		IMeshBuffer* buffer = mesh->getMeshBuffer(i);
		if (!buffer || DravelNodeAttributes::isTransparent(driver, Materials[i]) != transparentPass)
			continue;
		// For skinned meshes each buffer is drawn with its own transformation placed on top of the
		// node's.
		if (RenderFromIdentity)
			driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
		else if (skinned)
			driver->setTransform(video::ETS_WORLD,
			                     AbsoluteTransformation *
			                         static_cast<SSkinMeshBuffer*>(buffer)->Transformation);
		driver->setMaterial(Materials[i]);
		driver->drawMeshBuffer(buffer);
	}
	// Restores the node's transformation for debug drawing and whatever is drawn next.
	driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
	// Debug shapes are drawn once per frame, in the non-transparent pass.
	if (DebugDataVisible && !transparentPass)
		drawDebug(driver, mesh);
}

void CDravelAnimatedMeshSceneNode::drawDebug(video::IVideoDriver* driver, IMesh* mesh)
{
	video::SMaterial m;
	m.Lighting = false;
	driver->setMaterial(m);
	if (DebugDataVisible & EDS_BBOX)
		driver->draw3DBox(Box, video::SColor(255, 255, 255, 255));
	if (DebugDataVisible & EDS_BBOX_BUFFERS)
	{
		for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
			driver->draw3DBox(mesh->getMeshBuffer(i)->getBoundingBox(),
			                  video::SColor(255, 190, 128, 128));
	}
	ISkinnedMesh* skinned = getSkinnedMesh();
	// The skeleton is drawn as lines from each joint's global position to each of its children's.
	if (skinned && (DebugDataVisible & EDS_SKELETON))
	{
		const core::array<ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
		for (u32 i = 0; i < joints.size(); ++i)
		{
			if (!joints[i])
				continue;
			for (u32 c = 0; c < joints[i]->Children.size(); ++c)
				driver->draw3DLine(joints[i]->GlobalAnimatedMatrix.getTranslation(),
				                   joints[i]->Children[c]->GlobalAnimatedMatrix.getTranslation(),
				                   video::SColor(0xff3342ff));
		}
	}
}

const core::aabbox3d<f32>& CDravelAnimatedMeshSceneNode::getBoundingBox() const
{
	return Box;
}

video::SMaterial& CDravelAnimatedMeshSceneNode::getMaterial(u32 i)
{
	// The engine's interface returns a reference; an index past the list gets a scratch
	// material so that callers never write into shared state.
	if (i < Materials.size())
		return Materials[i];
	// Reset each time so writes made through an earlier scratch reference do not carry over.
	ScratchMaterial = video::SMaterial();
	return ScratchMaterial;
}

u32 CDravelAnimatedMeshSceneNode::getMaterialCount() const
{
	return Materials.size();
}

ESCENE_NODE_TYPE CDravelAnimatedMeshSceneNode::getType() const
{
	return DravelNodeType::AnimatedMesh;
}

// --- attributes --------------------------------------------------------------------------

core::stringc CDravelAnimatedMeshSceneNode::getAnimationName() const
{
	// Names the range whose clamped bounds equal the current loop; otherwise "All" for a loop of
	// several frames and "None" for a single frame.
	CSkinnedMeshRanges* ranges = getSkinnedMesh() ? CSkinnedMeshRanges::findForMesh(Mesh) : 0;
	if (ranges)
	{
		for (s32 r = 0; r < ranges->getRangeCount(); ++r)
		{
			const SAnimationRange* range = ranges->getRange(r);
			if (!std::isfinite(range->FirstFrame) || !std::isfinite(range->LastFrame))
				continue;
			s32 start = 0, last = 0;
			// Bounds are clamped into the s32 range before the cast, then through the same
			// clampLoop as setFrameLoop, so a range matches after it has been applied.
			clampLoop((s32)core::clamp(range->FirstFrame, -2147483520.f, 2147483520.f),
			          (s32)core::clamp(range->LastFrame, -2147483520.f, 2147483520.f), start, last);
			if (start == StartFrame && last == EndFrame)
				return range->Name;
		}
	}
	return StartFrame != EndFrame ? "All" : "None";
}

void CDravelAnimatedMeshSceneNode::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
	if (!out)
		return;
	// In this branch the per-millisecond speed is written unscaled; the branch below multiplies it
	// by 1000.
	if (DravelNodeAttributes::wantsEngineSet(options))
	{
		ISceneNode::serializeAttributes(out, options);
		core::stringc meshName;
		if (Mesh && SceneManager)
			meshName = SceneManager->getMeshCache()->getMeshName(Mesh).getPath();
		out->addString("Mesh", meshName.c_str());
		out->addBool("Looping", Looping);
		out->addBool("ReadOnlyMaterials", ReadOnlyMaterials);
		out->addFloat("FramesPerSecond", FramesPerMs);
		return;
	}
	DravelNodeAttributes::writeBaseProperties(this, out);
	out->addBool("Looping", Looping);
	// 0.025 frames per ms is written as 25.
	out->addFloat("FramesPerSecond", FramesPerMs * 1000.f);

	core::array<core::stringc> names;
	CSkinnedMeshRanges* ranges = getSkinnedMesh() ? CSkinnedMeshRanges::findForMesh(Mesh) : 0;
	if (ranges)
		for (s32 r = 0; r < ranges->getRangeCount(); ++r)
			names.push_back(ranges->getRange(r)->Name);
	// The enum lists the mesh's ranges, then three fixed names; the null at the end terminates the
	// list, and the pointers stay valid while names lives.
	names.push_back("<edit>");
	names.push_back("All");
	names.push_back("None");
	core::array<const c8*> literals;
	for (u32 i = 0; i < names.size(); ++i)
		literals.push_back(names[i].c_str());
	literals.push_back(0);
	out->addEnum("Animation", getAnimationName().c_str(), literals.pointer());
}

void CDravelAnimatedMeshSceneNode::deserializeAttributes(io::IAttributes* in,
                                                         io::SAttributeReadWriteOptions* options)
{
	if (!in)
		return;
	if (DravelNodeAttributes::wantsEngineSet(options))
	{
		// Only the base node properties are read in this mode.
		ISceneNode::deserializeAttributes(in, options);
		return;
	}
	DravelNodeAttributes::readBaseProperties(this, in);
	if (in->existsAttribute("Looping"))
		Looping = in->getAttributeAsBool("Looping");
	if (in->existsAttribute("FramesPerSecond"))
		setAnimationSpeed(in->getAttributeAsFloat("FramesPerSecond") * 0.001f);
	if (!in->existsAttribute("Animation"))
		return;

	const core::stringc literal = in->getAttributeAsEnumeration("Animation");
	ISkinnedMesh* skinned = getSkinnedMesh();
	if (literal == "None")
	{
		// "None" needs no skinned mesh: it collapses the loop to frame 0, and does nothing without
		// a mesh.
		setFrameLoop(0, 0);
		return;
	}
	if (literal == "<edit>" || !skinned)
		return;
	if (literal == "All")
	{
		const s64 last = (s64)Mesh->getFrameCount() - 1;
		// With 50 frames, last is 49; a loop of 0..49 or 0..48 already counts as "All" and is not
		// reset.
		if (StartFrame == 0 && (EndFrame == last || EndFrame == last - 1))
			return;
		if (Mesh->getAnimationSpeed() != 0.f)
			setAnimationSpeed(Mesh->getAnimationSpeed());
		setFrameLoop(0, (s32)core::clamp<s64>(last, 0, 0x7fffffff));
		return;
	}
	CSkinnedMeshRanges* ranges = CSkinnedMeshRanges::findForMesh(Mesh);
	SAnimationRange* range = ranges ? ranges->findRange(literal.c_str(), false) : 0;
	// Choosing the range already shown changes nothing, so the animation is not restarted.
	if (!range || literal == getAnimationName())
		return;
	if (range->Speed != 0.f)
		setAnimationSpeed(range->Speed);
	const f32 limit = 2147483520.f;
	// Non-finite bounds become frame 0.
	const f32 first =
	    std::isfinite(range->FirstFrame) ? core::clamp(range->FirstFrame, -limit, limit) : 0.f;
	const f32 last =
	    std::isfinite(range->LastFrame) ? core::clamp(range->LastFrame, -limit, limit) : 0.f;
	setFrameLoop((s32)first, (s32)last);
}

// --- cloning and payload -----------------------------------------------------------------

ISceneNode* CDravelAnimatedMeshSceneNode::clone(ISceneNode* newParent, ISceneManager* newManager)
{
	// The clone defaults to this node's parent and manager.
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;
	CDravelAnimatedMeshSceneNode* node =
	    new CDravelAnimatedMeshSceneNode(newParent, newManager, ID, RelativeTranslation,
	                                     RelativeRotation, RelativeScale, Mesh, Timer, Logger);
	// The constructor copied the materials from the mesh; these assignments overwrite them with
	// the source's possibly edited materials and its animation state.
	node->ISceneNode::cloneMembers(this, newManager);
	node->Materials = Materials;
	node->Box = Box;
	node->StartFrame = StartFrame;
	node->EndFrame = EndFrame;
	node->FramesPerMs = FramesPerMs;
	node->CurrentFrame = CurrentFrame;
	node->BeginTime = BeginTime;
	node->LastTime = LastTime;
	node->Looping = Looping;
	node->ReadOnlyMaterials = ReadOnlyMaterials;
	node->RenderFromIdentity = RenderFromIdentity;
	node->JointMode = JointMode;
	node->TransitionTime = TransitionTime;
	node->TransitionFactor = TransitionFactor;
	node->TransitionBlend = TransitionBlend;
	node->PretransitionSave = PretransitionSave;
	// The clone takes its own reference to the same callback.
	node->setAnimationEndCallback(EndCallback);

	// The clone's joint list points at its own cloned joint nodes, found by joint index
	// among the cloned children, never at the source's.
	if (JointsUsed)
	{
		// cloneMembers has already cloned the child bone nodes; a depth-first walk with an
		// explicit stack collects them by bone index, and the first one found for each index wins.
		node->JointNodes.set_used(JointNodes.size());
		for (u32 i = 0; i < node->JointNodes.size(); ++i)
			node->JointNodes[i] = 0;
		core::array<ISceneNode*> pending;
		pending.push_back(node);
		while (!pending.empty())
		{
			ISceneNode* current = pending.getLast();
			pending.erase(pending.size() - 1);
			const ISceneNodeList& children = current->getChildren();
			for (ISceneNodeList::ConstIterator it = children.begin(); it != children.end(); ++it)
			{
				CDravelBoneSceneNode* bone = dynamic_cast<CDravelBoneSceneNode*>(*it);
				if (!bone)
					continue;
				const u32 index = bone->getBoneIndex();
				if (index < node->JointNodes.size() && !node->JointNodes[index])
				{
					// The list's own reference, balanced by the destructor.
					bone->grab();
					node->JointNodes[index] = bone;
				}
				pending.push_back(bone);
			}
		}
		bool complete = true;
		for (u32 i = 0; i < node->JointNodes.size(); ++i)
			complete = complete && node->JointNodes[i];
		// The clone uses joints only if every index was found; otherwise it drops what it found
		// and leaves JointsUsed false.
		if (complete)
			node->JointsUsed = true;
		else
		{
			// Joint nodes that were removed from the source cannot be matched: the clone
			// gets a fresh set when it needs one.
			for (u32 i = 0; i < node->JointNodes.size(); ++i)
				if (node->JointNodes[i])
					node->JointNodes[i]->drop();
			node->JointNodes.clear();
			node->PretransitionSave.clear();
		}
	}
	// With a parent, the parent holds the reference from new; without one, the caller gets it.
	if (newParent)
		node->drop();
	return node;
}

void CDravelAnimatedMeshSceneNode::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// The field order must match readPayload: box, flag, an int, start, end, speed, joint mode
	// byte, looping, an int, mesh name.
	writer->writeBox(Box);
	writer->writeBool(ReadOnlyMaterials);
	// Written as 0; readPayload reads it and discards it, like the second one below.
	writer->writeInt(0);
	writer->writeInt(StartFrame);
	writer->writeInt(EndFrame);
	writer->writeFloat(FramesPerMs);
	// Stored as a signed byte, so readPayload can reject values outside the known modes.
	writer->writeByte((u8)(s8)JointMode);
	writer->writeBool(Looping);
	writer->writeInt(0);
	core::stringc meshName;
	// Only skinned meshes write a name; any other mesh writes an empty string.
	if (getSkinnedMesh() && SceneManager)
		meshName = SceneManager->getMeshCache()->getMeshName(Mesh).getPath();
	writer->writeString(meshName);
}

void CDravelAnimatedMeshSceneNode::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Box = reader->readBox();
	ReadOnlyMaterials = reader->readBool();
	reader->readInt();
	const s32 start = reader->readInt();
	const s32 end = reader->readInt();
	const f32 speed = reader->readFloat();
	const s8 jointMode = (s8)reader->readByte();
	Looping = reader->readBool();
	reader->readInt();
	IAnimatedMesh* mesh = reader->readMeshReference();
	// Only the engine's three joint modes exist; anything else means none.
	JointMode = (jointMode >= EJUOR_NONE && jointMode <= EJUOR_CONTROL)
	                ? (E_JOINT_UPDATE_ON_RENDER)jointMode
	                : EJUOR_NONE;
	// The mesh comes first so the loop is clamped against its frames, and the speed comes last so
	// it overrides the one setMesh may have taken from the mesh; a null mesh leaves the current
	// mesh in place.
	setMesh(mesh);
	setFrameLoop(start, end);
	setAnimationSpeed(speed);
}

} // end namespace scene
} // end namespace irr
