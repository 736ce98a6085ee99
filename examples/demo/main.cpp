#include "CDemoDocument.h"

#include <cstdio>

// Writes the demo document to the path given as the only argument.
int main(int argc, char** argv)
{
	if (argc != 2)
	{
		fprintf(stderr, "usage: tenvara-demo-gen OUTPUT.drvl\n");
		return 2;
	}
	CDemoDocument demo;
	if (!demo.write(argv[1]))
	{
		fprintf(stderr, "tenvara-demo-gen: cannot write %s\n", argv[1]);
		return 1;
	}
	return 0;
}
