/*
 * Builds, runs, copies and stores the action that moves a node. execute finds the target through
 * Target, gets the new position from computeDestination, drops non-finite results, and then either
 * sets the position at once or hands a timed move to CTNFlightAnimator. The same settings are
 * written two ways: as named attributes, whose vector name and optional fields depend on Mode and
 * Animated, and as a binary payload whose field order readPayload must mirror.
 */
#include "CTNActionChangeSceneNodePosition.h"
#include "CTNFlightAnimator.h"
#include "engine/FiniteVector.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

namespace
{
// Indexed by EMode value, so the order must match the enum; the trailing null ends the list for
// the enum attribute calls.
const c8* const ModeLiterals[] = {"Set fixed 3D Position", "Move by a vector",
                                  "Set relative to a scene node",
                                  "Move by vector into facing direction", 0};
} // namespace

ITNAction* CTNActionChangeSceneNodePosition::create(sound::ISoundEngine* /*soundEngine*/,
                                                    IrrlichtDevice* /*device*/)
{
	return new CTNActionChangeSceneNodePosition();
}

CTNActionChangeSceneNodePosition::CTNActionChangeSceneNodePosition()
    : Mode(SetFixedPosition), Vector(0.f, 0.f, 0.f), Animated(false), TimeMs(1000)
{
}

ITNAction* CTNActionChangeSceneNodePosition::clone() const
{
	CTNActionChangeSceneNodePosition* copy = new CTNActionChangeSceneNodePosition();
	copy->Mode = Mode;
	copy->Target = Target;
	copy->Vector = Vector;
	copy->RelativeNode = RelativeNode;
	copy->Animated = Animated;
	copy->TimeMs = TimeMs;
	return copy;
}

core::vector3df
CTNActionChangeSceneNodePosition::computeDestination(scene::ISceneNode* target,
                                                     scene::ISceneNode* currentNode,
                                                     scene::ISceneManager* sceneManager) const
{
	// MoveByVector example: position (1,2,3) plus Vector (0,5,0) gives (1,7,3).
	const core::vector3df position = target->getPosition();
	switch (Mode)
	{
	case SetFixedPosition:
		return Vector;
	case MoveByVector:
		return position + Vector;
	case SetRelativeToNode:
	{
		// If the relative node can't be found, the target keeps its position rather than moving by
		// Vector alone.
		scene::ISceneNode* relative = RelativeNode.find(currentNode, sceneManager);
		return relative ? relative->getPosition() + Vector : position;
	}
	case MoveIntoFacingDirection:
	{
		// The node's own X axis in world space, as long as the vector.
		core::vector3df direction(1.f, 0.f, 0.f);
		// rotateVect applies the matrix's 3x3 part, scale included, so the result's length equals
		// the node's world X scale. Example: an unrotated node with X scale 2 gives (2,0,0),
		// squared length 4, and dividing by 2 brings it back to unit length.
		target->getAbsoluteTransformation().rotateVect(direction);
		const f32 squaredLength = direction.getLengthSQ();
		// A near-zero length is left as it is, so a degenerate matrix gives a tiny or zero step
		// instead of a division by zero.
		if (squaredLength > 0.000001f || squaredLength < -0.000001f)
			direction /= sqrtf(squaredLength);
		// Only the vector's length counts in this mode: Vector (3,0,4) moves the node 5 units
		// along its facing axis.
		return position + direction * Vector.getLength();
	}
	default:
		return position;
	}
}

void CTNActionChangeSceneNodePosition::execute(scene::ISceneNode* currentNode,
                                               scene::ISceneManager* sceneManager)
{
	if (!currentNode || !sceneManager)
		return;
	scene::ISceneNode* target = Target.find(currentNode, sceneManager);
	if (!target)
		return;
	const core::vector3df destination = computeDestination(target, currentNode, sceneManager);
	// NaN or infinite results never reach the node; the action then does nothing.
	if (!isFiniteVector(destination))
		return;
	// A TimeMs of 0 counts as not animated. An animated move starts from the node's current
	// position.
	if (!Animated || TimeMs < 1)
		target->setPosition(destination);
	else
		CTNFlightAnimator::startOn(target, CTNFlightAnimator::MovesPosition, target->getPosition(),
		                           destination, TimeMs);
}

void CTNActionChangeSceneNodePosition::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	// A Mode outside EMode is written as an empty literal. The vector's attribute name follows the
	// mode, so deserializeAttributes accepts both names.
	out->addEnum("Set position type", Mode <= MoveIntoFacingDirection ? ModeLiterals[Mode] : "",
	             ModeLiterals);
	Target.serializeAttribute(out, "Change which SceneNode");
	const bool isDisplacement = Mode == MoveByVector || Mode == MoveIntoFacingDirection;
	out->addVector3d(isDisplacement ? "Vector" : "Position", Vector);
	if (Mode == SetRelativeToNode)
		RelativeNode.serializeAttribute(out, "Relative to which SceneNode");
	out->addBool("Move Animated", Animated);
	// The time is clamped to the s32 maximum so the cast can't turn large values negative.
	if (Animated)
		out->addInt("Time to move (ms)", (s32)core::min_(TimeMs, 2147483647u));
}

void CTNActionChangeSceneNodePosition::deserializeAttributes(
    io::IAttributes* in, io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	if (in->existsAttribute("Set position type"))
	{
		// A negative result leaves Mode unchanged.
		const s32 mode = in->getAttributeAsEnumeration("Set position type", ModeLiterals);
		if (mode >= 0)
			Mode = (u32)mode;
	}
	Target.deserializeAttribute(in, "Change which SceneNode");
	if (in->existsAttribute("Vector"))
		Vector = in->getAttributeAsVector3d("Vector");
	// This is read after "Vector", so if both attributes exist, Position wins.
	if (in->existsAttribute("Position"))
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

void CTNActionChangeSceneNodePosition::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// Target writes its id and then its flag, while RelativeNode writes its flag and then its id;
	// readPayload reads in the same order.
	writer->writeUInt(Mode);
	writer->writeInt(Target.NodeId);
	writer->writeBool(Target.UseCurrentNode);
	writer->writeVector3(Vector);
	writer->writeBool(RelativeNode.UseCurrentNode);
	writer->writeInt(RelativeNode.NodeId);
	writer->writeUInt(Animated ? 1u : 0u);
	if (Animated)
		writer->writeUInt(TimeMs);
}

void CTNActionChangeSceneNodePosition::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Mode = reader->readUInt();
	Target.NodeId = reader->readInt();
	Target.UseCurrentNode = reader->readBool();
	Vector = reader->readVector3();
	RelativeNode.UseCurrentNode = reader->readBool();
	RelativeNode.NodeId = reader->readInt();
	// Only bit 0 of the flag word counts, so 2 reads as not animated. Without the flag, TimeMs is
	// not read and keeps its current value.
	Animated = (reader->readUInt() & 1u) != 0;
	if (Animated)
		TimeMs = reader->readUInt();
}
