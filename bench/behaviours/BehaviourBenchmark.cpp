// Per-frame cost of the document's behaviours and animated mesh node against the engine's
// own animators and animated mesh node, on the same nodes in the same run:
//  - 1,000 cube nodes rotating, flying a circle or flying straight: the whole frame of the
//    nodes (their OnAnimate with the behaviour, the transformation update), and the
//    behaviours' animateNode calls alone;
//  - 100 nodes walking through a room of boxes with a collision response;
//  - 100 skinned characters playing a looped animation of a shared mesh, animated and
//    drawn through the scene manager of a null device (the mesh is posed and skinned for
//    every character).
// Each benchmark builds our scene and the engine's side by side and runs them in turn, frame
// after frame at the same scene times, so that both meet the same load on the machine. The
// median time of a frame of each, and their ratio ours / engine, are reported as counters;
// after the run a summary prints their medians over the repetitions.
//
// Usage: bench-behaviours [benchmark options], e.g. --benchmark_repetitions=3
#include "behaviours/CDravelAnimatorCollisionResponse.h"
#include "behaviours/CDravelAnimatorFlyCircle.h"
#include "behaviours/CDravelAnimatorFlyStraight.h"
#include "behaviours/CDravelAnimatorRotation.h"
#include "document/CDravel3DScene.h"
#include "nodes/CDravelAnimatedMeshSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace irr;

namespace
{
const u32 MovingNodes = 1000;
const u32 CollidingNodes = 100;
const u32 Characters = 100;
//! Scene time between two frames, in ms.
const u32 FrameMs = 16;

double mean(const std::vector<double>& values)
{
	double sum = 0.;
	for (double value : values)
		sum += value;
	return values.empty() ? 0. : sum / (double)values.size();
}

double median(std::vector<double> values)
{
	if (values.empty())
		return 0.;
	std::sort(values.begin(), values.end());
	const size_t n = values.size();
	return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.;
}

IrrlichtDevice* device()
{
	static IrrlichtDevice* shared = []
	{
		SIrrlichtCreationParameters params;
		params.DriverType = video::EDT_NULL;
		params.LoggingLevel = ELL_NONE;
		return createDeviceEx(params);
	}();
	return shared;
}

//! Stops the virtual timer at 0, so that behaviours created now take 0 as their start.
void resetTimer()
{
	device()->getTimer()->setTime(0);
	device()->getTimer()->stop();
}

//! A scene manager of its own with one empty group node that the benchmark animates.
struct SScene
{
	SScene()
	{
		resetTimer();
		Smgr = device()->getSceneManager()->createNewSceneManager(false);
		Group = Smgr->addEmptySceneNode();
	}
	~SScene() { Smgr->drop(); }
	SScene(const SScene&) = delete;
	SScene& operator=(const SScene&) = delete;

