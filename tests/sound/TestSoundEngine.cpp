// The sound engine played through OpenAL Soft's wave-file writer; every test analyses
// the written file. Sounds are a few tenths of a second long because the writer runs in
// real time.
#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace irr;
using namespace irr::sound;
using namespace soundtest;

namespace
{

// Levels below -80 dB count as silence in the tail checks. The analysis helpers' default loudness
// threshold is -50 dB.
const double Silent = -80.0;

//! Adds a tone of the given length under a name and returns the engine's source.
ISoundSource* addTone(ISoundEngine* engine, const char* name, double seconds, int channels = 1,
                      ESoundFormat format = WAV_PCM16)
{
	const std::vector<unsigned char> bytes = makeTone(format, seconds, channels);
	return engine->addSoundSourceFromMemory(bytes.data(), static_cast<u32>(bytes.size()), name);
}

} // end anonymous namespace

TEST(SoundEngine, TwoDimensionalSoundIsAudibleAndEnds)
{
	// Stays -1 when the body returns at a failed assertion, so the check after recording also
	// fails.
	double finishedAfter = -1.0;
	const SRecording rec = record(
	    [&](ISoundEngine* engine)
	    {
		    ASSERT_TRUE(engine);
		    ASSERT_TRUE(addTone(engine, "beep", 0.2));
		    ISound* sound = engine->play2D("beep", false, false, true);
		    ASSERT_TRUE(sound);
		    EXPECT_FALSE(sound->isFinished());
		    finishedAfter = waitUntilFinished(sound);
		    EXPECT_TRUE(sound->isFinished());
		    sound->drop();
		    // Pumping after the end adds a tail. The last 0.1 s of it must be silent, which shows
		    // the sound did not go on playing.
		    pump(engine, 0.25);
	    });
	EXPECT_GE(finishedAfter, 0.15);
	EXPECT_GT(rec.medianLoudLevelDb(), -20.0);
	EXPECT_NEAR(rec.audibleSeconds(), 0.2, 0.04);
	EXPECT_EQ(rec.countBursts(), 1);
	EXPECT_LT(rec.levelDb(-1, rec.seconds() - 0.1, rec.seconds()), Silent);
}

TEST(SoundEngine, PausedSoundWaitsForUnpauseThenEnds)
{
	const SRecording rec = record(
	    [&](ISoundEngine* engine)
	    {
		    ASSERT_TRUE(addTone(engine, "beep", 0.15));
		    // Started paused, so nothing audible may be written during the 0.3 s pump. The check
		    // of the first 0.25 s of the recording below confirms this.
		    ISound* sound = engine->play2D("beep", false, true, true);
		    ASSERT_TRUE(sound);
		    pump(engine, 0.3);
		    EXPECT_TRUE(sound->getIsPaused());
		    EXPECT_FALSE(sound->isFinished());
		    sound->setIsPaused(false);
		    EXPECT_GE(waitUntilFinished(sound), 0.1);
		    // Unpausing an ended sound must not play it again.
		    sound->setIsPaused(false);
		    pump(engine, 0.25);
		    EXPECT_TRUE(sound->isFinished());
		    sound->drop();
	    });
	EXPECT_EQ(rec.countBursts(), 1);
	EXPECT_NEAR(rec.audibleSeconds(), 0.15, 0.04);
	EXPECT_LT(rec.levelDb(-1, 0.0, 0.25), Silent);
}

TEST(SoundEngine, LoopedSoundKeepsPlayingUntilStopped)
{
	const SRecording rec = record(
	    [&](ISoundEngine* engine)
	    {
		    ASSERT_TRUE(addTone(engine, "loop", 0.1));
		    // A 0.1 s tone looped for 0.5 s must sound as one burst. A gap of 40 ms or more
		    // between repetitions would count as a second burst.
		    ISound* sound = engine->play2D("loop", true, false, true);
		    ASSERT_TRUE(sound);
		    pump(engine, 0.5);
		    EXPECT_FALSE(sound->isFinished());
		    sound->stop();
		    // stop must mark the sound finished at once, without an update in between.
		    EXPECT_TRUE(sound->isFinished());
		    sound->drop();
		    pump(engine, 0.25);
	    });
	EXPECT_EQ(rec.countBursts(), 1);
	EXPECT_GT(rec.audibleSeconds(), 0.45);
	EXPECT_LT(rec.levelDb(-1, rec.seconds() - 0.1, rec.seconds()), Silent);
}

