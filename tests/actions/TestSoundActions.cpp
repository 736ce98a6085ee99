// The sound actions on the real sound engine, with OpenAL Soft writing its output to a
// wave file: 2D and 3D sounds of the play action, their volume and distances, stopping
// all sounds, and the sound engine a list read from a document hands to its actions.
#include "SoundTestSupport.h"

#include "actions/CTNActionHandler.h"
#include "actions/CTNActionPlaySound.h"
#include "actions/CTNActionStopSound.h"
#include "engine/CRef.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "sound/ISoundEngine.h"

#include "support/CTestDevice.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace irr;
using namespace soundtest;

namespace
{
class SoundActions : public ::testing::Test
{
protected:
	SoundActions()
	{
		useWaveOutput();
		Smgr = Device.smgr();
		Node = Smgr->addEmptySceneNode(0, 1);
		ToneFile = writeFile("tone.wav", makeTone(WAV_PCM16, 0.2));
	}

	//! A play action for the tone file with the engine.
	CRef<CTNActionPlaySound> makePlay(sound::ISoundEngine* engine)
	{
		CRef<CTNActionPlaySound> play =
		    CRef<CTNActionPlaySound>::adopt(new CTNActionPlaySound(engine));
		play->FileName = ToneFile.c_str();
		return play;
	}

	CTestDevice Device;
	scene::ISceneManager* Smgr;
	scene::ISceneNode* Node;
	std::string ToneFile;
};
} // namespace

TEST_F(SoundActions, TwoDimensionalSoundPlaysOnceAndIgnoresPlace)
{
	double levels[2] = {0.0, 0.0};
	for (int far = 0; far < 2; ++far)
	{
		const SRecording rec = record(
		    [&](sound::ISoundEngine* engine)
		    {
			    ASSERT_TRUE(engine);
			    CRef<CTNActionPlaySound> play = makePlay(engine);
			    if (far)
			    {
				    // Far away, with distances that would silence a 3D sound.
				    play->Position.set(10000.f, 0.f, 0.f);
				    play->MinDistance = 0.001f;
				    play->MaxDistance = 0.002f;
			    }
			    play->execute(Node, Smgr);
			    pump(engine, 0.5);
		    });
		EXPECT_EQ(1, rec.countBursts());
		EXPECT_NEAR(0.2, rec.audibleSeconds(), 0.05);
		EXPECT_NEAR(rec.medianLoudLevelDb(0), rec.medianLoudLevelDb(1), 0.5);
		levels[far] = rec.medianLoudLevelDb(-1);
	}
	EXPECT_NEAR(levels[0], levels[1], 0.5);
}

TEST_F(SoundActions, VolumeSetsTheLevel)
{
	double levels[2] = {0.0, 0.0};
	const f32 volumes[2] = {1.f, 0.5f};
	for (int i = 0; i < 2; ++i)
	{
		const SRecording rec = record(
		    [&](sound::ISoundEngine* engine)
		    {
			    ASSERT_TRUE(engine);
			    CRef<CTNActionPlaySound> play = makePlay(engine);
			    play->Volume = volumes[i];
			    play->execute(Node, Smgr);
			    pump(engine, 0.4);
		    });
		levels[i] = rec.medianLoudLevelDb(-1, -60.0);
	}
	EXPECT_NEAR(-6.02, levels[1] - levels[0], 0.75);
}

TEST_F(SoundActions, ThreeDimensionalSoundPlaysAtTheRelativeNodesWorldPosition)
{
	// The node sits at (10, 0, 0) inside a parent moved by (0, 0, 0); the sound's own
	// position (0, 5, 0) is added: (10, 5, 0). A listener at (5, 5, -5) looking along +z
	// hears it on the right; without the node the sound would be on the left.
	scene::ISceneNode* parent = Smgr->addEmptySceneNode(0, 7);
	scene::ISceneNode* speaker = Smgr->addEmptySceneNode(parent, 8);
	speaker->setPosition(core::vector3df(10.f, 0.f, 0.f));
	parent->updateAbsolutePosition();
	speaker->updateAbsolutePosition();
	for (bool relative : {true, false})
	{
		SCOPED_TRACE(relative ? "relative to the node" : "at its own position");
		const SRecording rec = record(
		    [&](sound::ISoundEngine* engine)
		    {
			    ASSERT_TRUE(engine);
			    engine->setListener({5.f, 5.f, -5.f}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0});
			    CRef<CTNActionPlaySound> play = makePlay(engine);
			    play->PlayAs2D = false;
			    play->MinDistance = 20.f;
			    play->Position.set(0.f, 5.f, 0.f);
			    play->RelativeNode.NodeId = relative ? 8 : -1;
			    const core::vector3df at = play->getPlayPosition(Node, Smgr);
			    EXPECT_NEAR(relative ? 10.f : 0.f, at.X, 1e-4f);
			    EXPECT_NEAR(5.f, at.Y, 1e-4f);
			    EXPECT_NEAR(0.f, at.Z, 1e-4f);
			    play->execute(Node, Smgr);
			    pump(engine, 0.4);
		    });
		const double rightOverLeft = rec.medianLoudLevelDb(1) - rec.medianLoudLevelDb(0);
		EXPECT_GT(relative ? rightOverLeft : -rightOverLeft, 3.0);
	}
}

