/*
 * Builds, runs, copies and stores the action that rotates a node. execute finds the target, works
 * out the new rotation from Mode, and drops non-finite results. It then either sets the rotation
 * at once or adds a CTNRotationAnimator that turns the node from its current rotation to the new
 * one between two device times. The attributes and the payload carry the same settings, and the
 * time goes out only when Animated is set.
 */
#include "CTNActionChangeSceneNodeRotation.h"
#include "CTNFlightAnimator.h"
#include "CTNRotationAnimator.h"
#include "engine/CRef.h"
#include "engine/FiniteVector.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

namespace
{
// Indexed by EMode value; the trailing null ends the list for the enum attribute calls.
const c8* const ModeLiterals[] = {"Set absolute rotation", "Rotate by the rotation", 0};
} // namespace

ITNAction* CTNActionChangeSceneNodeRotation::create(sound::ISoundEngine* /*soundEngine*/,
                                                    IrrlichtDevice* /*device*/)
{
	return new CTNActionChangeSceneNodeRotation();
}

CTNActionChangeSceneNodeRotation::CTNActionChangeSceneNodeRotation()
    : Mode(SetAbsoluteRotation), Rotation(0.f, 0.f, 0.f), Animated(false), TimeMs(1000)
{
}

ITNAction* CTNActionChangeSceneNodeRotation::clone() const
{
	CTNActionChangeSceneNodeRotation* copy = new CTNActionChangeSceneNodeRotation();
	copy->Mode = Mode;
	copy->Target = Target;
	copy->Rotation = Rotation;
	copy->Animated = Animated;
	copy->TimeMs = TimeMs;
	return copy;
}

void CTNActionChangeSceneNodeRotation::execute(scene::ISceneNode* currentNode,
                                               scene::ISceneManager* sceneManager)
{
	if (!currentNode || !sceneManager)
		return;
	scene::ISceneNode* target = Target.find(currentNode, sceneManager);
	if (!target)
		return;
	// For a Mode outside EMode the result stays (0,0,0), so the node is set to no rotation.
	// RotateBy adds degrees: (0,90,0) plus (0,45,0) gives (0,135,0), with no wrapping into 0..360.
	core::vector3df rotation(0.f, 0.f, 0.f);
	if (Mode == SetAbsoluteRotation)
		rotation = Rotation;
	else if (Mode == RotateBy)
		rotation = target->getRotation() + Rotation;

	if (!isFiniteVector(rotation))
		return;

	// A turn without duration happens at once, like a move without one.
	if (!Animated || TimeMs < 1)
	{
		target->setRotation(rotation);
		return;
	}
	u32 now = 0;
	// The turn runs from now to now + TimeMs in device milliseconds. For example, now 5000 with
	// TimeMs 1000 ends at 6000. The u32 sum wraps past the type's maximum.
	CTNFlightAnimator::readDeviceTime(now);
	// adopt takes the reference that new returns, and addAnimator takes the node's own reference,
	// so the animator lives on after this CRef releases it.
	CRef<scene::ISceneNodeAnimator> turn = CRef<scene::ISceneNodeAnimator>::adopt(
	    new CTNRotationAnimator(target->getRotation(), rotation, now, now + TimeMs));
	target->addAnimator(turn.get());
}

void CTNActionChangeSceneNodeRotation::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	out->addEnum("Set rotation type", Mode <= RotateBy ? ModeLiterals[Mode] : "", ModeLiterals);
	Target.serializeAttribute(out, "Change which SceneNode");
	out->addVector3d("Vector", Rotation);
	out->addBool("Rotate Animated", Animated);
	if (Animated)
		out->addInt("Time to rotate (ms)", (s32)core::min_(TimeMs, 2147483647u));
}

void CTNActionChangeSceneNodeRotation::deserializeAttributes(
    io::IAttributes* in, io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	if (in->existsAttribute("Set rotation type"))
	{
		// A negative result leaves Mode unchanged.
		const s32 mode = in->getAttributeAsEnumeration("Set rotation type", ModeLiterals);
		if (mode >= 0)
			Mode = (u32)mode;
	}
	Target.deserializeAttribute(in, "Change which SceneNode");
	if (in->existsAttribute("Vector"))
		Rotation = in->getAttributeAsVector3d("Vector");
	if (in->existsAttribute("Rotate Animated"))
		Animated = in->getAttributeAsBool("Rotate Animated");
	if (in->existsAttribute("Time to rotate (ms)"))
	{
		const s32 time = in->getAttributeAsInt("Time to rotate (ms)");
		// Negative times become 0, which execute treats as a turn at once.
		TimeMs = time < 0 ? 0u : (u32)time;
	}
}

void CTNActionChangeSceneNodeRotation::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// readPayload reads these fields in the same order, with the time only present after a set
	// flag.
	writer->writeUInt(Mode);
	writer->writeInt(Target.NodeId);
	writer->writeBool(Target.UseCurrentNode);
	writer->writeVector3(Rotation);
	writer->writeUInt(Animated ? 1u : 0u);
	if (Animated)
		writer->writeUInt(TimeMs);
}

void CTNActionChangeSceneNodeRotation::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Mode = reader->readUInt();
	Target.NodeId = reader->readInt();
	Target.UseCurrentNode = reader->readBool();
	Rotation = reader->readVector3();
	// Only bit 0 counts. Without the flag, TimeMs keeps its current value.
	Animated = (reader->readUInt() & 1u) != 0;
	if (Animated)
		TimeMs = reader->readUInt();
}
