// 3D sound node: payload field by field, properties, cloning, play modes without a sound
// engine, and the real OpenAL Soft engine writing its output to a wave file.
#include "NodeTestSupport.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravel3DSoundSceneNode.h"
#include "nodes/CDravelNodeFactory.h"
#include "sound/ISoundEngine.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

using namespace irr;
using namespace nodetest;

namespace
{
class SoundNode : public ::testing::Test
{
protected:
	scene::ISceneNode* root() { return Device.smgr()->getRootSceneNode(); }
	// Builds a node with id 7 under the root, with no sound engine unless one is passed, and drops
	// the constructor's reference so the root keeps it.
	CDravel3DSoundSceneNode* addNode(sound::ISoundEngine* engine = 0)
	{
		CDravel3DSoundSceneNode* node =
		    new CDravel3DSoundSceneNode(root(), Device.smgr(), 7, engine);
		node->drop();
		return node;
	}
	// Returns a new attribute set holding the node's properties; the caller must drop it.
	io::IAttributes* properties(scene::ISceneNode* node)
	{
		io::IAttributes* a = Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
		node->serializeAttributes(a);
		return a;
	}
	CTestDevice Device;
};

//! Payload with every field set away from its default, in stored order.
SBytes sampleRecord(const char* name)
{
	// The name is stored as a u32 length followed by its bytes, with no terminator.
	const u32 length = (u32)strlen(name);
	SBytes body;
	// The six floats are the bounding box, minimum corner then maximum corner.
	body.f32v(-1.f).f32v(-2.f).f32v(-3.f).f32v(4.f).f32v(5.f).f32v(6.f);
	body.u32v(length).raw(name, length);
	body.f32v(12.5f); // 3D radius
	body.f32v(900.f); // maximum distance
	body.u32v(1);     // play mode: random
	body.u8v(1);      // stored flag
	body.u32v(7000);  // maximum interval
	body.u32v(250);   // minimum interval
	body.f32v(0.25f); // volume
	body.u8v(1);      // play as 2D
	body.u32v(0);     // reserved
	SBytes record;
	// Framing: u16 tag 10, u32 body length, the body, then the trailing marker. For
	// "sounds/bird.ogg" the body is 24 box bytes, 4 length bytes, 15 name bytes and 30 bytes of
	// fields, 73 in all.
	record.u16v(10).u32v((u32)body.data.size()).raw(body.data.data(), body.data.size());
	record.u32v((u32)TrailingMarker);
	return record;
}
} // namespace

TEST_F(SoundNode, DefaultsAndTypeCode)
{
	CDravel3DSoundSceneNode* node = addNode();
	EXPECT_EQ(DravelNodeType::Sound3D, node->getType());
	EXPECT_EQ(scene::EAC_OFF, node->getAutomaticCulling());
	EXPECT_EQ(CDravel3DSoundSceneNode::EPM_LOOPING, node->getPlayMode());
	EXPECT_FLOAT_EQ(100.f, node->getRadius());
	EXPECT_FLOAT_EQ(-1.f, node->getMaxDistance());
	EXPECT_FLOAT_EQ(1.f, node->getVolume());
	EXPECT_EQ(1000, node->getMinInterval());
	EXPECT_EQ(5000, node->getMaxInterval());
	EXPECT_FALSE(node->getPlayAs2D());
	EXPECT_EQ(core::aabbox3df(-2.5f, -2.5f, -2.5f, 2.5f, 2.5f, 2.5f), node->getBoundingBox());
}

