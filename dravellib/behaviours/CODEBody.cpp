/*
 * Wraps one ODE rigid body and its single collision geometry. The constructor sanitizes the
 * description, creates the body and geometry, and links them both ways: the geometry is attached
 * to the body, and the body's user data points back to this object so collision callbacks can find
 * their owner. Position and rotation are read back from the geometry, and pushes replace the
 * collected force. preStep has to run before each world step to hold characters upright.
 */
#include "CODEBody.h"

#include <cmath>

namespace irr
{
namespace physics
{

const f32 CODEBody::PushForce = 350000.f;

namespace
{
//! Sizes and coordinates are kept within this magnitude so ODE's arithmetic stays finite.
const f32 Limit = 1.0e6f;

// Non-finite, zero or negative input gives 1; everything else is clamped to [0.001, Limit], so
// 0.0001 becomes 0.001 and 5e7 becomes 1e6.
f32 positiveSize(f32 v)
{
	if (!std::isfinite(v) || v <= 0.f)
		return 1.f;
	return v < 0.001f ? 0.001f : (v > Limit ? Limit : v);
}

// NaN and infinities give 0; finite values are clamped to plus or minus Limit.
f32 coordinate(f32 v)
{
	if (!std::isfinite(v))
		return 0.f;
	return v < -Limit ? -Limit : (v > Limit ? Limit : v);
}

void setOrientation(dBodyID body, const core::vector3df& degrees)
{
	const core::quaternion q(degrees * core::DEGTORAD);
	// ODE takes quaternions in w, x, y, z order; getRotation undoes this reordering.
	dQuaternion odeQ = {q.W, q.X, q.Y, q.Z};
	dBodySetQuaternion(body, odeQ);
}
} // namespace

CODEBody::CODEBody(const SPhysicsBodyDescription& description, dWorldID world, dSpaceID space,
                   ILogger* logger)
    : Body(0), Geom(0), ShapeType(description.ShapeType)
{
	const f32 x = positiveSize(description.Size.X);
	const f32 y = positiveSize(description.Size.Y);
	const f32 z = positiveSize(description.Size.Z);
	const f32 mass = positiveSize(description.Mass);
	const core::vector3df rotation(coordinate(description.Rotation.X),
	                               coordinate(description.Rotation.Y),
	                               coordinate(description.Rotation.Z));

	Body = dBodyCreate(world);
	// fromGeom relies on this back pointer to map a colliding geometry to its CODEBody.
	dBodySetData(Body, this);
	setOrientation(Body, rotation);
	dBodySetPosition(Body, coordinate(description.Position.X), coordinate(description.Position.Y),
	                 coordinate(description.Position.Z));

	dMass m;
	dMassSetZero(&m);
	switch (ShapeType)
	{
	case EBS_SPHERE:
		Geom = dCreateSphere(space, x / 2.f);
		dMassSetSphereTotal(&m, mass, x);
		break;
	case EBS_CYLINDER:
	{
		// The radius is sqrt(2·X·Z), passed through positiveSize again: X 1 and Z 2 give radius 2.
		const f32 radius = positiveSize(std::sqrt(2.f * x * z));
		Geom = dCreateCylinder(space, radius, y);
		dMassSetCylinderTotal(&m, mass, 1, radius, y);
		break;
	}
	case EBS_CAPSULE:
		Geom = dCreateCapsule(space, x / 2.f, y);
		dMassSetCapsuleTotal(&m, mass, 1, x / 2.f, y);
		break;
	case EBS_CHARACTER:
		// A character is a capsule of diameter X and length Z. ODE capsules lie along their local
		// Z axis, and preStep turns the body -90 degrees about X so that axis runs along the world
		// Y axis.
		Geom = dCreateCapsule(space, x / 2.f, z);
		dMassSetCapsuleTotal(&m, mass, 1, x / 2.f, z);
		break;
	default:
		// An explicit box gets no warning; only numbers outside the enum are logged, with the
		// number in the text.
		if (ShapeType != EBS_BOX && logger)
		{
			core::stringc text("Warning: Creating a box physics body for unknown type ");
			text += ShapeType;
			logger->log(text.c_str(), ELL_WARNING);
		}
		Geom = dCreateBox(space, x, y, z);
		dMassSetBoxTotal(&m, mass, x, y, z);
		break;
	}
	// The geometry now follows the body, so reading the geometry's position gives the body's
	// position.
	dGeomSetBody(Geom, Body);
	dBodySetMass(Body, &m);
}

CODEBody::~CODEBody()
{
	detach();
}

// Handles are zeroed afterwards, so the destructor running after the simulation already detached
// the body destroys nothing twice.
void CODEBody::detach()
{
	if (Geom)
		dGeomDestroy(Geom);
	if (Body)
		dBodyDestroy(Body);
	Geom = 0;
	Body = 0;
}

CODEBody* CODEBody::fromGeom(dGeomID geom)
{
	// A geometry without a body, such as the static world mesh, gives null, as does a null
	// geometry.
	dBodyID body = geom ? dGeomGetBody(geom) : 0;
	return body ? static_cast<CODEBody*>(dBodyGetData(body)) : 0;
}

core::vector3df CODEBody::getPosition() const
{
	if (!Geom)
		return core::vector3df();
	const dReal* p = dGeomGetPosition(Geom);
	return core::vector3df((f32)p[0], (f32)p[1], (f32)p[2]);
}

core::vector3df CODEBody::getRotation() const
{
	if (!Geom)
		return core::vector3df();
	dQuaternion q;
	dGeomGetQuaternion(Geom, q);
	core::vector3df euler;
	core::quaternion((f32)q[1], (f32)q[2], (f32)q[3], (f32)q[0]).toEuler(euler);
	return euler * core::RADTODEG;
}

void CODEBody::push(const core::vector3df& direction, f32 strength)
{
	if (!Body)
		return;
	// The force is cleared before any check, so a zero or non-finite strength, or a zero-length
	// direction, leaves the body with no collected force.
	dBodySetForce(Body, 0, 0, 0);
	if (strength == 0.f || !std::isfinite(strength))
		return;
	core::vector3df d(direction);
	const f32 length = d.getLength();
	if (!std::isfinite(length) || length <= 0.f)
		return;
	// Only the direction counts: any finite nonzero strength, negative included, gives a force of
	// exactly PushForce. It is applied at the body's own position, so it adds no torque.
	d /= length;
	d *= PushForce;
	const dReal* at = dGeomGetPosition(Geom);
	dBodyAddForceAtPos(Body, d.X, d.Y, d.Z, at[0], at[1], at[2]);
}

void CODEBody::preStep()
{
	if (!Body || ShapeType != EBS_CHARACTER)
		return;
	// Zeroing spin and resetting the orientation every step keep the character from tipping. X and
	// Z velocity shrink each step (11 becomes about 10), while Y is left alone so the character
	// still falls.
	dBodySetAngularVel(Body, 0, 0, 0);
	const dReal* v = dBodyGetLinearVel(Body);
	dBodySetLinearVel(Body, v[0] * 0.9090909, v[1], v[2] * 0.9090909);
	setOrientation(Body, core::vector3df(-90.f, 0.f, 0.f));
}

} // end namespace physics
} // end namespace irr
