// Writes a seed corpus for the document fuzz target: small but complete documents that
// reach every reader at least once (settings, script, scenes with one node of every class
// that exists, embedded textures, sounds and skinned meshes).
//
// Usage: seed_document <output folder>
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "document/CDravelPanoramaScene.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelNodeFactory.h"

#include <irrlicht.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace irr;

namespace
{
const u32 AllNodeCodes[] = {
    DravelNodeType::Mesh,
    DravelNodeType::SkyBox,
    DravelNodeType::AnimatedMesh,
    DravelNodeType::Camera,
    DravelNodeType::Light,
    DravelNodeType::Billboard,
    DravelNodeType::DummyTransformation,
    DravelNodeType::Path,
    DravelNodeType::Overlay2D,
    DravelNodeType::Sound3D,
    DravelNodeType::Hotspot,
};

//! A small picture in the format the engine's writer picks by the name's extension.
std::vector<u8> imageBytes(IrrlichtDevice* device, const char* name)
{
	video::IVideoDriver* driver = device->getVideoDriver();
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	image->fill(video::SColor(255, 200, 100, 50));
	std::vector<u8> buffer(4096);
	io::IWriteFile* out =
	    device->getFileSystem()->createMemoryWriteFile(buffer.data(), (s32)buffer.size(), name);
	const bool written = driver->writeImageToFile(image, out);
	buffer.resize(written ? (size_t)out->getPos() : 0);
	out->drop();
	image->drop();
	return buffer;
}

std::vector<u8> waveBytes()
{
	const u8 header[] = {
	    'R', 'I', 'F', 'F', 44, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
	    ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x22, 0x56, 0,   0,   0x44, 0xAC,
	    0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  8,    0,   0,   0,
	};
	std::vector<u8> bytes(header, header + sizeof(header));
	bytes.resize(bytes.size() + 8, 0);
	return bytes;
}

std::vector<u8> skinnedMeshBytes(scene::ISceneManager* smgr)
{
	scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
	scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
	const video::SColor white(0xFFFFFFFF);
	buffer->Vertices_Standard.push_back(video::S3DVertex(0, 0, 0, 0, 1, 0, white, 0, 0));
	buffer->Vertices_Standard.push_back(video::S3DVertex(1, 0, 0, 0, 1, 0, white, 1, 0));
	buffer->Vertices_Standard.push_back(video::S3DVertex(0, 1, 0, 0, 1, 0, white, 0, 1));
	for (u16 i = 0; i < 3; ++i)
		buffer->Indices.push_back(i);
	scene::ISkinnedMesh::SJoint* root = mesh->addJoint();
	root->Name = "root";
	scene::ISkinnedMesh::SJoint* child = mesh->addJoint(root);
	child->Name = "child";
	mesh->addPositionKey(child)->frame = 0.f;
	scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(child);
	key->frame = 10.f;
	key->position = core::vector3df(0.f, 1.f, 0.f);
	scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(child);
	weight->buffer_id = 0;
	weight->vertex_id = 1;
	weight->strength = 1.f;
	mesh->finalize();

	CDravelSerializer writer;
	writer.writeSkinnedMesh(mesh);
	mesh->drop();
	return writer.getBytes();
}

//! One node of every class that exists, each below the previous one.
void addEveryNode(IrrlichtDevice* device, scene::ISceneManager* smgr)
{
	u8 none = 0;
	io::IReadFile* empty = device->getFileSystem()->createMemoryReadFile(&none, 0, "seed", false);
	CDravelDeserializer* context = new CDravelDeserializer(empty, device, 0);
	empty->drop();

	scene::ISceneNode* parent = smgr->getRootSceneNode();
	s32 id = 1;
	for (u32 code : AllNodeCodes)
	{
		if (!CDravelNodeFactory::canCreate(code))
			continue;
		scene::ISceneNode* node = CDravelNodeFactory().createDravelNode(
		    code, context, parent, smgr, id++, core::vector3df(1.f, 2.f, 3.f));
		if (!node)
			continue;
		node->setName(DravelNodeType::toName(code).text);
		parent = node;
		node->drop();
	}
	context->drop();
}

bool save(const std::string& path, const std::vector<u8>& bytes)
{
	FILE* out = fopen(path.c_str(), "wb");
	if (!out)
		return false;
	const bool ok = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
	return fclose(out) == 0 && ok;
}

std::vector<u8> fullDocument(IrrlichtDevice* device)
{
	CDravelDocument* document = new CDravelDocument(device, 0);
	SDocumentSettings settings;
	settings.Caption = "Seed";
	settings.Ints22[4] = 1;
	settings.TextureName22 = "#seed.png";
	settings.Text35 = "text";
	document->setSettings(settings);
	document->setScriptText("local a = 1;");

	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager();
	CDravel3DScene* world = new CDravel3DScene(smgr);
	world->setName("world");
	addEveryNode(device, smgr);
	document->addScene(world);
	world->drop();
	smgr->drop();

	smgr = device->getSceneManager()->createNewSceneManager();
	CDravelPanoramaScene* panorama = new CDravelPanoramaScene(smgr);
	panorama->setName("panorama");
	document->addScene(panorama);
	panorama->drop();
	smgr->drop();
	document->setStartSceneIndex(1);

	const std::vector<u8> wave = waveBytes();
	const std::vector<u8> mesh = skinnedMeshBytes(device->getSceneManager());
	// One image of every format the engine writes, so the fuzzer starts inside each header check.
	for (const char* name :
	     {"#seed.png", "#seed.jpg", "#seed.bmp", "#seed.tga", "#seed.pcx", "#seed.ppm"})
	{
		const std::vector<u8> image = imageBytes(device, name);
		document->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, name, image.data(),
		                          (u32)image.size());
	}
	document->addEmbeddedFile(CDravelDocument::EEK_SOUND, "#seed.wav", wave.data(),
	                          (u32)wave.size());
	document->addEmbeddedFile(CDravelDocument::EEK_SKINNED_MESH, "#seed.mesh", mesh.data(),
	                          (u32)mesh.size());

