#pragma once

#include "services/IScriptEngine.h"

namespace irr
{
class CSquirrelScriptEngine;

//! Script functions that walk and change the node tree of the current scene: the root,
//! search by name, children, type names, removal and cloning. Nodes travel as handles
//! that the script engine checks against the current tree on every call.
class CScriptApiNodes
{
public:
	//! The functions the script engine registers itself.
	static void registerFunctions(CSquirrelScriptEngine* engine);
	//! Cloning, which the player registers.
	static void registerPlayerFunctions(CSquirrelScriptEngine* engine);

	static int32_t getRootSceneNode(TsqVM* vm);
	static int32_t getSceneNodeFromName(TsqVM* vm);
	static int32_t getSceneNodeChildCount(TsqVM* vm);
	static int32_t getChildSceneNode(TsqVM* vm);
	static int32_t getSceneNodeType(TsqVM* vm);
	static int32_t removeSceneNode(TsqVM* vm);
	static int32_t cloneSceneNode(TsqVM* vm);
};

} // end namespace irr
