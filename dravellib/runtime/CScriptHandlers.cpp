/*
 * Keeps script function names in an array indexed by E_SCRIPT_HANDLER and turns key, mouse and
 * frame events into calls on a script engine. Construction and destruction maintain a process-wide
 * list of live sets, newest last, and getCurrent picks from it. Each call copies the registered
 * name before calling, so a handler that re-registers its own slot cannot change the string in
 * use.
 */
#include "CScriptHandlers.h"
#include "services/IScriptEngine.h"

#include <algorithm>
#include <vector>

using namespace irr;

namespace
{
//! Every set of handlers alive, oldest first.
std::vector<CScriptHandlers*>& liveHandlers()
{
	// A function-local static is built on first use, so a set constructed during static
	// initialization still finds the list.
	static std::vector<CScriptHandlers*> handlers;
	return handlers;
}

//! The button of a press or release, or -1 for other mouse events.
s32 buttonOf(EMOUSE_INPUT_EVENT kind, bool& released)
{
	released = false;
	switch (kind)
	{
	case EMIE_LMOUSE_PRESSED_DOWN:
		return 0;
	case EMIE_RMOUSE_PRESSED_DOWN:
		return 1;
	case EMIE_MMOUSE_PRESSED_DOWN:
		return 2;
	case EMIE_LMOUSE_LEFT_UP:
		released = true;
		return 0;
	case EMIE_RMOUSE_LEFT_UP:
		released = true;
		return 1;
	case EMIE_MMOUSE_LEFT_UP:
		released = true;
		return 2;
	default:
		return -1;
	}
}
} // namespace

CScriptHandlers::CScriptHandlers()
{
	liveHandlers().push_back(this);
}

CScriptHandlers::~CScriptHandlers()
{
	std::vector<CScriptHandlers*>& handlers = liveHandlers();
	// Removes this set wherever it sits in the list. For example, with A and then B alive,
	// destroying A keeps B current.
	handlers.erase(std::remove(handlers.begin(), handlers.end(), this), handlers.end());
}

CScriptHandlers* CScriptHandlers::getCurrent()
{
	const std::vector<CScriptHandlers*>& handlers = liveHandlers();
	return handlers.empty() ? 0 : handlers.back();
}

void CScriptHandlers::setCloseOnEscapeHandler(std::function<void(bool)> handler)
{
	CloseOnEscapeHandler = std::move(handler);
}

void CScriptHandlers::setCloseOnEscape(bool closeOnEscape) const
{
	if (CloseOnEscapeHandler)
		CloseOnEscapeHandler(closeOnEscape);
}

void CScriptHandlers::set(E_SCRIPT_HANDLER handler, const c8* functionName)
{
	// Values outside the enum, which a cast can produce, are ignored and never index past Names.
	if (handler < 0 || handler >= ESH_COUNT)
		return;
	Names[handler] = functionName ? functionName : "";
}

const core::stringc& CScriptHandlers::get(E_SCRIPT_HANDLER handler) const
{
	static const core::stringc None;
	if (handler < 0 || handler >= ESH_COUNT)
		return None;
	return Names[handler];
}

void CScriptHandlers::callKeyHandler(IScriptEngine* engine, const SEvent::SKeyInput& key) const
{
	if (!engine)
		return;
	// A copy: the handler may register another function under the same slot.
	const core::stringc name = Names[key.PressedDown ? ESH_KEY_DOWN : ESH_KEY_UP];
	if (!name.empty())
		engine->callFunctionWithInt(name.c_str(), (s32)key.Key);
}

void CScriptHandlers::callMouseHandler(IScriptEngine* engine,
                                       const SEvent::SMouseInput& mouse) const
{
	if (!engine)
		return;
	bool released = false;
	const s32 button = buttonOf(mouse.Event, released);
	if (button < 0)
		return;
	const core::stringc name = Names[released ? ESH_MOUSE_UP : ESH_MOUSE_DOWN];
	if (!name.empty())
		engine->callFunctionWithInt(name.c_str(), button);
}

void CScriptHandlers::callFrameFunction(IScriptEngine* engine, bool& inFrame) const
{
	// The flags are set only when a frame function is registered. Both are cleared again once the
	// call returns.
	if (!engine || Names[ESH_FRAME].empty())
		return;
	const core::stringc name = Names[ESH_FRAME];
	inFrame = true;
	InFrame = true;
	engine->callFunction(name.c_str());
	InFrame = false;
	inFrame = false;
}
