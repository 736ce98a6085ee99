#include "COutputFile.h"
#include "CPublisher.h"

#include <cstdio>
#include <exception>

namespace
{
int run(int argc, char** argv)
{
	CPublisher::SOptions options;
	CPublisher::E_REQUEST request = CPublisher::ER_PUBLISH;
	std::string error;
	if (!CPublisher::parseArguments(argc - 1, argv + 1, options, request, error))
	{
		fprintf(stderr, "tenvara-publish: %s (see --help)\n", error.c_str());
		return 2;
	}
	if (request == CPublisher::ER_HELP)
	{
		fputs(CPublisher::usage().c_str(), stdout);
		return 0;
	}
	if (request == CPublisher::ER_VERSION)
	{
		fputs(CPublisher::version().c_str(), stdout);
		return 0;
	}
	COutputFile::installSignalHandlers();
	if (!CPublisher::publish(options, error))
	{
		fprintf(stderr, "tenvara-publish: %s\n", error.c_str());
		return 1;
	}
	return 0;
}
} // namespace

int main(int argc, char** argv)
{
	// Whatever goes wrong ends in one line; the output file's destructor has already
	// removed its temporary file when the exception arrives here.
	try
	{
		return run(argc, argv);
	}
	catch (const std::exception& failure)
	{
		fprintf(stderr, "tenvara-publish: %s\n", failure.what());
	}
	catch (...)
	{
		fprintf(stderr, "tenvara-publish: unexpected failure\n");
	}
	return 1;
}
