// The inspector run as a process on documents written with our own writer: its JSON
// must describe what was written, for the bare document and for the same document
// inside a published executable, including node records whose type has no class; and
// its command line and failures must end with a clear line and the right status.
#include "SceneTestSupport.h"
#include "actions/CTNActionChangeSceneNodePosition.h"
#include "actions/CTNActionChangeSceneNodeRotation.h"
#include "actions/CTNActionChangeSceneNodeScale.h"
#include "actions/CTNActionChangeSceneNodeTexture.h"
#include "actions/CTNActionExecuteJavaScript.h"
#include "actions/CTNActionFactory.h"
#include "actions/CTNActionHandler.h"
#include "actions/CTNActionIf.h"
#include "actions/CTNActionMakeSceneNodeInvisible.h"
#include "actions/CTNActionOpenWebpage.h"
#include "actions/CTNActionPlaySound.h"
#include "actions/CTNActionQuitApplication.h"
#include "actions/CTNActionRestartBehaviors.h"
#include "actions/CTNActionSetActiveCamera.h"
#include "actions/CTNActionSetCameraTarget.h"
#include "actions/CTNActionSetOrChangeAVariable.h"
#include "actions/CTNActionSetOverlayText.h"
#include "actions/CTNActionSetSceneNodeAnimation.h"
#include "actions/CTNActionShoot.h"
#include "actions/CTNActionStopSound.h"
#include "actions/CTNActionSwitchToScene.h"
#include "behaviours/CDravelAnimatorAnimateTextures.h"
#include "behaviours/CDravelAnimatorCameraFPS.h"
#include "behaviours/CDravelAnimatorCameraModelViewer.h"
#include "behaviours/CDravelAnimatorCollisionResponse.h"
#include "behaviours/CDravelAnimatorFlyCircle.h"
#include "behaviours/CDravelAnimatorFlyStraight.h"
#include "behaviours/CDravelAnimatorFollowPath.h"
#include "behaviours/CDravelAnimatorOnClick.h"
#include "behaviours/CDravelAnimatorOnCollide.h"
#include "behaviours/CDravelAnimatorOnKeyPress.h"
#include "behaviours/CDravelAnimatorOnMouseMove.h"
#include "behaviours/CDravelAnimatorRotation.h"
#include "behaviours/CDravelAnimatorTimer.h"
#include "document/CDravelDocument.h"
#include "engine/CRef.h"
#include "engine/CSkinnedMeshRanges.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravel3DSoundSceneNode.h"
#include "nodes/CDravelBillboardSceneNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelDummyTransformationSceneNode.h"
#include "nodes/CDravelLightSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelMetaDataContainer.h"
#include "nodes/CDravelNodeFactory.h"
#include "nodes/CDravelPathSceneNode.h"
#include "nodes/CDravelSkyBoxSceneNode.h"
#include "nodes/IDravelMetaDataEntry.h"
#include "support/RecordFixtures.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace irr;
using nlohmann::json;

namespace
{

// Buffer i gets 3 + i vertices along the x axis (x = 0, 1, 2, …) but only the indices 0, 1, 2, so
// the buffers can be told apart: with two buffers, buffer 1 has four vertices and its last one
// sits at x = 3, which is what the first inspector test checks. The caller gets the mesh's one
// reference.
scene::SMesh* createBufferMesh(u32 buffers, video::ITexture* texture)
{
	scene::SMesh* mesh = new scene::SMesh();
	for (u32 i = 0; i < buffers; ++i)
	{
		scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
		// The vertex count grows with the buffer index, so the order of buffers in the description
		// is visible: 3 vertices in buffer 0, 4 in buffer 1, and so on.
		for (u32 v = 0; v < 3 + i; ++v)
			buffer->Vertices.push_back(
			    video::S3DVertex((f32)v, 0, 0, 0, 1, 0, video::SColor(0xFFFFFFFF), 0, 0));
		// Every buffer indexes only its first triangle, so extra vertices in later buffers are
		// listed although no index uses them.
		for (u32 k = 0; k < 3; ++k)
			buffer->Indices.push_back((u16)k);
		// The texture in slot 0 is what the description reports by name as the first of four
		// material textures; the other three slots stay empty.
		buffer->Material.setTexture(0, texture);
		buffer->recalculateBoundingBox();
		mesh->addMeshBuffer(buffer);
		// The mesh grabbed the buffer in addMeshBuffer, so dropping the local reference leaves the
		// mesh as its only owner.
		buffer->drop();
	}
	// The mesh box is computed only after all buffers are in, so it covers every buffer's own box.
	mesh->recalculateBoundingBox();
	return mesh;
}

//! A 3D scene with every node kind we have, a panorama, settings, script and archive.
std::vector<u8> writeFullDocument()
{
	IrrlichtDevice* device = sceneTestDevice();
	video::IVideoDriver* driver = device->getVideoDriver();
	// The 2x2 image only lets the driver create a texture object; the description names textures,
	// so their pixels never matter.
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	// Named like the archive entry added below, so the material texture and the embedded file
	// carry the same name.
	video::ITexture* brick = driver->addTexture("tex/brick.png", image);
	image->drop();

	CDravelDocument* document = new CDravelDocument(device, 0);
	SDocumentSettings settings;
	settings.Caption = "Inspector test";
	// Only single elements are moved off their defaults (index 2, index 3), so the test also sees
	// which index each value lands on; Ints22 stays untouched and is expected as its defaults.
	settings.Ints21[2] = 33;
	settings.Flags36[3] = true;
	settings.Text35 = "thirty-five";
	document->setSettings(settings);
	document->setScriptText("function start() {}");

	// Each scene gets its own scene manager made from the device's manager; the scene keeps it,
	// and this function's reference is dropped once the nodes are built.
	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager(false);
	// This ambient colour is stored with the 3D scene and comes back as its "ambient" array 0.5,
	// 0.25, 0, 1.
	smgr->setAmbientLight(video::SColorf(0.5f, 0.25f, 0.f, 1.f));
	CDravel3DScene* world = new CDravel3DScene(smgr);
	world->setName("World");
	// The background is expected back as the same 32-bit number, not split into channels.
	world->setBackgroundColor(video::SColor(0x40102030));
	world->setDefaultView(core::vector3df(1, 2, 3), core::vector3df(4, 5, 6));
	CDravel3DScene::SParameters params;
	// Only P3 is set; the others keep their defaults, such as Q2, which the test expects to be
	// true.
	params.P3 = 77;
	world->setParameters(params);

	// Mesh node id 7 under the root with position, rotation and scale all away from the defaults,
	// each checked field by field later.
	CDravelMeshSceneNode* mesh =
	    new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 7, core::vector3df(10, 0, -10),
	                             core::vector3df(0, 45, 0), core::vector3df(2, 2, 2));
	mesh->setName("Floor");
	scene::SMesh* geometry = createBufferMesh(2, brick);
	// The node takes its own reference to the mesh, so the local one is dropped right away.
	mesh->setOwnedMesh(geometry);
	geometry->drop();
	// Material 1 loses lighting while material 0 keeps its default, so two materials with
	// different values must both appear in order.
	mesh->getMaterial(1).Lighting = false;
	mesh->setCollision(false);
	// The entry is made by the container but is only listed once added; the container then holds
	// it and the local reference is dropped.
	IDravelMetaDataEntry* entry = mesh->getMetaDataContainer()->createEntry(0);
	mesh->getMetaDataContainer()->addEntry(entry);
	entry->drop();

	// Parented to the mesh node, not the root, so the camera must appear as Floor's only child
	// rather than beside it.
	CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(
	    0, mesh, smgr, 8, core::vector3df(0, 5, 0), core::vector3df(0, 0, 50));
	camera->setName("Eye");
	camera->setActive(true);
	camera->setFOV(1.f);
	camera->setNearValue(0.5f);
	camera->setFarValue(500.f);
	// The sky box hangs off the root directly and is hidden; the test expects its six mesh buffers
	// and visible false.
	CDravelSkyBoxSceneNode* sky = new CDravelSkyBoxSceneNode(0, smgr->getRootSceneNode(), smgr, 9);
	sky->setVisible(false);
	// These drops release only this function's references; parents hold their children, so the
	// nodes stay in the scene graph the scene saves.
	camera->drop();
	mesh->drop();
	sky->drop();
	smgr->drop();
	// Added first, so the world is scene 0; the panorama added next is scene 1, and the start
	// scene index points at it.
	document->addScene(world);
	world->drop();

	scene::ISceneManager* panoramaManager = device->getSceneManager()->createNewSceneManager(false);
	CDravelPanoramaScene* panorama = new CDravelPanoramaScene(panoramaManager);
	panoramaManager->drop();
	panorama->setName("Pano");
	// The panorama's one setting away from its default, listed as panorama.R1.
	panorama->R1 = 5;
	document->addScene(panorama);
	panorama->drop();
	document->setStartSceneIndex(1);

	// Three embedded files in this order: texture, sound, skinned mesh; the archive entries keep
	// it, so entries[1] is the sound.
	const std::vector<u8> png = pngBytes(sceneTestDevice());
	document->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, "tex/brick.png", png.data(),
	                          (u32)png.size());
	// Four bytes, so the sound's entry is expected with size 4.
	const u8 sound[] = {1, 2, 3, 4};
	document->addEmbeddedFile(CDravelDocument::EEK_SOUND, "sfx/beep.wav", sound, sizeof(sound));
	// The test expects this skinned mesh to list joints Hip and Knee (Knee's parent 0) and one
	// range named Walk ending at 10.
	const std::vector<u8> man = skinnedMeshBytes(sceneTestDevice());
	document->addEmbeddedFile(CDravelDocument::EEK_SKINNED_MESH, "models/man.x", man.data(),
	                          (u32)man.size());

	// Everything the document holds is serialized into the writer; once saved the document is
	// dropped, since only its bytes are needed.
	CDravelSerializer writer;
	document->save(&writer);
	document->drop();
	// The texture is removed from the shared driver so it does not stay cached for later tests
	// that run on the same device.
	driver->removeTexture(brick);
	return writer.getBytes();
}

// The path is built from the temp dir, the process id and the suffix, so two calls with the same
// suffix in one process share a file; each test removes its file after the run. The stream is
// closed, and so flushed, before the caller gets the path.
std::string writeTempFile(const std::vector<u8>& bytes, const char* suffix)
{
	std::string path =
	    std::string(::testing::TempDir()) + "tenvara_inspect_" + std::to_string(getpid()) + suffix;
	std::ofstream out(path, std::ios::binary);
	out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
	return path;
}

// Output of one child process; Status stays -1 when the command could not be started.
struct SRun
{
	int Status = -1;
	std::string Out;
	std::string Err;
};

