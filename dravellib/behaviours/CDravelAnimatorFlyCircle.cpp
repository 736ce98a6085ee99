#include "CDravelAnimatorFlyCircle.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

#include <cmath>

using namespace irr;

namespace
{
bool isFinite(const core::vector3df& v)
{
	return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}
} // namespace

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
	if (!isFinite(Direction) || Direction.getLengthSQ() == 0.f)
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
	// The angle is reduced to one turn in double precision, so that long running times
	// keep the node on its circle.
	const f64 angle = std::fmod((f64)Speed * (f64)(u32)(timeMs - StartTime), 2.0 * core::PI64);
	const core::vector3df position =
	    Center + (U * (f32)std::cos(angle) + V * (f32)std::sin(angle)) * Radius;
	if (isFinite(position))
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
