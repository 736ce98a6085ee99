/*
 * Turns a failed window creation into one line of advice by checking, in order, for an unset
 * DISPLAY, a display that will not open, a software driver, and otherwise a missing GLX.
 */
#include "CWindowFailure.h"

#include <X11/Xlib.h>

using namespace irr;

namespace
{
const s32 SoftwareDriver = 1;
const s32 SecondSoftwareDriver = 2;
} // namespace

core::stringc CWindowFailure::describe(const char* display, s32 driverType, bool playsDocumentFile)
{
	if (!display || !*display)
		return "no window: DISPLAY is not set; start the player in a graphical session (or "
		       "under xvfb-run)";
	const core::stringc named = core::stringc("'") + display + "'";
	// Opens a separate test connection, which tells a display that cannot be reached apart from
	// one that only refuses a window.
	if (!canOpenDisplay(display))
		return core::stringc("no window: the X display ") + named +
		       " cannot be opened; check that its server runs and lets this user in (xauth)";
	if (driverType == SoftwareDriver || driverType == SecondSoftwareDriver)
		return core::stringc("no window: the X display ") + named +
		       " refused a window for the software renderer";
	core::stringc line = core::stringc("no window: the X display ") + named +
	                     " gave no window for OpenGL (it needs a working GLX); the software "
	                     "renderer needs nothing of the display: ";
	// The advice names the command-line option only when the document came from a file. Otherwise
	// the document has to be published again with the other driver.
	return line + (playsDocumentFile ? "add --driver 2"
	                                 : "publish the document with tenvara-publish --driver 2");
}

bool CWindowFailure::canOpenDisplay(const char* display)
{
	Display* connection = XOpenDisplay(display);
	if (!connection)
		return false;
	XCloseDisplay(connection);
	return true;
}
