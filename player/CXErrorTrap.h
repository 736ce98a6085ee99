#pragma once

//! The process's handlers for X errors. Xlib's own handlers print a report and end the
//! process, which turns any request the server refuses (a swap interval it does not
//! support, a drawing request to a window that was destroyed from outside) into the end
//! of the program. These handlers count the errors instead, mark a watched window as
//! gone when an error names it, and report other errors in one line each.
class CXErrorTrap
{
public:
	//! Installs the handlers once for the whole process (later calls do nothing).
	static void install();

	//! Number of errors received since the process started.
	static unsigned long getErrorCount();

	//! While quiet, errors are only counted: the caller examines them itself.
	static void setQuiet(bool quiet);

	//! Watches one window: an error naming it marks it as gone, and once it is gone
	//! every later error is expected (the engine still cleans up after it) and silent.
	//! Zero stops watching.
	static void watchWindow(unsigned long window);
	static void markWindowGone();
	static bool isWindowGone();
};
