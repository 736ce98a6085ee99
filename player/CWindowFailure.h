#pragma once

#include <irrString.h>
#include <irrTypes.h>

//! Why the player could not open a window, said in one line with what to try: no
//! display named, a display that cannot be reached, or one that reaches but gives no
//! window for the driver (OpenGL without a working GLX, as on a server without its
//! extension).
class CWindowFailure
{
public:
	//! display is the DISPLAY the player ran with (null or empty when unset);
	//! driverType the driver the document asked for; playsDocumentFile whether the
	//! document came from the command line, where "--driver" chooses another driver.
	//! The line has no program name and no newline.
	static irr::core::stringc describe(const char* display, irr::s32 driverType,
	                                   bool playsDocumentFile);

	//! Whether an X connection to the display can be opened (and is closed again).
	static bool canOpenDisplay(const char* display);
};
