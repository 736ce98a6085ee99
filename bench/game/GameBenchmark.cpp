// Per-frame cost of game characters and their share of a drawn frame:
//  - 100, 300 and 1,000 characters of two teams in one arena (the same density: the arena
//    grows with their number), half standing, half patrolling, each looking for the other
//    team within 200 units, walking to enemies farther than its weapon range of 40 and
//    attacking the nearer ones: one frame is the OnAnimate of the arena's group node (the
//    characters' behaviours and their transformation updates);
//  - every character of the arena asking for its enemy in one frame, through the character
//    index and through a walk of the whole tree (what every search did before the index);
//  - one whole frame (animation and drawing) of the arena with 100 characters on the
//    software renderer, when an X display is there (run it under xvfb-run).
// The attack list holds a shot that only counts, so the figures are the characters' own.
// After the run a summary gives the characters' share of the drawn frame at 100 characters
// and the growth of the frame cost from 100 to 300 and 1,000 characters against n log n.
//
// Usage: bench-game [benchmark options]
#include "actions/CTNActionHandler.h"
#include "actions/CTNActionShoot.h"
#include "behaviours/CDravelAnimatorGameAI.h"
#include "behaviours/CGameCharacterIndex.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace irr;

namespace
{
//! Scene time between two frames, in ms.
const u32 FrameMs = 16;
//! Frames run before measuring, so that the characters are spread over their states.
const u32 WarmUpFrames = 300;
const u32 DrawnCharacters = 100;

IrrlichtDevice* Device = 0;
bool CanDraw = false;
//! Mean ms per iteration of each benchmark, by name, for the summary.
std::map<std::string, double> Results;

//! The attack: its weapon range makes characters walk to enemies that are farther, and
//! firing only counts.
class CCountingShot : public CTNActionShoot
{
public:
	void execute(scene::ISceneNode*, scene::ISceneManager*) override { ++Fired; }
	static u64 Fired;
};
u64 CCountingShot::Fired = 0;

//! count characters on cube nodes in a square of 1,600 square units per character.
struct SArena
{
	SArena(u32 count, bool draw)
	{
		Device->getTimer()->stop();
		Device->getTimer()->setTime(Time);
		Smgr = Device->getSceneManager()->createNewSceneManager(false);
		Group = Smgr->addEmptySceneNode();
		Side = 40.f * std::sqrt((f32)count);
		std::mt19937 random(count);
		std::uniform_real_distribution<f32> place(-Side / 2.f, Side / 2.f);
		CTNActionHandler* attack = new CTNActionHandler();
		CCountingShot* shot = new CCountingShot();
		shot->WeaponRange = 40.f;
		attack->addAction(shot);
		shot->drop();
		for (u32 i = 0; i < count; ++i)
		{
			scene::ISceneNode* node = Smgr->addCubeSceneNode(
			    10.f, Group, -1, core::vector3df(place(random), 0.f, place(random)));
			node->setMaterialFlag(video::EMF_LIGHTING, false);
			CDravelAnimatorGameAI* character = new CDravelAnimatorGameAI(Smgr);
			const bool red = i % 2 == 0;
			character->setMode(red ? CDravelAnimatorGameAI::ModeStandStill
			                       : CDravelAnimatorGameAI::ModePatrol);
			character->setTags(red ? "red" : "blue");
			character->setAttacksActorsWithTags(red ? "blue" : "red");
			character->setActionOnAttack(attack);
			character->setRandomSeed(i + 1);
			node->addAnimator(character);
			character->drop();
			Characters.push_back(character);
		}
		attack->drop();
		if (draw)
			Smgr->addCameraSceneNode(0, core::vector3df(0.f, Side * 0.8f, -Side * 0.8f),
			                         core::vector3df(0.f, 0.f, 0.f));
		for (u32 i = 0; i < WarmUpFrames; ++i)
			animate();
	}
	~SArena() { Smgr->drop(); }
	SArena(const SArena&) = delete;
	SArena& operator=(const SArena&) = delete;

	void animate()
	{
		Time += FrameMs;
		Group->OnAnimate(Time);
	}
	void drawFrame()
	{
		Time += FrameMs;
		Device->getTimer()->setTime(Time);
		video::IVideoDriver* driver = Device->getVideoDriver();
		driver->beginScene(true, true, video::SColor(255, 40, 40, 60));
		Smgr->drawAll();
		driver->endScene();
	}