TEST(SoundEngine, PositionedSoundIsLouderOnItsSide)
{
	struct SCase
	{
		const char* what;
		core::vector3df listener, look, up, source;
		int channels;
		bool rightLouder;
	};
	const core::vector3df yUp(0, 1, 0);
	// Channel 1 is treated as right and channel 0 as left. In the moved-listener case the source
	// lies 5 units toward -z from a listener looking along -x, the side opposite the right-hand +z
	// case, so left must win.
	const SCase cases[] = {
	    {"right of a listener looking along +z", {}, {0, 0, 1}, yUp, {5, 0, 0}, 1, true},
	    {"left of a listener looking along +z", {}, {0, 0, 1}, yUp, {-5, 0, 0}, 1, false},
	    {"+z seen by a listener looking along -x", {}, {-1, 0, 0}, yUp, {0, 0, 5}, 1, true},
	    {"-z side of a moved listener looking along -x",
	     {0, 0, 10},
	     {-1, 0, 0},
	     yUp,
	     {0, 0, 5},
	     1,
	     false},
	    {"camera up of zero: world up stands in", {}, {0, 0, 3}, {0, 0, 0}, {5, 0, 0}, 1, true},
	    {"stereo data mixed down to be placed", {}, {0, 0, 1}, yUp, {5, 0, 0}, 2, true},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		const SRecording rec = record(
		    [&](ISoundEngine* engine)
		    {
			    ASSERT_TRUE(addTone(engine, "tone", 0.2, c.channels));
			    // The fourth argument is y-up in every case. The case with a zero camera up checks
			    // that this value takes the camera up's place.
			    engine->setListener(c.listener, c.look, c.up, yUp);
			    ISound* sound = engine->play3D("tone", c.source, false, false, true);
			    ASSERT_TRUE(sound);
			    waitUntilFinished(sound);
			    sound->drop();
		    });
		const double left = rec.medianLoudLevelDb(0);
		const double right = rec.medianLoudLevelDb(1);
		// The winning channel must lead the other by more than 3 dB of median level over the loud
		// windows.
		EXPECT_GT(c.rightLouder ? right - left : left - right, 3.0)
		    << "left " << left << " right " << right;
	}
}

TEST(SoundEngine, VolumeAndDistanceSetTheLevel)
{
	struct SCase
	{
		const char* what;
		bool is3D;
		f32 volume, distance, minDistance, maxDistance;
		double expectedDb;
		bool isReference;
	};
	// Levels relative to a sound at full volume on the listener (2D) or at its minimum
	// distance straight ahead (3D): both reach the two channels alike.
	const SCase cases[] = {
	    {"2D reference", false, 1.f, 0.f, 0.f, 0.f, 0.0, true},
	    {"2D at volume 0.5", false, 0.5f, 0.f, 0.f, 0.f, -6.02, false},
	    {"3D reference at the minimum distance", true, 1.f, 1.f, 1.f, 0.f, 0.0, true},
	    {"3D at volume 0.5", true, 0.5f, 1.f, 1.f, 0.f, -6.02, false},
	    {"3D inside the minimum distance", true, 1.f, 0.5f, 1.f, 0.f, 0.0, false},
	    {"3D at twice the minimum distance", true, 1.f, 2.f, 1.f, 0.f, -6.02, false},
	    {"3D at twice a minimum distance of 2", true, 1.f, 4.f, 2.f, 0.f, -6.02, false},
	    {"3D beyond the maximum distance", true, 1.f, 8.f, 1.f, 2.f, -6.02, false},
	};
	// A reference case sets the baseline for the later cases of its kind, so each reference must
	// come before the cases it serves.
	double reference2D = 0.0, reference3D = 0.0;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		const SRecording rec = record(
		    [&](ISoundEngine* engine)
		    {
			    ASSERT_TRUE(addTone(engine, "tone", 0.2));
			    engine->setListener({}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0});
			    ISound* sound = c.is3D
			                        ? engine->play3D("tone", {0, 0, c.distance}, false, true, true)
			                        : engine->play2D("tone", false, true, true);
			    ASSERT_TRUE(sound);
			    sound->setVolume(c.volume);
			    sound->setMinDistance(c.minDistance);
			    sound->setMaxDistance(c.maxDistance);
			    sound->setIsPaused(false);
			    waitUntilFinished(sound);
			    sound->drop();
		    });
		// The -60 dB threshold keeps the halved cases' windows counted as loud as well.
		const double level = rec.medianLoudLevelDb(-1, -60.0);
		// 2D sounds and sounds straight ahead must reach both channels equally, within 0.5 dB.
		EXPECT_NEAR(rec.medianLoudLevelDb(0, -60.0), rec.medianLoudLevelDb(1, -60.0), 0.5);
		double& reference = c.is3D ? reference3D : reference2D;
		if (c.isReference)
			reference = level;
		// The expected values follow from the table. Halving the volume or doubling the distance
		// from the minimum distance both halve the amplitude: 20·log10(0.5) = -6.02 dB. Distance 8
		// with minimum 1 and maximum 2 is expected to level at 2, also -6.02. Distance 0.5 inside
		// minimum 1 stays at 0 dB.
		EXPECT_NEAR(level - reference, c.expectedDb, 0.75);
	}
}

