#include "CPanoramaDocument.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace
{
const char* const Usage = "usage: tenvara-panorama-gen OUTPUT.drvl\n"
                          "Writes the panorama document to OUTPUT.drvl.\n";
}

// Writes the panorama document to the path given as the only argument.
int main(int argc, char** argv)
{
	if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0))
	{
		fputs(Usage, stdout);
		return 0;
	}
	if (argc == 2 && strcmp(argv[1], "--version") == 0)
	{
		printf("tenvara-panorama-gen %s\n", TENVARA_VERSION);
		return 0;
	}
	// Anything that looks like an option is refused rather than taken as a file name.
	if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != 0))
	{
		fputs(Usage, stderr);
		return 2;
	}
	try
	{
		CPanoramaDocument panorama;
		if (!panorama.write(argv[1]))
		{
			fprintf(stderr, "tenvara-panorama-gen: cannot write %s\n", argv[1]);
			return 1;
		}
	}
	catch (const std::exception& e)
	{
		fprintf(stderr, "tenvara-panorama-gen: %s\n", e.what());
		return 1;
	}
	return 0;
}
