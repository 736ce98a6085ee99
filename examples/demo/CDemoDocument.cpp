#include "CDemoDocument.h"

#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "format/CDravelSerializer.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelSkyBoxSceneNode.h"

#include <cmath>
#include <vector>

using namespace irr;

namespace
{
const core::vector3df CameraPosition(0.f, 7.f, -22.f);
const core::vector3df CameraTarget(0.f, 1.5f, 0.f);

video::SColor mix(video::SColor a, video::SColor b, f32 t)
{
	return b.getInterpolated(a, t);
}
} // namespace

CDemoDocument::CDemoDocument()
{
	SIrrlichtCreationParameters p;
	p.DriverType = video::EDT_NULL;
	p.LoggingLevel = ELL_NONE;
	Device = createDeviceEx(p);
	Document = Device ? new CDravelDocument(Device, 0) : 0;
}

CDemoDocument::~CDemoDocument()
{
	if (Document)
		Document->drop();
	if (Device)
		Device->drop();
}

bool CDemoDocument::write(const std::string& path)
{
	if (!Document)
		return false;
	SDocumentSettings settings;
	settings.Caption = "Tenvara Demo";
	Document->setSettings(settings);

	scene::ISceneManager* smgr = Device->getSceneManager()->createNewSceneManager(false);
	CDravel3DScene* start = new CDravel3DScene(smgr);
	smgr->drop();
	buildStartScene(start);
	Document->addScene(start);
	start->drop();
	Document->setStartSceneIndex(0);

	CDravelSerializer* writer = new CDravelSerializer();
	Document->save(writer);
	const bool saved = writer->saveToFile(path);
	writer->drop();
	return saved;
}

void CDemoDocument::buildStartScene(CDravel3DScene* scene)
{
	scene->setName("Courtyard");
	scene->setBackgroundColor(video::SColor(255, 24, 32, 64));
	scene->setDefaultView(CameraPosition, CameraTarget);
	scene::ISceneManager* smgr = scene->getSceneManager();
	addSkyBox(smgr);
	addFloor(smgr);
	addBlocks(smgr);
	addCamera(smgr);
}

void CDemoDocument::addSkyBox(scene::ISceneManager* smgr)
{
	CDravelSkyBoxSceneNode* sky = new CDravelSkyBoxSceneNode(0, smgr->getRootSceneNode(), smgr, 1);
	sky->setName("Sky");
	const char* names[6] = {"sky_front.png", "sky_left.png", "sky_back.png",
	                        "sky_right.png", "sky_top.png",  "sky_bottom.png"};
	const video::SColor horizon(255, 236, 180, 120);
	const video::SColor zenith(255, 40, 70, 150);
	const video::SColor ground(255, 50, 45, 40);
	for (u32 face = 0; face < 6; ++face)
	{
		video::IImage* image =
		    face == CDravelSkyBoxSceneNode::FACE_TOP      ? createSkyFace(64, zenith, zenith)
		    : face == CDravelSkyBoxSceneNode::FACE_BOTTOM ? createSkyFace(64, ground, ground)
		                                                  : createSkyFace(64, zenith, horizon);
		video::ITexture* texture = addTexture(names[face], image);
		image->drop();
		if (face < sky->getMaterialCount())
			sky->getMaterial(face).setTexture(0, texture);
	}
	sky->drop();
}

void CDemoDocument::addFloor(scene::ISceneManager* smgr)
{
	video::IImage* checkerImage =
	    createChecker(128, video::SColor(255, 200, 200, 190), video::SColor(255, 90, 110, 100));
	video::ITexture* checker = addTexture("floor.png", checkerImage);
	checkerImage->drop();
	video::IImage* glowImage = createGlow(128);
	video::ITexture* glow = addTexture("floor_lightmap.png", glowImage);
	glowImage->drop();

	scene::SMeshBufferLightMap* buffer = new scene::SMeshBufferLightMap();
	const f32 half = 20.f;
	const f32 repeat = 8.f;
	const f32 corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
	for (u32 i = 0; i < 4; ++i)
	{
		const f32 u = (corners[i][0] + 1.f) * 0.5f;
		const f32 v = (corners[i][1] + 1.f) * 0.5f;
		buffer->Vertices.push_back(video::S3DVertex2TCoords(
		    corners[i][0] * half, 0.f, corners[i][1] * half, 0.f, 1.f, 0.f,
		    video::SColor(255, 255, 255, 255), u * repeat, v * repeat, u, v));
	}
	const u16 indices[6] = {0, 1, 2, 0, 2, 3};
	for (u16 index : indices)
		buffer->Indices.push_back(index);
	buffer->Material.MaterialType = video::EMT_LIGHTMAP_M2;
	buffer->Material.Lighting = false;
	buffer->Material.setTexture(0, checker);
	buffer->Material.setTexture(1, glow);
	buffer->recalculateBoundingBox();

	scene::SMesh* mesh = new scene::SMesh();
	mesh->addMeshBuffer(buffer);
	buffer->drop();
	mesh->recalculateBoundingBox();

	CDravelMeshSceneNode* floor = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 2);
	floor->setName("Floor");
	floor->setOwnedMesh(mesh);
	floor->setCollision(true);
	mesh->drop();
	floor->drop();
}

