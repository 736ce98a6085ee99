/*
 * Lets scripts read and replace the scene manager's active camera. Setting checks that the handle
 * names a camera node before casting, and getting pushes whatever the scene manager reports as
 * active.
 */
#include "CScriptApiCameras.h"

#include "CScriptApiArguments.h"
#include "CSquirrelScriptEngine.h"
#include "format/DravelNodeTypes.h"

namespace irr
{

void CScriptApiCameras::registerFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&setActiveCamera, "tnvSetActiveCamera");
	engine->registerFunction(&getActiveCamera, "tnvGetActiveCamera");
}

int32_t CScriptApiCameras::setActiveCamera(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	// A call without exactly one argument does nothing. This includes a machine with no engine,
	// whose count is 0, so the engine used below is never null.
	if (arguments.getCount() != 1)
		return 0;
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
		return 0;
	// Both camera classes derive from the engine's camera interface.
	const scene::ESCENE_NODE_TYPE type = node->getType();
	// The type test makes the static cast below valid; any other node is ignored without a log.
	if (type != scene::ESNT_CAMERA && type != DravelNodeType::Camera)
		return 0;
	arguments.getEngine()->getSceneManager()->setActiveCamera(
	    static_cast<scene::ICameraSceneNode*>(node));
	return 0;
}

int32_t CScriptApiCameras::getActiveCamera(TsqVM* vm)
{
	CSquirrelScriptEngine* engine = CSquirrelScriptEngine::getEngine(vm);
	scene::ISceneManager* sceneManager = engine ? engine->getSceneManager() : 0;
	if (!sceneManager)
		return 0;
	engine->pushNode(sceneManager->getActiveCamera());
	return 1;
}

} // end namespace irr