	CDravelSerializer writer;
	document->save(&writer);
	document->drop();
	return writer.getBytes();
}

//! Nothing but an archive of small images, so mutations stay on the image headers.
std::vector<u8> imagesDocument(IrrlichtDevice* device)
{
	CDravelSerializer writer;
	writer.writeHeader();
	writer.beginRecord(1);
	writer.endRecord();
	writer.beginRecord(12);
	for (const char* name : {"a.png", "a.jpg", "a.bmp", "a.tga", "a.pcx", "a.ppm"})
	{
		const std::vector<u8> image = imageBytes(device, name);
		CDravelDocument::writeEmbeddedFileEntry(&writer, CDravelDocument::EEK_TEXTURE, name,
		                                        image.data(), (u32)image.size());
	}
	writer.endRecord();
	return writer.getBytes();
}

std::vector<u8> minimalDocument()
{
	CDravelSerializer writer;
	writer.writeHeader("drvL", "0219");
	writer.beginRecord(1);
	writer.beginRecord(2);
	writer.writeInt(0);
	writer.endRecord();
	writer.beginRecord(1004);
	writer.writeInt(0);
	writer.endRecord();
	writer.endRecord();
	writer.writeRecord(23, "\0\0\0\0", 4);
	return writer.getBytes();
}
} // namespace

int main(int argc, char** argv)
{
	if (argc != 2)
	{
		fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
		return 2;
	}
	SIrrlichtCreationParameters params;
	params.DriverType = video::EDT_NULL;
	params.LoggingLevel = ELL_ERROR;
	IrrlichtDevice* device = createDeviceEx(params);
	if (!device)
		return 1;

	const std::string folder = argv[1];
	const bool ok = save(folder + "/full.drvl", fullDocument(device)) &&
	                save(folder + "/minimal.drvl", minimalDocument()) &&
	                save(folder + "/images.drvl", imagesDocument(device));
	device->drop();
	return ok ? 0 : 1;
}