TEST(SoundEngine, StopAllSilencesEverySound)
{
	const SRecording rec = record(
	    [&](ISoundEngine* engine)
	    {
		    ASSERT_TRUE(addTone(engine, "a", 0.1));
		    ASSERT_TRUE(addTone(engine, "b", 0.1, 2));
		    ISound* tracked2D = engine->play2D("a", true, false, true);
		    ISound* tracked3D = engine->play3D("b", {0, 0, 2}, true, false, true);
		    // A looping sound with no handle: stopAllSounds must silence it as well.
		    engine->play2D("b", true);
		    ASSERT_TRUE(tracked2D && tracked3D);
		    pump(engine, 0.2);
		    engine->stopAllSounds();
		    EXPECT_TRUE(tracked2D->isFinished());
		    EXPECT_TRUE(tracked3D->isFinished());
		    tracked2D->drop();
		    tracked3D->drop();
		    pump(engine, 0.3);
	    });
	EXPECT_GT(rec.audibleSeconds(), 0.15);
	// The last loud window must end at least 0.15 s before the recording does, which falls inside
	// the 0.3 s pump after stopping.
	EXPECT_LT(rec.lastAudibleTime(), rec.seconds() - 0.15);
	EXPECT_LT(rec.levelDb(-1, rec.seconds() - 0.15, rec.seconds()), Silent);
}

TEST(SoundEngine, SourcesFromMemoryPlayUnderTheirNames)
{
	struct SCase
	{
		ESoundFormat format;
		int channels;
		int sampleRate;
	};
	// Covers several encodings, channel counts up to 6 and rates from 8000 to 48000 Hz. MP3 is
	// added only where the installed libsndfile can encode it.
	std::vector<SCase> cases = {
	    {WAV_PCM16, 1, 44100},  {WAV_FLOAT, 2, 44100}, {OGG_VORBIS, 1, 44100},
	    {FLAC_PCM16, 2, 48000}, {WAV_PCM16, 6, 44100}, {OGG_VORBIS, 2, 22050},
	    {WAV_PCM16, 1, 8000},
	};
	if (canWrite(MP3))
		cases.push_back({MP3, 2, 44100});
	const SRecording rec = record(
	    [&](ISoundEngine* engine)
	    {
		    for (size_t i = 0; i < cases.size(); ++i)
		    {
			    const SCase& c = cases[i];
			    const std::string name =
			        "Sounds/Beep" + std::to_string(i) + "." + extensionOf(c.format);
			    SCOPED_TRACE(name + ", " + std::to_string(c.channels) + " channels at " +
			                 std::to_string(c.sampleRate));
			    const std::vector<unsigned char> bytes =
			        makeTone(c.format, 0.2, c.channels, c.sampleRate);
			    ISoundSource* source =
			        engine->addSoundSourceFromMemory(bytes.data(), u32(bytes.size()), name.c_str());
			    ASSERT_TRUE(source);
			    EXPECT_STREQ(source->getName(), name.c_str());
			    // Compressed formats may add a little padding.
			    EXPECT_NEAR(source->getPlayLength(), 200.0, 60.0);
			    EXPECT_FALSE(source->getIsStreamed());

			    std::string lowerCase = name;
			    for (char& ch : lowerCase)
				    ch = static_cast<char>(tolower(ch));
			    // The name was registered in mixed case and is played in lower case, so the lookup
			    // must ignore case.
			    ISound* sound = engine->play2D(lowerCase.c_str(), false, false, true);
			    ASSERT_TRUE(sound);
			    EXPECT_GT(waitUntilFinished(sound), 0.1);
			    sound->drop();
			    // An 80 ms pause after each sound is longer than the 40 ms of quiet that separates
			    // bursts, so each source counts once below.
			    pump(engine, 0.08);
		    }
	    });
	EXPECT_EQ(rec.countBursts(), int(cases.size()));
	EXPECT_GT(rec.medianLoudLevelDb(0), -20.0);
	EXPECT_GT(rec.medianLoudLevelDb(1), -20.0);
}

