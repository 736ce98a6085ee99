/*
 * Replaces Xlib's fatal handlers for the whole process with ones that share file-scope state: each
 * refused request is counted, marks the watched window gone when its resource id matches, and is
 * printed on one line unless quiet mode is on or the window is gone; a lost connection prints a
 * line and exits.
 */
#include "CXErrorTrap.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace
{
bool Installed = false;
bool Quiet = false;
unsigned long ErrorCount = 0;
unsigned long WatchedWindow = 0;
bool WindowGone = false;

int onError(Display*, XErrorEvent* error)
{
	++ErrorCount;
	// The match is tested before the quiet check, so even the first error naming the watched
	// window is silent.
	if (WatchedWindow && error->resourceid == WatchedWindow)
		WindowGone = true;
	if (Quiet || WindowGone)
		return 0;
	fprintf(stderr, "%s: the X server refused a request (error %d, request %d.%d)\n",
	        program_invocation_short_name, (int)error->error_code, (int)error->request_code,
	        (int)error->minor_code);
	return 0;
}

int onIOError(Display*)
{
	// Xlib ends the process when this handler returns; nothing more can be shown, so
	// end at once with the player's usual status, saying why.
	fprintf(stderr, "%s: the connection to the X display was lost\n",
	        program_invocation_short_name);
	_exit(0);
}
} // namespace

void CXErrorTrap::install()
{
	if (Installed)
		return;
	Installed = true;
	XSetErrorHandler(onError);
	XSetIOErrorHandler(onIOError);
}

unsigned long CXErrorTrap::getErrorCount()
{
	return ErrorCount;
}

void CXErrorTrap::setQuiet(bool quiet)
{
	Quiet = quiet;
}

void CXErrorTrap::watchWindow(unsigned long window)
{
	WatchedWindow = window;
	WindowGone = false;
}

void CXErrorTrap::markWindowGone()
{
	WindowGone = true;
}

bool CXErrorTrap::isWindowGone()
{
	return WindowGone;
}