//! Runs a shell command; its exit status, standard output and standard error.
SRun runCommand(const std::string& command)
{
	// Standard error goes to a file because popen pipes only standard output.
	const std::string errPath =
	    std::string(::testing::TempDir()) + "tenvara_inspect_err_" + std::to_string(getpid());
	SRun run;
	// The redirection is added to the end of the command, so in a pipeline such as "cat x |
	// inspector" it applies to the last command only.
	FILE* pipe = popen((command + " 2>'" + errPath + "'").c_str(), "r");
	EXPECT_TRUE(pipe);
	if (!pipe)
		return run;
	char chunk[4096];
	size_t got;
	// Reads until end of file, that is until the child closes its standard output.
	while ((got = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
		run.Out.append(chunk, got);
	const int status = pclose(pipe);
	// pclose returns a wait status: the exit code when the child exited, otherwise 128 plus the
	// signal number as a shell reports it, so a crash never reads as status 0, 1 or 2.
	run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	// The error file is read only after pclose, when the child has finished writing to it.
	std::ifstream err(errPath, std::ios::binary);
	run.Err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
	// Removed so that a later run's error text cannot mix with this one's.
	std::remove(errPath.c_str());
	return run;
}

std::string inspectorCommand(const std::string& arguments)
{
	// TENVARA_BIN_DIR comes from the build; the arguments are appended unquoted, so callers quote
	// file paths themselves.
	return std::string(TENVARA_BIN_DIR) + "/tenvara-inspect " + arguments;
}

json runInspector(const std::string& path)
{
	// Expects status 0 with nothing on standard error; the error text is shown if the status check
	// fails.
	const SRun run = runCommand(inspectorCommand("'" + path + "'"));
	EXPECT_EQ(run.Status, 0) << run.Err;
	EXPECT_EQ(run.Err, "");
	// Parsing with exceptions off turns malformed output into a discarded value, which each test
	// checks with is_discarded before reading keys.
	return json::parse(run.Out, nullptr, false);
}

// Trailer fields with their defaults (640 by 480 and a fixed set of flag bytes); publish
// overwrites Offset and Size.
struct STrailerFields
{
	u32 Offset = 0;
	u32 Size = 0;
	s32 Width = 640;
	s32 Height = 480;
	u32 Reserved1 = 0;
	u8 Flags[8] = {0, 5, 0, 0, 16, 16, 0, 0xFF};
};

void appendTrailer(std::vector<u8>& file, const STrailerFields& t)
{
	// Six 32-bit words: a fixed marker, then offset, size, width, height and reserved1, copied in
	// host byte order.
	const u32 words[6] = {0x12349876u, t.Offset, t.Size, (u32)t.Width, (u32)t.Height, t.Reserved1};
	const u8* raw = (const u8*)words;
	file.insert(file.end(), raw, raw + sizeof(words));
	// Eight flag bytes follow the words; the first test expects them as fullscreen, driver,
	// stencil, vsync, bits, depthBits, antiAlias and reserved2, with byte 1 = 0xFE read as the
	// signed driver value -2.
	file.insert(file.end(), t.Flags, t.Flags + sizeof(t.Flags));
	// Sixteen zero bytes end the trailer: 24 + 8 + 16 = 48 bytes in all, listed as "reserved3".
	file.resize(file.size() + 16, 0);
}

// Trailer with default fields at a chosen range; used where the range must not match what the file
// really holds.
void appendTrailer(std::vector<u8>& file, u32 offset, u32 size)
{
	STrailerFields fields;
	fields.Offset = offset;
	fields.Size = size;
	appendTrailer(file, fields);
}

//! A fake executable carrying the document in front of a trailer.
std::vector<u8> publish(const std::vector<u8>& document, STrailerFields fields = STrailerFields())
{
	// A stub that begins with the ELF magic bytes and is 12 bytes long, so the document starts at
	// offset 12, the documentOffset the first test expects.
	std::vector<u8> published = {0x7F, 'E', 'L', 'F', 1, 2, 3, 4, 5, 6, 7, 8};
	// Offset and size are always taken from the stub and the document, whatever the caller passed;
	// an empty document gives size 0.
	fields.Offset = (u32)published.size();
	fields.Size = (u32)document.size();
	published.insert(published.end(), document.begin(), document.end());
	appendTrailer(published, fields);
	return published;
}

//! A document of one 3D scene whose node tree body comes from the caller, with a
//! caption in 8-bit text.
std::vector<u8> writeTreeDocument(const std::string& caption,
                                  const std::function<void(CDravelSerializer&)>& body)
{
	// Builds the document by hand: header, document record 1 with record 20 (an int and the
	// caption), one scene record 2 of type 0 whose record 8 holds the root node record, then
	// record 1004.
	CDravelSerializer w;
	w.writeHeader();
	w.beginRecord(1);
	w.beginRecord(20);
	w.writeInt(1);
	// The caption goes out as the string's raw bytes, so bytes above 0x7F reach the file as 8-bit
	// text.
	w.writeString(caption.c_str());
	w.endRecord();
	w.beginRecord(2);
	w.writeInt(0);
	w.beginRecord(8);
	beginRootRecord(w);
	// The body runs inside the open root node record, so every record it opens it must close
	// itself.
	body(w);
	// Closes, in order, the root node record, record 8 and the scene record; the last endRecord
	// below closes the document record.
	w.endRecord();
	w.endRecord();
	w.endRecord();
	w.beginRecord(1004);
	w.writeInt(0);
	w.endRecord();
	w.endRecord();
	return w.getBytes();
}
} // namespace

TEST(Inspector, DescribesEveryRecordOfAWrittenDocument)
{
	// One set of bytes serves the bare file, the published executable and the pipe, so all three
	// descriptions must come from the same document.
	const std::vector<u8> document = writeFullDocument();
	const std::string path = writeTempFile(document, ".tvd");
	const json j = runInspector(path);
	ASSERT_FALSE(j.is_discarded());

	EXPECT_EQ(j["result"], 0);
	EXPECT_EQ(j["embedded"], false);
	EXPECT_EQ(j["caption"], "Inspector test");
	EXPECT_EQ(j["script"], "function start() {}");
	EXPECT_EQ(j["startScene"], 1);
	EXPECT_EQ(j["settings"]["ints21"][2], 33);
	EXPECT_EQ(j["settings"]["flags36"][3], true);
	EXPECT_EQ(j["settings"]["text35"], "thirty-five");
	// Ints22 was never set, so these five values are the settings' defaults as saved.
	EXPECT_EQ(j["settings"]["ints22"], json({512, 420, 40, 1, 0}));

	EXPECT_EQ(j["archive"]["textures"], json({"tex/brick.png"}));
	EXPECT_EQ(j["archive"]["sounds"], json({"sfx/beep.wav"}));
	EXPECT_EQ(j["archive"]["meshes"], json({"models/man.x"}));
	ASSERT_EQ(j["archive"]["entries"].size(), 3u);
	EXPECT_EQ(j["archive"]["entries"][1],
	          json({{"name", "sfx/beep.wav"}, {"kind", 2}, {"size", 4}}));
	// The texture entry's size is that of the encoded picture, only checked as more than 8 bytes.
	EXPECT_GT(j["archive"]["entries"][0]["size"], 8);
	// A bare document has no trailer, and the key is left out rather than set to null.
	EXPECT_FALSE(j.contains("trailer"));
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
	EXPECT_EQ(world["view"]["position"], json({1.0, 2.0, 3.0}));
	EXPECT_EQ(world["view"]["target"], json({4.0, 5.0, 6.0}));
	EXPECT_EQ(world["params"]["P3"], 77);
	// Q2 was never set; true is its default as the scene saves it.
	EXPECT_EQ(world["params"]["Q2"], true);
	EXPECT_EQ(world["ambient"], json({0.5, 0.25, 0.0, 1.0}));

	const json& root = world["root"];
	// The scene manager's root node was never moved, so it is listed at the origin.
	EXPECT_EQ(root["position"], json({0.0, 0.0, 0.0}));
	// Two children: Floor and the sky box; the camera is only under Floor.
	ASSERT_EQ(root["children"].size(), 2u);
	const json& floor = root["children"][0];
	EXPECT_EQ(floor["type"], "dmsh");
	EXPECT_EQ(floor["id"], 7);
	EXPECT_EQ(floor["name"], "Floor");
	EXPECT_EQ(floor["position"], json({10.0, 0.0, -10.0}));
	EXPECT_EQ(floor["rotation"], json({0.0, 45.0, 0.0}));
	EXPECT_EQ(floor["scale"], json({2.0, 2.0, 2.0}));
	EXPECT_EQ(floor["visible"], true);
	EXPECT_EQ(floor["collision"], false);
	ASSERT_EQ(floor["metadata"].size(), 1u);
	EXPECT_EQ(floor["metadata"][0]["type"], 0);
	// No behaviours were attached, so the key holds an empty array rather than being absent.
	EXPECT_EQ(floor["behaviours"], json::array());
	ASSERT_EQ(floor["mesh"]["buffers"].size(), 2u);
	// From createBufferMesh: buffer 1 has 3 + 1 = 4 vertices, the last at x = 3, and indices 0, 1,
	// 2.
	ASSERT_EQ(floor["mesh"]["buffers"][1]["vertices"].size(), 4u);
	EXPECT_EQ(floor["mesh"]["buffers"][1]["vertices"][3][0], 3.0);
	EXPECT_EQ(floor["mesh"]["buffers"][1]["indices"], json({0, 1, 2}));
	EXPECT_EQ(floor["mesh"]["buffers"][1]["vertexType"], 0);
	ASSERT_EQ(floor["materials"].size(), 2u);
	// Four texture slots per material, unset ones as empty names.
	EXPECT_EQ(floor["materials"][0]["textures"], json({"tex/brick.png", "", "", ""}));
	EXPECT_EQ(floor["materials"][0]["lighting"], true);
	EXPECT_EQ(floor["materials"][1]["lighting"], false);

	ASSERT_EQ(floor["children"].size(), 1u);
	const json& eye = floor["children"][0];
	EXPECT_EQ(eye["type"], "dcam");
	EXPECT_EQ(eye["name"], "Eye");
	EXPECT_EQ(eye["active"], true);
	EXPECT_EQ(eye["target"], json({0.0, 0.0, 50.0}));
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

	// The same document inside a published executable reads identically, and its
	// trailer is listed field by field.
	STrailerFields fields;
	// Trailer fields away from the defaults, so each listed value shows which field it came from.
	fields.Width = 800;
	fields.Height = 600;
	fields.Reserved1 = 7;
	// 0xFE is expected as driver -2 (read as a signed byte); byte 4 = 24 as depthBits and byte 5 =
	// 32 as bits.
	const u8 flags[8] = {1, 0xFE, 1, 0, 24, 32, 1, 0xFF};
	memcpy(fields.Flags, flags, sizeof(flags));
	const std::vector<u8> published = publish(document, fields);
	const std::string exePath = writeTempFile(published, ".bin");
	// Each run gets its own file, removed right after the inspector read it.
	json fromExecutable = runInspector(exePath);
	std::remove(exePath.c_str());
	ASSERT_FALSE(fromExecutable.is_discarded());
	EXPECT_EQ(fromExecutable["embedded"], true);
	// documentOffset 12 is the stub's length from publish; documentSize is the whole document's
	// byte count.
	const json expectedTrailer = {{"documentOffset", 12}, {"documentSize", document.size()},
	                              {"width", 800},         {"height", 600},
	                              {"fullscreen", true},   {"driver", -2},
	                              {"bits", 32},           {"depthBits", 24},
	                              {"stencil", true},      {"vsync", false},
	                              {"antiAlias", true},    {"reserved1", 7},
	                              {"reserved2", 255},     {"reserved3", std::vector<int>(16, 0)}};
	EXPECT_EQ(fromExecutable["trailer"], expectedTrailer);
	// With embedded reset and the trailer removed, the description must equal the bare one key for
	// key, so nothing else may depend on where the document sits.
	fromExecutable["embedded"] = false;
	fromExecutable.erase("trailer");
	EXPECT_EQ(fromExecutable, j);

	// A pipe is read as a stream and gives the same description.
	const SRun piped = runCommand("cat '" + path + "' | " + inspectorCommand("/dev/stdin"));
	EXPECT_EQ(piped.Status, 0) << piped.Err;
	EXPECT_TRUE(json::parse(piped.Out, nullptr, false) == j);
	std::remove(path.c_str());
}

// Records of node types without a class yet keep their place in the tree with their
// header fields, payload bytes, materials, behaviours and children; nodes built from
// records below them are matched to their own records although the loader attached them
// higher up.
TEST(Inspector, ListsNodeRecordsWhoseTypeHasNoClass)
{
	// The literal is split after \xFC because b and e are hex digits: written as one piece, the
	// escape would swallow them.
	const std::vector<u8> document =
	    writeTreeDocument("Caf\xE9 \xFC"
	                      "ber",
	                      [](CDravelSerializer& w)
	                      {
		                      // A known mesh node with an empty mesh payload, read by its class;
		                      // collision keeps its default true.
		                      SNodeRecordHeader floor;
		                      floor.Id = 1;
		                      floor.Name = "Floor";
		                      beginNodeRecord(w, floor);
		                      writeEmptyMeshPayload(w);
		                      {
			                      SNodeRecordHeader sign;
			                      // Code xbll has no class; its header fields, payload bytes,
			                      // material, behaviour and camera child must all still be listed.
			                      sign.Code = "xbll";
			                      sign.Id = 2;
			                      sign.Name = "Sign\xE9";
			                      sign.Position = core::vector3df(1, 2, 3);
			                      sign.Visible = false;
			                      sign.Culling = 2;
			                      beginNodeRecord(w, sign);
			                      // Five bytes of 9, expected as rawPayload "0909090909".
			                      const u8 payload[] = {9, 9, 9, 9, 9};
			                      w.writeRecord(10, payload, sizeof(payload));
			                      video::SMaterial material;
			                      material.Lighting = false;
			                      // Record 11 holds one material; only its lighting off is
			                      // checked.
			                      w.beginRecord(11);
			                      w.writeMaterial(material);
			                      w.endRecord();
			                      // A tag 25 behaviour record of type 107 with only four bytes:
			                      // 12345 = 0x3039, stored little-endian as "39300000" and listed
			                      // as bytes because they are fewer than type 107's layout needs.
			                      w.beginRecord(25);
			                      w.writeInt(107);
			                      w.writeInt(12345);
			                      w.endRecord();
			                      {
				                      // A known camera inside the unknown node; the test expects
				                      // it under Sign although the loader attaches it higher up.
				                      SNodeRecordHeader eye;
				                      eye.Code = "dcam";
				                      eye.Id = 3;
				                      eye.Name = "Eye";
				                      beginNodeRecord(w, eye);
				                      // Active camera payload; its far value 3000 comes from
				                      // writeCameraPayload.
				                      writeCameraPayload(w, true);
				                      w.endRecord();
			                      }
			                      w.endRecord();
		                      }
		                      w.endRecord();

		                      SNodeRecordHeader dummy;
		                      dummy.Code = "xdyt";
		                      dummy.Id = 4;
		                      dummy.Name = "Dummy";
		                      beginNodeRecord(w, dummy);
		                      // Two bytes, expected as rawPayload "0102".
		                      w.writeRecord(10, "\1\2", 2);
		                      {
			                      SNodeRecordHeader route;
			                      route.Code = "xpth";
			                      route.Id = 5;
			                      route.Name = "Route";
			                      beginNodeRecord(w, route);
			                      // An unknown node under another unknown node, its one byte
			                      // listed as "03".
			                      w.writeRecord(10, "\3", 1);
			                      w.endRecord();
		                      }
		                      w.endRecord();

		                      // No payload record at all: listed as "payload": "missing" and
		                      // without rawPayload.
		                      SNodeRecordHeader odd;
		                      odd.Code = "zzzz";
		                      odd.Id = 6;
		                      odd.Name = "Odd";
		                      beginNodeRecord(w, odd);
		                      {
			                      // A known mesh node below an unknown one must stay listed there
			                      // with its mesh.
			                      SNodeRecordHeader box;
			                      box.Id = 7;
			                      box.Name = "Box";
			                      beginNodeRecord(w, box);
			                      writeEmptyMeshPayload(w);
			                      w.endRecord();
		                      }
		                      w.endRecord();
	                      });
	const std::string path = writeTempFile(document, ".tvd");
	const json j = runInspector(path);
	std::remove(path.c_str());
	ASSERT_FALSE(j.is_discarded());

	// 8-bit text is widened byte by byte: 0xE9 is U+00E9, 0xFC is U+00FC.
	EXPECT_EQ(j["caption"], "Caf\u00e9 \u00fcber");
	ASSERT_EQ(j["scenes"].size(), 1u);
	const json& root = j["scenes"][0]["root"];
	EXPECT_EQ(root["type"], "unkn");
	// The root's tag 10 record holds the ambient colour, so no payload key appears for it.
	EXPECT_EQ(root.count("payload"), 0u);
	ASSERT_EQ(root["children"].size(), 3u);

	const json& floor = root["children"][0];
	EXPECT_EQ(floor["name"], "Floor");
	EXPECT_EQ(floor["collision"], true);
	// A payload its class read whole leaves no payload key behind.
	EXPECT_EQ(floor.count("payload"), 0u);
	ASSERT_EQ(floor["children"].size(), 1u);
	const json& sign = floor["children"][0];
	EXPECT_EQ(sign["type"], "xbll");
	EXPECT_EQ(sign["id"], 2);
	EXPECT_EQ(sign["name"], "Sign\u00e9");
	EXPECT_EQ(sign["position"], json({1.0, 2.0, 3.0}));
	EXPECT_EQ(sign["visible"], false);
	EXPECT_EQ(sign["culling"], 2);
	EXPECT_EQ(sign["rawPayload"], "0909090909");
	EXPECT_FALSE(sign.contains("payload"));
	ASSERT_EQ(sign["materials"].size(), 1u);
	EXPECT_EQ(sign["materials"][0]["lighting"], false);
	EXPECT_EQ(sign["behaviours"], json::array({{{"type", 107}, {"payload", "39300000"}}}));
	ASSERT_EQ(sign["children"].size(), 1u);
	const json& eye = sign["children"][0];
	EXPECT_EQ(eye["type"], "dcam");
	EXPECT_EQ(eye["name"], "Eye");
	EXPECT_EQ(eye["active"], true);
	EXPECT_EQ(eye["far"], 3000.0);

	const json& dummy = root["children"][1];
	EXPECT_EQ(dummy["type"], "xdyt");
	EXPECT_EQ(dummy["rawPayload"], "0102");
	ASSERT_EQ(dummy["children"].size(), 1u);
	EXPECT_EQ(dummy["children"][0]["type"], "xpth");
	EXPECT_EQ(dummy["children"][0]["name"], "Route");
	EXPECT_EQ(dummy["children"][0]["rawPayload"], "03");

	const json& odd = root["children"][2];
	EXPECT_EQ(odd["type"], "zzzz");
	EXPECT_EQ(odd["payload"], "missing");
	EXPECT_FALSE(odd.contains("rawPayload"));
	ASSERT_EQ(odd["children"].size(), 1u);
	EXPECT_EQ(odd["children"][0]["name"], "Box");
	EXPECT_EQ(odd["children"][0]["id"], 7);
	EXPECT_TRUE(odd["children"][0].contains("mesh"));
}

namespace
{
//! Writes the node, its payload, materials, behaviours and children as the authoring
//! tool does, and drops it.
void writeOwnNode(CDravelSerializer& w, scene::ISceneNode* node)
{
	// The node is written as the authoring tool writes it; removing it then detaches it from its
	// parent, which drops the parent's reference, so the caller's own reference is the last and
	// must be dropped afterwards.
	w.writeNodeRecord(node, 1);
	node->remove();
}

std::string hexOf(const std::vector<u8>& bytes)
{
	std::string out;
	// Room for two digits and the terminating null that snprintf writes.
	char digits[3];
	for (u8 b : bytes)
	{
		snprintf(digits, sizeof(digits), "%02x", b);
		out += digits;
	}
	return out;
}

//! A game character whose last list flag is set with no list after it.
std::vector<u8> gameCharacterWithoutDieList()
{
	return bytesOf(
	    [](CDravelSerializer& w)
	    {
		    // The settings of a type 113 record in the same order as the full game character in
		    // the next test.
		    w.writeUInt(2);
		    w.writeFloat(50.f);
		    w.writeFloat(200.f);
		    w.writeBool(false);
		    w.writeUInt(100);
		    w.writeString("anyactor");
		    w.writeString("anyactor");
		    w.writeFloat(150.f);
		    w.writeUInt(500);
		    w.writeVector3(core::vector3df(0, 0, 0));
		    for (int i = 0; i < 4; ++i)
			    w.writeString("");
		    // The reserved word, then the first three list flags as 0.
		    w.writeUInt(0);
		    for (int i = 0; i < 3; ++i)
			    w.writeUInt(0);
		    // The fourth list flag is 1 but the record ends there, where its list should begin.
		    w.writeUInt(1);
	    });
}
} // namespace

// Each behaviour written by its own class with settings away from the defaults is
// listed in attachment order with every stored field under its attribute name (or a name
// of its meaning), so a document can be written again from the description.
TEST(Inspector, DescribesEverySettingOfEachBehaviour)
{
	IrrlichtDevice* device = sceneTestDevice();
	video::IVideoDriver* driver = device->getVideoDriver();
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	// Named like files the document does not carry: the player loads no texture for them,
	// and the description still names them.
	video::ITexture* first = driver->addTexture("anim/one.png", image);
	video::ITexture* second = driver->addTexture("anim/two\xE9.png", image);
	image->drop();

	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager(false);
	CDravelCameraSceneNode* eye = new CDravelCameraSceneNode(
	    0, smgr->getRootSceneNode(), smgr, 3, core::vector3df(0, 5, 0), core::vector3df(0, 0, 50));
	eye->setName("Eye");
	attach(eye, new CDravelAnimatorRotation(0, core::vector3df(1.5f, -2.f, 0.25f)));
	attach(eye, new CDravelAnimatorFlyStraight(0, core::vector3df(1, 2, 3),
	                                           core::vector3df(4, 5, 6), 2500, false));
	attach(eye, new CDravelAnimatorFlyCircle(0, core::vector3df(7, 8, 9), 12.5f, 0.0625f,
	                                         core::vector3df(0, 0, 1)));
	CDravelAnimatorCollisionResponse* collision = new CDravelAnimatorCollisionResponse(smgr);
	collision->setEllipsoidRadius(core::vector3df(5, 25, 5));
	collision->setGravity(core::vector3df(0, -0.5f, 0));
	collision->setEllipsoidTranslation(core::vector3df(0, 5, 0));
	collision->setSlidingSpeed(0.125f);
	attach(eye, collision);
	CDravelAnimatorCameraFPS* walk = new CDravelAnimatorCameraFPS(smgr, 0);
	walk->setMaxVerticalAngle(70.f);
	walk->setMoveSpeed(0.5f);
	walk->setRotateSpeed(150.f);
	walk->setJumpSpeed(6.f);
	walk->setVerticalMovement(false);
	walk->setLookOnlyWhenMouseDown(true);
	attach(eye, walk);
	CDravelAnimatorCameraModelViewer* orbit = new CDravelAnimatorCameraModelViewer(smgr, 0);
	orbit->setRadius(40.f);
	orbit->setRotateSpeed(120.f);
	orbit->setVerticalMovementAllowed(false);
	orbit->setLookOnlyWhenMouseDown(false);
	attach(eye, orbit);
	CDravelAnimatorFollowPath* follow = new CDravelAnimatorFollowPath(smgr);
	follow->setTimeNeeded(7000);
	follow->setLookIntoMovementDirection(true);
	follow->setPathToFollow("Route\xE9");
	follow->setOnlyMoveWhenCameraActive(false);
	follow->setAdditionalRotation(core::vector3df(0, 90, 0));
	follow->setWhenEndReached(CDravelAnimatorFollowPath::EEA_SWITCH_TO_CAMERA);
	follow->setCamera("Other");
	attach(eye, follow);
	CDravelAnimatorAnimateTextures* flip = new CDravelAnimatorAnimateTextures(smgr);
	flip->setChangeMode(CDravelAnimatorAnimateTextures::ECM_ALL_MATERIALS);
	flip->setTimePerFrame(150);
	flip->setMaterialIndex(2);
	flip->setLoop(false);
	core::array<video::ITexture*> textures;
	textures.push_back(first);
	textures.push_back(second);
	flip->setTextures(textures);
	attach(eye, flip);

	const std::vector<u8> document =
	    writeTreeDocument("behaviours", [&](CDravelSerializer& w) { writeOwnNode(w, eye); });
	eye->drop();
	smgr->drop();
	driver->removeTexture(first);
	driver->removeTexture(second);

	const std::string path = writeTempFile(document, ".tvd");
	const json j = runInspector(path);
	std::remove(path.c_str());
	ASSERT_FALSE(j.is_discarded());
	const json& camera = j["scenes"][0]["root"]["children"][0];
	EXPECT_EQ(camera["name"], "Eye");
	const json expected = json::array({
	    {{"type", 100}, {"Rotation", {1.5, -2.0, 0.25}}},
	    {{"type", 101},
	     {"Start", {1.0, 2.0, 3.0}},
	     {"End", {4.0, 5.0, 6.0}},
	     {"TimeForWay", 2500},
	     {"Loop", false}},
	    {{"type", 102},
	     {"Center", {7.0, 8.0, 9.0}},
	     {"Direction", {0.0, 0.0, 1.0}},
	     {"Radius", 12.5},
	     {"Speed", 0.0625}},
	    {{"type", 103},
	     {"Size", {5.0, 25.0, 5.0}},
	     {"Gravity", {0.0, -0.5, 0.0}},
	     {"RelativePosition", {0.0, 5.0, 0.0}},
	     {"reservedVector", {0.0, 0.0, 0.0}},
	     {"slidingValue", 0.125}},
	    {{"type", 104},
	     {"MaxVerticalAngle", 70.0},
	     {"MoveSpeed", 0.5},
	     {"RotateSpeed", 150.0},
	     {"JumpSpeed", 6.0},
	     {"CanFly", false},
	     {"LookOnlyWhenMouseDown", true}},
	    {{"type", 105},
	     {"Radius", 40.0},
	     {"RotateSpeed", 120.0},
	     {"VerticalMovementAllowed", false},
	     {"LookOnlyWhenMouseDown", false}},
	    {{"type", 106},
	     {"TimeNeeded(ms)", 7000},
	     {"LookIntoMovementDirection", true},
	     {"PathToFollow", "Route\u00e9"},
	     {"OnlyMoveWhenCameraActive", false},
	     {"AdditionalRotation", {0.0, 90.0, 0.0}},
	     {"WhenEndReached", 2},
	     {"Camera", "Other"},
	     {"reserved", 0}},
	    {{"type", 109},
	     {"Change which material", 0},
	     {"TimePerFrame", 150},
	     {"Material Index to change", 2},
	     {"Loop", false},
	     {"Texture", {"anim/one.png", "anim/two\u00e9.png"}}},
	});
	ASSERT_EQ(camera["behaviours"].size(), expected.size()) << camera["behaviours"].dump(1);
	for (size_t i = 0; i < expected.size(); ++i)
		EXPECT_EQ(camera["behaviours"][i], expected[i]) << camera["behaviours"][i].dump();
}

// Behaviour records are listed from their stored bytes, in file order, whether or not the
// player has a class for their id: bytes that are not a whole layout (or hold a float
// JSON cannot write) come out unchanged in hexadecimal, bytes after a layout beside its
// fields, and fields the player repairs on reading (a circle direction it normalises)
// as they were stored. The records around them are read as usual.
TEST(Inspector, KeepsTheStoredBytesOfEveryBehaviourRecord)
{
	// JSON has no NaN, so a payload holding one is expected back as bytes.
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	struct SCase
	{
		s32 TypeId;
		std::vector<u8> Payload;
		json Expected;
	};
	// Each case becomes its own tag 25 record on one node, so the listed behaviours must come in
	// case order.
	const SCase cases[] = {
	    {107,
	     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
	     {{"type", 107},
	      {"BoundingBoxTestOnly", true},
	      {"NoClickWhenOccluded", false},
	      {"reserved", 0},
	      {"Action", nullptr}}},
	    {107, {1, 0, 0, 0, 0, 0, 0, 0, 0}, {{"type", 107}, {"payload", "010000000000000000"}}},
	    {113, {}, {{"type", 113}, {"payload", ""}}},
	    // A game character: its settings, then four list slots (flag and list), the
	    // second holding one quit action.
	    {113,
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         w.writeUInt(1);
		         w.writeFloat(75.f);
		         w.writeFloat(300.f);
		         w.writeBool(true);
		         w.writeUInt(40);
		         w.writeString("guard");
		         w.writeString("player");
		         w.writeFloat(120.f);
		         w.writeUInt(250);
		         w.writeVector3(core::vector3df(0, 180, 0));
		         w.writeString("Stand");
		         w.writeString("Walk");
		         w.writeString("Die");
		         w.writeString("Hit");
		         // Reserved word 0, then the attack list flag 0, listed as null.
		         w.writeUInt(0);
		         w.writeUInt(0);
		         // The activation flag 1 is followed by a record 29 list with one record 30
		         // holding id 14 and a zero, listed as the quit action.
		         w.writeUInt(1);
		         w.beginRecord(29);
		         w.beginRecord(30);
		         w.writeUInt(14);
		         w.writeUInt(0);
		         w.endRecord();
		         w.endRecord();
		         // Hit flag 0 gives null; the die flag 1 with an empty record 29 gives an empty
		         // array, so null and [] stay distinct.
		         w.writeUInt(0);
		         w.writeUInt(1);
		         w.beginRecord(29);
		         w.endRecord();
	         }),
	     {{"type", 113},
	      {"Mode", 1},
	      {"MovementSpeed", 75.0},
	      {"ActivationRadius", 300.0},
	      {"CanFly", true},
	      {"Health", 40},
	      {"Tags", "guard"},
	      {"AttacksActorsWithTags", "player"},
	      {"PatrolRadius", 120.0},
	      {"turnDuration", 250},
	      {"AdditionalRotationForLooking", {0.0, 180.0, 0.0}},
	      {"StandAnimation", "Stand"},
	      {"WalkAnimation", "Walk"},
	      {"DieAnimation", "Die"},
	      {"AttackAnimation", "Hit"},
	      {"reserved", 0},
	      {"ActionOnAttack", nullptr},
	      {"ActionOnActivate", {{{"type", 14}, {"reserved", 0}}}},
	      {"ActionOnHit", nullptr},
	      {"ActionOnDie", json::array()}}},
	    // A character that cannot live or see (health below zero, no tags): its attack list
	    // shoots with a clone of a node the document does not have and no shoot-from node,
	    // its activation hides the node itself, its hit list is empty.
	    {113,
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         w.writeUInt(0);
		         w.writeFloat(0.f);
		         w.writeFloat(-1.f);
		         w.writeBool(false);
		         // Health is stored as a signed int, so -5 must come back negative.
		         w.writeInt(-5);
		         w.writeString("");
		         w.writeString("");
		         w.writeFloat(0.f);
		         w.writeUInt(0);
		         w.writeVector3(core::vector3df(0, 0, 0));
		         for (int i = 0; i < 4; ++i)
			         w.writeString("");
		         w.writeUInt(0);
		         w.writeUInt(1);
		         w.beginRecord(29);
		         // Action 13 is expected with Bullet, Damage, BulletSpeed, the bullet node and
		         // WeaponRange.
		         writeActionRecord(w, 13,
		                           [](CDravelSerializer& a)
		                           {
			                           a.writeUInt(1);
			                           a.writeInt(15);
			                           a.writeFloat(0.5f);
			                           a.writeInt(99);
			                           a.writeFloat(250.f);
			                           a.writeUInt(0);
		                           });
		         w.endRecord();
		         w.writeUInt(1);
		         w.beginRecord(29);
		         // Action 0 with type 0, node -1 and useCurrentSceneNode true, then a reserved 0.
		         writeActionRecord(w, 0,
		                           [](CDravelSerializer& a)
		                           {
			                           a.writeUInt(0);
			                           a.writeInt(-1);
			                           a.writeBool(true);
			                           a.writeUInt(0);
		                           });
		         w.endRecord();
		         w.writeUInt(1);
		         w.beginRecord(29);
		         w.endRecord();
		         // The die list holds a quit action, listed as type 14.
		         w.writeUInt(1);
		         w.beginRecord(29);
		         writeQuit(w);
		         w.endRecord();
	         }),
	     {{"type", 113},
	      {"Mode", 0},
	      {"MovementSpeed", 0.0},
	      {"ActivationRadius", -1.0},
	      {"CanFly", false},
	      {"Health", -5},
	      {"Tags", ""},
	      {"AttacksActorsWithTags", ""},
	      {"PatrolRadius", 0.0},
	      {"turnDuration", 0},
	      {"AdditionalRotationForLooking", {0.0, 0.0, 0.0}},
	      {"StandAnimation", ""},
	      {"WalkAnimation", ""},
	      {"DieAnimation", ""},
	      {"AttackAnimation", ""},
	      {"reserved", 0},
	      {"ActionOnAttack",
	       {{{"type", 13},
	         {"Bullet", 1},
	         {"Damage", 15},
	         {"BulletSpeed", 0.5},
	         {"Which SceneNode as Bullet", 99},
	         {"WeaponRange", 250.0}}}},
	      {"ActionOnActivate",
	       {{{"type", 0},
	         {"Visibility change type", 0},
	         {"Change which SceneNode", -1},
	         {"useCurrentSceneNode", true},
	         {"reserved", 0}}}},
	      {"ActionOnHit", json::array()},
	      {"ActionOnDie", {{{"type", 14}, {"reserved", 0}}}}}},
	    // The last list flag is set and no list follows: the whole record as bytes.
	    {113,
	     gameCharacterWithoutDieList(),
	     {{"type", 113}, {"payload", hexOf(gameCharacterWithoutDieList())}}},
	    {99, {0xAB}, {{"type", 99}, {"payload", "ab"}}},
	    {100,
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         w.writeVector3(core::vector3df(0, 0.5f, 0));
		         // A word after the rotation vector, stored little-endian, is listed beside the
		         // field as trailing "aabbccdd".
		         w.writeUInt(0xDDCCBBAAu);
	         }),
	     {{"type", 100}, {"Rotation", {0.0, 0.5, 0.0}}, {"trailing", "aabbccdd"}}},
	    {101, {0, 0, 0x80, 0x3F, 0, 0}, {{"type", 101}, {"payload", "0000803f0000"}}},
	    {102,
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         w.writeVector3(core::vector3df(0, 0, 0));
		         // The direction (0, 0, 2) is not of length 1; it must come back as stored, not
		         // normalised.
		         w.writeVector3(core::vector3df(0, 0, 2));
		         w.writeFloat(3.f);
		         w.writeFloat(0.25f);
	         }),
	     {{"type", 102},
	      {"Center", {0.0, 0.0, 0.0}},
	      {"Direction", {0.0, 0.0, 2.0}},
	      {"Radius", 3.0},
	      {"Speed", 0.25}}},
	    {102,
	     bytesOf(
	         [&](CDravelSerializer& w)
	         {
		         w.writeVector3(core::vector3df(0, 0, 0));
		         w.writeVector3(core::vector3df(0, 1, 0));
		         // A NaN radius makes the whole payload bytes; "0000c07f" is the quiet NaN's bit
		         // pattern stored little-endian.
		         w.writeFloat(nan);
		         w.writeFloat(0.25f);
	         }),
	     {{"type", 102},
	      {"payload", "000000000000000000000000000000000000803f000000000000c07f0000803e"}}},
	    {103,
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         // Four vectors (i, 1, 2) for i = 0 to 3, so the x of each listed vector shows the
		         // field order: Size, Gravity, RelativePosition, reservedVector.
		         for (int i = 0; i < 4; ++i)
			         w.writeVector3(core::vector3df((f32)i, 1, 2));
		         w.writeFloat(0.5f);
	         }),
	     {{"type", 103},
	      {"Size", {0.0, 1.0, 2.0}},
	      {"Gravity", {1.0, 1.0, 2.0}},
	      {"RelativePosition", {2.0, 1.0, 2.0}},
	      {"reservedVector", {3.0, 1.0, 2.0}},
	      {"slidingValue", 0.5}}},
	    // A text length and a texture count far beyond the record.
	    {106,
	     {0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F},
	     {{"type", 106}, {"payload", "0000000001ffffff7f"}}},
	    {109,
	     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF},
	     {{"type", 109}, {"payload", "00000000000000000000000001ffffffff"}}},
	};
	// All cases sit on one node, followed by a child node, so reading has to go on past every
	// damaged behaviour record.
	const std::vector<u8> document =
	    writeTreeDocument("records",
	                      [&](CDravelSerializer& w)
	                      {
		                      SNodeRecordHeader box;
		                      box.Id = 1;
		                      box.Name = "Box";
		                      beginNodeRecord(w, box);
		                      writeEmptyMeshPayload(w);
		                      for (const SCase& c : cases)
		                      {
			                      w.beginRecord(25);
			                      w.writeInt(c.TypeId);
			                      // Payloads go out raw with no count of their own, so only the
			                      // record's size bounds them.
			                      w.writeBytes(c.Payload.data(), c.Payload.size());
			                      w.endRecord();
		                      }
		                      SNodeRecordHeader child;
		                      child.Id = 2;
		                      child.Name = "After";
		                      beginNodeRecord(w, child);
		                      writeEmptyMeshPayload(w);
		                      w.endRecord();
		                      w.endRecord();
	                      });
	const std::string path = writeTempFile(document, ".tvd");
	const json j = runInspector(path);
	std::remove(path.c_str());
	ASSERT_FALSE(j.is_discarded());
	const json& box = j["scenes"][0]["root"]["children"][0];
	EXPECT_EQ(box["name"], "Box");
	ASSERT_EQ(box["behaviours"].size(), std::size(cases)) << box["behaviours"].dump(1);
	for (size_t i = 0; i < std::size(cases); ++i)
		EXPECT_EQ(box["behaviours"][i], cases[i].Expected) << "record " << i;
	ASSERT_EQ(box["children"].size(), 1u);
	// The child after the behaviour records is still found and listed.
	EXPECT_EQ(box["children"][0]["name"], "After");
}