	scene::ISceneManager* Smgr;
	scene::ISceneNode* Group;
};

//! A built scene and what one frame of it does at a given scene time.
struct SRunner
{
	std::shared_ptr<SScene> Scene;
	std::function<void(u32)> Frame;
};

// --- movements ----------------------------------------------------------------------------

enum EMovement
{
	EM_ROTATION,
	EM_FLY_CIRCLE,
	EM_FLY_STRAIGHT
};

//! The behaviour for node i, with the same settings for ours and the engine's: every node
//! gets slightly different values so that no two nodes move alike.
scene::ISceneNodeAnimator* createMovement(EMovement kind, bool ours, scene::ISceneManager* smgr,
                                          u32 i)
{
	const f32 v = (f32)(i % 17);
	switch (kind)
	{
	case EM_ROTATION:
	{
		const core::vector3df speed(0.3f, 0.05f * v, 0.f);
		if (ours)
			return new CDravelAnimatorRotation(0, speed);
		return smgr->createRotationAnimator(speed);
	}
	case EM_FLY_CIRCLE:
	{
		const core::vector3df center(v * 20.f, 0.f, (f32)(i / 17) * 20.f);
		const f32 radius = 10.f + v;
		const f32 speed = 0.001f + 0.0001f * v;
		const core::vector3df direction(0.f, 1.f, 0.1f * v);
		if (ours)
			return new CDravelAnimatorFlyCircle(0, center, radius, speed, direction);
		return smgr->createFlyCircleAnimator(center, radius, speed, direction);
	}
	case EM_FLY_STRAIGHT:
	{
		const core::vector3df start(v, 0.f, (f32)i);
		const core::vector3df end(v + 100.f, 50.f, (f32)i - 30.f);
		const u32 timeForWay = 2000 + 37 * i;
		if (ours)
			return new CDravelAnimatorFlyStraight(0, start, end, timeForWay, true);
		return smgr->createFlyStraightAnimator(start, end, timeForWay, true);
	}
	}
	return 0;
}

//! 1,000 cube nodes with one movement each. With wholeFrame, one frame is the group's
//! OnAnimate (behaviours, transformations); otherwise only the behaviours' animateNode.
SRunner buildMovement(EMovement kind, bool ours, bool wholeFrame)
{
	std::shared_ptr<SScene> scene = std::make_shared<SScene>();
	std::vector<std::pair<scene::ISceneNode*, scene::ISceneNodeAnimator*>> moving;
	for (u32 i = 0; i < MovingNodes; ++i)
	{
		scene::ISceneNode* node = scene->Smgr->addCubeSceneNode(10.f, scene->Group, (s32)i,
		                                                        core::vector3df((f32)i, 0.f, 0.f));
		scene::ISceneNodeAnimator* behaviour = createMovement(kind, ours, scene->Smgr, i);
		node->addAnimator(behaviour);
		behaviour->drop();
		moving.emplace_back(node, behaviour);
	}
	scene::ISceneNode* group = scene->Group;
	if (wholeFrame)
		return {scene, [group](u32 time) { group->OnAnimate(time); }};
	return {scene, [moving](u32 time)
	        {
		        for (const auto& entry : moving)
			        entry.second->animateNode(entry.first, time);
	        }};
}

// --- collision response -------------------------------------------------------------------

//! A room of boxes: a floor of 600 × 600, four walls and 25 pillars. Every box is a
//! collision mesh node, and the world is built the way a scene builds it on its start.
scene::IMetaTriangleSelector* createRoom(scene::ISceneManager* smgr)
{
	scene::IMesh* cube = smgr->getGeometryCreator()->createCubeMesh(core::vector3df(1.f, 1.f, 1.f));
	std::vector<std::pair<core::vector3df, core::vector3df>> boxes = {
	    {{0.f, -5.f, 0.f}, {600.f, 10.f, 600.f}},    {{-300.f, 100.f, 0.f}, {10.f, 200.f, 600.f}},
	    {{300.f, 100.f, 0.f}, {10.f, 200.f, 600.f}}, {{0.f, 100.f, -300.f}, {600.f, 200.f, 10.f}},
	    {{0.f, 100.f, 300.f}, {600.f, 200.f, 10.f}},
	};
	for (s32 x = -2; x <= 2; ++x)
		for (s32 z = -2; z <= 2; ++z)
			boxes.push_back({{x * 100.f, 30.f, z * 100.f}, {30.f, 60.f, 30.f}});

	CDravel3DScene* room = new CDravel3DScene(smgr);
	for (const auto& box : boxes)
	{
		CDravelMeshSceneNode* node =
		    new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, -1, box.first,
		                             core::vector3df(0.f, 0.f, 0.f), box.second, cube);
		node->setCollision(true);
		node->updateAbsolutePosition();
		node->drop();
	}
	cube->drop();
	scene::IMetaTriangleSelector* world = room->createCollisionSelector(true);
	room->drop();
	return world;
}

