#pragma once

#include "IPlayerPlatform.h"

//! The platform of a real run: /proc/self/exe, the engine's device creation, the
//! program's sound engine and script engine.
class CPlayerPlatform : public IPlayerPlatform
{
public:
	irr::core::stringc getExecutablePath() override;
	irr::IrrlichtDevice* createDevice(const irr::SIrrlichtCreationParameters& parameters) override;
	irr::sound::ISoundEngine* createSoundEngine() override;
	irr::IScriptEngine* createScriptEngine(irr::IrrlichtDevice* device,
	                                       irr::sound::ISoundEngine* soundEngine) override;
};
