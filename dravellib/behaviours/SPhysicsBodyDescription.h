#pragma once

#include <irrlicht.h>

namespace irr
{
namespace physics
{
class IPhysicsSimulation;

//! What a rigid body is built from.
struct SPhysicsBodyDescription
{
	IPhysicsSimulation* Simulation = 0;
	//! E_BODY_SHAPE; other numbers give a box.
	s32 ShapeType = 1;
	core::vector3df Position;
	//! Euler angles in degrees.
	core::vector3df Rotation;
	core::vector3df Size = core::vector3df(1.f, 1.f, 1.f);
	f32 Mass = 1.f;
};

} // end namespace physics
} // end namespace irr