//! 100 nodes standing in the lanes between the pillars, each walking its own direction
//! every frame (into walls and pillars, where it slides or stops) under gravity.
SRunner buildCollisionResponse(bool ours)
{
	std::shared_ptr<SScene> scene = std::make_shared<SScene>();
	scene::IMetaTriangleSelector* world = createRoom(scene->Smgr);
	const core::vector3df radius(6.f, 12.f, 6.f);
	std::vector<std::pair<scene::ISceneNode*, core::vector3df>> walkers;
	for (u32 i = 0; i < CollidingNodes; ++i)
	{
		const core::vector3df start(-250.f + (f32)(i % 6) * 100.f + (f32)(i / 36) * 8.f, 12.5f,
		                            -250.f + (f32)((i / 6) % 6) * 100.f);
		scene::ISceneNode* node = scene->Smgr->addCubeSceneNode(10.f, scene->Group, (s32)i, start);
		scene::ISceneNodeAnimator* behaviour = 0;
		if (ours)
		{
			CDravelAnimatorCollisionResponse* response =
			    new CDravelAnimatorCollisionResponse(scene->Smgr);
			response->setEllipsoidRadius(radius);
			response->setEllipsoidTranslation(core::vector3df(0.f, 0.f, 0.f));
			response->setWorld(world);
			behaviour = response;
		}
		else
			behaviour = scene->Smgr->createCollisionResponseAnimator(world, node, radius);
		node->addAnimator(behaviour);
		behaviour->drop();
		const f32 heading = (f32)i * 0.7f;
		walkers.emplace_back(node, core::vector3df(std::cos(heading), 0.f, std::sin(heading)));
	}
	world->drop();

	// The first frame only introduces the nodes to their behaviours.
	scene->Group->OnAnimate(0);
	scene::ISceneNode* group = scene->Group;
	return {scene, [group, walkers](u32 time)
	        {
		        for (const auto& walker : walkers)
			        walker.first->setPosition(walker.first->getPosition() + walker.second);
		        group->OnAnimate(time);
	        }};
}

// --- skinned characters -------------------------------------------------------------------

const u32 Bones = 16;
const u32 Rings = 32;
const u32 Segments = 16;
const f32 LastFrame = 60.f;

//! A tube of 512 vertices around a chain of 16 joints that bends and stretches over 60
//! frames; each vertex follows its two nearest joints.
scene::ISkinnedMesh* createCharacterMesh(scene::ISceneManager* smgr)
{
	scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
	scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
	const f32 height = 160.f;
	for (u32 r = 0; r < Rings; ++r)
	{
		const f32 y = height * (f32)r / (f32)(Rings - 1);
		for (u32 s = 0; s < Segments; ++s)
		{
			const f32 a = 2.f * core::PI * (f32)s / (f32)Segments;
			buffer->Vertices_Standard.push_back(video::S3DVertex(
			    10.f * std::cos(a), y, 10.f * std::sin(a), std::cos(a), 0.f, std::sin(a),
			    video::SColor(0xffffffff), (f32)s / Segments, (f32)r / Rings));
		}
	}
	for (u32 r = 0; r + 1 < Rings; ++r)
	{
		for (u32 s = 0; s < Segments; ++s)
		{
			const u16 a = (u16)(r * Segments + s);
			const u16 b = (u16)(r * Segments + (s + 1) % Segments);
			const u16 c = (u16)(a + Segments);
			const u16 d = (u16)(b + Segments);
			for (u16 index : {a, c, b, b, c, d})
				buffer->Indices.push_back(index);
		}
	}
	buffer->recalculateBoundingBox();

	std::vector<scene::ISkinnedMesh::SJoint*> joints;
	const f32 boneLength = height / (f32)Bones;
	for (u32 j = 0; j < Bones; ++j)
	{
		scene::ISkinnedMesh::SJoint* joint = mesh->addJoint(j ? joints.back() : 0);
		joint->Name = ("bone" + std::to_string(j)).c_str();
		joint->LocalMatrix.setTranslation(core::vector3df(0.f, j ? boneLength : 0.f, 0.f));
		for (f32 frame : {0.f, 20.f, 40.f, LastFrame})
		{
			scene::ISkinnedMesh::SRotationKey* turn = mesh->addRotationKey(joint);
			turn->frame = frame;
			turn->rotation.set(core::vector3df(0.f, 0.1f * (f32)j, 0.2f * std::sin(frame * 0.1f)));
		}
		for (f32 frame : {0.f, LastFrame * 0.5f, LastFrame})
		{
			scene::ISkinnedMesh::SPositionKey* move = mesh->addPositionKey(joint);
			move->frame = frame;
			move->position.set(0.f, j ? boneLength * (1.f + 0.1f * std::sin(frame)) : 0.f, 0.f);
		}
		joints.push_back(joint);
	}
	for (u32 v = 0; v < buffer->Vertices_Standard.size(); ++v)
	{
		const f32 along = buffer->Vertices_Standard[v].Pos.Y / boneLength;
		const u32 first = std::min((u32)along, Bones - 1);
		const u32 second = std::min(first + 1, Bones - 1);
		const f32 blend = first == second ? 0.f : along - (f32)first;
		for (const auto& part : {std::make_pair(first, 1.f - blend), std::make_pair(second, blend)})
		{
			if (part.second <= 0.f)
				continue;
			scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(joints[part.first]);
			weight->buffer_id = 0;
			weight->vertex_id = v;
			weight->strength = part.second;
		}
	}
	mesh->setAnimationSpeed(30.f);
	mesh->finalize();
	return mesh;
}

