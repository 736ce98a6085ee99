// Cost of scripts against the same work done in C++, in the same run:
//  - one frame of a frame handler that reads and writes the position of 1,000 nodes through
//    the script API (the property functions a document uses: get "Position", set it with
//    three numbers; and a variant that writes through the position function that skips
//    collision), against the same loop in C++ on the engine (getPosition / setPosition on
//    the same nodes). The handler is registered by the script with tnvRegisterOnFrameEvent
//    and called the way the player calls it each frame. A third variant does in C++ what
//    the property functions do underneath (export the node's attributes, find the
//    position, import them back) to show how much of the cost is the engine's attributes,
//    and a fourth calls two natives per node that do next to nothing (the child count), the
//    least any handler calling two functions per node can cost; a fifth only loops over
//    the handles.
//  - an empty script handler called through the script host (callFunction) against the
//    same function called directly on the virtual machine (push root, get, push this,
//    call, restore the top), in batches of calls.
// The two sides run in turn, frame after frame, so that both meet the same load on the
// machine; the medians of their times and the ratio script / C++ are reported as counters
// and, after the run, the medians over the repetitions.
//
// Usage: bench-scripting [benchmark options], e.g. --benchmark_repetitions=3
#include "runtime/CScriptHandlers.h"
#include "scripting/CSquirrelScriptEngine.h"
#include "scripting/ScriptApi.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>
#include <tsq.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace irr;

namespace
{
const u32 NodeCount = 1000;
//! Empty handler calls timed together, so that the clock's own cost does not count.
const u32 CallBatch = 200;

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

//! A script engine as the player creates it, on a scene manager of its own holding 1,000
//! empty nodes named n0 to n999 under a group node.
struct SScriptScene
{
	SScriptScene()
	{
		Smgr = device()->getSceneManager()->createNewSceneManager(false);
		scene::ISceneNode* group = Smgr->addEmptySceneNode();
		for (u32 i = 0; i < NodeCount; ++i)
		{
			scene::ISceneNode* node = Smgr->addEmptySceneNode(group, (s32)i);
			node->setPosition(core::vector3df((f32)i, 0.f, 0.f));
			node->setName(("n" + std::to_string(i)).c_str());
			Nodes.push_back(node);
		}
		Engine = new CSquirrelScriptEngine(device(), 0, true, true);
		registerPlayerScriptApi(Engine);
		Engine->setSceneManager(Smgr);
	}
	~SScriptScene()
	{
		Engine->drop();
		Smgr->drop();
	}
	SScriptScene(const SScriptScene&) = delete;
	SScriptScene& operator=(const SScriptScene&) = delete;

	//! Runs a script; false (with a line on stderr) when it fails.
	bool run(const c8* code)
	{
		if (Engine->executeCode(code))
			return true;
		fprintf(stderr, "bench-scripting: a setup script failed\n");
		return false;
	}

	scene::ISceneManager* Smgr;
	std::vector<scene::ISceneNode*> Nodes;
	CSquirrelScriptEngine* Engine;
	CScriptHandlers Handlers;
};

//! Finds the nodes by name once, into a script array of handles, and registers a frame
//! handler moving each of them by 0.01 along x.
const c8* const NodeScript = R"(
nodes <- [];
for (local i = 0; i < 1000; i++)
	nodes.append(tnvGetSceneNodeFromName("n" + i));
function onFrameProperty()
{
	foreach (node in nodes)
	{
		local p = tnvGetSceneNodeProperty(node, "Position");
		tnvSetSceneNodeProperty(node, "Position", p.x + 0.01, p.y, p.z);
	}
}
function onFrameWithoutCollision()
{
	foreach (node in nodes)
	{
		local p = tnvGetSceneNodeProperty(node, "Position");
		tnvSetSceneNodePositionWithoutCollision(node, p.x + 0.01, p.y, p.z);
	}
}
function onFrameCheapCalls()
{
	foreach (node in nodes)
	{
		tnvGetSceneNodeChildCount(node);
		tnvGetSceneNodeChildCount(node);
	}
}
function onFrameEmptyLoop()
{
	foreach (node in nodes)
	{
	}
}
function onEmpty()
{
}
)";

enum EScriptSide
{
	//! get and set through the property functions
	ESS_PROPERTY,
	//! get through the property function, set without collision
	ESS_WITHOUT_COLLISION,
	//! the property functions' work in C++: attribute export and import
	ESS_ATTRIBUTES_IN_CPP,
	//! two natives per node that cost next to nothing (the child count): the least a
	//! handler calling two functions per node can cost; it moves nothing
	ESS_CHEAP_CALLS,
	//! the loop over the handles alone, calling nothing
	ESS_EMPTY_LOOP
};

void cppFrame(const std::vector<scene::ISceneNode*>& nodes)
{
	const core::vector3df step(0.01f, 0.f, 0.f);
	for (scene::ISceneNode* node : nodes)
		node->setPosition(node->getPosition() + step);
}

void attributesFrame(const std::vector<scene::ISceneNode*>& nodes)
{
	io::IFileSystem* files = device()->getFileSystem();
	video::IVideoDriver* driver = device()->getVideoDriver();
	for (scene::ISceneNode* node : nodes)
	{
		io::IAttributes* read = files->createEmptyAttributes(driver);
		node->serializeAttributes(read, 0);
		const core::vector3df p = read->getAttributeAsVector3d("Position");
		read->drop();
		io::IAttributes* write = files->createEmptyAttributes(driver);
		node->serializeAttributes(write, 0);
		write->setAttribute("Position", p + core::vector3df(0.01f, 0.f, 0.f));
		node->deserializeAttributes(write, 0);
		write->drop();
	}
}