// The payloads of animated mesh, light, billboard, dummy transformation and path nodes
// are listed with every stored field as stored, also where the loaded node clamps or
// ignores it (frames beyond a missing mesh, an unknown joint mode, reserved words); a
// payload too short for its layout is listed as its bytes.
TEST(Inspector, DescribesTheStoredFieldsOfTheNewNodeTypes)
{
	IrrlichtDevice* device = sceneTestDevice();
	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager(false);
	scene::ISceneNode* root = smgr->getRootSceneNode();

	// A spot light listed with lightType 1 (the engine's spot enum value), the colour as diffuse
	// and 250 as radius.
	CDravelLightSceneNode* lamp = new CDravelLightSceneNode(
	    0, root, smgr, 2, core::vector3df(1, 2, 3), video::SColorf(0.5f, 0.25f, 1.f, 1.f), 250.f);
	lamp->setLightType(video::ELT_SPOT);
	lamp->enableCastShadow(false);
	lamp->getLightData().Direction = core::vector3df(0, -1, 0);
	// A 30 by 60 billboard; the test expects width and height as given and a box of plus or minus
	// 15 on every axis.
	CDravelBillboardSceneNode* sign =
	    new CDravelBillboardSceneNode(0, root, smgr, 3, core::vector3df(0, 0, 0),
	                                  core::dimension2df(30, 60), 0xFFFFFFFF, 0xFFFFFFFF);
	sign->setVertical(true);
	sign->setOccludesLight(true);
	CDravelDummyTransformationSceneNode* group =
	    new CDravelDummyTransformationSceneNode(0, root, smgr, 4);
	// In the engine's matrix layout the translation sits in elements 12 to 14; element 1 is set to
	// 0.5, so the listed 16 values show both places.
	group->getRelativeTransformationMatrix().setTranslation(core::vector3df(5, 0, -2));
	group->getRelativeTransformationMatrix()[1] = 0.5f;
	// Three points spanning x 0 to 20, y 0 to 5 and z -4 to 5, the box the test expects for the
	// path.
	CDravelPathSceneNode* route = new CDravelPathSceneNode(root, smgr, 5);
	core::array<core::vector3df> points;
	points.push_back(core::vector3df(0, 0, 0));
	points.push_back(core::vector3df(10, 5, 5));
	points.push_back(core::vector3df(20, 0, -4));
	route->setPoints(points);
	route->setTightness(0.75f);
	route->setClosed(true);

	const std::vector<u8> document =
	    writeTreeDocument("nodes",
	                      [&](CDravelSerializer& w)
	                      {
		                      // An animated mesh node written by hand, with every field as stored
		                      // even where the loaded node clamps it: frames 3 to 40 with no mesh
		                      // to load, and 0xFF as the joint mode, read as the signed byte -1.
		                      SNodeRecordHeader man;
		                      man.Code = "danm";
		                      man.Id = 1;
		                      man.Name = "Man";
		                      beginNodeRecord(w, man);
		                      w.beginRecord(10);
		                      w.writeBox(core::aabbox3df(-1, -2, -3, 4, 5, 6));
		                      w.writeBool(true);
		                      w.writeInt(7);
		                      w.writeInt(3);
		                      w.writeInt(40);
		                      w.writeFloat(0.03125f);
		                      w.writeByte(0xFF);
		                      w.writeBool(false);
		                      w.writeInt(9);
		                      w.writeString("models/missing.x");
		                      w.endRecord();
		                      w.endRecord();
		                      // Four nodes written by their own classes, in this order after the
		                      // hand-written one.
		                      writeOwnNode(w, lamp);
		                      writeOwnNode(w, sign);
		                      writeOwnNode(w, group);
		                      writeOwnNode(w, route);
		                      // A billboard with only five payload bytes, too few for its layout,
		                      // so it is listed only as rawPayload.
		                      SNodeRecordHeader cut;
		                      cut.Code = "dbll";
		                      cut.Id = 6;
		                      beginNodeRecord(w, cut);
		                      w.writeRecord(10, "\1\2\3\4\5", 5);
		                      w.endRecord();
	                      });
	// The nodes were detached by writeOwnNode; these drops release the last references.
	lamp->drop();
	sign->drop();
	group->drop();
	route->drop();
	smgr->drop();

	const std::string path = writeTempFile(document, ".tvd");
	const json j = runInspector(path);
	std::remove(path.c_str());
	ASSERT_FALSE(j.is_discarded());
	const json& nodes = j["scenes"][0]["root"]["children"];
	ASSERT_EQ(nodes.size(), 6u);
	struct SCase
	{
		const char* Type;
		json Expected;
	};
	const SCase cases[] = {
	    {"danm",
	     {{"box", {{"min", {-1.0, -2.0, -3.0}}, {"max", {4.0, 5.0, 6.0}}}},
	      {"readOnlyMaterials", true},
	      {"reserved1", 7},
	      {"startFrame", 3},
	      {"endFrame", 40},
	      {"speed", 0.03125},
	      {"jointMode", -1},
	      {"looping", false},
	      {"reserved2", 9},
	      {"meshName", "models/missing.x"}}},
	    {"dlgh",
	     {{"lightType", 1},
	      {"diffuse", {0.5, 0.25, 1.0, 1.0}},
	      {"castShadows", false},
	      {"direction", {0.0, -1.0, 0.0}},
	      {"radius", 250.0}}},
	    {"dbll",
	     {{"box", {{"min", {-15.0, -15.0, -15.0}}, {"max", {15.0, 15.0, 15.0}}}},
	      {"width", 30.0},
	      {"height", 60.0},
	      {"occludesLight", true},
	      {"vertical", true}}},
	    {"ddyt",
	     {{"matrix",
	       {1.0, 0.5, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 5.0, 0.0, -2.0, 1.0}}}},
	    {"dpth",
	     {{"box", {{"min", {0.0, 0.0, -4.0}}, {"max", {20.0, 5.0, 5.0}}}},
	      {"tightness", 0.75},
	      {"closed", true},
	      {"reserved", 0},
	      {"points", {{0.0, 0.0, 0.0}, {10.0, 5.0, 5.0}, {20.0, 0.0, -4.0}}}}},
	    {"dbll", {{"rawPayload", "0102030405"}}},
	};
	// Only the listed keys are compared, through value() with null as fallback, so a missing key
	// fails as null against the expected value.
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		const json& node = nodes[i];
		EXPECT_EQ(node["type"], cases[i].Type);
		for (const auto& field : cases[i].Expected.items())
			EXPECT_EQ(node.value(field.key(), json()), field.value())
			    << cases[i].Type << " " << field.key();
		// A payload its class decoded must not leave a payload key.
		EXPECT_FALSE(node.contains("payload")) << cases[i].Type;
	}
	// The specular colour is stored too: the constructor's colour 60 % towards white.
	EXPECT_EQ(nodes[1].value("specular", json()).size(), 4u);
	EXPECT_TRUE(nodes[2].contains("properties"));
	EXPECT_FALSE(nodes[5].contains("width"));
}

