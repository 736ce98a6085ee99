#pragma once

namespace irr
{
class CSquirrelScriptEngine;

//! Registers the native functions the script engine provides itself: the node tree,
//! properties, materials, animation, textures, sound and the working directory.
void registerEngineScriptApi(CSquirrelScriptEngine* engine);

//! Registers the native functions the player adds once it has created the script engine.
void registerPlayerScriptApi(CSquirrelScriptEngine* engine);

} // end namespace irr
