// The player with the real sound engine on the wave writer: the document's archived
// sounds play by name and the listener follows the active camera.
#include "SoundPlayerSupport.h"
#include "SoundTestSupport.h"

#include "CPlayer.h"
#include "sound/ISoundEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace irr;
using namespace soundtest;

TEST(PlayerSound, ArchivedSoundPlaysByNameRelativeToTheActiveCamera)
{
	useWaveOutput();
	const std::string executable =
	    publishDocumentWithSound("sounds/Chime.ogg", makeTone(OGG_VORBIS, 0.25));
	CHeadlessPlatform platform(executable);
	const SRecording rec = recordOutput(
	    [&]
	    {
		    CPlayer* player = new CPlayer(false, true, 0, &platform);
		    sound::ISoundEngine* engine = player->getSoundEngine();
		    scene::ISceneManager* smgr = player->getCurrentSceneManager();
		    if (engine && smgr)
		    {
			    EXPECT_TRUE(engine->hasSoundSource("sounds/Chime.ogg"));
			    // Looking along -x, the +z side is to the right.
			    scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(
			        0, core::vector3df(0, 0, 0), core::vector3df(-10, 0, 0));
			    smgr->setActiveCamera(camera);
			    player->drawFrame();
			    sound::ISound* sound = engine->play3D("SOUNDS/chime.ogg", core::vector3df(0, 0, 5),
			                                          false, false, true);
			    EXPECT_TRUE(sound);
			    for (int i = 0; sound && !sound->isFinished() && i < 300; ++i)
			    {
				    player->drawFrame();
				    std::this_thread::sleep_for(std::chrono::milliseconds(10));
			    }
			    if (sound)
				    sound->drop();
		    }
		    EXPECT_TRUE(engine);
		    EXPECT_TRUE(smgr);
		    delete player;
	    });
	EXPECT_NEAR(rec.audibleSeconds(), 0.25, 0.05);
	EXPECT_GT(rec.medianLoudLevelDb(1) - rec.medianLoudLevelDb(0), 3.0);
}
