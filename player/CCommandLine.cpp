#include "CCommandLine.h"

#include <cstring>

#ifndef TENVARA_VERSION
#define TENVARA_VERSION "unknown"
#endif

namespace
{
const char ScriptPrefix[] = "-script:";
const size_t ScriptPrefixLength = sizeof(ScriptPrefix) - 1;
} // namespace

CCommandLine::CCommandLine() : Request(ER_PLAY), Debug(false), Windowed(false) {}

void CCommandLine::parse(int argc, const char* const* argv)
{
	if (argc == 2 && argv[1])
	{
		if (strcmp(argv[1], "--help") == 0)
		{
			Request = ER_HELP;
			return;
		}
		if (strcmp(argv[1], "--version") == 0)
		{
			Request = ER_VERSION;
			return;
		}
	}
	for (int i = 1; i < argc; ++i)
		if (argv[i])
			applyArgument(argv[i]);
}

void CCommandLine::applyArgument(const char* argument)
{
	if (strcmp(argument, "-debug") == 0)
		Debug = true;
	else if (strcmp(argument, "-windowed") == 0)
		Windowed = true;
	else if (strncmp(argument, ScriptPrefix, ScriptPrefixLength) == 0)
		ScriptFile = argument + ScriptPrefixLength;
}

irr::core::stringc CCommandLine::getUsage(const char* programName)
{
	irr::core::stringc usage("Usage: ");
	usage += programName && *programName ? programName : "tenvara-player";
	return usage + " [-debug] [-windowed] [-script:FILE]\n"
	               "Plays the document published into this program.\n"
	               "  -debug         show the debug console and copy its lines to standard error\n"
	               "  -windowed      run in a window even when the document asks for fullscreen\n"
	               "  -script:FILE   run FILE in place of the document's start script\n"
	               "  --help         show this text (only as the whole command line)\n"
	               "  --version      show the version (only as the whole command line)\n"
	               "Other arguments are ignored. Escape closes the player.\n";
}

const char* CCommandLine::getVersionLine()
{
	return "Tenvara player " TENVARA_VERSION "\n";
}
