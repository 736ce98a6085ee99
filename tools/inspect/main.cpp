// tenvara-inspect: prints a document, or the document inside a published player, as JSON.
#include "CDocumentInspector.h"
#include "CDocumentSource.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <irrlicht.h>
#include <new>

using namespace irr;

namespace
{
const char* const Usage =
    "usage: tenvara-inspect [--extract DIR] DOCUMENT_OR_EXECUTABLE\n"
    "Prints what a document, or the document inside a published player, holds as JSON.\n"
    "  --extract DIR   also write the data of every archive entry into a file in DIR\n"
    "                  (created when missing); the entries name their files, so that\n"
    "                  tenvara-build can make the document again\n";

//! Load result of a file that is not a document.
const s32 ResultNotADocument = 2;

// Returns the process exit code: 0 when the JSON was printed, 1 on any failure.
int inspect(const char* path, const char* extractFolder)
{
	CDocumentSource source;
	if (!source.load(path))
	{
		fprintf(stderr, "tenvara-inspect: %s: %s\n", path, source.getError().c_str());
		return 1;
	}

	SIrrlichtCreationParameters params;
	// The null driver lets documents load without a window or graphics hardware.
	params.DriverType = video::EDT_NULL;
	// Engine messages would mix with the JSON on standard output.
	params.LoggingLevel = ELL_NONE;
	IrrlichtDevice* device = createDeviceEx(params);
	if (!device)
	{
		fprintf(stderr, "tenvara-inspect: no engine device\n");
		return 1;
	}

	CDocumentInspector inspector(device);
	nlohmann::json description = inspector.inspect(source.getBytes());
	// Released right after the description is built, so no return below holds the device.
	device->drop();
	// Checked before extracting, so nothing is written for a file without a document.
	if (description["result"] == ResultNotADocument)
	{
		fprintf(stderr,
		        "tenvara-inspect: %s: holds no document (its data does not start with a document "
		        "record)\n",
		        path);
		return 1;
	}
	std::string error;
	// Extraction runs before printing, so when it fails nothing is printed to standard output.
	if (extractFolder &&
	    !inspector.extractArchive(extractFolder, source.getBytes(), description, error))
	{
		fprintf(stderr, "tenvara-inspect: %s\n", error.c_str());
		return 1;
	}
	description["embedded"] = source.isEmbedded();
	if (source.isEmbedded())
		description["trailer"] = CDocumentInspector::describeTrailer(source.getTrailer());
	// All text is widened to UTF-8 already, so the output is always valid UTF-8.
	std::cout << description.dump(2) << std::endl;
	// std::endl has flushed the stream, so a write failure such as a closed pipe shows up here as
	// exit code 1.
	if (!std::cout)
	{
		fprintf(stderr, "tenvara-inspect: cannot write to standard output\n");
		return 1;
	}
	return 0;
}
} // namespace

// Exit codes: 0 for output, help or version; 2 for usage errors; 1 for failures and exceptions.
int main(int argc, char** argv)
{
	try
	{
		const char* path = 0;
		const char* extractFolder = 0;
		bool optionsEnd = false;
		for (int i = 1; i < argc; ++i)
		{
			const char* arg = argv[i];
			if (!optionsEnd && (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0))
			{
				fputs(Usage, stdout);
				return 0;
			}
			if (!optionsEnd && strcmp(arg, "--version") == 0)
			{
				printf("tenvara-inspect %s\n", TENVARA_VERSION);
				return 0;
			}
			// After "--" every argument is a path, so a file named "-x" can be given as "-- -x".
			if (!optionsEnd && strcmp(arg, "--") == 0)
				optionsEnd = true;
			else if (!optionsEnd && strncmp(arg, "--extract=", 10) == 0 && arg[10] != 0)
				extractFolder = arg + 10;
			else if (!optionsEnd && strcmp(arg, "--extract") == 0)
			{
				// An empty next argument counts as a missing folder.
				if (i + 1 >= argc || argv[i + 1][0] == 0)
				{
					fprintf(stderr, "tenvara-inspect: --extract needs a folder\n%s", Usage);
					return 2;
				}
				extractFolder = argv[++i];
			}
			else if (!optionsEnd && arg[0] == '-' && arg[1] != 0)
			{
				fprintf(stderr, "tenvara-inspect: unknown option %s\n%s", arg, Usage);
				return 2;
			}
			else if (path)
			{
				fprintf(stderr, "tenvara-inspect: only one file at a time\n%s", Usage);
				return 2;
			}
			else
				path = arg;
		}
		if (!path)
		{
			fputs(Usage, stderr);
			return 2;
		}
		return inspect(path, extractFolder);
	}
	catch (const std::bad_alloc&)
	{
		fprintf(stderr, "tenvara-inspect: out of memory\n");
	}
	catch (const std::exception& e)
	{
		fprintf(stderr, "tenvara-inspect: %s\n", e.what());
	}
	catch (...)
	{
		fprintf(stderr, "tenvara-inspect: unexpected error\n");
	}
	return 1;
}
