#pragma once

#include <irrlicht.h>

namespace irr
{
namespace physics
{

//! Shape types of a rigid body.
enum E_BODY_SHAPE
{
	EBS_SPHERE = 0,
	EBS_BOX = 1,
	EBS_CYLINDER = 2,
	EBS_CAPSULE = 3,
	//! An upright capsule that keeps still when not pushed and never tips over.
	EBS_CHARACTER = 4
};

//! One rigid body of a physics simulation.
class IBody : public virtual IReferenceCounted
{
public:
	//! Position of the body's shape in world space.
	virtual core::vector3df getPosition() const = 0;
	//! Orientation of the body's shape as Euler angles in degrees.
	virtual core::vector3df getRotation() const = 0;
	//! The shape type the body was built with (E_BODY_SHAPE, or the unknown number asked for).
	virtual s32 getShapeType() const = 0;
	//! Replaces the force collected on the body by a fixed push along direction; a zero
	//! strength only clears the force.
	virtual void push(const core::vector3df& direction, f32 strength) = 0;
};

} // end namespace physics
} // end namespace irr
