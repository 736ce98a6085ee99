#pragma once

#include <irrlicht.h>

typedef struct _XDisplay Display;

//! The player's own view of the window the engine created: a second connection to the
//! same X server through which the player sets what the engine cannot (the UTF-8 title
//! and the class hint) and learns when the window is destroyed from outside, which the
//! engine does not notice.
class CPlayerWindow
{
public:
	//! Finds the device's window. Without an X window (null driver, no display) the
	//! object stays detached and every operation does nothing.
	//! instanceName is the first part of the class hint (the program's name).
	CPlayerWindow(irr::IrrlichtDevice* device, const irr::core::stringc& instanceName);
	~CPlayerWindow();

	bool isAttached() const { return Window != 0; }
	//! The X window id, or 0 when detached.
	unsigned long getWindow() const { return Window; }

	//! Sets the window's UTF-8 name (_NET_WM_NAME) to the caption and the class hint.
	//! The engine sets the legacy name through the C library's locale, which fails
	//! for text outside ASCII in the C locale or a locale that is not installed.
	void setCaption(const wchar_t* caption);

	//! True once the window has been destroyed (seen as an event or as an error that
	//! names it). Reads the events that have arrived; never waits.
	bool isGone();

	//! Waits until the X server has handled every request the device has made, so that
	//! errors they caused have been received.
	static void syncWithServer(irr::IrrlichtDevice* device);

private:
	//! Depth-first search below parent for a window named name, at most depth levels.
	unsigned long findByName(unsigned long parent, const char* name, int depth);

	Display* Connection;
	unsigned long Window;
	irr::core::stringc InstanceName;
};
