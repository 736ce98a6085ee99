#include "CPlayerWindow.h"

#include "CXErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace irr;

namespace
{
//! The text as UTF-8; code points that cannot be encoded become U+FFFD.
std::string toUtf8(const wchar_t* text)
{
	std::string out;
	for (const wchar_t* p = text; p && *p; ++p)
	{
		u32 c = (u32)*p;
		if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
			c = 0xFFFD;
		if (c < 0x80)
			out += (char)c;
		else if (c < 0x800)
		{
			out += (char)(0xC0 | (c >> 6));
			out += (char)(0x80 | (c & 0x3F));
		}
		else if (c < 0x10000)
		{
			out += (char)(0xE0 | (c >> 12));
			out += (char)(0x80 | ((c >> 6) & 0x3F));
			out += (char)(0x80 | (c & 0x3F));
		}
		else
		{
			out += (char)(0xF0 | (c >> 18));
			out += (char)(0x80 | ((c >> 12) & 0x3F));
			out += (char)(0x80 | ((c >> 6) & 0x3F));
			out += (char)(0x80 | (c & 0x3F));
		}
	}
	return out;
}

bool hasXWindow(IrrlichtDevice* device)
{
	return device && device->getVideoDriver() &&
	       device->getVideoDriver()->getDriverType() != video::EDT_NULL;
}
} // namespace

CPlayerWindow::CPlayerWindow(IrrlichtDevice* device, const core::stringc& instanceName)
    : Connection(0), Window(0), InstanceName(instanceName)
{
	if (!hasXWindow(device))
		return;
	Connection = XOpenDisplay(0);
	if (!Connection)
		return;

	const video::SExposedVideoData& exposed = device->getVideoDriver()->getExposedVideoData();
	if (exposed.OpenGLLinux.X11Display && exposed.OpenGLLinux.X11Window)
		Window = exposed.OpenGLLinux.X11Window;
	else
	{
		// The software drivers do not tell their window. Name it with a text no other
		// window has, let the server see the name, and look it up from this connection.
		// The caller sets the real caption afterwards.
		char name[64];
		snprintf(name, sizeof(name), "tenvara-window-%ld-%p", (long)getpid(), (void*)this);
		core::stringw wideName(name);
		device->setWindowCaption(wideName.c_str());
		syncWithServer(device);
		Window = findByName(DefaultRootWindow(Connection), name, 3);
	}
	if (!Window)
		return;

	// A window destroyed before this request makes it fail, which marks it as gone.
	CXErrorTrap::watchWindow(Window);
	XSelectInput(Connection, Window, StructureNotifyMask);
	XSync(Connection, False);
}

CPlayerWindow::~CPlayerWindow()
{
	// The watch stays: the engine destroys the window later, and errors about a window
	// that is already gone must stay silent until then.
	if (Connection)
		XCloseDisplay(Connection);
}

unsigned long CPlayerWindow::findByName(unsigned long parent, const char* name, int depth)
{
	char* windowName = 0;
	if (XFetchName(Connection, parent, &windowName) && windowName)
	{
		const bool same = strcmp(windowName, name) == 0;
		XFree(windowName);
		if (same)
			return parent;
	}
	if (depth <= 0)
		return 0;
	::Window root = 0, up = 0;
	::Window* children = 0;
	unsigned int count = 0;
	if (!XQueryTree(Connection, parent, &root, &up, &children, &count))
		return 0;
	unsigned long found = 0;
	for (unsigned int i = 0; i < count && !found; ++i)
		found = findByName(children[i], name, depth - 1);
	if (children)
		XFree(children);
	return found;
}

void CPlayerWindow::setCaption(const wchar_t* caption)
{
	if (!Window || CXErrorTrap::isWindowGone())
		return;
	const std::string text = toUtf8(caption);
	const Atom netName = XInternAtom(Connection, "_NET_WM_NAME", False);
	const Atom utf8 = XInternAtom(Connection, "UTF8_STRING", False);
	XChangeProperty(Connection, Window, netName, utf8, 8, PropModeReplace,
	                (const unsigned char*)text.data(), (int)text.size());
	const Atom netIconName = XInternAtom(Connection, "_NET_WM_ICON_NAME", False);
	XChangeProperty(Connection, Window, netIconName, utf8, 8, PropModeReplace,
	                (const unsigned char*)text.data(), (int)text.size());

	XClassHint hint;
	hint.res_name = const_cast<char*>(InstanceName.c_str());
	hint.res_class = const_cast<char*>("Tenvara");
	XSetClassHint(Connection, Window, &hint);
	XFlush(Connection);
}

bool CPlayerWindow::isGone()
{
	if (!Window)
		return false;
	while (!CXErrorTrap::isWindowGone() && XPending(Connection) > 0)
	{
		XEvent event;
		XNextEvent(Connection, &event);
		if (event.type == DestroyNotify && event.xdestroywindow.window == Window)
			CXErrorTrap::markWindowGone();
	}
	return CXErrorTrap::isWindowGone();
}

void CPlayerWindow::syncWithServer(IrrlichtDevice* device)
{
	if (!hasXWindow(device))
		return;
	const video::SExposedVideoData& exposed = device->getVideoDriver()->getExposedVideoData();
	if (exposed.OpenGLLinux.X11Display)
		XSync((Display*)exposed.OpenGLLinux.X11Display, False);
	else if (device->getCursorControl())
		// Reading the pointer is a round trip on the engine's connection: the engine
		// sends all its requests and waits for the answer.
		device->getCursorControl()->getPosition();
}
