// Loads arbitrary bytes as a document on a headless engine device. Whatever the bytes,
// loading must neither crash, hang, read out of bounds nor allocate without bound.
// Embedded images go through the engine's own decoders behind the header check, and the
// skinned meshes it reads are animated and skinned once. The program's node and behaviour
// factories are registered as the player registers them, so behaviour records are read
// into behaviours rather than skipped.
#include "document/CDravelDocument.h"
#include "runtime/CDravelFactories.h"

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
	IrrlichtDevice* device = createDeviceEx(params);
	if (device)
		CDravelFactories::registerWith(device->getSceneManager());
	return device;
}

//! Animates and skins every skinned mesh the load left in the cache, at its first, middle
//! and last frame, as animated mesh nodes do when they are drawn.
void animateSkinnedMeshes(IrrlichtDevice* device)
{
	scene::IMeshCache* meshes = device->getSceneManager()->getMeshCache();
	for (u32 i = 0; i < meshes->getMeshCount(); ++i)
	{
		scene::IAnimatedMesh* mesh = meshes->getMeshByIndex(i);
		if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
			continue;
		scene::ISkinnedMesh* skinned = static_cast<scene::ISkinnedMesh*>(mesh);
		const f32 last = (f32)mesh->getFrameCount();
		for (f32 frame : {0.f, last * 0.5f, last})
		{
			skinned->animateMesh(frame, 1.f);
			skinned->skinMesh();
		}
	}
}

//! Empties the caches a load fills, so every input starts from the same state.
void clearCaches(IrrlichtDevice* device)
{
	device->getVideoDriver()->removeAllTextures();
	scene::IMeshCache* meshes = device->getSceneManager()->getMeshCache();
	while (meshes->getMeshCount() > 0)
		meshes->removeMesh(meshes->getMeshByIndex(0));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static IrrlichtDevice* device = createHeadlessDevice();
	if (!device)
		return 0;

	// One spare byte keeps the buffer valid for empty inputs.
	std::vector<u8> copy(size + 1);
	if (size)
		memcpy(copy.data(), data, size);
	io::IReadFile* file =
	    device->getFileSystem()->createMemoryReadFile(copy.data(), (s32)size, "archive", false);
	if (!file)
		return 0;
	CDravelDocument* document = new CDravelDocument(device, 0);
	document->load(file);
	document->drop();
	file->drop();
	animateSkinnedMeshes(device);
	clearCaches(device);
	return 0;
}
