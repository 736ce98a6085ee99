#pragma once

#include "IPhysicsSimulation.h"

#include <irrlicht.h>
#include <ode/ode.h>
#include <vector>

namespace irr
{
namespace physics
{
class CODEBody;

//! Rigid-body simulation over ODE: bodies in a simple space, the static world as one
//! triangle mesh built from a triangle selector, fixed steps taken from the device timer.
class CODEPhysicsSimulation : public IPhysicsSimulation
{
public:
	//! Grabs the device (timer and logger); a null device gives a simulation that never steps.
	explicit CODEPhysicsSimulation(IrrlichtDevice* device);
	~CODEPhysicsSimulation() override;

	void setWorld(scene::ITriangleSelector* selector) override;
	scene::ITriangleSelector* getWorld() const override { return World; }
	void updateWorldGeometry(f32 a = 0.f, f32 b = 0.f, f32 c = 0.f, f32 d = 0.f) override;
	void step() override;
	IBody* addBody(const SPhysicsBodyDescription& description) override;
	u32 getBodyCount() const override { return (u32)Bodies.size(); }
	IBody* getBody(u32 index) const override;
	s32 getStepsPerSecond() const override { return StepsPerSecond; }
	void setStepsPerSecond(s32 steps) override;
	bool getCollisionPointWithWorld(const core::vector3df& start, const core::vector3df& end,
	                                core::vector3df& outPoint) override;

	u32 getStepCount() const { return StepCount; }

	//! Simulated seconds of one step, whatever the step rate.
	static const f32 StepSeconds;

private:
	static void nearCallback(void* data, dGeomID a, dGeomID b);
	void destroyWorldGeometry();

	IrrlichtDevice* Device;
	scene::ITriangleSelector* World;
	std::vector<CODEBody*> Bodies;
	dWorldID OdeWorld;
	dSpaceID Space;
	dJointGroupID Contacts;
	dTriMeshDataID TriMeshData;
	dGeomID TriMesh;
	std::vector<float> Vertices;
	std::vector<dTriIndex> Indices;
	u32 StepCount;
	s32 StepsPerSecond;
	u32 LastStepTime;
};

} // end namespace physics
} // end namespace irr