namespace
{
typedef std::function<void(CDravelSerializer&)> BodyWriter;

//! A document whose one scene is a panorama: the body writes the scene's records after
//! its name record; an archive with a picture named pano/sky.png follows the document.
std::vector<u8> writePanoramaDocument(const BodyWriter& body)
{
	// Unlike writeTreeDocument, record 1004 comes before the scene here, the scene is of type 1,
	// and an archive record follows after the document record is closed.
	CDravelSerializer w;
	w.writeHeader();
	w.beginRecord(1);
	w.beginRecord(1004);
	w.writeInt(0);
	w.endRecord();
	w.beginRecord(2);
	w.writeInt(1);
	// Record 26 holds the scene's name and an opaque black colour; the body's records follow it.
	w.beginRecord(26);
	w.writeString("Pano");
	w.writeColor(video::SColor(0xFF000000));
	w.endRecord();
	body(w);
	w.endRecord();
	w.endRecord();
	const std::vector<u8> png = pngBytes(sceneTestDevice());
	// Record 12 holds one texture entry named pano/sky.png, so record 1006's picture name resolves
	// and is expected as loaded.
	w.beginRecord(12);
	CDravelDocument::writeEmbeddedFileEntry(&w, CDravelDocument::EEK_TEXTURE, "pano/sky.png",
	                                        png.data(), (u32)png.size());
	w.endRecord();
	return w.getBytes();
}

//! A node record of the type code whose payload record holds the bytes.
void writePayloadNode(CDravelSerializer& w, const char* code, s32 id,
                      const std::vector<u8>& payload)
{
	// Header fields other than code and id keep their defaults; the node has no materials,
	// behaviours or children.
	SNodeRecordHeader header;
	header.Code = code;
	header.Id = id;
	beginNodeRecord(w, header);
	w.writeRecord(10, payload.data(), (u32)payload.size());
	w.endRecord();
}

//! The fixed fields of a hotspot payload: box, width and height.
void writeHotspotSize(CDravelSerializer& w, s32 width, s32 height)
{
	w.writeBox(core::aabbox3df(-1, -1, -1, 1, 1, 1));
	w.writeInt(width);
	w.writeInt(height);
}

//! Opens a hotspot data record and writes its fields up to the click records.
void beginHotspotData(CDravelSerializer& w, const char* caption, const char* image, f32 pairX)
{
	// Opens record 3 and leaves it open: the caller writes any click records, then closes it.
	w.beginRecord(3);
	w.writeString(caption);
	w.writeString(image);
	// The pair is (pairX, -3), then a word 7, the text "note" and a true flag, which every hotspot
	// with data is expected to list.
	w.writeVector2(core::vector2df(pairX, -3.f));
	w.writeInt(7);
	w.writeString("note");
	w.writeBool(true);
}

//! The keys a node record lists besides those of its payload.
json payloadKeysOf(const json& node)
{
	// Removing the header and structure keys leaves only payload fields, so a whole-object
	// comparison also catches any extra key.
	json out = node;
	for (const char* key : {"type", "id", "name", "position", "rotation", "scale", "visible",
	                        "culling", "materials", "behaviours", "children", "properties"})
		out.erase(key);
	return out;
}
} // namespace