TEST_F(SoundNode, PayloadFieldByFieldReadsAndWritesBackByteForByte)
{
	const SBytes record = sampleRecord("sounds/bird.ogg");
	CDravel3DSoundSceneNode* node = addNode();
	readPayloadRecord(Device.get(), record.data, node);
	EXPECT_EQ(core::aabbox3df(-1.f, -2.f, -3.f, 4.f, 5.f, 6.f), node->getBoundingBox());
	EXPECT_STREQ("sounds/bird.ogg", node->getSoundFileName().c_str());
	EXPECT_FLOAT_EQ(12.5f, node->getRadius());
	EXPECT_FLOAT_EQ(900.f, node->getMaxDistance());
	EXPECT_EQ(CDravel3DSoundSceneNode::EPM_RANDOM, node->getPlayMode());
	EXPECT_TRUE(node->getStoredFlag());
	EXPECT_EQ(7000, node->getMaxInterval());
	EXPECT_EQ(250, node->getMinInterval());
	EXPECT_FLOAT_EQ(0.25f, node->getVolume());
	EXPECT_TRUE(node->getPlayAs2D());
	// Writing the read node back must give the very same bytes, so every field keeps its place and
	// value.
	EXPECT_EQ(record.data, writePayloadRecord(node));

	// Reading only stores: nothing plays and nothing is held before the next frame.
	EXPECT_EQ(nullptr, node->getCurrentSound());
}

TEST_F(SoundNode, TruncatedPayloadLeavesZerosAndDoesNotCrash)
{
	SBytes record;
	// The body length of 8 covers only two floats, so the reader runs out inside the bounding box.
	record.u16v(10).u32v(8).f32v(1.f).f32v(2.f);
	CDravel3DSoundSceneNode* node = addNode();
	CDravelDeserializer* reader = openReader(Device.get(), record.data);
	// The tag is consumed by hand so that readPayload gets the reader just past it.
	ASSERT_EQ(10, reader->readTag());
	node->readPayload(reader);
	reader->drop();
	// Fields past the end read as zero: play mode 0 and an empty file name.
	EXPECT_EQ(0, node->getPlayMode());
	EXPECT_EQ(0u, node->getSoundFileName().size());
	// With no file and no engine, a frame must still not create a sound.
	node->OnAnimate(10);
	EXPECT_EQ(nullptr, node->getCurrentSound());
}

TEST_F(SoundNode, FactoryBuildsItAtTheHeaderPosition)
{
	// The type must be creatable and must use the header position before the factory is asked for
	// a node.
	ASSERT_TRUE(CDravelNodeFactory::canCreate(DravelNodeType::Sound3D));
	EXPECT_EQ(CDravelNodeFactory::EPU_SET_POSITION,
	          CDravelNodeFactory::getPositionUse(DravelNodeType::Sound3D));
	CDravelNodeFactory factory;
	scene::ISceneNode* node = factory.createDravelNode(
	    DravelNodeType::Sound3D, 0, root(), Device.smgr(), 3, core::vector3df(1.f, 2.f, 3.f));
	ASSERT_NE(nullptr, node);
	EXPECT_EQ(DravelNodeType::Sound3D, node->getType());
	EXPECT_EQ(core::vector3df(1.f, 2.f, 3.f), node->getPosition());
	EXPECT_NE(nullptr, CDravelNodeFactory::getSerialization(node));
	node->drop();
}

