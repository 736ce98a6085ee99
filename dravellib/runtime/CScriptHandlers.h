#pragma once

#include <irrlicht.h>

namespace irr
{
class IScriptEngine;
}

//! The script functions a document registers, by name, for key, mouse and frame events,
//! and the calls that run them. A handler with an empty name is not registered.
class CScriptHandlers
{
public:
	enum E_SCRIPT_HANDLER
	{
		ESH_KEY_DOWN = 0,
		ESH_KEY_UP,
		ESH_MOUSE_DOWN,
		ESH_MOUSE_UP,
		ESH_FRAME,
		ESH_COUNT
	};

	//! Empty or null unregisters.
	void set(E_SCRIPT_HANDLER handler, const irr::c8* functionName);
	const irr::core::stringc& get(E_SCRIPT_HANDLER handler) const;

	//! Calls the key-down or key-up handler with the key code.
	void callKeyHandler(irr::IScriptEngine* engine, const irr::SEvent::SKeyInput& key) const;
	//! Calls the mouse-up handler for a button release, else the mouse-down handler for a
	//! button press, with the button number (0 left, 1 right, 2 middle). Movement and
	//! wheel call nothing.
	void callMouseHandler(irr::IScriptEngine* engine, const irr::SEvent::SMouseInput& mouse) const;
	//! Calls the frame function with inFrame set for the length of the call.
	void callFrameFunction(irr::IScriptEngine* engine, bool& inFrame) const;

private:
	irr::core::stringc Names[ESH_COUNT];
};
