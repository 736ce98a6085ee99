#include "CDravelAnimatorFlyCircle.h"
#include "engine/FiniteVector.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

#include <cmath>

using namespace irr;

CDravelAnimatorFlyCircle::CDravelAnimatorFlyCircle(u32 now, const core::vector3df& center,
                                                   f32 radius, f32 speed,
                                                   const core::vector3df& direction)
    : Center(center), Direction(direction), Radius(radius), Speed(speed), StartTime(now)
{
	recalculate();
}

void CDravelAnimatorFlyCircle::recalculate()
{
	Direction.normalize();
	if (!isFiniteVector(Direction) || Direction.getLengthSQ() == 0.f)
		Direction.set(0.f, 1.f, 0.f);
	if (Direction.Y != 0.f)
		V = core::vector3df(50.f, 0.f, 0.f).crossProduct(Direction);
	else
		V = core::vector3df(0.f, 50.f, 0.f).crossProduct(Direction);
	V.normalize();
	U = V.crossProduct(Direction);
	U.normalize();
}

void CDravelAnimatorFlyCircle::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	if (!node)
		return;
	f64 angle = (f64)Speed * (f64)(u32)(timeMs - StartTime);
	// A broken speed gives no position rather than one that poisons the scene.
	if (!std::isfinite(angle))
		return;
	// The angle is reduced in double precision, so that long running times keep the node
	// on its circle: to one turn when it is so large that subtracting whole quarter turns
	// would lose precision, then to the nearest quarter turn. What remains lies within an
	// eighth of a turn, where the single precision sine and cosine are as exact as the
	// position they feed (within a few float steps of the double precision result).
	if (std::fabs(angle) >= 1.0e7)
		angle = std::fmod(angle, 2.0 * core::PI64);
	const s64 quarters = (s64)(angle * (2.0 / core::PI64) + (angle < 0.0 ? -0.5 : 0.5));
	const f32 rest = (f32)(angle - (f64)quarters * (core::PI64 / 2.0));
	// Each quarter turn swaps sine and cosine and flips a sign.
	const f32 s = std::sin(rest);
	const f32 c = std::cos(rest);
	f32 cosine = c;
	f32 sine = s;
	switch (quarters & 3)
	{
	case 1:
		cosine = -s;
		sine = c;
		break;
	case 2:
		cosine = -c;
		sine = -s;
		break;
	case 3:
		cosine = s;
		sine = -c;
		break;
	default:
		break;
	}
	const core::vector3df position = Center + (U * cosine + V * sine) * Radius;
	if (isFiniteVector(position))
		node->setPosition(position);
}

scene::ISceneNodeAnimator* CDravelAnimatorFlyCircle::createClone(scene::ISceneNode*,
                                                                 scene::ISceneManager*)
{
	CDravelAnimatorFlyCircle* clone =
	    new CDravelAnimatorFlyCircle(StartTime, Center, Radius, Speed, Direction);
	return clone;
}

scene::ISceneNodeAnimator* CDravelAnimatorFlyCircle::create(scene::ISceneManager*,
                                                            gui::ICursorControl*, u32 now)
{
	return new CDravelAnimatorFlyCircle(now);
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorFlyCircle::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorFlyCircle::serializeAttributes(io::IAttributes* out,
                                                   io::SAttributeReadWriteOptions*) const
{
	if (!out)
		return;
	out->addVector3d("Center", Center);
	out->addFloat("Radius", Radius);
	out->addFloat("Speed", Speed);
	out->addVector3d("Direction", Direction);
}

void CDravelAnimatorFlyCircle::deserializeAttributes(io::IAttributes* in,
                                                     io::SAttributeReadWriteOptions*)
{
	if (!in)
		return;
	if (in->existsAttribute("Center"))
		Center = in->getAttributeAsVector3d("Center");
	if (in->existsAttribute("Radius"))
		Radius = in->getAttributeAsFloat("Radius");
	if (in->existsAttribute("Speed"))
		Speed = in->getAttributeAsFloat("Speed");
	if (in->existsAttribute("Direction"))
		Direction = in->getAttributeAsVector3d("Direction");
	recalculate();
}

void CDravelAnimatorFlyCircle::writePayload(CDravelSerializer* writer)
{
	writer->writeVector3(Center);
	writer->writeVector3(Direction);
	writer->writeFloat(Radius);
	writer->writeFloat(Speed);
}

void CDravelAnimatorFlyCircle::readPayload(CDravelDeserializer* reader)
{
	Center = reader->readVector3();
	Direction = reader->readVector3();
	Radius = reader->readFloat();
	Speed = reader->readFloat();
	recalculate();
}
