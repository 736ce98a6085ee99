#pragma once

#include "services/IScriptEngine.h"

namespace irr
{
class CSquirrelScriptEngine;

//! Script functions for input: the key, mouse and frame handlers a script registers by
//! name, and the cursor position.
class CScriptApiInput
{
public:
	static void registerFunctions(CSquirrelScriptEngine* engine);
	//! The handler registrations alone (they come first among the player's functions).
	static void registerHandlerFunctions(CSquirrelScriptEngine* engine);
	//! The cursor position functions alone.
	static void registerMouseFunctions(CSquirrelScriptEngine* engine);

	static int32_t registerKeyDownEvent(TsqVM* vm);
	static int32_t registerKeyUpEvent(TsqVM* vm);
	static int32_t registerMouseDownEvent(TsqVM* vm);
	static int32_t registerMouseUpEvent(TsqVM* vm);
	static int32_t registerOnFrameEvent(TsqVM* vm);
	static int32_t getMousePosX(TsqVM* vm);
	static int32_t getMousePosY(TsqVM* vm);
};

} // end namespace irr