// Hotspot payloads are listed field by field from byte-exact fixtures: the data record's
// fields, the click settings under their property names in any stored order, skipped
// sub-records as bytes; one without data record, sizes of zero and below zero, missing
// images. A truncated data record, a sub-record reaching past the payload, two data
// records and a pair that is not a number keep the payload as bytes. 3D sound nodes list
// every stored field; the panorama's stored records are listed with it, a damaged one as
// bytes.
TEST(Inspector, DescribesHotspotsSoundNodesAndPanoramaRecords)
{
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	const json unitBox = {{"min", {-1.0, -1.0, -1.0}}, {"max", {1.0, 1.0, 1.0}}};
	struct SCase
	{
		const char* Code;
		std::vector<u8> Payload;
		json Expected;
	};
	// Not const: cases without expected fields get their raw bytes filled in below.
	std::vector<SCase> cases = {
	    {"hspt",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         writeHotspotSize(w, 48, 24);
		         // A record 7 before the data record is listed under otherRecords with its bytes.
		         w.writeRecord(7, "\xFF", 1);
		         beginHotspotData(w, "Door \xE9", "pano/sky.png", 0.5f);
		         // Record 5 holds a website and a target; each of records 5, 4 and 6 sets its own
		         // click flag to true.
		         w.beginRecord(5);
		         w.writeString("https://example.org/");
		         w.writeString("_blank");
		         w.endRecord();
		         // An unknown record inside the data record is listed under otherDataRecords with
		         // its bytes.
		         w.writeRecord(9, "\1\2", 2);
		         w.beginRecord(4);
		         w.writeString("Cellar");
		         w.endRecord();
		         w.beginRecord(6);
		         w.writeString("go();");
		         w.endRecord();
		         w.endRecord();
	         }),
	     {{"box", unitBox},
	      {"width", 48},
	      {"height", 24},
	      {"caption", "Door \u00e9"},
	      {"image", "pano/sky.png"},
	      {"pair", {0.5, -3.0}},
	      {"word", 7},
	      {"text", "note"},
	      {"flag", true},
	      {"OnClick open website", true},
	      {"Website", "https://example.org/"},
	      {"Target", "_blank"},
	      {"OnClick goto scene", true},
	      {"Scene", "Cellar"},
	      {"OnClick execute JScript", true},
	      {"JScript", "go();"},
	      {"clickRecords", {5, 4, 6}},
	      {"otherDataRecords", {{{"tag", 9}, {"payload", "0102"}}}},
	      {"otherRecords", {{{"tag", 7}, {"payload", "ff"}}}}}},
	    {"hspt",
	     bytesOf([](CDravelSerializer& w) { writeHotspotSize(w, 0, 0); }),
	     {{"box", unitBox}, {"width", 0}, {"height", 0}}},
	    {"hspt",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         // Negative sizes and an image name the archive does not hold are listed as
		         // stored; no click records give false flags and an empty clickRecords list.
		         writeHotspotSize(w, -5, -1);
		         beginHotspotData(w, "", "spots/missing.png", 0.f);
		         w.endRecord();
	         }),
	     {{"box", unitBox},
	      {"width", -5},
	      {"height", -1},
	      {"caption", ""},
	      {"image", "spots/missing.png"},
	      {"pair", {0.0, -3.0}},
	      {"word", 7},
	      {"text", "note"},
	      {"flag", true},
	      {"OnClick open website", false},
	      {"OnClick goto scene", false},
	      {"OnClick execute JScript", false},
	      {"clickRecords", json::array()}}},
	    // The data record ends inside the image reference.
	    {"hspt",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         writeHotspotSize(w, 32, 32);
		         w.beginRecord(3);
		         w.writeString("cap");
		         // A string length of 10 with only two bytes after it, so the data record ends
		         // inside the image name.
		         w.writeUInt(10);
		         w.writeBytes("ab", 2);
		         w.endRecord();
	         }),
	     {}},
	    // A sub-record whose size reaches past the payload.
	    {"hspt",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         writeHotspotSize(w, 32, 32);
		         // A sub-record header written by hand: a 16-bit tag 3 and a 32-bit size of 100,
		         // followed by only three bytes.
		         w.writeU16(3);
		         w.writeUInt(100);
		         w.writeBytes("abc", 3);
	         }),
	     {}},
	    {"hspt",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         writeHotspotSize(w, 32, 32);
		         // Two data records in one payload; the whole payload is kept as bytes.
		         for (const char* caption : {"first", "second"})
		         {
			         beginHotspotData(w, caption, "", 0.f);
			         w.endRecord();
		         }
	         }),
	     {}},
	    {"hspt",
	     bytesOf(
	         [&](CDravelSerializer& w)
	         {
		         writeHotspotSize(w, 32, 32);
		         // A NaN in the pair cannot be written as JSON, so the payload stays as bytes.
		         beginHotspotData(w, "", "", nan);
		         w.endRecord();
	         }),
	     {}},
	    // A sound node whose volume is not a number.
	    {"d3ds",
	     bytesOf(
	         [&](CDravelSerializer& w)
	         {
		         w.writeBox(core::aabbox3df(-1, -1, -1, 1, 1, 1));
		         w.writeString("sfx/rain.wav");
		         w.writeFloat(10.f);
		         w.writeFloat(-1.f);
		         w.writeInt(2);
		         w.writeBool(false);
		         w.writeInt(5000);
		         w.writeInt(1000);
		         // A NaN volume keeps this sound payload as bytes.
		         w.writeFloat(nan);
		         w.writeBool(false);
		         w.writeInt(0);
	         }),
	     {}},
	    // Inverted distances, intervals of 0, a huge volume, a reserved word that is not
	    // 0 and bytes after the layout (last: the loader reads on where the layout ends).
	    {"d3ds",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         w.writeBox(core::aabbox3df(-1, -1, -1, 1, 1, 1));
		         w.writeString("");
		         w.writeFloat(500.f);
		         w.writeFloat(5.f);
		         w.writeInt(7);
		         w.writeBool(true);
		         w.writeInt(0);
		         w.writeInt(0);
		         // 1e30f is not exactly 1e30, so the expected value is the float widened to
		         // double, not the double literal.
		         w.writeFloat(1e30f);
		         w.writeBool(true);
		         w.writeInt(-2);
		         // A word after the last field, listed little-endian as payloadTrailing
		         // "aabbccdd".
		         w.writeUInt(0xDDCCBBAAu);
	         }),
	     {{"box", unitBox},
	      {"soundFileName", ""},
	      {"radius", 500.0},
	      {"maxDistance", 5.0},
	      {"playMode", 7},
	      {"storedFlag", true},
	      {"maxInterval", 0},
	      {"minInterval", 0},
	      {"volume", (double)1e30f},
	      {"playAs2D", true},
	      {"reserved", -2},
	      {"payloadTrailing", "aabbccdd"}}},
	};
	for (SCase& c : cases)
	{
		// A case with no expected fields is expected as rawPayload holding its whole payload in
		// hex.
		if (c.Expected.is_null())
			c.Expected = {{"rawPayload", hexOf(c.Payload)}};
	}

	// A sound node written by its own class, with a file the document does not hold.
	scene::ISceneManager* smgr = sceneTestDevice()->getSceneManager()->createNewSceneManager(false);
	// A sound node with id 20 written by its class; the test expects the random play mode as 1 and
	// a box of plus or minus 2.5.
	CDravel3DSoundSceneNode* sound =
	    new CDravel3DSoundSceneNode(smgr->getRootSceneNode(), smgr, 20, 0);
	sound->setSoundFileName("sfx/d\xF6or.ogg");
	sound->setDistances(25.f, 400.f);
	sound->setPlayMode(CDravel3DSoundSceneNode::EPM_RANDOM);
	// Min 250 and max 4000; the payload stores the maximum first, which is why maxInterval
	// precedes minInterval in the expected fields.
	sound->setIntervals(250, 4000);
	sound->setVolume(0.75f);
	sound->setPlayAs2D(true);
	const json soundFields = {{"box", {{"min", {-2.5, -2.5, -2.5}}, {"max", {2.5, 2.5, 2.5}}}},
	                          {"soundFileName", "sfx/d\u00f6or.ogg"},
	                          {"radius", 25.0},
	                          {"maxDistance", 400.0},
	                          {"playMode", 1},
	                          {"storedFlag", false},
	                          {"maxInterval", 4000},
	                          {"minInterval", 250},
	                          {"volume", 0.75},
	                          {"playAs2D", true},
	                          {"reserved", 0}};

	const std::vector<u8> document = writePanoramaDocument(
	    [&](CDravelSerializer& w)
	    {
		    // Record 1002 with two ints before the well-formed settings; only the short 1002
		    // record at the end of the scene appears in rawRecords.
		    w.beginRecord(1002);
		    w.writeInt(5);
		    w.writeInt(6);
		    w.endRecord();
		    // Record 1005's three values are expected as S1, S2 and S3; record 1006 names the
		    // panorama's picture.
		    w.beginRecord(1005);
		    w.writeInt(2);
		    w.writeInt(50);
		    w.writeBool(false);
		    w.endRecord();
		    w.beginRecord(1006);
		    w.writeString("pano/sky.png");
		    w.endRecord();
		    w.beginRecord(8);
		    beginRootRecord(w);
		    // The sound node is the root's first child, so nodes[0]; the cases follow with ids
		    // from 1.
		    writeOwnNode(w, sound);
		    s32 id = 1;
		    for (const SCase& c : cases)
			    writePayloadNode(w, c.Code, id++, c.Payload);
		    // Closes the root node record and record 8; the scene record is closed by
		    // writePanoramaDocument after the body.
		    w.endRecord();
		    w.endRecord();
		    // Last in the scene: a resolution record too short for its two values.
		    w.writeRecord(1002, "\7\0\0\0", 4);
	    });
	sound->drop();
	smgr->drop();

	const std::string path = writeTempFile(document, ".tvd");
	const json j = runInspector(path);
	std::remove(path.c_str());
	ASSERT_FALSE(j.is_discarded());
	const json& pano = j["scenes"][0];
	EXPECT_EQ(pano["type"], 1);
	const json& stored = pano["panorama"];
	EXPECT_EQ(stored["S1"], 2) << stored.dump();
	EXPECT_EQ(stored["S2"], 50);
	EXPECT_EQ(stored["S3"], false);
	EXPECT_EQ(stored["texture"], "pano/sky.png");
	EXPECT_EQ(stored["textureLoaded"], true);
	// Only the damaged record is listed raw: "07000000" is the one stored int, and the second
	// value is missing.
	EXPECT_EQ(stored["rawRecords"], json({{{"tag", 1002}, {"payload", "07000000"}}}));

	const json& nodes = pano["root"]["children"];
	// One node more than the cases: the sound node written by its class.
	ASSERT_EQ(nodes.size(), cases.size() + 1) << nodes.dump(1);
	EXPECT_EQ(payloadKeysOf(nodes[0]), soundFields);
	EXPECT_TRUE(nodes[0].contains("properties"));
	for (size_t i = 0; i < cases.size(); ++i)
	{
		EXPECT_EQ(nodes[i + 1]["type"], cases[i].Code);
		EXPECT_EQ(payloadKeysOf(nodes[i + 1]), cases[i].Expected) << "node " << i;
	}
}

