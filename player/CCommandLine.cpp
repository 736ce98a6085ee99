/*
 * Turns the program's arguments into a request (play, help or version), two flags, an optional
 * start script, at most one document path and a set of window overrides. `parse` sorts each
 * argument; dashed arguments it does not know go to `takeWindowOption`, which reports how many
 * arguments it used so `parse` can skip a separate value. Problems with the document or its
 * options are stored through `noteDocumentError`, which keeps only the first.
 */
#include "CCommandLine.h"

#include <cstring>

#ifndef TENVARA_VERSION
#define TENVARA_VERSION "unknown"
#endif

namespace
{
const char ScriptPrefix[] = "-script:";
// `sizeof` counts the terminating NUL, so subtracting one gives the 8 visible characters of
// "-script:".
const size_t ScriptPrefixLength = sizeof(ScriptPrefix) - 1;
} // namespace

CCommandLine::CCommandLine() : Request(ER_PLAY), Debug(false), Windowed(false) {}

void CCommandLine::parse(int argc, const char* const* argv)
{
	// Help and version are recognised only as the sole argument; "prog --help x" falls through and
	// treats "--help" like any other dashed argument.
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
	bool optionsEnded = false;
	for (int i = 1; i < argc; ++i)
	{
		const char* argument = argv[i];
		if (!argument)
			continue;
		if (optionsEnded || argument[0] != '-')
			takeDocumentPath(argument);
		else if (strcmp(argument, "--") == 0)
			optionsEnded = true;
		else if (!applyArgument(argument))
			i += takeWindowOption(argc, argv, i) - 1;
	}
}

bool CCommandLine::applyArgument(const char* argument)
{
	if (strcmp(argument, "-debug") == 0)
		Debug = true;
	else if (strcmp(argument, "-windowed") == 0)
		Windowed = true;
	else if (strncmp(argument, ScriptPrefix, ScriptPrefixLength) == 0)
		ScriptFile = argument + ScriptPrefixLength;
	else
		return false;
	return true;
}

int CCommandLine::takeWindowOption(int argc, const char* const* argv, int index)
{
	const irr::core::stringc argument(argv[index]);
	const irr::s32 equals = argument.findFirst('=');
	// For "--name=value", `findFirst` returns 6, so the name is "--name" and the value starts at
	// index 7.
	const irr::core::stringc name = equals < 0 ? argument : argument.subString(0, (irr::u32)equals);
	// An unrecognised dashed argument uses only itself and is silently ignored.
	if (!CTrailerOverrides::isOption(name))
		return 1;

	irr::core::stringc value;
	int used = 1;
	if (equals >= 0)
		value = argument.subString((irr::u32)equals + 1, argument.size());
	else if (index + 1 < argc && argv[index + 1])
	{
		// The next argument is taken as the value even if it begins with '-'.
		value = argv[index + 1];
		used = 2;
	}
	else
	{
		noteDocumentError(name + " needs a value");
		return 1;
	}
	irr::core::stringc error;
	if (!Overrides.set(name, value, error))
		noteDocumentError(error);
	return used;
}

void CCommandLine::takeDocumentPath(const char* argument)
{
	// An empty argument is dropped, so it can neither become the document nor count as a second
	// one.
	if (!*argument)
		return;
	if (DocumentPath.empty())
		DocumentPath = argument;
	else
		noteDocumentError(irr::core::stringc("more than one document: '") + DocumentPath +
		                  "' and '" + argument + "'");
}

void CCommandLine::noteDocumentError(const irr::core::stringc& error)
{
	// Later errors are discarded, so the first problem found is the one reported.
	if (DocumentError.empty())
		DocumentError = error;
}

irr::core::stringc CCommandLine::getUsage(const char* programName)
{
	const irr::core::stringc name(programName && *programName ? programName : "tenvara-player");
	irr::core::stringc usage("Usage: ");
	usage += name + " [-debug] [-windowed] [-script:FILE]\n";
	usage += irr::core::stringc("       ") + name +
	         " [-debug] [-windowed] [-script:FILE] [OPTION...] DOCUMENT\n";
	usage += "Plays the document published into this program. A player without a document\n"
	         "of its own plays DOCUMENT: a document file or a published player of any\n"
	         "platform, with its window settings (for a document file: 640x480, OpenGL).\n"
	         "  -debug         show the debug console and copy its lines to standard error\n"
	         "  -windowed      run in a window even when the document asks for fullscreen\n"
	         "  -script:FILE   run FILE in place of the document's start script\n"
	         "  --help         show this text (only as the whole command line)\n"
	         "  --version      show the version (only as the whole command line)\n"
	         "Window options for DOCUMENT (also as --name=value; \"--\" ends the options):\n";
	usage += CTrailerOverrides::describeOptions();
	return usage + "Other arguments are ignored. Escape closes the player.\n";
}

const char* CCommandLine::getVersionLine()
{
	// Adjacent string literals join at compile time, so this returns one static string.
	return "Tenvara player " TENVARA_VERSION "\n";
}
