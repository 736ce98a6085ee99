#pragma once

#include "services/IScriptEngine.h"

namespace irr
{
class CSquirrelScriptEngine;

//! Script functions that reach files: loading a texture, playing a sound once and
//! changing the file system's working directory.
class CScriptApiResources
{
public:
	static void registerFunctions(CSquirrelScriptEngine* engine);

	static int32_t loadTexture(TsqVM* vm);
	static int32_t playSound(TsqVM* vm);
	static int32_t setWorkingDirectory(TsqVM* vm);
};

} // end namespace irr
