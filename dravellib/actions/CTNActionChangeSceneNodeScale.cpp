/*
 * Builds, runs, copies and stores the action that scales a node. execute finds the target and
 * either sets its scale to Scale or multiplies the current scale component-wise by it, applying
 * only finite results. The payload ends with a uint that is written as 0 and read and ignored, in
 * the place where the position and rotation payloads keep their animation flag.
 */
#include "CTNActionChangeSceneNodeScale.h"
#include "engine/FiniteVector.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

namespace
{
const c8* const ModeLiterals[] = {"Set absolute scale", "Scale by the vector", 0};
} // namespace

ITNAction* CTNActionChangeSceneNodeScale::create(sound::ISoundEngine* /*soundEngine*/,
                                                 IrrlichtDevice* /*device*/)
{
	return new CTNActionChangeSceneNodeScale();
}

// The default Scale is (0,0,0), so a new action left in SetAbsoluteScale mode shrinks the node to
// nothing.
CTNActionChangeSceneNodeScale::CTNActionChangeSceneNodeScale()
    : Mode(SetAbsoluteScale), Scale(0.f, 0.f, 0.f)
{
}

ITNAction* CTNActionChangeSceneNodeScale::clone() const
{
	CTNActionChangeSceneNodeScale* copy = new CTNActionChangeSceneNodeScale();
	copy->Mode = Mode;
	copy->Target = Target;
	copy->Scale = Scale;
	return copy;
}

void CTNActionChangeSceneNodeScale::execute(scene::ISceneNode* currentNode,
                                            scene::ISceneManager* sceneManager)
{
	if (!currentNode || !sceneManager)
		return;
	scene::ISceneNode* target = Target.find(currentNode, sceneManager);
	if (!target)
		return;
	// Starting from the current scale means a Mode outside EMode sets the scale it already has.
	// ScaleBy example: (2,2,2) times (1,0.5,3) gives (2,1,6).
	core::vector3df scale = target->getScale();
	if (Mode == SetAbsoluteScale)
		scale = Scale;
	else if (Mode == ScaleBy)
		scale *= Scale;
	// A scale with NaN or infinity is dropped and the node keeps its old scale.
	if (isFiniteVector(scale))
		target->setScale(scale);
}

void CTNActionChangeSceneNodeScale::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	out->addEnum("Set scale type", Mode <= ScaleBy ? ModeLiterals[Mode] : "", ModeLiterals);
	Target.serializeAttribute(out, "Change which SceneNode");
	out->addVector3d("Vector", Scale);
}

void CTNActionChangeSceneNodeScale::deserializeAttributes(
    io::IAttributes* in, io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	if (in->existsAttribute("Set scale type"))
	{
		const s32 mode = in->getAttributeAsEnumeration("Set scale type", ModeLiterals);
		if (mode >= 0)
			Mode = (u32)mode;
	}
	Target.deserializeAttribute(in, "Change which SceneNode");
	if (in->existsAttribute("Vector"))
		Scale = in->getAttributeAsVector3d("Vector");
}

void CTNActionChangeSceneNodeScale::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	writer->writeUInt(Mode);
	writer->writeInt(Target.NodeId);
	writer->writeBool(Target.UseCurrentNode);
	writer->writeVector3(Scale);
	// This is always 0 here; readPayload reads it and discards it, so both sides keep the same
	// field count.
	writer->writeUInt(0);
}

void CTNActionChangeSceneNodeScale::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Mode = reader->readUInt();
	Target.NodeId = reader->readInt();
	Target.UseCurrentNode = reader->readBool();
	Scale = reader->readVector3();
	reader->readUInt();
}