	scene::ISceneManager* Smgr;
	scene::ISceneNode* Group;
	std::vector<CDravelAnimatorGameAI*> Characters;
	f32 Side;
	u32 Time = 1000;
};

//! Times the loop with the steady clock and notes the mean ms per iteration.
template <typename Body>
void timeLoop(benchmark::State& state, const std::string& name, Body body)
{
	u64 iterations = 0;
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
	{
		body();
		++iterations;
	}
	const double ms =
	    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
	const double perIteration = iterations ? ms / (double)iterations : 0.;
	Results[name] = perIteration;
	state.counters["ms_per_frame"] = perIteration;
}

void BM_Characters(benchmark::State& state)
{
	const u32 count = (u32)state.range(0);
	SArena arena(count, false);
	const u64 firedBefore = CCountingShot::Fired;
	const u32 timeBefore = arena.Time;
	timeLoop(state, "characters/" + std::to_string(count), [&] { arena.animate(); });
	u32 walking = 0, attacking = 0;
	for (CDravelAnimatorGameAI* character : arena.Characters)
	{
		walking += character->getState() == CDravelAnimatorGameAI::StateWalking ? 1u : 0u;
		attacking += character->getState() == CDravelAnimatorGameAI::StateAttacking ? 1u : 0u;
	}
	const double frames = (double)(arena.Time - timeBefore) / FrameMs;
	state.counters["us_per_character"] =
	    Results["characters/" + std::to_string(count)] * 1000. / count;
	state.counters["shots_per_s"] =
	    frames > 0 ? (double)(CCountingShot::Fired - firedBefore) / (frames * FrameMs / 1000.) : 0.;
	state.counters["walking"] = walking;
	state.counters["attacking"] = attacking;
}
BENCHMARK(BM_Characters)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

//! Every character of the arena asks for its enemy in one frame.
void searchAll(benchmark::State& state, bool throughIndex)
{
	const u32 count = (u32)state.range(0);
	SArena arena(count, false);
	CGameCharacterIndex* index = CGameCharacterIndex::createFor(arena.Smgr);
	u64 found = 0;
	const std::string name =
	    std::string(throughIndex ? "index/" : "treewalk/") + std::to_string(count);
	timeLoop(state, name,
	         [&]
	         {
		         arena.Time += FrameMs;
		         for (CDravelAnimatorGameAI* character : arena.Characters)
		         {
			         const core::vector3df pos = character->getNode()->getAbsolutePosition();
			         scene::ISceneNode* enemy =
			             throughIndex
			                 ? index->findNearest(character, pos, character->getActivationRadius(),
			                                      arena.Time)
			                 : CGameCharacterIndex::findByTreeWalk(
			                       arena.Smgr, character, pos, character->getActivationRadius());
			         found += enemy ? 1u : 0u;
		         }
	         });
	benchmark::DoNotOptimize(found);
	index->drop();
}

void BM_SearchThroughIndex(benchmark::State& state)
{
	searchAll(state, true);
}
void BM_SearchByTreeWalk(benchmark::State& state)
{
	searchAll(state, false);
}
BENCHMARK(BM_SearchThroughIndex)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchByTreeWalk)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DrawArena(benchmark::State& state)
{
	if (!CanDraw)
	{
		state.SkipWithError("no X display: run under xvfb-run");
		return;
	}
	SArena arena(DrawnCharacters, true);
	timeLoop(state, "draw/" + std::to_string(DrawnCharacters), [&] { arena.drawFrame(); });
}
BENCHMARK(BM_DrawArena)->Unit(benchmark::kMicrosecond);

void printSummary()
{
	const double c100 = Results["characters/100"];
	const double c300 = Results["characters/300"];
	const double c1000 = Results["characters/1000"];
	printf("\nGame characters, ms per frame: 100: %.4f, 300: %.4f, 1000: %.4f\n", c100, c300,
	       c1000);
	if (c100 > 0.)
	{
		const double nlogn300 = 300. * std::log(300.) / (100. * std::log(100.));
		const double nlogn1000 = 1000. * std::log(1000.) / (100. * std::log(100.));
		printf("Growth from 100: x%.2f at 300 (n log n: x%.2f), x%.2f at 1000 (n log n: x%.2f)\n",
		       c300 / c100, nlogn300, c1000 / c100, nlogn1000);
	}
	for (const char* kind : {"index", "treewalk"})
		printf("Every character searching once (%s), ms: 100: %.4f, 300: %.4f, 1000: %.4f\n", kind,
		       Results[std::string(kind) + "/100"], Results[std::string(kind) + "/300"],
		       Results[std::string(kind) + "/1000"]);
	const double drawn = Results["draw/100"];
	if (drawn > 0.)
		printf("Drawn frame of the arena with 100 characters: %.4f ms; the characters' share: "
		       "%.1f %%\n",
		       drawn, 100. * c100 / drawn);
}
} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	SIrrlichtCreationParameters params;
	params.LoggingLevel = ELL_NONE;
	const char* display = getenv("DISPLAY");
	if (display && *display)
	{
		params.DriverType = video::EDT_BURNINGSVIDEO;
		params.WindowSize = core::dimension2du(800, 600);
		params.Bits = 32;
		Device = createDeviceEx(params);
		CanDraw = Device != 0;
	}
	if (!Device)
	{
		params.DriverType = video::EDT_NULL;
		Device = createDeviceEx(params);
	}
	if (!Device)
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	printSummary();
	Device->drop();
	return 0;
}