TEST_F(SoundNode, PropertiesWrittenPerModeAndReadBack)
{
	CDravel3DSoundSceneNode* node = addNode();
	node->setSoundFileName("fountain.wav");
	node->setVolume(0.555f);
	node->setDebugDataVisible(scene::EDS_BBOX);

	io::IAttributes* a = properties(node);
	// Five base properties come first, then the sound ones; a looping 3D node lists the radius and
	// no intervals.
	const char* const expected[] = {"Name",     "Position",      "Rotation", "Scale",
	                                "Visible",  "SoundFileName", "Volume",   "PlayMode",
	                                "PlayAs2D", "3DRadius"};
	ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), (size_t)a->getAttributeCount());
	for (u32 i = 0; i < a->getAttributeCount(); ++i)
		EXPECT_STREQ(expected[i], a->getAttributeName((s32)i));
	EXPECT_STREQ("fountain.wav", a->getAttributeAsString("SoundFileName").c_str());
	// Volume is exposed as an integer percent: 0.555 shows as 55 and reads back as 0.55.
	EXPECT_EQ(55, a->getAttributeAsInt("Volume"));
	EXPECT_STREQ("looping", a->getAttributeAsEnumeration("PlayMode"));

	// Unchanged set: volume rounds to whole percent; id, culling and debug flags stay.
	node->deserializeAttributes(a);
	EXPECT_FLOAT_EQ(0.55f, node->getVolume());
	EXPECT_EQ(7, node->getID());
	EXPECT_EQ(scene::EAC_OFF, node->getAutomaticCulling());
	EXPECT_EQ((u32)scene::EDS_BBOX, node->isDebugDataVisible());
	EXPECT_EQ(CDravel3DSoundSceneNode::EPM_LOOPING, node->getPlayMode());

	// Random mode adds the intervals; a 2D node leaves the radius out.
	a->setAttribute("PlayMode", "random");
	a->setAttribute("PlayAs2D", true);
	a->setAttribute("Volume", 150);
	node->deserializeAttributes(a);
	a->drop();
	EXPECT_EQ(CDravel3DSoundSceneNode::EPM_RANDOM, node->getPlayMode());
	EXPECT_FLOAT_EQ(1.f, node->getVolume());
	a = properties(node);
	EXPECT_FALSE(a->existsAttribute("3DRadius"));
	// The intervals carry their defaults, 1000 and 5000 ms, since nothing has set them.
	EXPECT_EQ(1000, a->getAttributeAsInt("MinTimeMsInterval"));
	EXPECT_EQ(5000, a->getAttributeAsInt("MaxTimeMsInterval"));
	a->drop();
}

TEST_F(SoundNode, RadiusPropertySetsTheFarDistanceAndNegativeVolumeClamps)
{
	CDravel3DSoundSceneNode* node = addNode();
	io::IAttributes* a = Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
	a->addFloat("3DRadius", 50.f);
	a->addInt("Volume", -20);
	node->deserializeAttributes(a);
	EXPECT_FLOAT_EQ(50.f, node->getRadius());
	// Setting the radius also sets the maximum distance to 10000000.
	EXPECT_FLOAT_EQ(10000000.f, node->getMaxDistance());
	EXPECT_FLOAT_EQ(0.f, node->getVolume());

	// A 2D node ignores the radius.
	a->addBool("PlayAs2D", true);
	a->setAttribute("3DRadius", 7.f);
	node->deserializeAttributes(a);
	a->drop();
	EXPECT_FLOAT_EQ(50.f, node->getRadius());
	EXPECT_TRUE(node->getPlayAs2D());
}

TEST_F(SoundNode, CloneCopiesSettingsButNoSound)
{
	CDravel3DSoundSceneNode* node = addNode();
	readPayloadRecord(Device.get(), sampleRecord("a.wav").data, node);
	node->setPosition(core::vector3df(4.f, 5.f, 6.f));
	node->setName("bird");
	scene::ISceneNode* copy = node->clone();
	ASSERT_NE(nullptr, copy);
	EXPECT_EQ(root(), copy->getParent());
	EXPECT_EQ(DravelNodeType::Sound3D, copy->getType());
	EXPECT_STREQ("bird", copy->getName());
	EXPECT_EQ(7, copy->getID());
	EXPECT_EQ(core::vector3df(4.f, 5.f, 6.f), copy->getPosition());
	CDravel3DSoundSceneNode* clone = static_cast<CDravel3DSoundSceneNode*>(copy);
	// The copy holds no sound and has a zero play count, even though its settings came from a
	// payload.
	EXPECT_EQ(nullptr, clone->getCurrentSound());
	EXPECT_EQ(0, clone->getPlayCount());
	// Equal payload bytes show that every stored setting was copied.
	EXPECT_EQ(writePayloadRecord(node), writePayloadRecord(clone));
}

