// The rigid-body simulation over ODE: bodies falling onto a world mesh, stepping from the
// device timer, shapes, the world ray query, and broken input.
#include "behaviours/CODEPhysicsSimulation.h"
#include "runtime/CStagehandServices.h"
#include "support/CTestDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace irr;

namespace
{
//! Collects what the device logs.
class CLogCollector : public IEventReceiver
{
public:
	// Records only log-text events and returns false, so the device still treats every event as
	// not handled.
	bool OnEvent(const SEvent& event) override
	{
		if (event.EventType == EET_LOG_TEXT_EVENT)
			Lines.push_back(event.LogEvent.Text);
		return false;
	}
	// Filled in arrival order; the unknown-shape test searches it for its warning text.
	std::vector<std::string> Lines;
};

//! A floor quad at y = 0 spanning ±100 in x and z.
scene::SMesh* createFloorMesh()
{
	scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
	const video::SColor white(255, 255, 255, 255);
	const core::vector3df corners[] = {
	    {-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100}};
	for (const core::vector3df& c : corners)
		buffer->Vertices.push_back(
		    video::S3DVertex(c, core::vector3df(0, 1, 0), white, core::vector2df(0, 0)));
	// Two triangles sharing the 0–2 diagonal cover the whole quad.
	for (u16 i : {0, 1, 2, 0, 2, 3})
		buffer->Indices.push_back(i);
	// Both bounding boxes are recalculated so the node and the selector see the full ±100 extent
	// instead of an empty box.
	buffer->recalculateBoundingBox();
	scene::SMesh* mesh = new scene::SMesh();
	mesh->addMeshBuffer(buffer);
	// The mesh holds its own reference to the buffer after addMeshBuffer, so dropping the local
	// one leaves the mesh owning it.
	buffer->drop();
	mesh->recalculateBoundingBox();
	// Returned with one reference, which the caller must drop.
	return mesh;
}

// True only if no component is NaN or infinite; the tests use it to catch a simulation whose state
// has blown up.
bool isFinite(const core::vector3df& v)
{
	return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

class Physics : public ::testing::Test
{
protected:
	// The receiver is installed before anything can log. The timer is reset to 0 so that runUntil
	// counts frames from the same start in every test.
	void SetUp() override
	{
		Device->setEventReceiver(&Log);
		Device->getLogger()->setLogLevel(ELL_INFORMATION);
		Device->getTimer()->setTime(0);
		scene::SMesh* mesh = createFloorMesh();
		scene::IMeshSceneNode* floor = Device.smgr()->addMeshSceneNode(mesh);
		// The selector is built over the floor node. The node keeps the mesh, so the creation
		// reference is dropped next.
		Floor = Device.smgr()->createTriangleSelector(mesh, floor);
		mesh->drop();
		Simulation = new physics::CODEPhysicsSimulation(Device.get());
		// The floor triangles become the static world that bodies land on and that the ray query
		// tests against.
		Simulation->setWorld(Floor);
	}
	// The simulation is dropped before the selector it was given. The receiver is cleared because
	// Log is destroyed before Device, and the device may still log after that.
	void TearDown() override
	{
		Simulation->drop();
		Floor->drop();
		Device->setEventReceiver(0);
	}

	//! Advances the device time in 20 ms frames up to end, stepping every frame.
	void runUntil(u32 end)
	{
		// Each frame adds 20 ms, so runUntil(3000) from time 0 takes 150 steps; if the time is
		// already at or past end, nothing happens.
		while (Device->getTimer()->getTime() < end)
		{
			Device->getTimer()->setTime(Device->getTimer()->getTime() + 20);
			Simulation->step();
		}
	}

	// Size defaults to 2 on every axis and mass to 1. The body is returned without an extra
	// reference.
	physics::IBody* add(s32 shape, const core::vector3df& position,
	                    const core::vector3df& size = core::vector3df(2, 2, 2), f32 mass = 1.f)
	{
		physics::SPhysicsBodyDescription d;
		d.Simulation = Simulation;
		d.ShapeType = shape;
		d.Position = position;
		d.Size = size;
		d.Mass = mass;
		return Simulation->addBody(d);
	}

	CTestDevice Device;
	CLogCollector Log;
	scene::ITriangleSelector* Floor = 0;
	physics::CODEPhysicsSimulation* Simulation = 0;
};
} // namespace

TEST_F(Physics, BodiesOfEveryShapeFallAndRestOnTheWorldMesh)
{
	// Shape, size, and the height of the body's centre when it lies on the floor.
	struct Case
	{
		s32 Shape;
		core::vector3df Size;
		// For the size-2 sphere this is its radius, 1. For the 2×4×2 box it is half of 4, so 2.
		// For the character it is radius 1 plus half of length 3, so 2.5.
		f32 RestY;
	} cases[] = {
	    {physics::EBS_SPHERE, {2, 2, 2}, 1.f},
	    {physics::EBS_BOX, {2, 4, 2}, 2.f},
	    {physics::EBS_CHARACTER, {2, 0, 3}, 2.5f}, // upright capsule: radius 1, length 3
	};
	std::vector<physics::IBody*> bodies;
	// Bodies start 10 apart in x at height 20, so they fall without touching each other.
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
		bodies.push_back(add(cases[i].Shape, core::vector3df(10.f * i, 20, 0), cases[i].Size));
	ASSERT_EQ(3u, Simulation->getBodyCount());

	// After 150 frames every body is expected to lie within 0.1 of its rest height.
	runUntil(3000);
	for (size_t i = 0; i < bodies.size(); ++i)
	{
		const core::vector3df p = bodies[i]->getPosition();
		EXPECT_TRUE(isFinite(p));
		EXPECT_NEAR(cases[i].RestY, p.Y, 0.1f) << "shape " << cases[i].Shape;
	}
	const f32 settled = bodies[0]->getPosition().Y;
	// A further 50 frames must move the sphere by less than 0.01, so it is at rest and neither
	// bouncing nor sinking.
	runUntil(4000);
	EXPECT_NEAR(settled, bodies[0]->getPosition().Y, 0.01f);
	// The character is kept upright: its capsule axis stays along the world's Y axis.
	EXPECT_NEAR(-90.f, bodies[2]->getRotation().X, 0.5f);
}

TEST_F(Physics, StepsFollowTheDeviceTimerAtTheSetRate)
{
	add(physics::EBS_SPHERE, core::vector3df(0, 50, 0));
	Simulation->setStepsPerSecond(10); // one step per 100 ms
	EXPECT_EQ(10, Simulation->getStepsPerSecond());

	// Each case sets an absolute time and steps once. Steps is the total count so far, not what
	// that one call added.
	struct Case
	{
		u32 Time;
		u32 Steps;
	} cases[] = {
	    {100, 0},                         // not more than one step's time yet
	    {5000, 1},                        // the first step ever is taken alone
	    {5100, 1},                        // exactly one step's time is not enough
	    {5101, 2},  {5350, 4}, {9000, 9}, // a long pause catches up by at most five steps
	    {9000, 9},                        // no time passed
	    {0x10, 14},                       // the timer wrapped: a long pause
	};
	// From 5350 to 9000 is 3650 ms, 36 steps' worth, yet the count only goes from 4 to 9. Going
	// back to 0x10 counts as a wrap and adds the same five-step cap, from 9 to 14.
	for (const Case& c : cases)
	{
		Device->getTimer()->setTime(c.Time);
		Simulation->step();
		EXPECT_EQ(c.Steps, Simulation->getStepCount()) << "at " << c.Time;
	}
	// Zero and negative rates are ignored, and the rate stays at the last valid value, 10.
	Simulation->setStepsPerSecond(0);
	Simulation->setStepsPerSecond(-5);
	EXPECT_EQ(10, Simulation->getStepsPerSecond());
}

TEST_F(Physics, UnknownShapeBecomesABoxWithAWarning)
{
	// Shape 42 matches no known shape. The body still reports 42 as its type, but it is simulated
	// as a box.
	physics::IBody* body = add(42, core::vector3df(0, 10, 0), core::vector3df(2, 4, 2));
	EXPECT_EQ(42, body->getShapeType());
	bool warned = false;
	// The warning is matched as a substring, so any prefix the logger adds does not matter.
	for (const std::string& line : Log.Lines)
		warned |= line.find("Warning: Creating a box physics body for unknown type 42") !=
		          std::string::npos;
	EXPECT_TRUE(warned);
	runUntil(3000);
	EXPECT_NEAR(2.f, body->getPosition().Y, 0.1f); // rests on its 4-high side like a box
}

TEST_F(Physics, RayQueryFindsTheWorldAndGetBodyChecksItsIndex)
{
	core::vector3df hit;
	// A segment from y 10 down to y -10 crosses the floor at y 0, straight below its start.
	EXPECT_TRUE(Simulation->getCollisionPointWithWorld({5, 10, 5}, {5, -10, 5}, hit));
	EXPECT_NEAR(0.f, hit.Y, 0.001f);
	EXPECT_NEAR(5.f, hit.X, 0.001f);
	// A segment ending at y 5 stops above the floor, and a zero-length segment crosses nothing;
	// both report no hit.
	EXPECT_FALSE(Simulation->getCollisionPointWithWorld({5, 10, 5}, {5, 5, 5}, hit));
	EXPECT_FALSE(Simulation->getCollisionPointWithWorld({5, 10, 5}, {5, 10, 5}, hit));

	// getBody gives null for any index past the last body.
	EXPECT_EQ(nullptr, Simulation->getBody(0));
	physics::IBody* body = add(physics::EBS_BOX, core::vector3df(0, 5, 0));
	EXPECT_EQ(body, Simulation->getBody(0));
	EXPECT_EQ(nullptr, Simulation->getBody(1));

	// With no world set, the same downward ray that hit before finds nothing.
	Simulation->setWorld(0);
	EXPECT_FALSE(Simulation->getCollisionPointWithWorld({5, 10, 5}, {5, -10, 5}, hit));
}

TEST_F(Physics, PushMovesABodyAlongTheDirectionAndZeroStrengthOnlyClears)
{
	// Both spheres start at their radius height, 50 apart, so they cannot touch.
	physics::IBody* pushed = add(physics::EBS_SPHERE, core::vector3df(0, 1, 0));
	physics::IBody* cleared = add(physics::EBS_SPHERE, core::vector3df(50, 1, 0));
	runUntil(1000);
	pushed->push(core::vector3df(3, 0, 0), 1.f);
	cleared->push(core::vector3df(3, 0, 0), 1.f);
	// A zero-strength push after a real one leaves the sphere in place, so it cancels the pending
	// push.
	cleared->push(core::vector3df(3, 0, 0), 0.f);
	runUntil(1200);
	// Over the next 200 ms, the pushed sphere must move past x 1 along the push direction.
	EXPECT_GT(pushed->getPosition().X, 1.f);
	EXPECT_NEAR(50.f, cleared->getPosition().X, 0.01f);
}

TEST_F(Physics, BrokenBodyDescriptionsStayFinite)
{
	const f32 inf = std::numeric_limits<f32>::infinity();
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	// Zero, negative and non-finite sizes; zero, infinite and NaN masses; non-finite positions;
	// and a negative unknown shape with huge values.
	struct Case
	{
		s32 Shape;
		core::vector3df Position;
		core::vector3df Size;
		f32 Mass;
	} cases[] = {
	    {physics::EBS_SPHERE, {0, 10, 0}, {0, 0, 0}, 1},
	    {physics::EBS_BOX, {0, 10, 0}, {-1, -2, -3}, 1},
	    {physics::EBS_CYLINDER, {0, 10, 0}, {nan, inf, -inf}, 1},
	    {physics::EBS_CAPSULE, {0, 10, 0}, {2, 2, 2}, 0},
	    {physics::EBS_CHARACTER, {0, 10, 0}, {2, 2, 2}, -inf},
	    {physics::EBS_BOX, {nan, inf, -inf}, {2, 2, 2}, nan},
	    {-7, {1e30f, 1e30f, 1e30f}, {1e30f, 1e30f, 1e30f}, 1e30f},
	};
	for (const Case& c : cases)
		add(c.Shape, c.Position, c.Size, c.Mass);
	runUntil(2000);
	// The loop checks every body the simulation holds rather than assuming seven.
	for (u32 i = 0; i < Simulation->getBodyCount(); ++i)
	{
		EXPECT_TRUE(isFinite(Simulation->getBody(i)->getPosition())) << "body " << i;
		EXPECT_TRUE(isFinite(Simulation->getBody(i)->getRotation())) << "body " << i;
	}
}

TEST_F(Physics, BodyKeptByTheCallerOutlivesTheSimulationSafely)
{
	physics::IBody* body = add(physics::EBS_BOX, core::vector3df(0, 5, 0));
	// The caller's own reference keeps the body alive after the simulation that made it is
	// dropped.
	body->grab();
	Simulation->drop();
	// A fresh simulation is put in place so that TearDown still has one to drop.
	Simulation = new physics::CODEPhysicsSimulation(Device.get());
	// With its simulation gone, the body reports a zero position, and a push on it must not crash.
	EXPECT_EQ(core::vector3df(), body->getPosition());
	body->push(core::vector3df(1, 0, 0), 1.f);
	body->drop();
}

TEST_F(Physics, ServicesObjectHandsOutASimulationUnlessDisabled)
{
	// Built with a null second argument and an empty string; only its physics factory is used.
	stagehand::CStagehandServices services(Device.get(), 0, "");
	// Passing true disables physics, and no simulation is created.
	EXPECT_EQ(nullptr, services.createPhysicsSimulation(true));
	physics::IPhysicsSimulation* made = services.createPhysicsSimulation(false);
	ASSERT_NE(nullptr, made);
	// A new simulation starts at 60 steps per second with no bodies.
	EXPECT_EQ(60, made->getStepsPerSecond());
	EXPECT_EQ(0u, made->getBodyCount());
	// The caller owns the returned simulation.
	made->drop();
}