// Node records nested deeper than the loader reads are listed down to the same depth,
// and no deeper, without exhausting the stack.
TEST(Inspector, ListsNestedRecordsAsDeepAsTheLoaderReads)
{
	// The loader's depth limit; 40 more levels are written, so the listing has to stop there.
	const int maxDepth = CDravelNodeFactory::MaxNodeDepth;
	const int levels = maxDepth + 40;
	const std::vector<u8> document = writeTreeDocument("deep",
	                                                   [&](CDravelSerializer& w)
	                                                   {
		                                                   SNodeRecordHeader level;
		                                                   level.Code = "ddyt";
		                                                   // Each level is a ddyt node record with no payload
		                                                   // record, id i + 1, opened inside the one before.
		                                                   for (int i = 0; i < levels; ++i)
		                                                   {
			                                                   level.Id = i + 1;
			                                                   beginNodeRecord(w, level);
		                                                   }
		                                                   // Closing every level only after all are opened
		                                                   // nests them.
		                                                   for (int i = 0; i < levels; ++i)
			                                                   w.endRecord();
	                                                   });
	const std::string path = writeTempFile(document, ".tvd");
	const json j = runInspector(path);
	std::remove(path.c_str());
	ASSERT_FALSE(j.is_discarded());
	int depth = 0;
	const json* node = &j["scenes"][0]["root"];
	// Follows the first child down; each id must equal its depth, so no level is skipped, and the
	// root itself is not counted.
	while (!(*node)["children"].empty())
	{
		node = &(*node)["children"][0];
		++depth;
		EXPECT_EQ((*node)["id"], depth);
	}
	EXPECT_EQ(depth, maxDepth);
}

// Whatever the input lacks, the inspector prints nothing on standard output, one line
// naming the file and the reason on standard error, and ends with status 1.
TEST(Inspector, RefusesFilesWithoutDocument)
{
	struct SCase
	{
		const char* Name;
		std::vector<u8> Bytes;
		const char* Reason;
	};
	// Three bytes and a trailer claiming 1000 bytes from offset 2, far past the end of the file.
	std::vector<u8> badRange = {1, 2, 3};
	appendTrailer(badRange, 2, 1000);
	// Starts like a document, but its first record is a scene, not the document record.
	CDravelSerializer noDocumentRecord;
	// A header and a scene record where the document record should come first.
	noDocumentRecord.writeHeader();
	noDocumentRecord.beginRecord(2);
	noDocumentRecord.writeInt(0);
	noDocumentRecord.endRecord();
	// Forty bytes of 'x': what the trailer points at is not a document.
	const std::vector<u8> notADocument(40, 'x');
	const SCase cases[] = {
	    {"empty", {}, "holds no document"},
	    {"plain bytes", std::vector<u8>(100, 0x41), "holds no document"},
	    {"trailer past the end", badRange, "outside the file"},
	    {"trailer at bytes that are not a document", publish(notADocument), "not a document"},
	    {"trailer at an empty range", publish({}), "not a document"},
	    {"no document record", noDocumentRecord.getBytes(), "holds no document"},
	    {"trailer at a document without document record", publish(noDocumentRecord.getBytes()),
	     "holds no document"},
	};
	for (const SCase& c : cases)
	{
		// Each case reuses the same file name, so the file is removed before the next case writes
		// it.
		const std::string path = writeTempFile(c.Bytes, ".bad");
		const SRun run = runCommand(inspectorCommand("'" + path + "'"));
		std::remove(path.c_str());
		EXPECT_EQ(run.Status, 1) << c.Name;
		EXPECT_EQ(run.Out, "") << c.Name;
		EXPECT_NE(run.Err.find(path), std::string::npos) << c.Name << ": " << run.Err;
		EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << c.Name << ": " << run.Err;
		// Exactly one newline: the reason must be a single line.
		EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.Name << ": " << run.Err;
	}
}

// Paths that cannot be read as a file give the system's reason in one line, status 1.
TEST(Inspector, ReportsPathsThatCannotBeRead)
{
	const std::string dir =
	    std::string(::testing::TempDir()) + "tenvara_inspect_dir_" + std::to_string(getpid());
	// A fresh directory per process; the missing file lies inside it, so its absence is certain.
	ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
	const std::string missing = dir + "/missing.drvl";
	struct SCase
	{
		std::string Path;
		std::string Reason;
	};
	const SCase cases[] = {
	    {missing, strerror(ENOENT)},
	    {dir, "is a directory"},
	};
	for (const SCase& c : cases)
	{
		const SRun run = runCommand(inspectorCommand("'" + c.Path + "'"));
		EXPECT_EQ(run.Status, 1) << c.Path;
		EXPECT_EQ(run.Out, "") << c.Path;
		// The whole line is fixed: program name, path and reason, each separated by a colon and a
		// space.
		EXPECT_EQ(run.Err, "tenvara-inspect: " + c.Path + ": " + c.Reason + "\n");
	}
	rmdir(dir.c_str());
}

// --help and --version answer on standard output with status 0; a wrong command line
// gives the usage on standard error with status 2. The demo generator takes no option
// for a file name.
TEST(Inspector, CommandLines)
{
	// An empty working directory per process; removing it at the end fails if any command left a
	// file in it.
	const std::string dir =
	    std::string(::testing::TempDir()) + "tenvara_inspect_cwd_" + std::to_string(getpid());
	ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
	const std::string bin = TENVARA_BIN_DIR;
	struct SCase
	{
		std::string Command;
		int Status;
		std::string OutStart;
		std::string ErrStart;
	};
	const SCase cases[] = {
	    {bin + "/tenvara-inspect --help", 0, "usage: tenvara-inspect", ""},
	    {bin + "/tenvara-inspect -h", 0, "usage: tenvara-inspect", ""},
	    {bin + "/tenvara-inspect --version", 0, "tenvara-inspect 0.", ""},
	    {bin + "/tenvara-inspect", 2, "", "usage: tenvara-inspect"},
	    {bin + "/tenvara-inspect a b", 2, "", "tenvara-inspect: only one file"},
	    {bin + "/tenvara-inspect --frobnicate", 2, "",
	     "tenvara-inspect: unknown option --frobnicate"},
	    {bin + "/tenvara-inspect -- --help", 1, "",
	     "tenvara-inspect: --help: " + std::string(strerror(ENOENT))},
	};
	for (const SCase& c : cases)
	{
		// The commands run in the empty directory; ASAN_OPTIONS applies to that command only and
		// turns off leak detection, so a leak report cannot add to standard error or change the
		// status.
		const SRun run = runCommand("cd '" + dir + "' && ASAN_OPTIONS=detect_leaks=0 " + c.Command);
		EXPECT_EQ(run.Status, c.Status) << c.Command << ": " << run.Err;
		// compare with a prefix length checks only the start; an empty prefix always matches, so
		// the checks below then demand an empty stream.
		EXPECT_EQ(run.Out.compare(0, c.OutStart.size(), c.OutStart), 0)
		    << c.Command << ": " << run.Out;
		EXPECT_EQ(run.Err.compare(0, c.ErrStart.size(), c.ErrStart), 0)
		    << c.Command << ": " << run.Err;
		if (c.OutStart.empty())
		{
			EXPECT_EQ(run.Out, "") << c.Command;
		}
		if (c.ErrStart.empty())
		{
			EXPECT_EQ(run.Err, "") << c.Command;
		}
	}
	// Nothing was written in the working directory.
	EXPECT_EQ(rmdir(dir.c_str()), 0) << "a command wrote a file in " << dir;
}