// Without a sound engine nothing can be started: looping and once nodes with a file give
// up at once; empty names and random mode keep their mode.
// The node keeps its world transformation until its placement or its parent's changes:
// every such change, however small, still reaches the absolute position.
TEST_F(SoundNode, WorldPositionFollowsEveryMoveOfTheNodeAndItsParents)
{
	// The node starts under parent; other, at height 100, receives it in the last step.
	scene::ISceneNode* parent = Device.smgr()->addEmptySceneNode(root());
	scene::ISceneNode* other = Device.smgr()->addEmptySceneNode(root());
	other->setPosition(core::vector3df(0.f, 100.f, 0.f));
	CDravel3DSoundSceneNode* node = new CDravel3DSoundSceneNode(parent, Device.smgr(), 7, 0);
	node->drop();
	node->setPosition(core::vector3df(1.f, 0.f, 0.f));
	// Animating the root brings the absolute positions of the whole tree up to date before the
	// node's position is read.
	const auto frame = [&]
	{
		root()->OnAnimate(0);
		return node->getAbsolutePosition();
	};
	// Steps run in order, and each builds on the state the previous one left.
	const struct
	{
		const char* Change;
		std::function<void()> Apply;
		core::vector3df Expected;
	} steps[] = {
	    {"first frame", [] {}, core::vector3df(1.f, 0.f, 0.f)},
	    {"parent moved", [&] { parent->setPosition(core::vector3df(0.f, 0.f, 10.f)); },
	     core::vector3df(1.f, 0.f, 10.f)},
	    {"parent turned", [&] { parent->setRotation(core::vector3df(0.f, 90.f, 0.f)); },
	     core::vector3df(0.f, 0.f, 9.f)},
	    {"node scaled and moved a hair",
	     [&]
	     {
		     // Rotation is reset first; after the 90 degree turn above, local (1, 0, 0) lay along
		     // -Z, which gave (0, 0, 9) from the parent at (0, 0, 10).
		     parent->setRotation(core::vector3df());
		     // Scaling the node moves only what hangs below it, so its own position stays at 1 +
		     // 1e-6 along X.
		     node->setScale(core::vector3df(2.f));
		     node->setPosition(core::vector3df(1.f + 1e-6f, 0.f, 0.f));
	     },
	     core::vector3df(1.f + 1e-6f, 0.f, 10.f)},
	    {"node moved to another parent", [&] { node->setParent(other); },
	     core::vector3df(1.f + 1e-6f, 100.f, 0.f)},
	};
	for (const auto& step : steps)
	{
		step.Apply();
		const core::vector3df at = frame();
		// The 1e-4 tolerance would hide the 1e-6 move, hence the exact check after the loop.
		EXPECT_NEAR(step.Expected.X, at.X, 1e-4f) << step.Change;
		EXPECT_NEAR(step.Expected.Y, at.Y, 1e-4f) << step.Change;
		EXPECT_NEAR(step.Expected.Z, at.Z, 1e-4f) << step.Change;
	}
	EXPECT_NE(1.f, node->getAbsolutePosition().X) << "a change of a millionth was lost";
}

TEST_F(SoundNode, PlayModesWithoutSoundEngine)
{
	struct SCase
	{
		s32 Mode;
		const char* File;
		s32 ModeAfter;
	};
	// Each row gives a mode, a file, and the mode expected after ten frames. Looping with a file,
	// and once with or without a file, fall to EPM_NOTHING; looping without a file, random,
	// nothing and the unknown value 17 keep their mode.
	const SCase cases[] = {
	    {CDravel3DSoundSceneNode::EPM_LOOPING, "", CDravel3DSoundSceneNode::EPM_LOOPING},
	    {CDravel3DSoundSceneNode::EPM_LOOPING, "x.wav", CDravel3DSoundSceneNode::EPM_NOTHING},
	    {CDravel3DSoundSceneNode::EPM_ONCE, "", CDravel3DSoundSceneNode::EPM_NOTHING},
	    {CDravel3DSoundSceneNode::EPM_ONCE, "x.wav", CDravel3DSoundSceneNode::EPM_NOTHING},
	    {CDravel3DSoundSceneNode::EPM_RANDOM, "x.wav", CDravel3DSoundSceneNode::EPM_RANDOM},
	    {CDravel3DSoundSceneNode::EPM_NOTHING, "x.wav", CDravel3DSoundSceneNode::EPM_NOTHING},
	    {17, "x.wav", 17},
	};
	for (const SCase& c : cases)
	{
		CDravel3DSoundSceneNode* node = addNode();
		node->setPlayMode(c.Mode);
		node->setSoundFileName(c.File);
		for (u32 t = 0; t < 100; t += 10)
			node->OnAnimate(t);
		EXPECT_EQ(c.ModeAfter, node->getPlayMode()) << c.Mode << " '" << c.File << "'";
		EXPECT_EQ(nullptr, node->getCurrentSound());
		// The attribute round trip must also work for every mode, 17 included.
		io::IAttributes* a = properties(node);
		node->deserializeAttributes(a);
		a->drop();
		node->remove();
	}
}

