// Loads arbitrary bytes as a document on a headless engine device. Whatever the bytes,
// loading must neither crash, hang, read out of bounds nor allocate without bound.
//
// Image decoding is the engine's own business and is replaced here by a loader that
// accepts every embedded image as a 1x1 picture: the engine's decoders allocate by the
// sizes in image headers, and the target is about the document readers.
#include "CDravelDocument.h"

#include <irrlicht.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace irr;

namespace
{
	//! Takes every image, by name and by content, and yields one pixel.
	class COnePixelImageLoader : public video::IImageLoader
	{
	public:
		explicit COnePixelImageLoader(video::IVideoDriver* driver) : Driver(driver) {}
		bool isALoadableFileExtension(const io::path&) const override { return true; }
		bool isALoadableFileFormat(io::IReadFile*) const override { return true; }
		video::IImage* loadImage(io::IReadFile*) const override
		{
			return Driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(1, 1));
		}

	private:
		video::IVideoDriver* Driver;
	};

	IrrlichtDevice* createHeadlessDevice()
	{
		SIrrlichtCreationParameters params;
		params.DriverType = video::EDT_NULL;
		params.LoggingLevel = ELL_NONE;
		IrrlichtDevice* device = createDeviceEx(params);
		if (device)
		{
			video::IImageLoader* loader = new COnePixelImageLoader(device->getVideoDriver());
			device->getVideoDriver()->addExternalImageLoader(loader);
			loader->drop();
		}
		return device;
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
