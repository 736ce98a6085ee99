// tenvara-inspect: prints a document, or the document inside a published player, as JSON.
#include "CDocumentSource.h"
#include "CDocumentInspector.h"

#include <irrlicht.h>
#include <cstdio>
#include <iostream>

using namespace irr;

int main(int argc, char** argv)
{
	if (argc != 2)
	{
		fprintf(stderr, "usage: tenvara-inspect DOCUMENT_OR_EXECUTABLE\n");
		return 2;
	}
	CDocumentSource source;
	if (!source.load(argv[1]))
	{
		fprintf(stderr, "tenvara-inspect: %s holds no document\n", argv[1]);
		return 1;
	}

	SIrrlichtCreationParameters params;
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
	description["embedded"] = source.isEmbedded();
	// Document text is 8-bit without a fixed code page: invalid UTF-8 is replaced.
	std::cout << description.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;

	device->drop();
	return 0;
}