// --- the real sound engine on OpenAL Soft's wave writer ---------------------------------
namespace
{
//! A temporary directory with an OpenAL configuration that writes to a wave file. OpenAL
//! reads its configuration once per process; ctest runs every test in a process of its own.
struct SWaveOutput
{
	std::string Dir;
	std::string Wave;
	SWaveOutput()
	{
		// mkdtemp replaces the Xs with a unique name; if it fails, the files go straight into
		// /tmp.
		char pattern[] = "/tmp/tenvara-soundnode-XXXXXX";
		const char* made = mkdtemp(pattern);
		Dir = made ? made : "/tmp";
		Wave = Dir + "/out.wav";
		const std::string conf = Dir + "/alsoft.conf";
		// Stereo at 44100 Hz without HRTF, so that levelDb can compare a left and a right channel.
		std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\n"
		                       "stereo-mode = speakers\nhrtf = false\nperiod_size = 512\n"
		                       "[wave]\nfile = "
		                    << Wave << "\n";
		// Points OpenAL Soft at this file and clears any driver override from the environment;
		// both must happen before the engine is created.
		setenv("ALSOFT_CONF", conf.c_str(), 1);
		unsetenv("ALSOFT_DRIVERS");
	}
	~SWaveOutput()
	{
		std::remove((Dir + "/alsoft.conf").c_str());
		std::remove(Wave.c_str());
		std::remove((Dir + "/tone.wav").c_str());
		// rmdir only succeeds once the three known files are gone.
		rmdir(Dir.c_str());
	}
	//! A mono sine tone at half of full scale.
	std::string writeTone(double seconds)
	{
		const std::string path = Dir + "/tone.wav";
		SF_INFO info = {};
		info.samplerate = 44100;
		info.channels = 1;
		// 16-bit mono PCM at 44100 Hz; 0.2 s gives 8820 frames of a 440 Hz tone.
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
		SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
		// On failure the path is still returned, so loading it fails later rather than here.
		if (!file)
			return path;
		std::vector<float> samples((size_t)(seconds * 44100));
		for (size_t i = 0; i < samples.size(); ++i)
			samples[i] =
			    0.5f * (float)std::sin(2.0 * 3.14159265358979 * 440.0 * (double)i / 44100.0);
		sf_writef_float(file, samples.data(), (sf_count_t)samples.size());
		sf_close(file);
		return path;
	}
	//! RMS level of one channel over [from, to) seconds of the written output, in dB.
	double levelDb(int channel, double from, double to) const
	{
		SF_INFO info = {};
		SNDFILE* file = sf_open(Wave.c_str(), SFM_READ, &info);
		if (!file)
			return -300.0;
		std::vector<float> samples((size_t)info.frames * (size_t)info.channels);
		sf_readf_float(file, samples.data(), info.frames);
		sf_close(file);
		// The window is converted to frames: 0.25 to 0.5 s gives frames 11025 to 22050, with the
		// end clipped to the file's length.
		const size_t a = (size_t)(from * info.samplerate);
		const size_t b = std::min((size_t)(to * info.samplerate), (size_t)info.frames);
		double sum = 0.0;
		size_t n = 0;
		for (size_t i = a; i < b; ++i, ++n)
		{
			// Frames are interleaved, so channel 1 of frame i sits at index i * channels + 1.
			const double v = samples[i * (size_t)info.channels + (size_t)channel];
			sum += v * v;
		}
		const double rms = n ? std::sqrt(sum / (double)n) : 0.0;
		// A half-scale sine has an RMS of about 0.354, which is about -9 dB.
		return rms > 1e-10 ? 20.0 * std::log10(rms) : -200.0;
	}
};

//! Animates the node every 10 ms for the given time, refilling the engine.
void run(CDravel3DSoundSceneNode* node, sound::ISoundEngine* engine, u32& timeMs, double seconds)
{
	// Runs by wall clock while the node's time advances a fixed 10 ms per step, so the two may
	// drift apart when sleeps overrun.
	const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	while (std::chrono::steady_clock::now() < end)
	{
		node->updateAbsolutePosition();
		node->OnAnimate(timeMs);
		engine->update();
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		timeMs += 10;
	}
}
} // namespace

