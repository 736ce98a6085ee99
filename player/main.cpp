#include "CCommandLine.h"
#include "CDocumentFile.h"
#include "CPlayer.h"
#include "CPlayerPlatform.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <exception>
#include <new>

namespace
{
//! Exit status of a command line the player cannot follow (a bad window option).
const int UsageStatus = 2;
//! Exit status of a document file that cannot be read or holds no document.
const int DocumentFileStatus = 1;

//! Opens the document file named on the command line, when the player has no document
//! of its own to play instead. Returns the exit status to end with, or -1 to play.
int openDocumentFile(const CCommandLine& commandLine, IPlayerPlatform& platform,
                     CDocumentFile& documentFile)
{
	if (commandLine.getDocumentPath().empty())
		return -1;
	// A published player plays its own document and ignores the rest, as it always has.
	if (CDocumentFile::carriesDocument(platform.getExecutablePath()))
		return -1;
	if (!commandLine.getDocumentError().empty())
	{
		fprintf(stderr, "%s: %s (see --help)\n", program_invocation_short_name,
		        commandLine.getDocumentError().c_str());
		return UsageStatus;
	}
	irr::core::stringc error;
	if (!documentFile.open(commandLine.getDocumentPath(), commandLine.getOverrides(), error))
	{
		fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
		return DocumentFileStatus;
	}
	return -1;
}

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

	CPlayerPlatform platform;
	CDocumentFile documentFile;
	const int status = openDocumentFile(commandLine, platform, documentFile);
	if (status >= 0)
		return status;

	CPlayer* player = new CPlayer(commandLine.isDebug(), commandLine.isWindowed(),
	                              commandLine.getScriptFile(), &platform, &documentFile);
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
