#include "CCommandLine.h"

#include <cstring>

namespace
{
const char ScriptPrefix[] = "-script:";
const size_t ScriptPrefixLength = sizeof(ScriptPrefix) - 1;
}

CCommandLine::CCommandLine()
	: Debug(false), Windowed(false)
{
}

void CCommandLine::parse(int argc, const char* const* argv)
{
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
