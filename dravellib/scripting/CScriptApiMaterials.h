#pragma once

#include "services/IScriptEngine.h"

namespace irr
{
class CSquirrelScriptEngine;

//! Script functions that count a node's materials and read or write one material
//! setting by the engine's attribute name ("Lighting", "Diffuse", "Texture1", ...).
class CScriptApiMaterials
{
public:
	static void registerFunctions(CSquirrelScriptEngine* engine);

	static int32_t getSceneNodeMaterialCount(TsqVM* vm);
	static int32_t getSceneNodeMaterialProperty(TsqVM* vm);
	static int32_t setSceneNodeMaterialProperty(TsqVM* vm);
};

} // end namespace irr
