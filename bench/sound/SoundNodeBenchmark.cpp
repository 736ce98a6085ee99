// The per-frame cost of 64 looping positional sounds kept by 3D sound nodes in a scene
// against the same 64 sounds started directly through the sound engine. A frame is what
// the player does for them: animate the scene (the nodes only) and move the listener,
// which runs the engine's update. OpenAL Soft mixes to its null output unless
// ALSOFT_CONF names another configuration, so this runs without a sound card.
#include "nodes/CDravel3DSoundSceneNode.h"
#include "sound/ISoundEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace irr;

namespace
{
const int SoundCount = 64;
const char* const LoopName = "loop.wav";

//! Points OpenAL Soft at its null output unless the caller chose a configuration. Built
//! before main, ahead of the first OpenAL call of the process; removes its file at exit.
struct SNullOutput
{
	std::string Path;
	SNullOutput()
	{
		if (getenv("ALSOFT_CONF"))
			return;
		Path = "/tmp/tenvara-bench-sound-nodes-" + std::to_string(getpid()) + ".conf";
		std::ofstream(Path) << "[general]\ndrivers = null\nchannels = stereo\nfrequency = 44100\n";
		setenv("ALSOFT_CONF", Path.c_str(), 1);
		unsetenv("ALSOFT_DRIVERS");
	}
	~SNullOutput()
	{
		if (!Path.empty())
			std::remove(Path.c_str());
	}
};
const SNullOutput NullOutput;

//! Half a second of a mono 16-bit tone as a wave file: decoded whole, never streamed.
std::vector<u8> makeLoop()
{
	const u32 rate = 22050;
	const u32 samples = rate / 2;
	std::vector<u8> file;
	const auto put32 = [&](u32 v)
	{
		for (u32 i = 0; i < 4; ++i)
			file.push_back((u8)(v >> (8 * i)));
	};
	const auto put16 = [&](u32 v)
	{
		file.push_back((u8)v);
		file.push_back((u8)(v >> 8));
	};
	const auto tag = [&](const char* four) { file.insert(file.end(), four, four + 4); };
	tag("RIFF");
	put32(36 + samples * 2);
	tag("WAVE");
	tag("fmt ");
	put32(16);
	put16(1);
	put16(1);
	put32(rate);
	put32(rate * 2);
	put16(2);
	put16(16);
	tag("data");
	put32(samples * 2);
	for (u32 i = 0; i < samples; ++i)
		put16((u32)(u16)(s16)(8000.f * sinf(2.f * core::PI * 440.f * (f32)i / (f32)rate)));
	return file;
}

//! The sound engine with the loop added; null (and the benchmark skipped) without output.
sound::ISoundEngine* createEngineWithLoop(benchmark::State& state)
{
	sound::ISoundEngine* engine = sound::createSoundEngine();
	if (!engine)
	{
		state.SkipWithError("no sound output could be opened");
		return 0;
	}
	const std::vector<u8> loop = makeLoop();
	engine->addSoundSourceFromMemory(loop.data(), (u32)loop.size(), LoopName);
	return engine;
}

//! Where sound i stands: on a ring around the origin.
core::vector3df placeOf(int i)
{
	const f32 angle = 2.f * core::PI * (f32)i / (f32)SoundCount;
	return core::vector3df(20.f * cosf(angle), 2.f, 20.f * sinf(angle));
}

//! The listener walking a slow circle inside the ring, one step per frame.
void moveListener(sound::ISoundEngine* engine, u32 frame)
{
	const f32 angle = 0.01f * (f32)frame;
	const core::vector3df position(5.f * cosf(angle), 3.f, 5.f * sinf(angle));
	const core::vector3df look(-sinf(angle), 0.f, cosf(angle));
	engine->setListener(position, look, core::vector3df(0.f, 1.f, 0.f),
	                    core::vector3df(0.f, 1.f, 0.f));
}

void BM_LoopingSoundsDirect(benchmark::State& state)
{
	sound::ISoundEngine* engine = createEngineWithLoop(state);
	if (!engine)
		return;
	std::vector<sound::ISound*> sounds;
	for (int i = 0; i < SoundCount; ++i)
		if (sound::ISound* s = engine->play3D(LoopName, placeOf(i), true, false, true))
			sounds.push_back(s);
	u32 frame = 0;
	for (auto _ : state)
		moveListener(engine, ++frame);
	state.counters["playing"] = (double)sounds.size();
	for (sound::ISound* s : sounds)
	{
		s->stop();
		s->drop();
	}
	engine->drop();
}

void BM_LoopingSoundNodes(benchmark::State& state)
{
	sound::ISoundEngine* engine = createEngineWithLoop(state);
	if (!engine)
		return;
	SIrrlichtCreationParameters p;
	p.DriverType = video::EDT_NULL;
	p.LoggingLevel = ELL_NONE;
	IrrlichtDevice* device = createDeviceEx(p);
	scene::ISceneManager* smgr = device->getSceneManager();
	std::vector<CDravel3DSoundSceneNode*> nodes;
	for (int i = 0; i < SoundCount; ++i)
	{
		CDravel3DSoundSceneNode* node =
		    new CDravel3DSoundSceneNode(smgr->getRootSceneNode(), smgr, i, engine);
		node->setPosition(placeOf(i));
		node->setSoundFileName(LoopName);
		node->setPlayMode(CDravel3DSoundSceneNode::EPM_LOOPING);
		nodes.push_back(node);
		node->drop();
	}
	// The first frame starts the sounds; the timed frames keep them going.
	u32 now = 1000;
	smgr->getRootSceneNode()->OnAnimate(now);
	int playing = 0;
	for (CDravel3DSoundSceneNode* node : nodes)
		playing += node->getCurrentSound() ? 1 : 0;
	u32 frame = 0;
	for (auto _ : state)
	{
		now += 16;
		smgr->getRootSceneNode()->OnAnimate(now);
		moveListener(engine, ++frame);
	}
	state.counters["playing"] = playing;
	smgr->clear();
	device->drop();
	engine->drop();
}

} // end anonymous namespace

BENCHMARK(BM_LoopingSoundsDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopingSoundNodes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
