// Without any output device the engine is not created and the caller runs silent.
#include "SoundTestSupport.h"

#include <gtest/gtest.h>

TEST(SoundEngineWithoutDevice, CreationReturnsNull)
{
	soundtest::useNoOutput();
	EXPECT_EQ(irr::sound::createSoundEngine(), nullptr);
	// A second attempt fails the same way (the player may retry on a later start).
	EXPECT_EQ(irr::sound::createSoundEngine(), nullptr);
}
