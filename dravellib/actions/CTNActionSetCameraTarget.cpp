/*
 * Moves a camera's target in one of three modes: to a fixed point, to the camera's position plus a
 * vector, or to another node's position plus a vector. execute resolves both node selections each
 * time it runs, computes the new target, and then either sets it at once or hands it to a flight
 * animator that starts at the current target. The attribute and payload methods carry the same six
 * fields, and which attributes are shown depends on the mode and the animated flag.
 */
#include "CTNActionSetCameraTarget.h"
#include "CTNFlightAnimator.h"
#include "engine/FiniteVector.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"

using namespace irr;

namespace
{
// Indexed by Mode. The trailing null ends the list for the enumeration attribute, and ModeCount
// must equal the three names.
const c8* const ModeLiterals[] = {"Set fixed 3D Position", "Move by a vector",
                                  "Set relative to a scene node", 0};
const u32 ModeCount = 3;
} // namespace

ITNAction* CTNActionSetCameraTarget::create(sound::ISoundEngine* /*soundEngine*/,
                                            IrrlichtDevice* /*device*/)
{
	return new CTNActionSetCameraTarget();
}

CTNActionSetCameraTarget::CTNActionSetCameraTarget()
    : Mode(SetFixedPosition), Vector(0.f, 0.f, 0.f), Animated(false), TimeMs(1000)
{
}

ITNAction* CTNActionSetCameraTarget::clone() const
{
	CTNActionSetCameraTarget* copy = new CTNActionSetCameraTarget();
	copy->Mode = Mode;
	copy->Camera = Camera;
	copy->Vector = Vector;
	copy->RelativeNode = RelativeNode;
	copy->Animated = Animated;
	copy->TimeMs = TimeMs;
	return copy;
}

void CTNActionSetCameraTarget::execute(scene::ISceneNode* currentNode,
                                       scene::ISceneManager* sceneManager)
{
	if (!currentNode || !sceneManager)
		return;
	scene::ISceneNode* node = Camera.find(currentNode, sceneManager);
	// Both the custom camera type and the engine's camera type are accepted, which is what lets
	// the static cast below hold.
	if (!node ||
	    (node->getType() != DravelNodeType::Camera && node->getType() != scene::ESNT_CAMERA))
		return;
	scene::ICameraSceneNode* camera = static_cast<scene::ICameraSceneNode*>(node);

	const core::vector3df from = camera->getTarget();
	core::vector3df target = from;
	// Any other Mode value leaves target equal to from, so the target does not change. Example for
	// MoveByVector: a camera at (0,10,0) with Vector (0,0,5) gets the target (0,10,5).
	if (Mode == SetFixedPosition)
		target = Vector;
	else if (Mode == MoveByVector)
		target = camera->getPosition() + Vector;
	else if (Mode == RelativeToNode)
	{
		// When the relative node is missing, the target stays as it was, just as for an unknown
		// mode.
		if (scene::ISceneNode* relative = RelativeNode.find(currentNode, sceneManager))
			target = relative->getPosition() + Vector;
	}
	// Stops an infinite or not-a-number vector or node position from reaching the camera.
	if (!isFiniteVector(target))
		return;

	// A time of 0 ms sets the target at once even when Animated is true, and a negative attribute
	// time becomes 0.
	if (Animated && TimeMs >= 1)
		CTNFlightAnimator::startOn(camera, CTNFlightAnimator::MovesCameraTarget, from, target,
		                           TimeMs);
	else
		camera->setTarget(target);
}

void CTNActionSetCameraTarget::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	Camera.serializeAttribute(out, "Change which Camera");
	// A Mode outside the range is written as an empty choice.
	out->addEnum("Set position type", Mode < ModeCount ? ModeLiterals[Mode] : "", ModeLiterals);
	out->addVector3d(Mode == MoveByVector ? "Vector" : "Position", Vector);
	if (Mode == RelativeToNode)
		RelativeNode.serializeAttribute(out, "Relative to which SceneNode");
	out->addBool("Move Animated", Animated);
	if (Animated)
		out->addInt("Time to move (ms)", (s32)TimeMs);
}

void CTNActionSetCameraTarget::deserializeAttributes(io::IAttributes* in,
                                                     io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	Camera.deserializeAttribute(in, "Change which Camera");
	if (in->existsAttribute("Set position type"))
	{
		const s32 mode = in->getAttributeAsEnumeration("Set position type", ModeLiterals);
		// A negative enumeration result, such as the one for an unknown name, leaves Mode
		// unchanged.
		if (mode >= 0)
			Mode = (u32)mode;
	}
	// When both names are present, "Vector" is used. Missing attributes keep the current values.
	if (in->existsAttribute("Vector"))
		Vector = in->getAttributeAsVector3d("Vector");
	else if (in->existsAttribute("Position"))
		Vector = in->getAttributeAsVector3d("Position");
	RelativeNode.deserializeAttribute(in, "Relative to which SceneNode");
	if (in->existsAttribute("Move Animated"))
		Animated = in->getAttributeAsBool("Move Animated");
	if (in->existsAttribute("Time to move (ms)"))
	{
		const s32 time = in->getAttributeAsInt("Time to move (ms)");
		TimeMs = time < 0 ? 0u : (u32)time;
	}
}

void CTNActionSetCameraTarget::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// The two selections are written in opposite field order: the identifier comes first for
	// Camera and the flag comes first for RelativeNode. readPayload must keep the same order.
	writer->writeUInt(Mode);
	writer->writeInt(Camera.NodeId);
	writer->writeBool(Camera.UseCurrentNode);
	writer->writeVector3(Vector);
	writer->writeBool(RelativeNode.UseCurrentNode);
	writer->writeInt(RelativeNode.NodeId);
	// The time follows only when the action is animated, and readPayload reads it under the same
	// condition.
	writer->writeUInt(Animated ? 1u : 0u);
	if (Animated)
		writer->writeUInt(TimeMs);
}

void CTNActionSetCameraTarget::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Mode = reader->readUInt();
	Camera.NodeId = reader->readInt();
	Camera.UseCurrentNode = reader->readBool();
	Vector = reader->readVector3();
	RelativeNode.UseCurrentNode = reader->readBool();
	RelativeNode.NodeId = reader->readInt();
	// Only bit 0 means animated; the other bits are ignored.
	Animated = (reader->readUInt() & 1u) != 0;
	if (Animated)
		TimeMs = reader->readUInt();
}