TEST(SoundEngine, SourceRegistry)
{
	record(
	    [&](ISoundEngine* engine)
	    {
		    const std::vector<unsigned char> tone = makeTone(WAV_PCM16, 0.05);
		    const std::string onDisk = writeFile("disk.wav", tone);

		    EXPECT_EQ(engine->getSoundSourceCount(), 0u);
		    EXPECT_FALSE(engine->hasSoundSource(onDisk.c_str())) << "a lookup must not load files";
		    EXPECT_EQ(engine->getSoundSourceCount(), 0u);

		    ISoundSource* first =
		        engine->addSoundSourceFromMemory(tone.data(), u32(tone.size()), "one.wav");
		    ASSERT_TRUE(first);
		    // ONE.wav differs from one.wav only in case, so the name is already taken and the add
		    // fails.
		    EXPECT_FALSE(engine->addSoundSourceFromMemory(tone.data(), u32(tone.size()), "ONE.wav"))
		        << "a taken name";
		    EXPECT_TRUE(engine->addSoundSourceFromMemory(tone.data(), u32(tone.size()), "two.wav"));
		    EXPECT_EQ(engine->getSoundSourceCount(), 2u);
		    // Sources are indexed in the order they were added. An index past the end returns
		    // null.
		    EXPECT_EQ(engine->getSoundSource(0u), first);
		    EXPECT_STREQ(engine->getSoundSource(1u)->getName(), "two.wav");
		    EXPECT_FALSE(engine->getSoundSource(2u));
		    EXPECT_TRUE(engine->hasSoundSource("One.WAV"));

		    // Playing a name that is no source opens the file and keeps it as a source.
		    engine->play2D(onDisk.c_str());
		    EXPECT_EQ(engine->getSoundSourceCount(), 3u);
		    EXPECT_TRUE(engine->hasSoundSource(onDisk.c_str()));

		    // Folders separated by backslashes still find the file.
		    std::string windowsStyle = onDisk;
		    // Replaces only the last slash: a path ending in /disk.wav becomes one ending in
		    // \disk.wav.
		    windowsStyle[windowsStyle.rfind('/')] = '\\';
		    ISound* sound = engine->play2D(windowsStyle.c_str(), false, false, true);
		    ASSERT_TRUE(sound);
		    // Index 3 shows that the backslash spelling is registered as a fourth source under the
		    // name as given, not matched to the slash path's source.
		    EXPECT_STREQ(engine->getSoundSource(3u)->getName(), windowsStyle.c_str());
		    sound->drop();
	    });
}

