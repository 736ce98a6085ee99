/*
 * Implements the input script calls. The five registration calls all go through one helper, which
 * stores a function name in the current handler table under the given slot. The two cursor calls
 * read the device's cursor position and push one coordinate. Each call looks up its target when it
 * runs, so a call made while no handler table is current, or without a device or cursor control,
 * has no effect and returns nothing.
 */
#include "CScriptApiInput.h"

#include "CScriptApiArguments.h"
#include "CSquirrelScriptEngine.h"
#include "runtime/CScriptHandlers.h"

namespace irr
{

namespace
{
//! Stores the first argument, read as text, as the handler's function name; an empty
//! text unregisters. Without an argument nothing changes.
int32_t registerHandler(TsqVM* vm, CScriptHandlers::E_SCRIPT_HANDLER handler)
{
	CScriptApiArguments arguments(vm);
	CScriptHandlers* handlers = CScriptHandlers::getCurrent();
	// Arguments after the first are ignored; with no current handler table the name is dropped,
	// not kept for later.
	if (arguments.getCount() >= 1 && handlers)
		handlers->set(handler, arguments.getString(0).c_str());
	return 0;
}

int32_t pushCursorCoordinate(TsqVM* vm, bool y)
{
	CSquirrelScriptEngine* engine = CSquirrelScriptEngine::getEngine(vm);
	// Each link in the chain may be missing; in that case the call returns nothing rather than a
	// made-up position.
	if (!engine || !engine->getDevice() || !engine->getDevice()->getCursorControl())
		return 0;
	const core::position2di position = engine->getDevice()->getCursorControl()->getPosition();
	// Only one coordinate is pushed per call, so reading both X and Y takes two calls, and the
	// cursor may move between them.
	engine->pushInt(y ? position.Y : position.X);
	return 1;
}
} // namespace

void CScriptApiInput::registerFunctions(CSquirrelScriptEngine* engine)
{
	// Registers the handler group first, then the mouse group.
	registerHandlerFunctions(engine);
	registerMouseFunctions(engine);
}

void CScriptApiInput::registerHandlerFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&registerKeyDownEvent, "tnvRegisterKeyDownEvent");
	engine->registerFunction(&registerKeyUpEvent, "tnvRegisterKeyUpEvent");
	engine->registerFunction(&registerMouseDownEvent, "tnvRegisterMouseDownEvent");
	engine->registerFunction(&registerMouseUpEvent, "tnvRegisterMouseUpEvent");
	engine->registerFunction(&registerOnFrameEvent, "tnvRegisterOnFrameEvent");
}

void CScriptApiInput::registerMouseFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&getMousePosX, "tnvGetMousePosX");
	engine->registerFunction(&getMousePosY, "tnvGetMousePosY");
}

int32_t CScriptApiInput::registerKeyDownEvent(TsqVM* vm)
{
	return registerHandler(vm, CScriptHandlers::ESH_KEY_DOWN);
}

int32_t CScriptApiInput::registerKeyUpEvent(TsqVM* vm)
{
	return registerHandler(vm, CScriptHandlers::ESH_KEY_UP);
}

int32_t CScriptApiInput::registerMouseDownEvent(TsqVM* vm)
{
	return registerHandler(vm, CScriptHandlers::ESH_MOUSE_DOWN);
}

int32_t CScriptApiInput::registerMouseUpEvent(TsqVM* vm)
{
	return registerHandler(vm, CScriptHandlers::ESH_MOUSE_UP);
}

int32_t CScriptApiInput::registerOnFrameEvent(TsqVM* vm)
{
	return registerHandler(vm, CScriptHandlers::ESH_FRAME);
}

int32_t CScriptApiInput::getMousePosX(TsqVM* vm)
{
	return pushCursorCoordinate(vm, false);
}

int32_t CScriptApiInput::getMousePosY(TsqVM* vm)
{
	return pushCursorCoordinate(vm, true);
}

} // end namespace irr
