/*
 * Script functions for program flow, none of which returns a value to the script. A scene switch
 * is passed on to the stagehand services' control interface. Ending the program closes the
 * Irrlicht device. Close-on-escape goes to the current CScriptHandlers, and cursor visibility to
 * the device's cursor control. Each one silently ignores a wrong argument count or a missing
 * service. registerFunctions simply calls both group registrations.
 */
#include "CScriptApiProgram.h"

#include "CScriptApiArguments.h"
#include "CSquirrelScriptEngine.h"
#include "runtime/CScriptHandlers.h"
#include "services/ITNControlInterface.h"
#include "services/StagehandServices.h"

namespace irr
{

void CScriptApiProgram::registerFunctions(CSquirrelScriptEngine* engine)
{
	registerSceneFunctions(engine);
	registerControlFunctions(engine);
}

void CScriptApiProgram::registerSceneFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&switchToScene, "tnvSwitchToScene");
}

void CScriptApiProgram::registerControlFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&endProgram, "tnvEndProgram");
	engine->registerFunction(&setCloseOnEscapePressed, "tnvSetCloseOnEscapePressed");
	engine->registerFunction(&setCursorVisible, "tnvSetCursorVisible");
}

int32_t CScriptApiProgram::switchToScene(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	if (arguments.getCount() < 1)
		return 0;
	stagehand::StagehandServices* services = stagehand::getStagehandServices();
	ITNControlInterface* control = services ? services->getControlInterface() : 0;
	if (control)
		control->switchToScene(arguments.getString(0).c_str());
	return 0;
}

int32_t CScriptApiProgram::endProgram(TsqVM* vm)
{
	CSquirrelScriptEngine* engine = CSquirrelScriptEngine::getEngine(vm);
	if (engine && engine->getDevice())
		engine->getDevice()->closeDevice();
	return 0;
}

int32_t CScriptApiProgram::setCloseOnEscapePressed(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CScriptHandlers* handlers = CScriptHandlers::getCurrent();
	// Exactly one argument is needed, and with no current handlers the call has no effect.
	if (arguments.getCount() == 1 && handlers)
		handlers->setCloseOnEscape(arguments.getBool(0));
	return 0;
}

int32_t CScriptApiProgram::setCursorVisible(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (arguments.getCount() != 1 || !engine || !engine->getDevice() ||
	    !engine->getDevice()->getCursorControl())
		return 0;
	engine->getDevice()->getCursorControl()->setVisible(arguments.getBool(0));
	return 0;
}

} // end namespace irr
