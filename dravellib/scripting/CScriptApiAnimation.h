#pragma once

#include "services/IScriptEngine.h"

namespace irr
{
class CSquirrelScriptEngine;

//! Script functions for animated mesh nodes: the named animation of a skinned mesh, the
//! loop mode and the speed.
class CScriptApiAnimation
{
public:
	static void registerFunctions(CSquirrelScriptEngine* engine);

	static int32_t setSceneNodeAnimation(TsqVM* vm);
	static int32_t setSceneNodeAnimationLoop(TsqVM* vm);
	static int32_t setSceneNodeAnimationSpeed(TsqVM* vm);
};

} // end namespace irr