namespace
{

//! Appends the action to the list; the list takes its own reference.
template <class T>
void add(ITNActionHandler* list, const CRef<T>& action)
{
	list->addAction(action.get());
}

//! One action of each id 0 to 18, every setting away from its default; the conditional
//! holds a list with a variable change and a second conditional with its own list.
CRef<ITNActionHandler> writeEveryAction(video::ITexture* texture)
{
	// adopt takes over the new handler's reference without adding another, so the list is released
	// when the last CRef goes.
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	auto hide = newAction<CTNActionMakeSceneNodeInvisible>();
	hide->Mode = 0;
	// Where a target is given by id, useCurrentSceneNode stays false; where UseCurrentNode is set,
	// the description shows the node id as -1.
	hide->Target.NodeId = 41;
	add(list.get(), hide);
	auto move = newAction<CTNActionChangeSceneNodePosition>();
	move->Mode = 2;
	move->Target.UseCurrentNode = true;
	move->Vector = core::vector3df(1, 2, 3);
	move->RelativeNode.NodeId = 42;
	move->Animated = true;
	move->TimeMs = 2500;
	add(list.get(), move);
	auto turn = newAction<CTNActionChangeSceneNodeRotation>();
	turn->Mode = 1;
	turn->Target.NodeId = 43;
	turn->Rotation = core::vector3df(0, 90, -45);
	turn->Animated = true;
	turn->TimeMs = 750;
	add(list.get(), turn);
	auto grow = newAction<CTNActionChangeSceneNodeScale>();
	grow->Mode = 1;
	grow->Target.UseCurrentNode = true;
	grow->Scale = core::vector3df(2, 0.5f, 1);
	add(list.get(), grow);
	auto paint = newAction<CTNActionChangeSceneNodeTexture>();
	paint->Target.NodeId = 44;
	// The texture is listed by name: "ui/swap.png" in the expected description.
	paint->setTexture(texture);
	add(list.get(), paint);
	auto play = newAction<CTNActionPlaySound>();
	play->FileName = "sfx/d\xF6or.wav";
	play->MinDistance = 25.f;
	play->MaxDistance = 400.f;
	play->Volume = 0.5f;
	play->PlayAs2D = false;
	play->RelativeNode.NodeId = 45;
	play->Position = core::vector3df(0, 5, 0);
	add(list.get(), play);
	auto stop = newAction<CTNActionStopSound>();
	stop->Mode = 3;
	add(list.get(), stop);
	auto script = newAction<CTNActionExecuteJavaScript>();
	script->Script = "alert('hi');";
	add(list.get(), script);
	auto web = newAction<CTNActionOpenWebpage>();
	web->Address = "https://example.org/";
	web->Target = "_self";
	add(list.get(), web);
	auto animate = newAction<CTNActionSetSceneNodeAnimation>();
	animate->Target.NodeId = 46;
	animate->Loop = true;
	animate->AnimationName = "Walk";
	add(list.get(), animate);
	auto sceneSwitch = newAction<CTNActionSwitchToScene>();
	sceneSwitch->SceneName = "Cellar";
	add(list.get(), sceneSwitch);
	auto camera = newAction<CTNActionSetActiveCamera>();
	camera->Camera.NodeId = 47;
	add(list.get(), camera);
	auto aim = newAction<CTNActionSetCameraTarget>();
	aim->Mode = 1;
	aim->Camera.NodeId = 48;
	aim->Vector = core::vector3df(0, -1, 4);
	aim->RelativeNode.UseCurrentNode = true;
	aim->Animated = false;
	add(list.get(), aim);
	auto shoot = newAction<CTNActionShoot>();
	shoot->Bullet = 1;
	shoot->Damage = 35;
	shoot->BulletSpeed = 0.25f;
	shoot->BulletNodeId = 49;
	shoot->WeaponRange = 600.f;
	shoot->ShootFromNodeId = 50;
	shoot->ShootToCameraTarget = true;
	shoot->AdditionalShootRotation = core::vector3df(0, 10, 0);
	add(list.get(), shoot);
	// The quit action has no setting of its own and is listed with only a reserved word.
	add(list.get(), newAction<CTNActionQuitApplication>());
	auto caption = newAction<CTNActionSetOverlayText>();
	caption->Overlay.NodeId = 51;
	caption->Text = "Clicks: $clicks$";
	add(list.get(), caption);
	auto count = newAction<CTNActionSetOrChangeAVariable>();
	count->VariableName = "clicks";
	count->Operation = 1;
	count->ValueType = 1;
	count->Value = "step";
	add(list.get(), count);

	auto inner = newAction<CTNActionIf>();
	inner->VariableName = "clicks";
	inner->Comparison = 2;
	inner->Value = "9";
	CRef<ITNActionHandler> innerList = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	add(innerList.get(), newAction<CTNActionQuitApplication>());
	// The inner conditional's list holds only a quit action.
	inner->setActionList(innerList.get());
	auto outer = newAction<CTNActionIf>();
	outer->VariableName = "door";
	outer->Comparison = 1;
	outer->ValueType = 1;
	outer->Value = "key";
	CRef<ITNActionHandler> outerList = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	auto reset = newAction<CTNActionSetOrChangeAVariable>();
	reset->VariableName = "clicks";
	reset->Value = "0";
	add(outerList.get(), reset);
	// The variable reset is added before the inner conditional, so the outer list is [variable
	// change, conditional].
	add(outerList.get(), inner);
	outer->setActionList(outerList.get());
	// The outer conditional is action 17, the restart action 18: nineteen actions in all, ids 0 to
	// 18 in order.
	add(list.get(), outer);

	auto restart = newAction<CTNActionRestartBehaviors>();
	restart->Target.UseCurrentNode = true;
	add(list.get(), restart);
	return list;
}

//! What the inspector lists for the actions of writeEveryAction, in order.
json everyActionDescribed()
{
	// Keys are the stored field names; values are those set in writeEveryAction, with -1 where the
	// current node is used instead of an id.
	return json::array({
	    {{"type", 0},
	     {"Visibility change type", 0},
	     {"Change which SceneNode", 41},
	     {"useCurrentSceneNode", false},
	     {"reserved", 0}},
	    {{"type", 1},
	     {"Set position type", 2},
	     {"Change which SceneNode", -1},
	     {"useCurrentSceneNode", true},
	     {"Vector", {1.0, 2.0, 3.0}},
	     {"relativeToCurrentSceneNode", false},
	     {"Relative to which SceneNode", 42},
	     {"Move Animated", true},
	     {"Time to move (ms)", 2500}},
	    {{"type", 2},
	     {"Set rotation type", 1},
	     {"Change which SceneNode", 43},
	     {"useCurrentSceneNode", false},
	     {"Vector", {0.0, 90.0, -45.0}},
	     {"Rotate Animated", true},
	     {"Time to rotate (ms)", 750}},
	    {{"type", 3},
	     {"Set scale type", 1},
	     {"Change which SceneNode", -1},
	     {"useCurrentSceneNode", true},
	     {"Vector", {2.0, 0.5, 1.0}},
	     {"reserved", 0}},
	    {{"type", 4},
	     {"reserved1", 0},
	     {"Change which SceneNode", 44},
	     {"useCurrentSceneNode", false},
	     {"Texture", "ui/swap.png"},
	     {"reserved2", 0}},
	    {{"type", 5},
	     {"reserved", 0},
	     {"SoundFileName", "sfx/d\u00f6or.wav"},
	     {"3DRadius", 25.0},
	     {"maxDistance", 400.0},
	     {"Volume", 0.5},
	     {"PlayAs2D", false},
	     {"Relative to which SceneNode", 45},
	     {"relativeToCurrentSceneNode", false},
	     {"3DPosition", {0.0, 5.0, 0.0}}},
	    {{"type", 6}, {"mode", 3}},
	    {{"type", 7}, {"reserved", 0}, {"JavaScript", "alert('hi');"}},
	    {{"type", 8}, {"reserved", 0}, {"URL", "https://example.org/"}, {"Target", "_self"}},
	    {{"type", 9},
	     {"Change which SceneNode", 46},
	     {"useCurrentSceneNode", false},
	     {"Loop", true},
	     {"Animation Name", "Walk"},
	     {"reserved", 0}},
	    {{"type", 10}, {"Scene", "Cellar"}, {"reserved", 0}},
	    {{"type", 11}, {"New active Camera", 47}, {"reserved", 0}},
	    {{"type", 12},
	     {"Set position type", 1},
	     {"Change which Camera", 48},
	     {"useCurrentSceneNode", false},
	     {"Vector", {0.0, -1.0, 4.0}},
	     {"relativeToCurrentSceneNode", true},
	     {"Relative to which SceneNode", -1},
	     {"Move Animated", false}},
	    {{"type", 13},
	     {"Bullet", 1},
	     {"Damage", 35},
	     {"BulletSpeed", 0.25},
	     {"Which SceneNode as Bullet", 49},
	     {"WeaponRange", 600.0},
	     {"Shoot from which SceneNode", 50},
	     {"Shoot to camera target", true},
	     {"Additional Shoot Rotation", {0.0, 10.0, 0.0}}},
	    {{"type", 14}, {"reserved", 0}},
	    {{"type", 15},
	     {"reserved", 0},
	     {"Change which Overlay", 51},
	     {"useCurrentSceneNode", false},
	     {"Text", "Clicks: $clicks$"}},
	    {{"type", 16},
	     {"reserved", 0},
	     {"VariableName", "clicks"},
	     {"Operation", 1},
	     {"ValueType", 1},
	     {"Value", "step"}},
	    {{"type", 17},
	     {"reserved", 0},
	     {"VariableName", "door"},
	     {"If", 1},
	     {"ValueType", 1},
	     {"Value", "key"},
	     {"Action",
	      {{{"type", 16},
	        {"reserved", 0},
	        {"VariableName", "clicks"},
	        {"Operation", 0},
	        {"ValueType", 0},
	        {"Value", "0"}},
	       {{"type", 17},
	        {"reserved", 0},
	        {"VariableName", "clicks"},
	        {"If", 2},
	        {"ValueType", 0},
	        {"Value", "9"},
	        {"Action", {{{"type", 14}, {"reserved", 0}}}}}}}},
	    {{"type", 18},
	     {"Change which SceneNode", -1},
	     {"useCurrentSceneNode", true},
	     {"reserved", 0}},
	});
}
} // namespace