void CDemoDocument::addBlocks(scene::ISceneManager* smgr)
{
	struct SBlockLook
	{
		const char* Name;
		video::SColor A, B;
	};
	const SBlockLook looks[3] = {
	    {"block_red.png", video::SColor(255, 220, 80, 60), video::SColor(255, 140, 40, 30)},
	    {"block_gold.png", video::SColor(255, 240, 200, 80), video::SColor(255, 170, 120, 30)},
	    {"block_teal.png", video::SColor(255, 80, 200, 190), video::SColor(255, 30, 110, 120)},
	};
	video::ITexture* textures[3];
	for (u32 i = 0; i < 3; ++i)
	{
		video::IImage* image = createChecker(64, looks[i].A, looks[i].B);
		textures[i] = addTexture(looks[i].Name, image);
		image->drop();
	}

	scene::IMesh* cube = smgr->getGeometryCreator()->createCubeMesh(core::vector3df(3.f, 3.f, 3.f));
	const u32 count = 7;
	for (u32 i = 0; i < count; ++i)
	{
		const f32 angle = core::PI * 2.f * (f32)i / (f32)count;
		const f32 height = 1.f + 0.45f * (f32)(i % 3);
		// Each block gets its own copy of the geometry so that its texture is its own.
		scene::SMesh* copy = smgr->getMeshManipulator()->createMeshCopy(cube);
		copy->getMeshBuffer(0)->getMaterial().Lighting = false;
		copy->getMeshBuffer(0)->getMaterial().setTexture(0, textures[i % 3]);
		CDravelMeshSceneNode* block = new CDravelMeshSceneNode(
		    0, smgr->getRootSceneNode(), smgr, 10 + (s32)i,
		    core::vector3df(9.f * sinf(angle), 1.5f * height, 9.f * cosf(angle)),
		    core::vector3df(0.f, 25.f * (f32)i, 0.f), core::vector3df(1.f, height, 1.f));
		block->setName((core::stringc("Block ") + core::stringc(i + 1)).c_str());
		block->setOwnedMesh(copy);
		block->setCollision(true);
		copy->drop();
		block->drop();
	}
	cube->drop();
}

void CDemoDocument::addCamera(scene::ISceneManager* smgr)
{
	CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(0, smgr->getRootSceneNode(), smgr,
	                                                            3, CameraPosition, CameraTarget);
	camera->setName("Camera");
	camera->setFarValue(500.f);
	camera->setActive(true);
	camera->drop();
}

video::ITexture* CDemoDocument::addTexture(const char* name, video::IImage* image)
{
	video::IVideoDriver* driver = Device->getVideoDriver();
	std::vector<u8> buffer(image->getImageDataSizeInBytes() * 2 + 4096);
	io::IWriteFile* file = Device->getFileSystem()->createMemoryWriteFile(
	    buffer.data(), (s32)buffer.size(), name, false);
	if (file)
	{
		if (driver->writeImageToFile(image, file))
			Document->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, name, buffer.data(),
			                          (u32)file->getPos());
		file->drop();
	}
	return driver->addTexture(name, image);
}

video::IImage* CDemoDocument::createChecker(u32 size, video::SColor a, video::SColor b)
{
	video::IImage* image =
	    Device->getVideoDriver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(size, size));
	const u32 cell = size / 8;
	for (u32 y = 0; y < size; ++y)
		for (u32 x = 0; x < size; ++x)
		{
			const bool even = ((x / cell) + (y / cell)) % 2 == 0;
			// A soft border inside every cell keeps the pattern readable from afar.
			const bool edge = (x % cell) == 0 || (y % cell) == 0;
			video::SColor c = even ? a : b;
			if (edge)
				c = mix(c, video::SColor(255, 0, 0, 0), 0.35f);
			image->setPixel(x, y, c);
		}
	return image;
}

video::IImage* CDemoDocument::createGlow(u32 size)
{
	video::IImage* image =
	    Device->getVideoDriver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(size, size));
	const f32 centre = (f32)size * 0.5f;
	for (u32 y = 0; y < size; ++y)
		for (u32 x = 0; x < size; ++x)
		{
			const f32 dx = ((f32)x - centre) / centre;
			const f32 dy = ((f32)y - centre) / centre;
			const f32 light = core::clamp(1.f - 0.8f * sqrtf(dx * dx + dy * dy), 0.2f, 1.f);
			const u32 level = (u32)(light * 255.f);
			image->setPixel(x, y,
			                video::SColor(255, level, (u32)(level * 0.95f), (u32)(level * 0.85f)));
		}
	return image;
}

video::IImage* CDemoDocument::createSkyFace(u32 size, video::SColor top, video::SColor bottom)
{
	video::IImage* image =
	    Device->getVideoDriver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(size, size));
	for (u32 y = 0; y < size; ++y)
	{
		const video::SColor row = mix(top, bottom, (f32)y / (f32)(size - 1));
		for (u32 x = 0; x < size; ++x)
			image->setPixel(x, y, row);
	}
	return image;
}