TEST(SoundEngine, UndecodableOrMissingDataGivesNothing)
{
	std::vector<unsigned char> wav = makeTone(WAV_PCM16, 0.05);
	std::vector<unsigned char> headerOnly(wav.begin(), wav.begin() + 44);
	std::vector<unsigned char> noChannels = wav;
	noChannels[22] = 0; // channel count of the format chunk
	std::vector<unsigned char> hugeRate = wav;
	hugeRate[24] = hugeRate[25] = hugeRate[26] = 0xFF;
	hugeRate[27] = 0x7F;
	std::vector<unsigned char> garbage(3000);
	// A fixed, repeatable byte pattern, so every run feeds the same input.
	for (size_t i = 0; i < garbage.size(); ++i)
		garbage[i] = static_cast<unsigned char>(i * 7919 >> 3);
	const std::vector<unsigned char> ogg = makeTone(OGG_VORBIS, 0.2);
	const std::vector<unsigned char> oggHead(ogg.begin(), ogg.begin() + 60);

	struct SCase
	{
		const char* what;
		std::vector<unsigned char> bytes;
	};
	const SCase cases[] = {
	    {"random bytes", garbage},
	    {"a wave header without samples", headerOnly},
	    {"no channels", noChannels},
	    {"an absurd sample rate", hugeRate},
	    {"the first bytes of an Ogg file", oggHead},
	};
	record(
	    [&](ISoundEngine* engine)
	    {
		    int index = 0;
		    for (const SCase& c : cases)
		    {
			    SCOPED_TRACE(c.what);
			    EXPECT_FALSE(
			        engine->addSoundSourceFromMemory(c.bytes.data(), u32(c.bytes.size()), c.what));
			    // The extension of a headerless format: the content alone must decide.
			    const std::string path =
			        writeFile("bad" + std::to_string(index++) + ".snd", c.bytes);
			    EXPECT_FALSE(engine->play2D(path.c_str(), false, false, true));
			    EXPECT_FALSE(engine->play3D(path.c_str(), {1, 2, 3}, true, false, true));
		    }
		    EXPECT_FALSE(engine->addSoundSourceFromMemory(wav.data(), 0, "empty"));
		    EXPECT_FALSE(engine->addSoundSourceFromMemory(0, 10, "null data"));
		    EXPECT_FALSE(engine->addSoundSourceFromMemory(wav.data(), u32(wav.size()), ""));
		    EXPECT_FALSE(engine->addSoundSourceFromMemory(wav.data(), u32(wav.size()), 0));
		    EXPECT_FALSE(engine->play2D("no/such/file.wav", false, false, true));
		    EXPECT_FALSE(engine->play3D("no\\such\\file.ogg", {}, false, false, true));
		    EXPECT_FALSE(engine->play2D("", false, false, true));
		    EXPECT_FALSE(engine->play2D(0, false, false, true));
		    // None of the rejected data or failed file plays may leave a source registered.
		    EXPECT_EQ(engine->getSoundSourceCount(), 0u);
	    });
}

