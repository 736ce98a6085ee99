/*
 * Registers the script API's natives on an engine in two groups. The engine group is registered
 * from the engine constructor when registerApi is set. The player group is registered once the
 * player has created the engine. A null engine registers nothing.
 */
#include "ScriptApi.h"

#include "CScriptApiAnimation.h"
#include "CScriptApiCameras.h"
#include "CScriptApiCollision.h"
#include "CScriptApiDrawing.h"
#include "CScriptApiInput.h"
#include "CScriptApiMaterials.h"
#include "CScriptApiNodes.h"
#include "CScriptApiProgram.h"
#include "CScriptApiProperties.h"
#include "CScriptApiResources.h"
#include "CScriptApiVariables.h"
#include "CSquirrelScriptEngine.h"

namespace irr
{

void registerEngineScriptApi(CSquirrelScriptEngine* engine)
{
	if (!engine)
		return;
	CScriptApiNodes::registerFunctions(engine);
	CScriptApiProperties::registerFunctions(engine);
	CScriptApiMaterials::registerFunctions(engine);
	CScriptApiAnimation::registerFunctions(engine);
	CScriptApiResources::registerFunctions(engine);
}

void registerPlayerScriptApi(CSquirrelScriptEngine* engine)
{
	if (!engine)
		return;
	CScriptApiNodes::registerPlayerFunctions(engine);
	CScriptApiInput::registerHandlerFunctions(engine);
	CScriptApiProgram::registerSceneFunctions(engine);
	CScriptApiInput::registerMouseFunctions(engine);
	CScriptApiDrawing::registerFunctions(engine);
	CScriptApiProgram::registerControlFunctions(engine);
	CScriptApiCameras::registerFunctions(engine);
	CScriptApiCollision::registerFunctions(engine);
	CScriptApiVariables::registerFunctions(engine);
}

} // end namespace irr
