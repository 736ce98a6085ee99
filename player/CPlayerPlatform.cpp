/*
 * Supplies the services of a real run: the executable's path read from /proc/self/exe, and
 * factories for the device, the sound engine and the Squirrel script engine.
 */
#include "CPlayerPlatform.h"

#include "scripting/CSquirrelScriptEngine.h"
#include "services/IScriptEngine.h"
#include "sound/ISoundEngine.h"

#include <climits>
#include <unistd.h>

irr::core::stringc CPlayerPlatform::getExecutablePath()
{
	char path[PATH_MAX];
	// readlink does not terminate the text, so one byte is kept free for the terminator. A longer
	// path is cut short, and a failed read gives an empty path.
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return irr::core::stringc();
	path[length] = 0;
	return irr::core::stringc(path);
}

irr::IrrlichtDevice*
CPlayerPlatform::createDevice(const irr::SIrrlichtCreationParameters& parameters)
{
	return irr::createDeviceEx(parameters);
}

irr::sound::ISoundEngine* CPlayerPlatform::createSoundEngine()
{
	return irr::sound::createSoundEngine();
}

irr::IScriptEngine* CPlayerPlatform::createScriptEngine(irr::IrrlichtDevice* device,
                                                        irr::sound::ISoundEngine* soundEngine)
{
	// The services object creates script engines through the same factory.
	irr::scriptEngineFactory() = &irr::CSquirrelScriptEngine::create;
	return irr::CSquirrelScriptEngine::create(device, soundEngine, true, true);
}