//! 100 characters sharing one skinned mesh, each at its own frame of a loop over all 60
//! frames at 30 frames per second. One frame is the scene manager's drawAll on a null
//! device: the nodes are animated, registered and drawn.
SRunner buildSkinnedCharacters(bool ours)
{
	std::shared_ptr<SScene> scene = std::make_shared<SScene>();
	scene::ISkinnedMesh* mesh = createCharacterMesh(scene->Smgr);
	scene->Smgr->addCameraSceneNode(0, core::vector3df(0.f, 80.f, -600.f),
	                                core::vector3df(0.f, 80.f, 0.f));
	for (u32 i = 0; i < Characters; ++i)
	{
		const core::vector3df position((f32)(i % 10) * 40.f - 200.f, 0.f, (f32)(i / 10) * 40.f);
		scene::IAnimatedMeshSceneNode* node = 0;
		if (ours)
		{
			node = new scene::CDravelAnimatedMeshSceneNode(
			    scene->Group, scene->Smgr, (s32)i, position, core::vector3df(0.f, 0.f, 0.f),
			    core::vector3df(1.f, 1.f, 1.f), mesh, device()->getTimer());
			node->drop();
			node->setAnimationSpeed(30.f / 1000.f);
		}
		else
		{
			node = scene->Smgr->addAnimatedMeshSceneNode(mesh, scene->Group, (s32)i, position);
			node->setAnimationSpeed(30.f);
		}
		node->setFrameLoop(0, (s32)LastFrame);
		node->setLoopMode(true);
		node->setCurrentFrame((f32)(i % 60));
		node->setAutomaticCulling(scene::EAC_OFF);
	}
	mesh->drop();

	scene::ISceneManager* smgr = scene->Smgr;
	return {scene, [smgr](u32 time)
	        {
		        device()->getTimer()->setTime(time);
		        smgr->drawAll();
	        }};
}

