#pragma once

#include "services/IScriptEngine.h"

namespace irr
{
class CSquirrelScriptEngine;

//! Script functions that read and write a node's property set by name, and move a node
//! without its collision response carrying it back.
class CScriptApiProperties
{
public:
	static void registerFunctions(CSquirrelScriptEngine* engine);

	static int32_t getSceneNodeProperty(TsqVM* vm);
	static int32_t setSceneNodeProperty(TsqVM* vm);
	static int32_t setSceneNodePositionWithoutCollision(TsqVM* vm);
};

} // end namespace irr
