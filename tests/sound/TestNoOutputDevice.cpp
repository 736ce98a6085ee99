// Without any output device the engine is not created and the caller runs silent.
#include "SoundPlayerSupport.h"
#include "SoundTestSupport.h"

#include "CPlayer.h"

#include <gtest/gtest.h>

TEST(SoundEngineWithoutDevice, CreationReturnsNull)
{
	soundtest::useNoOutput();
	EXPECT_EQ(irr::sound::createSoundEngine(), nullptr);
	// A second attempt fails the same way (the player may retry on a later start).
	EXPECT_EQ(irr::sound::createSoundEngine(), nullptr);
}

TEST(SoundEngineWithoutDevice, PlayerStartsAndRunsSilent)
{
	soundtest::useNoOutput();
	const std::string executable = soundtest::publishDocumentWithSound(
	    "beep.wav", soundtest::makeTone(soundtest::WAV_PCM16, 0.1));
	soundtest::CHeadlessPlatform platform(executable);
	CPlayer* player = new CPlayer(false, true, 0, &platform);
	EXPECT_TRUE(player->getDevice());
	EXPECT_FALSE(player->getSoundEngine());
	EXPECT_TRUE(player->getCurrentSceneManager()) << "the document loaded and its start scene runs";
	for (int i = 0; i < 3; ++i)
		player->drawFrame();
	delete player;
}