// An overlay carrying each event behaviour, written by their own classes: the behaviours
// list their settings and their action lists, every action of ids 0 to 18 with each stored
// setting, the conditional's list nested in it; the overlay lists every stored field, in
// pixel and in fraction placement.
TEST(Inspector, DescribesEventBehavioursTheirActionListsAndOverlays)
{
	IrrlichtDevice* device = sceneTestDevice();
	video::IVideoDriver* driver = device->getVideoDriver();
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	// Three textures named for the action, the overlay image and the hover image; the description
	// lists them by name.
	video::ITexture* swap = driver->addTexture("ui/swap.png", image);
	video::ITexture* panel = driver->addTexture("ui/panel.png", image);
	video::ITexture* glow = driver->addTexture("ui/glow.png", image);
	image->drop();

	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager(false);
	CDravel2DOverlayNode* counter =
	    new CDravel2DOverlayNode(smgr->getRootSceneNode(), smgr, 5, device->getGUIEnvironment(), 0);
	counter->setName("Counter");
	counter->setPixelMode(true);
	// Pixel placement with a negative y, expected back as stored.
	counter->setPixelPlacement(10, -20, 300, 40);
	counter->setDrawBackground(false);
	counter->setBackgroundColor(video::SColor(0x11223344));
	counter->setImage(panel);
	counter->setHoverImage(glow);
	counter->setKeepAspectRatio(true);
	counter->setDrawText(true);
	counter->setAlignment(0);
	counter->setText("Clicks: $clicks$ \xE9");
	counter->setFontDescription("#fnt_12;Default;Arial;Bold;Normal;False");
	counter->setTextColor(video::SColor(0xFF00FF00));
	counter->setHoverAnimate(true);
	// The hover colours are stored even with their flags false, and both are expected back.
	counter->setHoverTextColor(false, video::SColor(0xFF123456));
	counter->setHoverBackgroundColor(false, video::SColor(0x80ABCDEF));
	counter->setHoverShowsImage(true);

	// One list holding every action, set on the click behaviour.
	const CRef<ITNActionHandler> every = writeEveryAction(swap);
	CDravelAnimatorOnClick* click = new CDravelAnimatorOnClick(smgr);
	click->setBoundingBoxTestOnly(true);
	click->setNoClickWhenOccluded(false);
	click->setActionList(every.get());
	attach(counter, click);
	// One quit list shared by the mouse-enter and key behaviours; the empty list for the collide
	// behaviour is listed as [].
	CRef<ITNActionHandler> one = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	add(one.get(), newAction<CTNActionQuitApplication>());
	CRef<ITNActionHandler> none = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	CDravelAnimatorOnCollide* near = new CDravelAnimatorOnCollide(smgr);
	near->setTriggeredWhen(1);
	near->setNearToWhat(1);
	near->setDistance(12.5f);
	near->setTargetNodeId(9);
	near->setActionList(none.get());
	attach(counter, near);
	CDravelAnimatorOnMouseMove* hover = new CDravelAnimatorOnMouseMove(smgr, 0);
	hover->setBoundingBoxTestOnly(true);
	hover->setNoActionWhenOccluded(false);
	hover->setEnterActionList(one.get());
	attach(counter, hover);
	// The timer gets no list, so its Action is null.
	CDravelAnimatorTimer* timer = new CDravelAnimatorTimer(smgr);
	timer->setInterval(1500);
	attach(counter, timer);
	CDravelAnimatorOnKeyPress* key = new CDravelAnimatorOnKeyPress(smgr);
	key->setKeyEvent(1);
	key->setKeyCode(2);
	key->setOnlyIfCameraActive(false);
	key->setActionList(one.get());
	attach(counter, key);

	CDravel2DOverlayNode* plain = new CDravel2DOverlayNode(smgr->getRootSceneNode(), smgr, 6, 0, 0);
	// Fraction placement makes pixelMode false; the unset image and font come back as an empty
	// name and the default font description.
	plain->setFractionPlacement(0.25f, 0.5f, 0.125f, 0.75f);

	const std::vector<u8> document = writeTreeDocument("overlays",
	                                                   [&](CDravelSerializer& w)
	                                                   {
		                                                   writeOwnNode(w, counter);
		                                                   writeOwnNode(w, plain);
	                                                   });
	// The overlays were detached by writeOwnNode; these drops and removals release the rest of
	// what the test made.
	counter->drop();
	plain->drop();
	smgr->drop();
	driver->removeTexture(swap);
	driver->removeTexture(panel);
	driver->removeTexture(glow);

	const std::string path = writeTempFile(document, ".tvd");
	const json j = runInspector(path);
	std::remove(path.c_str());
	ASSERT_FALSE(j.is_discarded());
	const json& nodes = j["scenes"][0]["root"]["children"];
	ASSERT_EQ(nodes.size(), 2u);
	const json& overlay = nodes[0];
	EXPECT_EQ(overlay["type"], "d2do");
	EXPECT_EQ(overlay["name"], "Counter");
	const json overlayFields = {
	    {"reserved", 0},
	    {"pixelMode", true},
	    {"x", 10},
	    {"y", -20},
	    {"width", 300},
	    {"height", 40},
	    {"drawBackground", false},
	    {"backgroundColor", 0x11223344u},
	    {"image", "ui/panel.png"},
	    {"hoverImage", "ui/glow.png"},
	    {"keepAspectRatio", true},
	    {"drawText", true},
	    {"alignment", 0},
	    {"text", "Clicks: $clicks$ \u00e9"},
	    {"font", "#fnt_12;Default;Arial;Bold;Normal;False"},
	    {"textColor", 0xFF00FF00u},
	    {"hoverAnimate", true},
	    {"hoverSetsTextColor", false},
	    {"hoverTextColor", 0xFF123456u},
	    {"hoverSetsBackgroundColor", false},
	    {"hoverBackgroundColor", 0x80ABCDEFu},
	    {"hoverShowsImage", true},
	};
	for (const auto& field : overlayFields.items())
		EXPECT_EQ(overlay.value(field.key(), json()), field.value()) << field.key();
	// A payload its class read whole leaves neither trailing nor raw bytes.
	EXPECT_FALSE(overlay.contains("payloadTrailing"));
	EXPECT_FALSE(overlay.contains("rawPayload"));
	EXPECT_TRUE(overlay.contains("properties"));

	const json& fractions = nodes[1];
	EXPECT_EQ(fractions["pixelMode"], false);
	EXPECT_EQ(fractions["x"], 0.25);
	EXPECT_EQ(fractions["y"], 0.5);
	EXPECT_EQ(fractions["width"], 0.125);
	EXPECT_EQ(fractions["height"], 0.75);
	EXPECT_EQ(fractions["image"], "");
	EXPECT_EQ(fractions["font"], CDravel2DOverlayNode::DefaultFontDescription);

	const json quitList = json::array({{{"type", 14}, {"reserved", 0}}});
	const json expected = json::array({
	    {{"type", 107},
	     {"BoundingBoxTestOnly", true},
	     {"NoClickWhenOccluded", false},
	     {"reserved", 0},
	     {"Action", everyActionDescribed()}},
	    {{"type", 108},
	     {"Triggered when", 1},
	     {"Near to what", 1},
	     {"Distance", 12.5},
	     {"Near to which SceneNode", 9},
	     {"reserved", 0},
	     {"Action", json::array()}},
	    {{"type", 110},
	     {"BoundingBoxTestOnly", true},
	     {"NoActionWhenOccluded", false},
	     {"reserved", 0},
	     {"ActionOnLeaveMouse", nullptr},
	     {"ActionOnEnterMouse", quitList}},
	    {{"type", 111}, {"IntervalMS", 1500}, {"reserved", 0}, {"Action", nullptr}},
	    {{"type", 112},
	     {"KeyEvent", 1},
	     {"Key", 2},
	     {"OnlyIfCameraActive", false},
	     {"reserved", 0},
	     {"Action", quitList}},
	});
	const json& behaviours = overlay["behaviours"];
	ASSERT_EQ(behaviours.size(), expected.size()) << behaviours.dump(1);
	// The click list action by action, so that a difference names its action.
	ASSERT_EQ(behaviours[0]["Action"].size(), 19u) << behaviours[0].dump(1);
	for (size_t i = 0; i < 19; ++i)
		EXPECT_EQ(behaviours[0]["Action"][i], expected[0]["Action"][i]) << "action " << i;
	for (size_t i = 0; i < expected.size(); ++i)
		EXPECT_EQ(behaviours[i], expected[i]) << "behaviour " << i;
}

// Action lists as the player may find them: an action id without a class, a known action
// whose record is too short for its layout or holds bytes after it, between whole actions
// that are listed as usual; a flag without list, a list of something else than actions
// and a truncated list record keep the whole behaviour as bytes; conditionals nested
// deeper than the player reads are listed down to that depth, the rest as bytes.
TEST(Inspector, KeepsTheStoredBytesOfDamagedActionLists)
{
	const json quit = {{"type", 14}, {"reserved", 0}};
	const std::vector<u8> mixed = clickPayload(
	    7,
	    [](CDravelSerializer& w)
	    {
		    w.beginRecord(29);
		    writeQuit(w);
		    // Id 99 has no class; its four bytes are listed as "aabbccdd".
		    writeActionRecord(w, 99, [](CDravelSerializer& a) { a.writeUInt(0xDDCCBBAAu); });
		    // A known id 10 whose four bytes (200, little-endian "c8000000") are too few for its
		    // layout, so they come back as bytes.
		    writeActionRecord(w, 10, [](CDravelSerializer& a) { a.writeUInt(200); });
		    // Action 6 with its mode 0 and one extra byte, listed beside the field as trailing
		    // "ee".
		    writeActionRecord(w, 6,
		                      [](CDravelSerializer& a)
		                      {
			                      a.writeUInt(0);
			                      a.writeByte(0xEE);
		                      });
		    // An id of 0xFFFFFFFF with no bytes is listed as that unsigned number with an empty
		    // payload.
		    writeActionRecord(w, 0xFFFFFFFFu, [](CDravelSerializer&) {});
		    writeQuit(w);
		    w.endRecord();
	    });
	const std::vector<u8> noList = clickPayload(1, {});
	const std::vector<u8> notActions = clickPayload(1,
	                                                [](CDravelSerializer& w)
	                                                {
		                                                w.beginRecord(29);
		                                                writeQuit(w);
		                                                // A record 31 inside the list, which holds something
		                                                // other than actions.
		                                                w.writeRecord(31, "\1", 1);
		                                                w.endRecord();
	                                                });
	const std::vector<u8> otherRecord =
	    clickPayload(1, [](CDravelSerializer& w) { w.writeRecord(28, "\1\2", 2); });
	std::vector<u8> truncated = clickPayload(1,
	                                         [](CDravelSerializer& w)
	                                         {
		                                         w.beginRecord(29);
		                                         writeQuit(w);
		                                         w.endRecord();
	                                         });
	// Dropping the last byte cuts the list record short.
	truncated.pop_back();
	const std::vector<u8> idOnly = clickPayload(1,
	                                            [](CDravelSerializer& w)
	                                            {
		                                            w.beginRecord(29);
		                                            // Octal 16 is 14, the quit id, but only two bytes
		                                            // are given for it.
		                                            w.writeRecord(30, "\16\0", 2);
		                                            w.endRecord();
	                                            });
	const std::vector<u8> withTrailing = bytesOf(
	    [&](CDravelSerializer& w)
	    {
		    const std::vector<u8> body = clickPayload(0, {});
		    w.writeBytes(body.data(), body.size());
		    // One byte after a whole payload; Action stays null and the byte is listed as trailing
		    // "5a".
		    w.writeByte(0x5A);
	    });
	const int maxDepth = CTNActionHandler::MaxNestingDepth;
	// Five conditionals more than the player reads, so the deepest levels must come back as bytes.
	const std::vector<u8> deep =
	    clickPayload(1, [&](CDravelSerializer& w) { writeNestedConditionals(w, maxDepth + 5); });

	const std::vector<u8> payloads[] = {mixed,     noList, notActions,   otherRecord,
	                                    truncated, idOnly, withTrailing, deep};
	const std::vector<u8> document = writeTreeDocument("damaged lists",
	                                                   [&](CDravelSerializer& w)
	                                                   {
		                                                   SNodeRecordHeader box;
		                                                   box.Id = 1;
		                                                   beginNodeRecord(w, box);
		                                                   writeEmptyMeshPayload(w);
		                                                   for (const std::vector<u8>& p : payloads)
		                                                   {
			                                                   w.beginRecord(25);
			                                                   w.writeInt(107);
			                                                   w.writeBytes(p.data(), p.size());
			                                                   w.endRecord();
		                                                   }
		                                                   w.endRecord();
	                                                   });
	const std::string path = writeTempFile(document, ".tvd");
	const json j = runInspector(path);
	std::remove(path.c_str());
	ASSERT_FALSE(j.is_discarded());
	const json& behaviours = j["scenes"][0]["root"]["children"][0]["behaviours"];
	ASSERT_EQ(behaviours.size(), std::size(payloads)) << behaviours.dump(1);

	const json expectedMixed = json::array({
	    quit,
	    {{"type", 99}, {"payload", "aabbccdd"}},
	    {{"type", 10}, {"payload", "c8000000"}},
	    {{"type", 6}, {"mode", 0}, {"trailing", "ee"}},
	    {{"type", 0xFFFFFFFFu}, {"payload", ""}},
	    quit,
	});
	EXPECT_EQ(behaviours[0]["Action"], expectedMixed) << behaviours[0].dump(1);
	EXPECT_EQ(behaviours[0]["NoClickWhenOccluded"], true);
	// Whole behaviours kept as their bytes.
	for (size_t i = 1; i <= 5; ++i)
		EXPECT_EQ(behaviours[i], json({{"type", 107}, {"payload", hexOf(payloads[i])}}))
		    << "payload " << i;
	// The trailing byte does not change the decoded fields.
	EXPECT_EQ(behaviours[6]["Action"], nullptr);
	EXPECT_EQ(behaviours[6]["trailing"], "5a");

	// Down the nesting: every level the player reads is decoded, the one below is bytes.
	const json* level = &behaviours[7]["Action"];
	// The click list itself counts as depth 1; each conditional's list below it adds one.
	int depth = 1;
	while (level->size() == 1 && (*level)[0].contains("Action"))
	{
		level = &(*level)[0]["Action"];
		++depth;
	}
	EXPECT_EQ(depth, maxDepth);
	ASSERT_EQ(level->size(), 1u);
	// The first level past the limit is still named as a conditional, but its contents are kept as
	// a payload.
	EXPECT_EQ((*level)[0]["type"], 17);
	EXPECT_TRUE((*level)[0].contains("payload"));
}
