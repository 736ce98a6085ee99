/*
 * Switches a skinned animated mesh node to a frame range chosen by name. execute first looks the
 * name up among the mesh's named ranges through CSkinnedMeshRanges, then falls back to the names
 * "All" and "None". It sets the frame loop, the speed and the loop mode. The node comes from a
 * selection that is resolved each time the action runs. The attributes and payload carry the
 * selection, the loop flag and the name, and the payload ends with a zero word that is written and
 * then skipped on reading.
 */
#include "CTNActionSetSceneNodeAnimation.h"
#include "engine/CSkinnedMeshRanges.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"

#include <cmath>

using namespace irr;

namespace
{
//! A frame number as the node's integer frame, truncated; frames outside the integer
//! range are held at its ends. False for frames that are not numbers.
bool toFrame(f32 frame, s32& result)
{
	if (std::isnan(frame))
		return false;
	// Both bounds are floats whose conversion to s32 stays in range, so the cast is defined.
	// Examples: 12.7 gives 12 and 3e9 gives 2147483520.
	result = (s32)core::clamp(frame, -2147483520.f, 2147483520.f);
	return true;
}

//! The animated mesh node with a skinned mesh the action can drive, or null.
scene::IAnimatedMeshSceneNode* asSkinnedMeshNode(scene::ISceneNode* node)
{
	const u32 type = node->getType();
	// Accepts both the custom and the engine animated mesh types. The dynamic cast then confirms
	// the interface before the mesh type is checked.
	if (type != DravelNodeType::AnimatedMesh && type != scene::ESNT_ANIMATED_MESH)
		return 0;
	scene::IAnimatedMeshSceneNode* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(node);
	if (!animated || !animated->getMesh() ||
	    animated->getMesh()->getMeshType() != scene::EAMT_SKINNED)
		return 0;
	return animated;
}
} // namespace

ITNAction* CTNActionSetSceneNodeAnimation::create(sound::ISoundEngine* /*soundEngine*/,
                                                  IrrlichtDevice* /*device*/)
{
	return new CTNActionSetSceneNodeAnimation();
}

CTNActionSetSceneNodeAnimation::CTNActionSetSceneNodeAnimation() : Loop(false), AnimationName("All")
{
}

ITNAction* CTNActionSetSceneNodeAnimation::clone() const
{
	CTNActionSetSceneNodeAnimation* copy = new CTNActionSetSceneNodeAnimation();
	copy->Target = Target;
	copy->Loop = Loop;
	copy->AnimationName = AnimationName;
	return copy;
}

void CTNActionSetSceneNodeAnimation::execute(scene::ISceneNode* currentNode,
                                             scene::ISceneManager* sceneManager)
{
	if (!currentNode || !sceneManager)
		return;
	scene::ISceneNode* target = Target.find(currentNode, sceneManager);
	scene::IAnimatedMeshSceneNode* node = target ? asSkinnedMeshNode(target) : 0;
	if (!node)
		return;
	scene::IAnimatedMesh* mesh = node->getMesh();

	scene::CSkinnedMeshRanges* ranges = scene::CSkinnedMeshRanges::findForMesh(mesh);
	// A named range takes precedence, so a range called "All" or "None" overrides the built-in
	// meaning of that name.
	const scene::SAnimationRange* range =
	    ranges ? ranges->findRange(AnimationName.c_str(), true) : 0;
	if (range)
	{
		s32 first = 0, last = 0;
		// A range with a NaN bound leaves the node completely unchanged.
		if (!toFrame(range->FirstFrame, first) || !toFrame(range->LastFrame, last))
			return;
		node->setFrameLoop(first, last);
		// A range speed of 0 keeps the node's current speed.
		if (range->Speed != 0.f)
			node->setAnimationSpeed(range->Speed);
		node->setLoopMode(Loop);
	}
	else if (AnimationName.equals_ignore_case("All"))
	{
		// The frame count is held at the s32 maximum before the cast. The mesh speed is applied
		// only when it is nonzero, as for ranges.
		node->setFrameLoop(0, (s32)core::min_(mesh->getFrameCount(), 2147483647u));
		if (mesh->getAnimationSpeed() != 0.f)
			node->setAnimationSpeed(mesh->getAnimationSpeed());
		node->setLoopMode(Loop);
	}
	else if (AnimationName.equals_ignore_case("None"))
	{
		node->setFrameLoop(0, 0);
		// The loop mode is still applied, even though there is only one frame.
		node->setLoopMode(Loop);
	}
}

void CTNActionSetSceneNodeAnimation::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	Target.serializeAttribute(out, "Change which SceneNode");
	// The names of the mesh's animations would need the target node, which is only
	// known while the action runs; the name is offered as text.
	out->addString("Animation Name", AnimationName.c_str());
	out->addBool("Loop", Loop);
}

void CTNActionSetSceneNodeAnimation::deserializeAttributes(
    io::IAttributes* in, io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	Target.deserializeAttribute(in, "Change which SceneNode");
	if (in->existsAttribute("Animation Name"))
		AnimationName = in->getAttributeAsString("Animation Name");
	if (in->existsAttribute("Loop"))
		Loop = in->getAttributeAsBool("Loop");
}

void CTNActionSetSceneNodeAnimation::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	writer->writeInt(Target.NodeId);
	writer->writeBool(Target.UseCurrentNode);
	writer->writeBool(Loop);
	writer->writeString(AnimationName);
	// A trailing word written as 0, which readPayload reads and discards.
	writer->writeUInt(0);
}

void CTNActionSetSceneNodeAnimation::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Target.NodeId = reader->readInt();
	Target.UseCurrentNode = reader->readBool();
	Loop = reader->readBool();
	reader->readString(AnimationName);
	reader->readUInt();
}