//! Our scene and the engine's, frame after frame in alternating order, each frame timed on
//! its own; the medians of the frame times resist the moments the machine is busy. The
//! scene built first gets the heap in a different state, which moves the figures by a few
//! percent: each benchmark therefore runs in both building orders.
void Paired(benchmark::State& state, const std::function<SRunner(bool)>& build, bool oursFirst)
{
	SRunner runners[2];
	runners[oursFirst ? 0 : 1] = build(oursFirst);
	runners[oursFirst ? 1 : 0] = build(!oursFirst);
	std::vector<double> frames[2];
	u32 time = 0;
	for (auto _ : state)
	{
		time += FrameMs;
		for (u32 turn = 0; turn < 2; ++turn)
		{
			const u32 which = (time / FrameMs + turn) % 2;
			const auto start = std::chrono::steady_clock::now();
			runners[which].Frame(time);
			const auto end = std::chrono::steady_clock::now();
			frames[which].push_back(std::chrono::duration<double, std::micro>(end - start).count());
		}
		benchmark::ClobberMemory();
	}
	const double ours = median(frames[0]);
	const double engine = median(frames[1]);
	state.counters["ours_us"] = ours;
	state.counters["engine_us"] = engine;
	state.counters["ratio"] = engine > 0. ? ours / engine : 0.;
}

// --- summary ------------------------------------------------------------------------------

//! The console output, then the medians of each benchmark's counters over its repetitions.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run& run : runs)
		{
			if (run.error_occurred || run.run_type != Run::RT_Iteration)
				continue;
			SFigures& figures = Figures[run.run_name.function_name];
			for (const char* name : {"ours_us", "engine_us", "ratio"})
			{
				auto counter = run.counters.find(name);
				if (counter != run.counters.end())
					figures[name].push_back(counter->second.value);
			}
		}
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		printf("\n%-44s %14s %16s %16s\n", "median of repetitions", "ours us/frame",
		       "engine us/frame", "ratio ours/engine");
		// Both building orders of a benchmark, and their mean.
		std::map<std::string, std::vector<double>> both[3];
		for (auto& entry : Figures)
		{
			const double figures[3] = {median(entry.second["ours_us"]),
			                           median(entry.second["engine_us"]),
			                           median(entry.second["ratio"])};
			printf("%-44s %14.2f %16.2f %16.3f\n", entry.first.c_str(), figures[0], figures[1],
			       figures[2]);
			const std::string base = entry.first.substr(0, entry.first.rfind('/'));
			for (int i = 0; i < 3; ++i)
				both[i][base].push_back(figures[i]);
		}
		printf("\n%-44s %14s %16s %16s\n", "mean of both building orders", "ours us/frame",
		       "engine us/frame", "ratio ours/engine");
		for (auto& entry : both[2])
		{
			printf("%-44s %14.2f %16.2f %16.3f\n", entry.first.c_str(), mean(both[0][entry.first]),
			       mean(both[1][entry.first]), mean(entry.second));
		}
		fflush(stdout);
	}

private:
	typedef std::map<std::string, std::vector<double>> SFigures;
	std::map<std::string, SFigures> Figures;
};

void registerPaired(const std::string& name, const std::function<SRunner(bool)>& build)
{
	for (bool oursFirst : {true, false})
	{
		const std::string full = name + (oursFirst ? "/ours-built-first" : "/engine-built-first");
		benchmark::RegisterBenchmark(full.c_str(), Paired, build, oursFirst)
		    ->Unit(benchmark::kMicrosecond);
	}
}

void registerBenchmarks()
{
	const std::pair<const char*, EMovement> movements[] = {
	    {"Rotation", EM_ROTATION},
	    {"FlyCircle", EM_FLY_CIRCLE},
	    {"FlyStraight", EM_FLY_STRAIGHT},
	};
	for (const auto& movement : movements)
	{
		for (bool wholeFrame : {true, false})
		{
			const EMovement kind = movement.second;
			registerPaired(std::string(movement.first) + (wholeFrame ? "/frame" : "/animateNode"),
			               [kind, wholeFrame](bool ours)
			               { return buildMovement(kind, ours, wholeFrame); });
		}
	}
	registerPaired("CollisionResponse", buildCollisionResponse);
	registerPaired("SkinnedCharacters", buildSkinnedCharacters);
}
} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	if (!device())
	{
		fprintf(stderr, "bench-behaviours: could not create a null engine device\n");
		return 1;
	}
	registerBenchmarks();
	CRatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	device()->drop();
	return 0;
}
