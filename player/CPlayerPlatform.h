#pragma once

#include "IPlayerPlatform.h"

//! The platform of a real run: /proc/self/exe, the engine's device creation, the
//! program's sound engine and script engine.
class CPlayerPlatform : public IPlayerPlatform
{
public:
	virtual irr::core::stringc getExecutablePath();
	virtual irr::IrrlichtDevice* createDevice(const irr::SIrrlichtCreationParameters& parameters);
	virtual irr::sound::ISoundEngine* createSoundEngine();
	virtual irr::IScriptEngine* createScriptEngine(irr::IrrlichtDevice* device,
		irr::sound::ISoundEngine* soundEngine);
};
