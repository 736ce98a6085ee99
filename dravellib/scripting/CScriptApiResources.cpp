/*
 * Script functions that reach files. A texture is fetched through the video driver, a sound goes
 * to the engine's sound engine, and the working directory is changed through the device's file
 * system. Only loadTexture answers the script, with true or false; the other two return nothing
 * and report through the log.
 */
#include "CScriptApiResources.h"

#include "CScriptApiArguments.h"
#include "CSquirrelScriptEngine.h"
#include "sound/ISoundEngine.h"

namespace irr
{

void CScriptApiResources::registerFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&loadTexture, "tnvLoadTexture");
	engine->registerFunction(&playSound, "tnvPlaySound");
	engine->registerFunction(&setWorkingDirectory, "tnvSetWorkingDirectory");
}

int32_t CScriptApiResources::loadTexture(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	if (arguments.getCount() != 1)
	{
		engine->log("Could not load texture, wrong amount of parameters.");
		engine->pushBool(false);
		return 1;
	}
	video::IVideoDriver* driver = engine->getDevice() ? engine->getDevice()->getVideoDriver() : 0;
	// The driver finds a texture loaded before under that name, or loads the file.
	video::ITexture* texture = driver ? driver->getTexture(arguments.getString(0)) : 0;
	// Only success is reported. The texture object itself is not handed to the script.
	engine->pushBool(texture != 0);
	return 1;
}

int32_t CScriptApiResources::playSound(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	if (arguments.getCount() != 1)
	{
		engine->log("Could not play sound, wrong amount of parameters");
		return 0;
	}
	// Without an output device the player runs silent.
	if (sound::ISoundEngine* soundEngine = engine->getSoundEngine())
		soundEngine->play2D(arguments.getString(0).c_str(), false, false, false);
	return 0;
}

int32_t CScriptApiResources::setWorkingDirectory(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	if (arguments.getCount() != 1)
	{
		engine->log("Could not set working directory, wrong amount of parameters.");
		return 0;
	}
	io::IFileSystem* fileSystem = engine->getDevice() ? engine->getDevice()->getFileSystem() : 0;
	const core::stringc directory = arguments.getString(0);
	// A missing file system is reported the same way as a failed change, and both outcomes are
	// logged with the directory.
	if (fileSystem && fileSystem->changeWorkingDirectoryTo(directory))
		engine->log("Set working directory to", directory.c_str());
	else
		engine->log("Could not set working directory to", directory.c_str());
	return 0;
}

} // end namespace irr
