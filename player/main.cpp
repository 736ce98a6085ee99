#include "CCommandLine.h"
#include "CPlayer.h"

#include <clocale>

int main(int argc, char** argv)
{
	// Window captions go through the C library's locale; without one, any caption with
	// a character outside ASCII would not be shown at all.
	setlocale(LC_ALL, "");

	CCommandLine commandLine;
	commandLine.parse(argc, argv);

	CPlayer* player = new CPlayer(commandLine.isDebug(), commandLine.isWindowed(), commandLine.getScriptFile());
	player->run();
	delete player;
	return 0;
}