TEST_F(SoundActions, NothingPlaysWithoutNameNodeSceneOrEngine)
{
	const SRecording rec = record(
	    [&](sound::ISoundEngine* engine)
	    {
		    ASSERT_TRUE(engine);
		    CRef<CTNActionPlaySound> play = makePlay(engine);
		    play->execute(0, Smgr);
		    play->execute(Node, 0);
		    CRef<CTNActionPlaySound> unnamed = makePlay(engine);
		    unnamed->FileName = "";
		    unnamed->execute(Node, Smgr);
		    CRef<CTNActionPlaySound> missing = makePlay(engine);
		    missing->FileName = "no/such/sound.wav";
		    missing->execute(Node, Smgr);
		    missing->PlayAs2D = false;
		    missing->execute(Node, Smgr);
		    CRef<CTNActionPlaySound> silent = makePlay(0);
		    silent->execute(Node, Smgr);
		    CTNActionStopSound stop(0);
		    stop.execute(Node, Smgr);
		    pump(engine, 0.3);
	    });
	EXPECT_EQ(0, rec.countBursts());
}

TEST_F(SoundActions, StopSoundEndsLoopedSoundsInModeZeroOnly)
{
	const SRecording rec = record(
	    [&](sound::ISoundEngine* engine)
	    {
		    ASSERT_TRUE(engine);
		    CRef<CTNActionPlaySound> play = makePlay(engine);
		    play->Looped = true;
		    play->execute(Node, Smgr);
		    pump(engine, 0.5);

		    CTNActionStopSound stop(engine);
		    stop.Mode = 1;
		    stop.execute(Node, Smgr);
		    stop.Mode = 0;
		    stop.execute(0, Smgr);
		    pump(engine, 0.5);
		    stop.execute(Node, Smgr);
		    pump(engine, 0.5);
	    });
	// The tone went on through the mode 1 request and the request without a node (two
	// pumps of 0.5 s) and ended with the last request, well before the recording did.
	EXPECT_GT(rec.lastAudibleTime(), 0.9);
	EXPECT_LT(rec.lastAudibleTime(), rec.seconds() - 0.25);
}

TEST_F(SoundActions, ListsReadFromADocumentHandTheReadersEngineToTheirSoundActions)
{
	record(
	    [&](sound::ISoundEngine* engine)
	    {
		    ASSERT_TRUE(engine);
		    CDravelSerializer writer;
		    CTNActionHandler written;
		    CRef<ITNAction> play = CRef<ITNAction>::adopt(new CTNActionPlaySound(0));
		    CRef<ITNAction> stop = CRef<ITNAction>::adopt(new CTNActionStopSound(0));
		    written.addAction(play.get());
		    written.addAction(stop.get());
		    written.writePayload(&writer);

		    const std::vector<u8>& bytes = writer.getBytes();
		    u8* copy = new u8[bytes.size()];
		    memcpy(copy, bytes.data(), bytes.size());
		    io::IReadFile* file = Device->getFileSystem()->createMemoryReadFile(
		        copy, (s32)bytes.size(), "list", true);
		    CRef<CDravelDeserializer> reader = CRef<CDravelDeserializer>::adopt(
		        new CDravelDeserializer(file, Device.get(), engine));
		    file->drop();

		    CRef<CTNActionHandler> list = CRef<CTNActionHandler>::adopt(new CTNActionHandler());
		    list->readPayload(reader.get());
		    EXPECT_EQ(engine, list->getSoundEngine());
		    EXPECT_EQ(Device.get(), list->getDevice());
		    ASSERT_EQ(2, list->getActionCount());
		    EXPECT_EQ(engine,
		              static_cast<CTNActionPlaySound*>(list->getAction(0))->getSoundEngine());

		    // A clone keeps the engine for the actions it creates later.
		    CRef<ITNActionHandler> clone = CRef<ITNActionHandler>::adopt(list->clone());
		    EXPECT_EQ(engine, static_cast<CTNActionHandler*>(clone.get())->getSoundEngine());
		    CRef<ITNAction> created = CRef<ITNAction>::adopt(clone->createAction(5));
		    EXPECT_EQ(engine, static_cast<CTNActionPlaySound*>(created.get())->getSoundEngine());
		    EXPECT_EQ(engine,
		              static_cast<CTNActionPlaySound*>(clone->getAction(0))->getSoundEngine());
	    });
}