TEST(SoundEngine, LongSourcesStreamWithoutGaps)
{
	struct SCase
	{
		const char* what;
		double length;
		bool looped;
		double starveSeconds;
		bool is3D;
		int channels;
		u32 chunkMilliseconds;
	};
	// Four chunks are queued: 100 ms chunks leave a loaded machine time to refill; the
	// starved sound uses 50 ms chunks so that its queue runs dry soon.
	const SCase cases[] = {
	    {"plays to its end", 0.6, false, 0.0, false, 2, 100},
	    {"placed in space", 0.6, false, 0.0, true, 2, 100},
	    {"recovers after running dry", 0.6, false, 0.35, false, 1, 50},
	    {"loops", 0.15, true, 0.0, false, 1, 100},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		SSoundEngineOptions options;
		// Every Ogg tone in these cases must exceed the 8192-byte threshold, which the
		// getIsStreamed check confirms.
		options.StreamThresholdBytes = 8192;
		options.StreamChunkMilliseconds = c.chunkMilliseconds;
		const SRecording rec = record(
		    [&](ISoundEngine* engine)
		    {
			    ISoundSource* source =
			        addTone(engine, "long.ogg", c.length, c.channels, OGG_VORBIS);
			    ASSERT_TRUE(source);
			    EXPECT_TRUE(source->getIsStreamed());
			    ISound* sound = c.is3D
			                        ? engine->play3D("long.ogg", {0, 0, 1}, c.looped, false, true)
			                        : engine->play2D("long.ogg", c.looped, false, true);
			    ASSERT_TRUE(sound);
			    if (c.starveSeconds > 0.0)
			    {
				    // Nothing refills the queue meanwhile: the sound falls silent but is not over.
				    std::this_thread::sleep_for(std::chrono::duration<double>(c.starveSeconds));
				    EXPECT_FALSE(sound->isFinished());
			    }
			    if (c.looped)
			    {
				    pump(engine, 0.6);
				    EXPECT_FALSE(sound->isFinished());
				    sound->stop();
			    }
			    else
				    EXPECT_GT(waitUntilFinished(sound), 0.0);
			    sound->drop();
			    pump(engine, 0.05);
		    },
		    options);
		if (c.starveSeconds > 0.0)
		{
			// Starving splits the output into two bursts. The total audible time must still match
			// the length, so no audio is skipped once the queue refills.
			EXPECT_EQ(rec.countBursts(), 2);
			EXPECT_NEAR(rec.audibleSeconds(), c.length, 0.06);
		}
		else if (c.looped)
		{
			EXPECT_EQ(rec.countBursts(), 1);
			// A 0.15 s loop pumped for 0.6 s must stay one unbroken burst of more than 0.55 s.
			EXPECT_GT(rec.audibleSeconds(), 0.55);
		}
		else
		{
			EXPECT_EQ(rec.countBursts(), 1);
			EXPECT_NEAR(rec.audibleSeconds(), c.length, 0.06);
		}
	}
}

TEST(SoundEngine, VoicesAreLimitedAndReturned)
{
	SSoundEngineOptions options;
	options.MaxVoices = 2;
	record(
	    [&](ISoundEngine* engine)
	    {
		    ASSERT_TRUE(addTone(engine, "tone", 0.2));
		    ISound* a = engine->play2D("tone", true, false, true);
		    ISound* b = engine->play2D("tone", false, true, true);
		    ASSERT_TRUE(a && b);
		    // b is paused but still counts against MaxVoices 2, so a third play gets no voice.
		    EXPECT_FALSE(engine->play2D("tone", false, false, true)) << "no voice left";
		    a->stop();
		    a->drop();
		    ISound* c = engine->play2D("tone", false, false, true);
		    EXPECT_TRUE(c) << "a stopped sound gives its voice back";
		    // A paused sound whose last handle goes can never be resumed: its voice is freed.
		    b->drop();
		    ISound* d = engine->play2D("tone", false, false, true);
		    EXPECT_TRUE(d);
		    if (c)
			    c->drop();
		    if (d)
			    d->drop();
	    },
	    options);
}

TEST(SoundEngine, HandlesAndSourcesOutliveTheEngine)
{
	ISound* sound = 0;
	ISoundSource* source = 0;
	record(
	    [&](ISoundEngine* engine)
	    {
		    source = addTone(engine, "tone", 0.2, 2);
		    ASSERT_TRUE(source);
		    // The extra grab keeps the source usable after the engine goes away. It is released at
		    // the end of the test.
		    source->grab();
		    sound = engine->play3D("tone", {1, 0, 0}, true, false, true);
		    ASSERT_TRUE(sound);
	    });
	ASSERT_TRUE(sound);
	// Once the engine is gone the handle reports finished. Its setters must still be callable, and
	// the volume set afterwards is read back.
	EXPECT_TRUE(sound->isFinished());
	sound->setVolume(0.3f);
	sound->setPosition({1, 2, 3});
	sound->setIsPaused(false);
	sound->stop();
	EXPECT_FLOAT_EQ(sound->getVolume(), 0.3f);
	sound->drop();
	EXPECT_STREQ(source->getName(), "tone");
	source->drop();
}

TEST(SoundEngine, UnknownOutputDeviceGivesNoEngine)
{
	useWaveOutput();
	SSoundEngineOptions options;
	options.DeviceName = "Tenvara Missing Output";
	// A device name that matches no output must fail creation even though the wave writer is
	// configured.
	EXPECT_FALSE(createSoundEngine(options));
}
