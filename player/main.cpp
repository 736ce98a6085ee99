#include "CCommandLine.h"
#include "CPlayer.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <new>

namespace
{
int play(int argc, char** argv)
{
	CCommandLine commandLine;
	commandLine.parse(argc, argv);
	switch (commandLine.getRequest())
	{
	case CCommandLine::ER_HELP:
		fputs(CCommandLine::getUsage(argc > 0 ? argv[0] : 0).c_str(), stdout);
		return 0;
	case CCommandLine::ER_VERSION:
		fputs(CCommandLine::getVersionLine(), stdout);
		return 0;
	default:
		break;
	}

	CPlayer* player =
	    new CPlayer(commandLine.isDebug(), commandLine.isWindowed(), commandLine.getScriptFile());
	player->run();
	delete player;
	return 0;
}
} // namespace

int main(int argc, char** argv)
{
	// Window captions go through the C library's locale; without one, any caption with
	// a character outside ASCII would not be shown at all.
	setlocale(LC_ALL, "");

	// Whatever fails inside ends the program with one line, never with an abort.
	try
	{
		return play(argc, argv);
	}
	catch (const std::bad_alloc&)
	{
		fputs("tenvara-player: out of memory\n", stderr);
	}
	catch (const std::exception& e)
	{
		fprintf(stderr, "tenvara-player: %s\n", e.what());
	}
	catch (...)
	{
		fputs("tenvara-player: unexpected internal error\n", stderr);
	}
	return 1;
}
