#pragma once

#include "IBody.h"
#include "SPhysicsBodyDescription.h"

#include <irrlicht.h>
#include <ode/ode.h>

namespace irr
{
namespace physics
{

//! A rigid body of CODEPhysicsSimulation: an ODE body with one geometry.
class CODEBody : public IBody
{
public:
	//! Builds the body in world and its geometry in space. An unknown shape type becomes a
	//! box, with a warning through logger. Sizes, mass and transform that are not finite or
	//! not positive where they must be are replaced by safe values.
	CODEBody(const SPhysicsBodyDescription& description, dWorldID world, dSpaceID space,
	         ILogger* logger);
	~CODEBody() override;

	core::vector3df getPosition() const override;
	core::vector3df getRotation() const override;
	s32 getShapeType() const override { return ShapeType; }
	void push(const core::vector3df& direction, f32 strength) override;

	//! Keeps a character upright and slows its sliding; other shapes are left alone.
	void preStep();
	//! Destroys the ODE objects; called when the simulation goes before the body.
	void detach();
	//! The body of an ODE geometry, or null for the static world.
	static CODEBody* fromGeom(dGeomID geom);

	//! Pushes a body receives replace its force by one of this size.
	static const f32 PushForce;

private:
	dBodyID Body;
	dGeomID Geom;
	s32 ShapeType;
};

} // end namespace physics
} // end namespace irr
