#pragma once

#include "IBody.h"
#include "SPhysicsBodyDescription.h"

#include <irrlicht.h>

namespace irr
{
namespace physics
{

//! A rigid-body simulation: bodies fall, collide with each other and with a static world
//! built from a triangle selector. Stepped from the device's virtual timer.
class IPhysicsSimulation : public virtual IReferenceCounted
{
public:
	//! Grabs the selector (null for none) and rebuilds the static world from it.
	virtual void setWorld(scene::ITriangleSelector* selector) = 0;
	virtual scene::ITriangleSelector* getWorld() const = 0;
	//! Rebuilds the static world from the selector's current triangles. The arguments are
	//! accepted for compatibility and not used.
	virtual void updateWorldGeometry(f32 a = 0.f, f32 b = 0.f, f32 c = 0.f, f32 d = 0.f) = 0;
	//! Runs the steps that are due at the device's current time (at most five at once).
	virtual void step() = 0;
	//! A new body owned by the simulation; the caller grabs it to keep it longer.
	virtual IBody* addBody(const SPhysicsBodyDescription& description) = 0;
	virtual u32 getBodyCount() const = 0;
	//! Null when index is out of range.
	virtual IBody* getBody(u32 index) const = 0;
	virtual s32 getStepsPerSecond() const = 0;
	//! Values below 1 are ignored; values above 1000 count as 1000.
	virtual void setStepsPerSecond(s32 steps) = 0;
	//! First point of the static world on the segment from start to end.
	virtual bool getCollisionPointWithWorld(const core::vector3df& start,
	                                        const core::vector3df& end,
	                                        core::vector3df& outPoint) = 0;
};

} // end namespace physics
} // end namespace irr
