#pragma once

#include "services/IScriptEngine.h"

namespace irr
{
class CSquirrelScriptEngine;

//! Script functions for the current scene's active camera.
class CScriptApiCameras
{
public:
	static void registerFunctions(CSquirrelScriptEngine* engine);

	//! A camera node of the current tree becomes the active camera at once.
	static int32_t setActiveCamera(TsqVM* vm);
	static int32_t getActiveCamera(TsqVM* vm);
};

} // end namespace irr
