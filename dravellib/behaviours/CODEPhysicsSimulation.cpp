/*
 * Runs a fixed-step ODE world stepped from the device timer. It owns a list of CODEBody objects in
 * one simple space, plus a static triangle mesh rebuilt from a triangle selector whenever the
 * world is set or updated. step decides from the elapsed device time how many 0.1-second world
 * steps to run. Each step calls every body's preStep, collects contacts through nearCallback,
 * integrates the world and discards the contacts. ODE itself is initialized by the first live
 * simulation and closed by the last.
 */
#include "CODEPhysicsSimulation.h"
#include "CODEBody.h"
#include "engine/FiniteVector.h"

#include <cfloat>
#include <cmath>

namespace irr
{
namespace physics
{

// Each step advances ODE by this much, while steps are spaced 1000/StepsPerSecond milliseconds of
// device time apart.
const f32 CODEPhysicsSimulation::StepSeconds = 0.1f;

namespace
{
// The most contacts kept per colliding geometry pair.
const s32 MaxContacts = 30;
const u32 MaxStepsPerCall = 5;
const s32 MaxStepsPerSecond = 1000;

//! ODE is set up once for the process while any simulation is alive.
u32 LiveSimulations = 0;
} // namespace

CODEPhysicsSimulation::CODEPhysicsSimulation(IrrlichtDevice* device)
    : Device(device), World(0), OdeWorld(0), Space(0), Contacts(0), TriMeshData(0), TriMesh(0),
      StepCount(0), StepsPerSecond(60), LastStepTime(0)
{
	if (Device)
		Device->grab();
	// The shared counter pairs dInitODE2 for the first simulation with dCloseODE for the last one
	// destroyed.
	if (LiveSimulations++ == 0)
		dInitODE2(0);
	OdeWorld = dWorldCreate();
	dWorldSetGravity(OdeWorld, 0, -10.5, 0);
	Contacts = dJointGroupCreate(0);
	// A simple space tests every pair of geometries against each other.
	Space = dSimpleSpaceCreate(0);
	dWorldSetERP(OdeWorld, 0.2);
	dWorldSetCFM(OdeWorld, 1e-9);
	dWorldSetContactMaxCorrectingVel(OdeWorld, 10);
	dWorldSetContactSurfaceLayer(OdeWorld, 0.0001);
}

CODEPhysicsSimulation::~CODEPhysicsSimulation()
{
	// A body the caller still holds outlives the ODE world: it loses its ODE objects here.
	for (CODEBody* body : Bodies)
	{
		// Bodies lose their ODE handles before the world and space go; drop releases the reference
		// taken by new in addBody.
		body->detach();
		body->drop();
	}
	// This must run before dSpaceDestroy, which by ODE's default cleanup destroys any geometries
	// still in the space.
	destroyWorldGeometry();
	dJointGroupDestroy(Contacts);
	dSpaceDestroy(Space);
	dWorldDestroy(OdeWorld);
	if (--LiveSimulations == 0)
		dCloseODE();
	if (World)
		World->drop();
	if (Device)
		Device->drop();
}

void CODEPhysicsSimulation::setWorld(scene::ITriangleSelector* selector)
{
	// Grabbing before dropping keeps the selector alive when the same one is set again.
	if (selector)
		selector->grab();
	if (World)
		World->drop();
	World = selector;
	updateWorldGeometry();
}

void CODEPhysicsSimulation::destroyWorldGeometry()
{
	if (TriMesh)
		dGeomDestroy(TriMesh);
	if (TriMeshData)
		dGeomTriMeshDataDestroy(TriMeshData);
	TriMesh = 0;
	TriMeshData = 0;
	// The trimesh data points into these arrays, so they are cleared only after it is destroyed.
	Vertices.clear();
	Indices.clear();
}

void CODEPhysicsSimulation::updateWorldGeometry(f32, f32, f32, f32)
{
	destroyWorldGeometry();
	if (!World)
		return;
	const s32 count = World->getTriangleCount();
	if (count <= 0)
		return;
	std::vector<core::triangle3df> triangles((size_t)count);
	s32 got = 0;
	core::matrix4 identity;
	// got can be less than count; the identity matrix leaves the triangles untransformed.
	World->getTriangles(triangles.data(), count, got, &identity);
	// Triangles with a non-finite corner would poison every contact with the world.
	Vertices.reserve((size_t)got * 9);
	for (s32 i = 0; i < got && i < count; ++i)
	{
		const core::triangle3df& t = triangles[(size_t)i];
		if (!isFiniteVector(t.pointA) || !isFiniteVector(t.pointB) || !isFiniteVector(t.pointC))
			continue;
		for (const core::vector3df& p : {t.pointA, t.pointB, t.pointC})
		{
			Vertices.push_back(p.X);
			Vertices.push_back(p.Y);
			Vertices.push_back(p.Z);
		}
	}
	const size_t vertexCount = Vertices.size() / 3;
	if (vertexCount == 0)
		return;
	// Each triangle owns its three vertices, so indices simply count up: two finite triangles give
	// 18 floats, 6 vertices and indices 0 to 5.
	Indices.resize(vertexCount);
	for (size_t i = 0; i < vertexCount; ++i)
		Indices[i] = (dTriIndex)i;
	TriMeshData = dGeomTriMeshDataCreate();
	dGeomTriMeshDataBuildSingle(TriMeshData, Vertices.data(), 3 * sizeof(float), (int)vertexCount,
	                            Indices.data(), (int)vertexCount, 3 * sizeof(dTriIndex));
	// The mesh has no body, so it is static, and CODEBody::fromGeom returns null for it.
	TriMesh = dCreateTriMesh(Space, TriMeshData, 0, 0, 0);
	dGeomSetPosition(TriMesh, 0, 0, 0);
}

void CODEPhysicsSimulation::nearCallback(void* data, dGeomID a, dGeomID b)
{
	CODEPhysicsSimulation* self = static_cast<CODEPhysicsSimulation*>(data);
	dBodyID bodyA = dGeomGetBody(a);
	dBodyID bodyB = dGeomGetBody(b);
	// Two static geometries never need contacts.
	if (!bodyA && !bodyB)
		return;
	CODEBody* ownerA = CODEBody::fromGeom(a);
	CODEBody* ownerB = CODEBody::fromGeom(b);
	const bool character = (ownerA && ownerA->getShapeType() == EBS_CHARACTER) ||
	                       (ownerB && ownerB->getShapeType() == EBS_CHARACTER);

	dContact contacts[MaxContacts];
	// With a stride of sizeof(dContact), each result lands in the geom member of its dContact.
	const int n = dCollide(a, b, MaxContacts, &contacts[0].geom, sizeof(dContact));
	for (int i = 0; i < n; ++i)
	{
		dContact& c = contacts[i];
		c.surface.mode = 0;
		if (character)
		{
			const dReal* normal = c.geom.normal;
			// A normal mostly along Y, such as (0.1, 0.9, 0.2), counts as floor and gets high
			// friction so characters stand; a wall normal such as (0.8, 0.5, 0) gets no friction,
			// so characters slide along it.
			const bool floorLike = std::fabs(normal[1]) > std::fabs(normal[0]) &&
			                       std::fabs(normal[1]) > std::fabs(normal[2]);
			c.surface.mu = floorLike ? 30000 : 0;
		}
		else if (bodyA && bodyB)
			c.surface.mu = 1000;
		else
			c.surface.mu = FLT_MAX;
		dJointID joint = dJointCreateContact(self->OdeWorld, self->Contacts, &c);
		// A null body on one side joins the other body to the static world.
		dJointAttach(joint, bodyA, bodyB);
	}
}

void CODEPhysicsSimulation::step()
{
	if (Bodies.empty() || !Device || !Device->getTimer())
		return;
	const u32 now = Device->getTimer()->getTime();
	// 60 steps per second gives 16 ms; the cap of 1000 gives 1 ms.
	const u32 stepMs = 1000u / (u32)StepsPerSecond;
	// Unsigned difference: a timer that wrapped counts as a long pause, capped below.
	const u32 elapsed = now - LastStepTime;
	// Elapsed time must exceed one step, so exactly 16 ms at 60 steps per second still waits.
	if (elapsed <= stepMs)
		return;
	u32 n = elapsed / (stepMs ? stepMs : 1u);
	// LastStepTime starts at 0, so the first call would see the whole device time as elapsed; it
	// is held to a single step.
	const u32 cap = StepCount == 0 ? 1u : MaxStepsPerCall;
	if (n > cap)
		n = cap;
	for (u32 i = 0; i < n; ++i)
	{
		// Setting the time to now rather than advancing it by stepMs drops the remainder: 50 ms at
		// 16 ms runs 3 steps and loses 2 ms, and time beyond the cap is lost too.
		LastStepTime = now;
		for (CODEBody* body : Bodies)
			body->preStep();
		dSpaceCollide(Space, this, &CODEPhysicsSimulation::nearCallback);
		dWorldQuickStep(OdeWorld, StepSeconds);
		// Contact joints are valid only for the step that made them.
		dJointGroupEmpty(Contacts);
		++StepCount;
	}
}

IBody* CODEPhysicsSimulation::addBody(const SPhysicsBodyDescription& description)
{
	// The simulation keeps the reference from new; the caller grabs the body to keep it longer.
	CODEBody* body = new CODEBody(description, OdeWorld, Space, Device ? Device->getLogger() : 0);
	Bodies.push_back(body);
	return body;
}

IBody* CODEPhysicsSimulation::getBody(u32 index) const
{
	return index < Bodies.size() ? Bodies[index] : 0;
}

void CODEPhysicsSimulation::setStepsPerSecond(s32 steps)
{
	if (steps < 1)
		return;
	StepsPerSecond = steps > MaxStepsPerSecond ? MaxStepsPerSecond : steps;
}

bool CODEPhysicsSimulation::getCollisionPointWithWorld(const core::vector3df& start,
                                                       const core::vector3df& end,
                                                       core::vector3df& outPoint)
{
	if (!TriMesh || !isFiniteVector(start) || !isFiniteVector(end))
		return false;
	core::vector3df direction = end - start;
	const f32 length = direction.getLength();
	if (!std::isfinite(length) || length <= 0.f)
		return false;
	direction /= length;
	// The ray is in no space, so it never enters dSpaceCollide. Its length equals the segment's,
	// so hits past end are not found.
	dGeomID ray = dCreateRay(0, length);
	dGeomRaySet(ray, start.X, start.Y, start.Z, direction.X, direction.Y, direction.Z);
	dContactGeom contact;
	const int n = dCollide(ray, TriMesh, 1, &contact, sizeof(dContactGeom));
	dGeomDestroy(ray);
	if (n < 1)
		return false;
	outPoint.set((f32)contact.pos[0], (f32)contact.pos[1], (f32)contact.pos[2]);
	return true;
}

} // end namespace physics
} // end namespace irr
