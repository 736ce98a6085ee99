/*
 * Drives a node's rotation each frame in one of two modes. In spin mode, Rotation is added once
 * per 10 ms of elapsed time. After setTargetRotation, animateNode hands over to animateToTarget,
 * which slerps from the start rotation to the target between the creation time and EndTime and
 * then removes the behaviour. Neither mode writes a rotation that is not finite. The spin speed is
 * the only state either serialization path stores, and a clone starts in spin mode.
 */
#include "CDravelAnimatorRotation.h"
#include "engine/FiniteVector.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

#include <cmath>

using namespace irr;

namespace
{
//! Keeps an accumulating angle within one turn, so that a node spinning for hours
//! keeps the precision of its angle. The orientation does not change.
f32 withinOneTurn(f32 degrees)
{
	// fmod keeps the sign, so 725 becomes 5 and -725 becomes -5; values inside (-360, 360) skip
	// the call.
	if (degrees >= 360.f || degrees <= -360.f)
		degrees = std::fmod(degrees, 360.f);
	return degrees;
}
} // namespace

// StartTime marks the start of a to-target turn, so setTargetRotation measures the turn from
// construction, not from its own call.
CDravelAnimatorRotation::CDravelAnimatorRotation(u32 now, const core::vector3df& rotation)
    : Rotation(rotation), LastTime(now), StartTime(now), ToTarget(false), EndTime(0)
{
}

void CDravelAnimatorRotation::setTargetRotation(const core::vector3df& start,
                                                const core::vector3df& target, u32 endTime)
{
	Rotation = start;
	TargetRotation = target;
	// An EndTime equal to StartTime makes animateToTarget return at once, so such a turn never
	// moves the node or ends.
	EndTime = endTime;
	ToTarget = true;
}

void CDravelAnimatorRotation::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	if (!node)
		return;
	if (ToTarget)
	{
		animateToTarget(node, timeMs);
		return;
	}
	// A repeated time would add nothing; returning here also leaves LastTime as it is.
	if (timeMs == LastTime)
		return;
	// The unsigned difference stays right across the 32-bit wrap: after 25 ms with a speed of 0.3
	// on X, steps is 2.5 and X grows by 0.75 degrees.
	const f32 steps = (f32)(u32)(timeMs - LastTime) / 10.f;
	LastTime = timeMs;
	core::vector3df rotation = node->getRotation() + Rotation * steps;
	// Angles within one turn, the usual case, are finite and stay as they are: one quick
	// test before the full checks.
	if (!(std::fabs(rotation.X) < 360.f && std::fabs(rotation.Y) < 360.f &&
	      std::fabs(rotation.Z) < 360.f))
	{
		// A NaN or infinite angle leaves the node's rotation as it was, and LastTime has already
		// moved on, so that frame's step is lost.
		if (!isFiniteVector(rotation))
			return;
		rotation.set(withinOneTurn(rotation.X), withinOneTurn(rotation.Y),
		             withinOneTurn(rotation.Z));
	}
	node->setRotation(rotation);
}

void CDravelAnimatorRotation::animateToTarget(scene::ISceneNode* node, u32 timeMs)
{
	// Guards the division below.
	if (EndTime == StartTime)
		return;
	const f32 f = (f32)(u32)(timeMs - StartTime) / (f32)(u32)(EndTime - StartTime);
	// Only a fraction above 1 ends the turn, so a frame at exactly EndTime still sets the target
	// rotation.
	if (f > 1.f)
	{
		// Removing drops this behaviour; nothing of it may be touched afterwards.
		node->removeAnimator(this);
		return;
	}
	// Interpolating quaternions built from radians, then converting back to degrees, turns the
	// node as one rotation instead of moving each Euler angle on its own.
	core::quaternion from(Rotation * core::DEGTORAD);
	core::quaternion to(TargetRotation * core::DEGTORAD);
	core::quaternion between;
	between.slerp(from, to, f);
	core::vector3df euler;
	between.toEuler(euler);
	euler *= core::RADTODEG;
	if (isFiniteVector(euler))
		node->setRotation(euler);
}

scene::ISceneNodeAnimator* CDravelAnimatorRotation::createClone(scene::ISceneNode*,
                                                                scene::ISceneManager*)
{
	// The clone keeps the speed and the last frame time, but not the target mode or the target
	// rotation.
	return new CDravelAnimatorRotation(LastTime, Rotation);
}

scene::ISceneNodeAnimator* CDravelAnimatorRotation::create(scene::ISceneManager*,
                                                           gui::ICursorControl*, u32 now)
{
	return new CDravelAnimatorRotation(now);
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorRotation::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorRotation::serializeAttributes(io::IAttributes* out,
                                                  io::SAttributeReadWriteOptions*) const
{
	if (out)
		out->addVector3d("Rotation", Rotation);
}

void CDravelAnimatorRotation::deserializeAttributes(io::IAttributes* in,
                                                    io::SAttributeReadWriteOptions*)
{
	// A missing attribute leaves the current speed in place.
	if (in && in->existsAttribute("Rotation"))
		Rotation = in->getAttributeAsVector3d("Rotation");
}

void CDravelAnimatorRotation::writePayload(CDravelSerializer* writer)
{
	writer->writeVector3(Rotation);
}

void CDravelAnimatorRotation::readPayload(CDravelDeserializer* reader)
{
	Rotation = reader->readVector3();
}