TEST_F(SoundNode, RealEngineLoopingPositionalSoundIsHeardOnItsSideAndFadesWithDistance)
{
	SWaveOutput output;
	const std::string tone = output.writeTone(0.2);
	sound::ISoundEngine* engine = sound::createSoundEngine();
	if (!engine)
		GTEST_SKIP() << "OpenAL Soft's wave writer could not be opened";
	// The listener sits at the origin facing +Z with +Y up; the test expects a source at positive
	// X on channel 1, the right.
	engine->setListener(core::vector3df(0.f, 0.f, 0.f), core::vector3df(0.f, 0.f, 1.f),
	                    core::vector3df(0.f, 1.f, 0.f), core::vector3df(0.f, 1.f, 0.f));
	{
		CDravel3DSoundSceneNode* node = addNode(engine);
		node->setSoundFileName(tone.c_str());
		// A near distance of 5; the second argument, -1, matches the default maximum distance.
		node->setDistances(5.f, -1.f);
		node->setPosition(core::vector3df(5.f, 0.f, 0.f));
		u32 t = 0;
		run(node, engine, t, 0.6);
		ASSERT_NE(nullptr, node->getCurrentSound());
		EXPECT_EQ(CDravel3DSoundSceneNode::EPM_LOOPING, node->getPlayMode());
		// 80 is sixteen times 5; the second 0.6 s run plays the source from there.
		node->setPosition(core::vector3df(80.f, 0.f, 0.f));
		run(node, engine, t, 0.6);
		node->remove();
	}
	engine->drop();

	// Near, well after the start: the tone loops on, louder on the right.
	const double nearLeft = output.levelDb(0, 0.25, 0.5);
	const double nearRight = output.levelDb(1, 0.25, 0.5);
	EXPECT_GT(nearRight, -20.0);
	EXPECT_GT(nearRight, nearLeft + 3.0);
	// Sixteen times the near distance: far quieter, and still playing.
	const double farRight = output.levelDb(1, 0.85, 1.1);
	EXPECT_LT(farRight, nearRight - 12.0);
	EXPECT_GT(farRight, -70.0);
}