//! Times `a` and `b` in turn, alternating which goes first; reports their medians and the
//! ratio a / b.
void timePaired(benchmark::State& state, const std::function<void()>& a,
                const std::function<void()>& b, double divisor)
{
	std::vector<double> times[2];
	u32 round = 0;
	for (auto _ : state)
	{
		for (u32 turn = 0; turn < 2; ++turn)
		{
			const u32 which = (round + turn) % 2;
			const auto start = std::chrono::steady_clock::now();
			(which == 0 ? a : b)();
			const auto end = std::chrono::steady_clock::now();
			times[which].push_back(std::chrono::duration<double, std::micro>(end - start).count() /
			                       divisor);
		}
		++round;
		benchmark::ClobberMemory();
	}
	const double script = median(times[0]);
	const double cpp = median(times[1]);
	state.counters["script_us"] = script;
	state.counters["cpp_us"] = cpp;
	state.counters["ratio"] = cpp > 0. ? script / cpp : 0.;
}

void FrameHandler(benchmark::State& state, EScriptSide side)
{
	SScriptScene scene;
	if (!scene.run(NodeScript))
	{
		state.SkipWithError("setup script failed");
		return;
	}
	std::function<void()> script;
	if (side == ESS_ATTRIBUTES_IN_CPP)
		script = [&scene] { attributesFrame(scene.Nodes); };
	else
	{
		const c8* const names[] = {"onFrameProperty", "onFrameWithoutCollision", 0,
		                           "onFrameCheapCalls", "onFrameEmptyLoop"};
		const c8* handler = names[side];
		scene.run((std::string("tnvRegisterOnFrameEvent(\"") + handler + "\");").c_str());
		script = [&scene]
		{
			bool inFrame = false;
			scene.Handlers.callFrameFunction(scene.Engine, inFrame);
		};
	}
	timePaired(
	    state, script, [&scene] { cppFrame(scene.Nodes); }, 1.);
	// The handler must have moved every node as far as the C++ loop did.
	const f32 x = scene.Nodes.back()->getPosition().X;
	if (side != ESS_CHEAP_CALLS && side != ESS_EMPTY_LOOP && !(x > (f32)(NodeCount - 1)))
		state.SkipWithError("the frame handler did not move the nodes");
}

void EmptyHandler(benchmark::State& state)
{
	SScriptScene scene;
	if (!scene.run(NodeScript))
	{
		state.SkipWithError("setup script failed");
		return;
	}
	CSquirrelScriptEngine* engine = scene.Engine;
	TsqVM* vm = engine->getVM();
	bool failed = false;
	auto host = [engine, &failed]
	{
		for (u32 i = 0; i < CallBatch; ++i)
			failed |= !engine->callFunction("onEmpty");
	};
	auto direct = [vm, &failed]
	{
		for (u32 i = 0; i < CallBatch; ++i)
		{
			const TsqInteger top = tsq_get_top(vm);
			tsq_push_root_table(vm);
			tsq_push_string(vm, "onEmpty", -1);
			if (TSQ_SUCCEEDED(tsq_get(vm, -2)))
			{
				tsq_push_root_table(vm);
				failed |= TSQ_FAILED(tsq_call(vm, 1, TSQ_TRUE, TSQ_TRUE));
			}
			else
				failed = true;
			tsq_set_top(vm, top);
		}
	};
	// Per call, in microseconds.
	timePaired(state, host, direct, (double)CallBatch);
	if (failed)
		state.SkipWithError("a call of the empty handler failed");
}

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
			for (const char* name : {"script_us", "cpp_us", "ratio"})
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
		printf("\n%-40s %14s %14s %14s\n", "median of repetitions", "script us", "C++ us", "ratio");
		for (auto& entry : Figures)
		{
			printf("%-40s %14.3f %14.3f %14.2f\n", entry.first.c_str(),
			       median(entry.second["script_us"]), median(entry.second["cpp_us"]),
			       median(entry.second["ratio"]));
		}
		printf("(frame handlers: us per frame of 1,000 nodes, goal ratio <= 5; empty handler: "
		       "us per call, host / direct, goal ratio <= 1.5)\n");
		fflush(stdout);
	}

private:
	typedef std::map<std::string, std::vector<double>> SFigures;
	std::map<std::string, SFigures> Figures;
};
} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	if (!device())
	{
		fprintf(stderr, "bench-scripting: could not create a null engine device\n");
		return 1;
	}
	benchmark::RegisterBenchmark("FrameHandler/property", FrameHandler, ESS_PROPERTY)
	    ->Unit(benchmark::kMicrosecond);
	benchmark::RegisterBenchmark("FrameHandler/without-collision", FrameHandler,
	                             ESS_WITHOUT_COLLISION)
	    ->Unit(benchmark::kMicrosecond);
	benchmark::RegisterBenchmark("FrameHandler/attributes-in-cpp", FrameHandler,
	                             ESS_ATTRIBUTES_IN_CPP)
	    ->Unit(benchmark::kMicrosecond);
	benchmark::RegisterBenchmark("FrameHandler/cheap-calls", FrameHandler, ESS_CHEAP_CALLS)
	    ->Unit(benchmark::kMicrosecond);
	benchmark::RegisterBenchmark("FrameHandler/empty-loop", FrameHandler, ESS_EMPTY_LOOP)
	    ->Unit(benchmark::kMicrosecond);
	benchmark::RegisterBenchmark("EmptyHandler/host-vs-direct", EmptyHandler)
	    ->Unit(benchmark::kMicrosecond);
	CRatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	device()->drop();
	return 0;
}
