#pragma once

#include <irrlicht.h>

#include <functional>

namespace irr
{
class IScriptEngine;
}

//! The script functions a document registers, by name, for key, mouse and frame events,
//! and the calls that run them. A handler with an empty name is not registered.
//!
//! The script API reaches the running program's handlers through getCurrent(): the newest
//! set of handlers still alive (the player's own), the same way the services object is
//! found. It also tells the API whether the frame function is running (2D drawing is only
//! allowed then) and carries the program's close-on-escape switch to it.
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

	//! The new set of handlers becomes the current one.
	CScriptHandlers();
	//! Hands the current role back to the newest set still alive.
	~CScriptHandlers();
	CScriptHandlers(const CScriptHandlers&) = delete;
	CScriptHandlers& operator=(const CScriptHandlers&) = delete;

	//! The newest set of handlers still alive, or null.
	static CScriptHandlers* getCurrent();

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
	//! True while the frame function runs.
	bool isInFrame() const { return InFrame; }

	//! What turning close-on-escape on or off does in the program (the player sets its
	//! flag and window caption); null for nothing.
	void setCloseOnEscapeHandler(std::function<void(bool)> handler);
	//! Turns close-on-escape on or off through the handler; nothing without one.
	void setCloseOnEscape(bool closeOnEscape) const;

private:
	irr::core::stringc Names[ESH_COUNT];
	mutable bool InFrame = false;
	std::function<void(bool)> CloseOnEscapeHandler;
};
