#pragma once

#include "services/IScriptEngine.h"

namespace irr
{
class CSquirrelScriptEngine;

//! Script functions for the program: switching scenes, ending the program, the
//! close-on-escape switch and the cursor's visibility.
class CScriptApiProgram
{
public:
	static void registerFunctions(CSquirrelScriptEngine* engine);
	//! The scene switch alone (it is registered before the input functions).
	static void registerSceneFunctions(CSquirrelScriptEngine* engine);
	//! Ending, close-on-escape and cursor visibility.
	static void registerControlFunctions(CSquirrelScriptEngine* engine);

	static int32_t switchToScene(TsqVM* vm);
	static int32_t endProgram(TsqVM* vm);
	static int32_t setCloseOnEscapePressed(TsqVM* vm);
	static int32_t setCursorVisible(TsqVM* vm);
};

} // end namespace irr
