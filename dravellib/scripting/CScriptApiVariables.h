#pragma once

#include "services/IScriptEngine.h"

namespace irr
{
class CSquirrelScriptEngine;

//! Script functions for the program's named variables (shared with actions), reached
//! through the services object's control interface.
class CScriptApiVariables
{
public:
	static void registerFunctions(CSquirrelScriptEngine* engine);

	//! The value by the variable's kind; 0 for a name without a variable (none is made).
	static int32_t getTenvaraVariable(TsqVM* vm);
	//! Integers and floats are stored as such, anything else as its text.
	static int32_t setTenvaraVariable(TsqVM* vm);
};

} // end namespace irr
