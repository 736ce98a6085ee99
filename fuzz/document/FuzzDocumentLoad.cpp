// Loads arbitrary bytes as a document on a headless engine device. Whatever the bytes,
// loading must neither crash, hang, read out of bounds nor allocate without bound.
// Embedded images go through the engine's own decoders behind the header check.
#include "document/CDravelDocument.h"

#include <irrlicht.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace irr;

namespace
{
	IrrlichtDevice* createHeadlessDevice()
	{
		SIrrlichtCreationParameters params;
		params.DriverType = video::EDT_NULL;
		params.LoggingLevel = ELL_NONE;
		return createDeviceEx(params);
	}

	//! Empties the caches a load fills, so every input starts from the same state.
	void clearCaches(IrrlichtDevice* device)
	{
		device->getVideoDriver()->removeAllTextures();
		scene::IMeshCache* meshes = device->getSceneManager()->getMeshCache();
		while (meshes->getMeshCount() > 0)
			meshes->removeMesh(meshes->getMeshByIndex(0));
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static IrrlichtDevice* device = createHeadlessDevice();
	if (!device)
		return 0;

	// One spare byte keeps the buffer valid for empty inputs.
	std::vector<u8> copy(size + 1);
	if (size)
		memcpy(copy.data(), data, size);
	io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(
		copy.data(), (s32)size, "archive", false);
	if (!file)
		return 0;
	CDravelDocument* document = new CDravelDocument(device, 0);
	document->load(file);
	document->drop();
	file->drop();
	clearCaches(device);
	return 0;
}