TEST_F(SoundNode, RealEngineOncePlaysOneTimeAndRandomWaitsItsInterval)
{
	SWaveOutput output;
	const std::string tone = output.writeTone(0.1);
	sound::ISoundEngine* engine = sound::createSoundEngine();
	if (!engine)
		GTEST_SKIP() << "OpenAL Soft's wave writer could not be opened";
	{
		CDravel3DSoundSceneNode* node = addNode(engine);
		node->setSoundFileName(tone.c_str());
		node->setPlayMode(CDravel3DSoundSceneNode::EPM_ONCE);
		// Played in 2D, so the node's position plays no part.
		node->setPlayAs2D(true);
		u32 t = 0;
		// 0.8 s of frames over a 0.1 s tone: one play, and the finished sound is still held.
		run(node, engine, t, 0.8);
		EXPECT_EQ(1, node->getPlayCount());
		ASSERT_NE(nullptr, node->getCurrentSound());
		EXPECT_TRUE(node->getCurrentSound()->isFinished());
		EXPECT_EQ(CDravel3DSoundSceneNode::EPM_ONCE, node->getPlayMode());

		// Random with equal intervals: 1000 or 1001 ms after the frame that found the
		// sound finished, then the next frame after that time starts it again.
		node->setPlayMode(CDravel3DSoundSceneNode::EPM_RANDOM);
		node->setIntervals(1000, 1000);
		node->setSoundFileName(tone.c_str());
		// At 5000 ms the finished sound is released and the next play time is scheduled.
		node->OnAnimate(5000);
		EXPECT_EQ(nullptr, node->getCurrentSound());
		EXPECT_TRUE(node->getNextPlayTime() == 6000 || node->getNextPlayTime() == 6001)
		    << node->getNextPlayTime();
		// At exactly the scheduled time nothing starts; one millisecond later it does.
		node->OnAnimate(node->getNextPlayTime());
		EXPECT_EQ(nullptr, node->getCurrentSound());
		node->OnAnimate(node->getNextPlayTime() + 1);
		EXPECT_NE(nullptr, node->getCurrentSound());
		node->stop();
		EXPECT_EQ(nullptr, node->getCurrentSound());
	}
	engine->drop();

	// The once sound: heard at the start, silence after it ended.
	EXPECT_GT(output.levelDb(0, 0.0, 0.3), -30.0);
	EXPECT_LT(output.levelDb(0, 0.45, 0.7), -60.0);
}

// Volume and radius change the playing sound in place; a new play mode starts over, and a
// once node that gave up on a missing file tries again when its mode is set anew.
TEST_F(SoundNode, RealEnginePropertyChangesOnAPlayingSound)
{
	SWaveOutput output;
	const std::string tone = output.writeTone(0.2);
	sound::ISoundEngine* engine = sound::createSoundEngine();
	if (!engine)
		GTEST_SKIP() << "OpenAL Soft's wave writer could not be opened";
	{
		CDravel3DSoundSceneNode* node = addNode(engine);
		node->setSoundFileName(tone.c_str());
		// The default looping mode starts at the first frame.
		node->OnAnimate(0);
		sound::ISound* playing = node->getCurrentSound();
		ASSERT_NE(nullptr, playing);

		io::IAttributes* a = Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
		a->addInt("Volume", 40);
		a->addFloat("3DRadius", 50.f);
		node->deserializeAttributes(a);
		// The volume change reaches the same playing sound: 40 percent becomes 0.4.
		EXPECT_EQ(playing, node->getCurrentSound());
		EXPECT_FLOAT_EQ(0.4f, playing->getVolume());
		EXPECT_FLOAT_EQ(10000000.f, node->getMaxDistance());

		// The set still carries Volume and 3DRadius; the added play mode name stops the sound, and
		// the next frame starts it once.
		a->addString("PlayMode", "play_once");
		node->deserializeAttributes(a);
		EXPECT_EQ(nullptr, node->getCurrentSound());
		EXPECT_EQ(CDravel3DSoundSceneNode::EPM_ONCE, node->getPlayMode());
		node->OnAnimate(10);
		EXPECT_NE(nullptr, node->getCurrentSound());
		EXPECT_EQ(1, node->getPlayCount());

		// The missing file makes the next frame give up and fall to EPM_NOTHING.
		a->setAttribute("SoundFileName", (output.Dir + "/missing.wav").c_str());
		node->deserializeAttributes(a);
		node->OnAnimate(20);
		EXPECT_EQ(CDravel3DSoundSceneNode::EPM_NOTHING, node->getPlayMode());
		// Because the set still names play_once, reading it again sets the mode anew, which brings
		// the node back to EPM_ONCE.
		a->setAttribute("SoundFileName", tone.c_str());
		node->deserializeAttributes(a);
		a->drop();
		EXPECT_EQ(CDravel3DSoundSceneNode::EPM_ONCE, node->getPlayMode());
		node->OnAnimate(30);
		EXPECT_NE(nullptr, node->getCurrentSound());
		node->remove();
	}
	engine->drop();
}
