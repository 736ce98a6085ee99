#include "CPublisher.h"

#include <cstdio>

int main(int argc, char** argv)
{
	CPublisher::SOptions options;
	std::string error;
	bool help = false;
	if (!CPublisher::parseArguments(argc - 1, argv + 1, options, error, help))
	{
		fprintf(stderr, "tenvara-publish: %s (see --help)\n", error.c_str());
		return 2;
	}
	if (help)
	{
		fputs(CPublisher::usage().c_str(), stdout);
		return 0;
	}
	if (!CPublisher::publish(options, error))
	{
		fprintf(stderr, "tenvara-publish: %s\n", error.c_str());
		return 1;
	}
	return 0;
}
