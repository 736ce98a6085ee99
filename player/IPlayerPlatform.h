#pragma once

#include <irrlicht.h>

namespace irr
{
class IScriptEngine;
namespace sound
{
class ISoundEngine;
}
} // namespace irr

//! Everything the player takes from its surroundings: its own executable, the engine
//! device, the sound engine and the script engine. The player uses CPlayerPlatform
//! unless it is handed another one, which lets tests watch device creation attempts,
//! pick the executable the trailer is read from and choose the driver.
class IPlayerPlatform
{
public:
	virtual ~IPlayerPlatform() {}

	//! Full path of the running executable; empty when it cannot be found.
	virtual irr::core::stringc getExecutablePath() = 0;
	//! One device creation attempt; null when it fails.
	virtual irr::IrrlichtDevice*
	createDevice(const irr::SIrrlichtCreationParameters& parameters) = 0;
	//! The sound engine with default output; null runs the player silent.
	virtual irr::sound::ISoundEngine* createSoundEngine() = 0;
	//! The script engine with its standard libraries and script API; may be null.
	virtual irr::IScriptEngine* createScriptEngine(irr::IrrlichtDevice* device,
	                                               irr::sound::ISoundEngine* soundEngine) = 0;
};
