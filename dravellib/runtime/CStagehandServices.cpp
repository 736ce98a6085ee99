/*
 * Implements the player's services object. It holds a reference on the device and the sound engine
 * for its whole life, creates physics simulations and script engines when asked, and passes each
 * settings call straight to its settings store, returning the store's result.
 */
#include "CStagehandServices.h"
#include "behaviours/CODEPhysicsSimulation.h"
#include "services/IScriptEngine.h"
#include "sound/ISoundEngine.h"

#include <algorithm>
#include <vector>

namespace irr
{
namespace stagehand
{

CStagehandServices::CStagehandServices(IrrlichtDevice* device, sound::ISoundEngine* soundEngine,
                                       const std::string& settingsPath)
    : Device(device), SoundEngine(soundEngine), Document(0), ControlInterface(0),
      Settings(settingsPath)
{
	// Grabbed here and dropped in the destructor, so both stay alive as long as this object does;
	// null arguments are allowed and skipped.
	if (Device)
		Device->grab();
	if (SoundEngine)
		SoundEngine->grab();
}

CStagehandServices::~CStagehandServices()
{
	// Released in the reverse order of the grabs in the constructor.
	if (SoundEngine)
		SoundEngine->drop();
	if (Device)
		Device->drop();
}

physics::IPhysicsSimulation* CStagehandServices::createPhysicsSimulation(bool disabled)
{
	// A disabled simulation is no object at all, so callers must accept null; otherwise a new
	// simulation on this device is returned, and this object keeps no pointer to it.
	if (disabled)
		return 0;
	return new physics::CODEPhysicsSimulation(Device);
}

IScriptEngine* CStagehandServices::createScriptEngine(bool registerLibraries, bool registerApi)
{
	// The script host lives in a layer above this one; the program installs its factory.
	ScriptEngineFactory factory = scriptEngineFactory();
	// Null while no factory is installed; the factory's second argument is always 0 here.
	return factory ? factory(Device, 0, registerLibraries, registerApi) : 0;
}

bool CStagehandServices::getSettingInt(const c8* keyPath, const c8* valueName, s32& value)
{
	return Settings.getInt(keyPath, valueName, value);
}

bool CStagehandServices::getSettingString(const c8* keyPath, const c8* valueName, c8* buffer,
                                          u32 bufferSize)
{
	return Settings.getString(keyPath, valueName, buffer, bufferSize);
}

bool CStagehandServices::setSettingInt(const c8* keyPath, const c8* valueName, s32 value)
{
	// Every successful set writes the whole settings file, so calling it each frame means one file
	// write each frame.
	return Settings.setInt(keyPath, valueName, value);
}

bool CStagehandServices::setSettingString(const c8* keyPath, const c8* valueName, const c8* text)
{
	return Settings.setString(keyPath, valueName, text);
}

} // end namespace stagehand
} // end namespace irr
