// The inspector run on a document holding every record kind, written with our own
// writer: its JSON must describe what was written, for the bare document and for the
// same document inside a published executable.
#include "SceneTestSupport.h"
#include "document/CDravelDocument.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelSkyBoxSceneNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMetaDataContainer.h"
#include "nodes/IDravelMetaDataEntry.h"
#include "engine/CSkinnedMeshRanges.h"

#include <nlohmann/json.hpp>
#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace irr;
using nlohmann::json;

namespace
{
	std::vector<u8> pngBytes()
	{
		video::IVideoDriver* driver = sceneTestDevice()->getVideoDriver();
		video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
		image->fill(video::SColor(255, 200, 100, 50));
		std::vector<u8> buffer(4096);
		io::IWriteFile* out = sceneTestDevice()->getFileSystem()->createMemoryWriteFile(
			buffer.data(), (s32)buffer.size(), "image.png", false);
		EXPECT_TRUE(driver->writeImageToFile(image, out));
		buffer.resize((size_t)out->getPos());
		out->drop();
		image->drop();
		return buffer;
	}

	std::vector<u8> skinnedMeshBytes()
	{
		scene::ISkinnedMesh* mesh = sceneTestDevice()->getSceneManager()->createSkinnedMesh();
		scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
		buffer->Vertices_Standard.push_back(video::S3DVertex());
		buffer->Indices.push_back(0);
		scene::ISkinnedMesh::SJoint* hip = mesh->addJoint(0);
		hip->Name = "Hip";
		scene::ISkinnedMesh::SJoint* knee = mesh->addJoint(hip);
		knee->Name = "Knee";
		scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(knee);
		key->frame = 10.f;
		key->position = core::vector3df(0, 1, 0);
		mesh->finalize();
		scene::CSkinnedMeshRanges::getForMesh(mesh)->addRange("Walk", 0.f, 10.f);

		CDravelSerializer w;
		w.writeSkinnedMesh(mesh);
		mesh->drop();
		scene::CSkinnedMeshRanges::releaseUnused();
		return w.getBytes();
	}

	scene::SMesh* createBufferMesh(u32 buffers, video::ITexture* texture)
	{
		scene::SMesh* mesh = new scene::SMesh();
		for (u32 i = 0; i < buffers; ++i)
		{
			scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
			for (u32 v = 0; v < 3 + i; ++v)
				buffer->Vertices.push_back(video::S3DVertex((f32)v, 0, 0, 0, 1, 0, video::SColor(0xFFFFFFFF), 0, 0));
			for (u32 k = 0; k < 3; ++k)
				buffer->Indices.push_back((u16)k);
			buffer->Material.setTexture(0, texture);
			buffer->recalculateBoundingBox();
			mesh->addMeshBuffer(buffer);
			buffer->drop();
		}
		mesh->recalculateBoundingBox();
		return mesh;
	}

	//! A 3D scene with every node kind we have, a panorama, settings, script and archive.
	std::vector<u8> writeFullDocument()
	{
		IrrlichtDevice* device = sceneTestDevice();
		video::IVideoDriver* driver = device->getVideoDriver();
		video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
		video::ITexture* brick = driver->addTexture("tex/brick.png", image);
		image->drop();

		CDravelDocument* document = new CDravelDocument(device, 0);
		SDocumentSettings settings;
		settings.Caption = "Inspector test";
		settings.Ints21[2] = 33;
		settings.Flags36[3] = true;
		settings.Text35 = "thirty-five";
		document->setSettings(settings);
		document->setScriptText("function start() {}");

		scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager(false);
		smgr->setAmbientLight(video::SColorf(0.5f, 0.25f, 0.f, 1.f));
		CDravel3DScene* world = new CDravel3DScene(smgr);
		world->setName("World");
		world->setBackgroundColor(video::SColor(0x40102030));
		world->setDefaultView(core::vector3df(1, 2, 3), core::vector3df(4, 5, 6));
		CDravel3DScene::SParameters params;
		params.P3 = 77;
		world->setParameters(params);

		CDravelMeshSceneNode* mesh = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 7,
			core::vector3df(10, 0, -10), core::vector3df(0, 45, 0), core::vector3df(2, 2, 2));
		mesh->setName("Floor");
		scene::SMesh* geometry = createBufferMesh(2, brick);
		mesh->setOwnedMesh(geometry);
		geometry->drop();
		mesh->getMaterial(1).Lighting = false;
		mesh->setCollision(false);
		IDravelMetaDataEntry* entry = mesh->getMetaDataContainer()->createEntry(0);
		mesh->getMetaDataContainer()->addEntry(entry);
		entry->drop();

		CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(0, mesh, smgr, 8, core::vector3df(0, 5, 0),
			core::vector3df(0, 0, 50));
		camera->setName("Eye");
		camera->setActive(true);
		camera->setFOV(1.f);
		camera->setNearValue(0.5f);
		camera->setFarValue(500.f);
		CDravelSkyBoxSceneNode* sky = new CDravelSkyBoxSceneNode(0, smgr->getRootSceneNode(), smgr, 9);
		sky->setVisible(false);
		camera->drop();
		mesh->drop();
		sky->drop();
		smgr->drop();
		document->addScene(world);
		world->drop();

		scene::ISceneManager* panoramaManager = device->getSceneManager()->createNewSceneManager(false);
		CDravelPanoramaScene* panorama = new CDravelPanoramaScene(panoramaManager);
		panoramaManager->drop();
		panorama->setName("Pano");
		panorama->R1 = 5;
		document->addScene(panorama);
		panorama->drop();
		document->setStartSceneIndex(1);

		const std::vector<u8> png = pngBytes();
		document->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, "tex/brick.png", png.data(), (u32)png.size());
		const u8 sound[] = { 1, 2, 3, 4 };
		document->addEmbeddedFile(CDravelDocument::EEK_SOUND, "sfx/beep.wav", sound, sizeof(sound));
		const std::vector<u8> man = skinnedMeshBytes();
		document->addEmbeddedFile(CDravelDocument::EEK_SKINNED_MESH, "models/man.x", man.data(), (u32)man.size());

		CDravelSerializer writer;
		document->save(&writer);
		document->drop();
		driver->removeTexture(brick);
		return writer.getBytes();
	}

	std::string writeTempFile(const std::vector<u8>& bytes, const char* suffix)
	{
		std::string path = std::string(::testing::TempDir()) + "tenvara_inspect_" + std::to_string(getpid()) + suffix;
		std::ofstream out(path, std::ios::binary);
		out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
		return path;
	}

	json runInspector(const std::string& path)
	{
		const std::string command = std::string(TENVARA_BIN_DIR) + "/tenvara-inspect '" + path + "'";
		FILE* pipe = popen(command.c_str(), "r");
		EXPECT_TRUE(pipe);
		std::string output;
		char chunk[4096];
		size_t got;
		while (pipe && (got = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
			output.append(chunk, got);
		const int status = pipe ? pclose(pipe) : -1;
		EXPECT_EQ(status, 0) << output;
		return json::parse(output, nullptr, false);
	}

	void appendTrailer(std::vector<u8>& file, u32 offset, u32 size)
	{
		const u32 fields[3] = { 0x12349876u, offset, size };
		const u8* raw = (const u8*)fields;
		file.insert(file.end(), raw, raw + sizeof(fields));
		file.resize(file.size() + 48 - sizeof(fields), 0);
	}
}

TEST(Inspector, DescribesEveryRecordOfAWrittenDocument)
{
	const std::vector<u8> document = writeFullDocument();
	const std::string path = writeTempFile(document, ".tvd");
	const json j = runInspector(path);
	std::remove(path.c_str());
	ASSERT_FALSE(j.is_discarded());

	EXPECT_EQ(j["result"], 0);
	EXPECT_EQ(j["embedded"], false);
	EXPECT_EQ(j["caption"], "Inspector test");
	EXPECT_EQ(j["script"], "function start() {}");
	EXPECT_EQ(j["startScene"], 1);
	EXPECT_EQ(j["settings"]["ints21"][2], 33);
	EXPECT_EQ(j["settings"]["flags36"][3], true);
	EXPECT_EQ(j["settings"]["text35"], "thirty-five");
	EXPECT_EQ(j["settings"]["ints22"], json({ 512, 420, 40, 1, 0 }));

	EXPECT_EQ(j["archive"]["textures"], json({ "tex/brick.png" }));
	EXPECT_EQ(j["archive"]["sounds"], json({ "sfx/beep.wav" }));
	EXPECT_EQ(j["archive"]["meshes"], json({ "models/man.x" }));
	ASSERT_EQ(j["skinnedMeshes"].size(), 1u);
	const json& man = j["skinnedMeshes"][0];
	EXPECT_EQ(man["name"], "models/man.x");
	ASSERT_EQ(man["joints"].size(), 2u);
	EXPECT_EQ(man["joints"][0]["name"], "Hip");
	EXPECT_EQ(man["joints"][1]["name"], "Knee");
	EXPECT_EQ(man["joints"][1]["parent"], 0);
	ASSERT_EQ(man["ranges"].size(), 1u);
	EXPECT_EQ(man["ranges"][0]["name"], "Walk");
	EXPECT_EQ(man["ranges"][0]["last"], 10.0);

	ASSERT_EQ(j["scenes"].size(), 2u);
	const json& world = j["scenes"][0];
	EXPECT_EQ(world["type"], 0);
	EXPECT_EQ(world["name"], "World");
	EXPECT_EQ(world["background"], 0x40102030u);
	EXPECT_EQ(world["view"]["position"], json({ 1.0, 2.0, 3.0 }));
	EXPECT_EQ(world["view"]["target"], json({ 4.0, 5.0, 6.0 }));
	EXPECT_EQ(world["params"]["P3"], 77);
	EXPECT_EQ(world["params"]["Q2"], true);
	EXPECT_EQ(world["ambient"], json({ 0.5, 0.25, 0.0, 1.0 }));

	const json& root = world["root"];
	EXPECT_EQ(root["position"], json({ 0.0, 0.0, 0.0 }));
	ASSERT_EQ(root["children"].size(), 2u);
	const json& floor = root["children"][0];
	EXPECT_EQ(floor["type"], "dmsh");
	EXPECT_EQ(floor["id"], 7);
	EXPECT_EQ(floor["name"], "Floor");
	EXPECT_EQ(floor["position"], json({ 10.0, 0.0, -10.0 }));
	EXPECT_EQ(floor["rotation"], json({ 0.0, 45.0, 0.0 }));
	EXPECT_EQ(floor["scale"], json({ 2.0, 2.0, 2.0 }));
	EXPECT_EQ(floor["visible"], true);
	EXPECT_EQ(floor["collision"], false);
	EXPECT_EQ(floor["metadata"], json({ 0 }));
	EXPECT_EQ(floor["behaviours"], json::array());
	ASSERT_EQ(floor["mesh"]["buffers"].size(), 2u);
	EXPECT_EQ(floor["mesh"]["buffers"][1]["vertices"], 4);
	EXPECT_EQ(floor["mesh"]["buffers"][1]["indices"], 3);
	EXPECT_EQ(floor["mesh"]["buffers"][1]["vertexType"], 0);
	ASSERT_EQ(floor["materials"].size(), 2u);
	EXPECT_EQ(floor["materials"][0]["textures"], json({ "tex/brick.png", "", "", "" }));
	EXPECT_EQ(floor["materials"][0]["lighting"], true);
	EXPECT_EQ(floor["materials"][1]["lighting"], false);

	ASSERT_EQ(floor["children"].size(), 1u);
	const json& eye = floor["children"][0];
	EXPECT_EQ(eye["type"], "dcam");
	EXPECT_EQ(eye["name"], "Eye");
	EXPECT_EQ(eye["active"], true);
	EXPECT_EQ(eye["target"], json({ 0.0, 0.0, 50.0 }));
	EXPECT_EQ(eye["fov"], 1.0);
	EXPECT_EQ(eye["near"], 0.5);
	EXPECT_EQ(eye["far"], 500.0);

	const json& sky = root["children"][1];
	EXPECT_EQ(sky["type"], "dsky");
	EXPECT_EQ(sky["visible"], false);
	EXPECT_EQ(sky["mesh"]["buffers"].size(), 6u);

	const json& pano = j["scenes"][1];
	EXPECT_EQ(pano["type"], 1);
	EXPECT_EQ(pano["name"], "Pano");
	EXPECT_EQ(pano["panorama"]["R1"], 5);

	// The same document inside a published executable reads identically.
	std::vector<u8> published = { 0x7F, 'E', 'L', 'F', 1, 2, 3, 4, 5, 6, 7, 8 };
	const u32 offset = (u32)published.size();
	published.insert(published.end(), document.begin(), document.end());
	appendTrailer(published, offset, (u32)document.size());
	const std::string exePath = writeTempFile(published, ".bin");
	json fromExecutable = runInspector(exePath);
	std::remove(exePath.c_str());
	ASSERT_FALSE(fromExecutable.is_discarded());
	EXPECT_EQ(fromExecutable["embedded"], true);
	fromExecutable["embedded"] = false;
	EXPECT_EQ(fromExecutable, j);
}

TEST(Inspector, RefusesFilesWithoutDocument)
{
	struct SCase { const char* Name; std::vector<u8> Bytes; };
	std::vector<u8> badRange = { 1, 2, 3 };
	appendTrailer(badRange, 2, 1000);
	const SCase cases[] = {
		{ "empty", {} },
		{ "plain bytes", std::vector<u8>(100, 0x41) },
		{ "trailer past the end", badRange },
	};
	for (const SCase& c : cases)
	{
		const std::string path = writeTempFile(c.Bytes, ".bad");
		const std::string command = std::string(TENVARA_BIN_DIR) + "/tenvara-inspect '" + path + "' >/dev/null 2>&1";
		const int status = system(command.c_str());
		std::remove(path.c_str());
		EXPECT_NE(status, 0) << c.Name;
	}
}
