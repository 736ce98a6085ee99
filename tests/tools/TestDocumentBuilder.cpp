// The builder run as a process on what the inspector printed: documents of every record
// kind written with our writer come back byte for byte, bare and published; input the
// builder cannot write ends with one line naming the place and leaves any output as it
// was; and the inspector's extraction writes nothing outside its folder, whatever the
// archive's names.
#include "actions/CTNActionChangeSceneNodePosition.h"
#include "actions/CTNActionFactory.h"
#include "actions/CTNActionHandler.h"
#include "actions/CTNActionIf.h"
#include "actions/CTNActionPlaySound.h"
#include "actions/CTNActionQuitApplication.h"
#include "actions/CTNActionSetOrChangeAVariable.h"
#include "behaviours/CDravelAnimatorCameraFPS.h"
#include "behaviours/CDravelAnimatorOnClick.h"
#include "behaviours/CDravelAnimatorRotation.h"
#include "behaviours/CDravelAnimatorTimer.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "document/CDravelPanoramaScene.h"
#include "engine/CRef.h"
#include "engine/CSkinnedMeshRanges.h"
#include "format/CDravelSerializer.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravel3DSoundSceneNode.h"
#include "nodes/CDravelBillboardSceneNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelHotspotNode.h"
#include "nodes/CDravelLightSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelPathSceneNode.h"
#include "support/CTestDevice.h"
#include "support/ProcessSupport.h"
#include "support/RecordFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace irr;
using nlohmann::json;

namespace
{
const std::string Bin = TENVARA_BIN_DIR;

//! A folder of its own for one test, removed with everything in it afterwards.
class CWorkFolder
{
public:
	CWorkFolder()
	{
		std::string pattern = std::string(::testing::TempDir()) + "tenvara_build_XXXXXX";
		// mkdtemp replaces the trailing XXXXXX of the pattern in place and creates a folder of
		// that name, which is why the pattern is a writable std::string passed by its first
		// character's address; if mkdtemp fails, Path stays empty.
		Path = mkdtemp(&pattern[0]) ? pattern : std::string();
	}
	// Everything the tests put there goes with it, including what the inspector extracted and the
	// links they made; rm -rf removes a link itself, not what it points to.
	~CWorkFolder() { runCommand("rm -rf " + ::quoted(Path)); }
	// Joins a name below the folder, so work / "assets/huge" gives the folder's path followed by
	// /assets/huge; the name may hold further slashes.
	std::string operator/(const std::string& name) const { return Path + "/" + name; }
	const std::string& path() const { return Path; }

private:
	std::string Path;
};

// Binary mode keeps the bytes exactly as given; an existing file is cut to nothing before the
// write.
void writeFile(const std::string& path, const std::string& bytes)
{
	std::ofstream out(path, std::ios::binary);
	out.write(bytes.data(), (std::streamsize)bytes.size());
}

void writeFile(const std::string& path, const std::vector<u8>& bytes)
{
	writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// Reads the whole file in binary; an unreadable or missing file gives an empty string, as does an
// empty one.
std::string readFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted so tests can compare with a fixed list whatever order readdir returns; a folder that
// cannot be opened gives an empty list.
std::vector<std::string> listFolder(const std::string& path)
{
	std::vector<std::string> names;
	if (DIR* dir = opendir(path.c_str()))
	{
		while (dirent* entry = readdir(dir))
		{
			const std::string name = entry->d_name;
			if (name != "." && name != "..")
				names.push_back(name);
		}
		closedir(dir);
	}
	std::sort(names.begin(), names.end());
	return names;
}

//! Runs a tool in the folder; standard output goes to the file out (when given), the
//! returned output is standard error.
SCommandResult runIn(const std::string& folder, const std::string& tool,
                     const std::string& arguments, const std::string& out = "")
{
	// The braces group the cd, the tool and its redirection into one shell command, so the cd
	// holds only for this run and the redirection catches only the tool's standard output; "; }"
	// closes the group as shell syntax requires. The tool's path comes from Bin, so it is found
	// after the cd; arguments go in as given, so callers quote them.
	std::string command =
	    "{ cd " + ::quoted(folder) + " && " + ::quoted(Bin + "/" + tool) + " " + arguments;
	if (!out.empty())
		command += " >" + ::quoted(out);
	return runCommand(command + "; }");
}

//! The inspector's JSON for a document, its archive extracted to the folder assets.
json inspect(const std::string& folder, const std::string& document,
             const std::string& assets = "assets")
{
	// The JSON on standard output goes to inspected.json inside the folder and is overwritten by
	// each call, which is why folder listings later hold exactly one inspected.json; the
	// extraction folder is relative to folder because runIn changes there first.
	const SCommandResult run =
	    runIn(folder, "tenvara-inspect", "--extract " + ::quoted(assets) + " " + ::quoted(document),
	          folder + "/inspected.json");
	EXPECT_EQ(run.Status, 0) << run.Output;
	EXPECT_EQ(run.Output, "");
	// With exceptions turned off, output that is not JSON gives a discarded value instead of a
	// throw, which callers catch with is_object.
	return json::parse(readFile(folder + "/inspected.json"), nullptr, false);
}

//! An on-click list: a move, a conditional holding a variable change, a sound and quit.
CRef<ITNActionHandler> clickActions()
{
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	auto move = newAction<CTNActionChangeSceneNodePosition>();
	// NodeId 7 is the id of the floor mesh node made in addWorld.
	move->Mode = 1;
	move->Target.NodeId = 7;
	move->Vector = core::vector3df(0, 1, 0);
	move->Animated = true;
	move->TimeMs = 500;
	list->addAction(move.get());
	// The inner list is filled before it is handed to the conditional, so a list nested inside an
	// action goes through the round trip too.
	CRef<ITNActionHandler> inner = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	auto count = newAction<CTNActionSetOrChangeAVariable>();
	count->VariableName = "clicks";
	count->Operation = 1;
	count->Value = "1";
	inner->addAction(count.get());
	auto test = newAction<CTNActionIf>();
	test->VariableName = "clicks";
	test->Value = "3";
	test->setActionList(inner.get());
	list->addAction(test.get());
	auto play = newAction<CTNActionPlaySound>();
	play->FileName = "sfx/beep.wav";
	play->Volume = 0.5f;
	list->addAction(play.get());
	// Order in the list is move, conditional, sound, quit; the rebuilt document has to keep it for
	// the bytes to match.
	list->addAction(newAction<CTNActionQuitApplication>().get());
	return list;
}

//! A 3D scene with mesh, camera, light, billboard, path, sound node and an overlay with
//! behaviours and action lists.
void addWorld(CDravelDocument* document, video::ITexture* brick)
{
	// A fresh scene manager from the shared device keeps this scene's nodes apart from other
	// tests; createNewSceneManager(false) copies no content, and the reference it returns is
	// released at the end.
	IrrlichtDevice* device = CTestDevice::shared();
	scene::ISceneManager* smgr = device->getSceneManager()->createNewSceneManager(false);
	smgr->setAmbientLight(video::SColorf(0.5f, 0.25f, 0.f, 1.f));
	scene::ISceneNode* root = smgr->getRootSceneNode();
	CDravel3DScene* world = new CDravel3DScene(smgr);
	// The name holds a byte above 0x7F, so it tests 8-bit text through JSON; the panorama's
	// hotspot names exactly this string.
	world->setName("W\xF6rld");
	world->setBackgroundColor(video::SColor(0x40102030));
	world->setDefaultView(core::vector3df(1, 2, 3), core::vector3df(4, 5, 6));
	CDravel3DScene::SParameters params;
	// Only P4 is moved from its default, so one parameter away from the default has to reach the
	// file and come back.
	params.P4 = 0.125f;
	world->setParameters(params);

	// Id 7 is the target of the move action in clickActions.
	CDravelMeshSceneNode* floor =
	    new CDravelMeshSceneNode(0, root, smgr, 7, core::vector3df(10, 0, -10));
	floor->setName("Floor");
	scene::SMesh* mesh = new scene::SMesh();
	scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
	// Three vertices at x = 0, 1, 2 with z = v % 2, that is 0, 1, 0, all facing up and white;
	// indices 0, 1, 2 make one triangle of them.
	for (u32 v = 0; v < 3; ++v)
		buffer->Vertices.push_back(
		    video::S3DVertex((f32)v, 0, (f32)(v % 2), 0, 1, 0, video::SColor(0xFFFFFFFF), 0, 0));
	for (u16 i = 0; i < 3; ++i)
		buffer->Indices.push_back(i);
	// The texture is named tex/brick.png, the same name as the first archive entry and the
	// settings' TextureName22.
	buffer->Material.setTexture(0, brick);
	buffer->recalculateBoundingBox();
	mesh->addMeshBuffer(buffer);
	// SMesh::addMeshBuffer takes its own reference, so the one from new is released here.
	buffer->drop();
	mesh->recalculateBoundingBox();
	floor->setOwnedMesh(mesh);
	mesh->drop();
	attach(floor, new CDravelAnimatorRotation(0, core::vector3df(0, 1.5f, 0)));

	// The camera hangs under the floor rather than the root, so a node nested in another node is
	// written as well.
	CDravelCameraSceneNode* eye = new CDravelCameraSceneNode(
	    0, floor, smgr, 8, core::vector3df(0, 5, 0), core::vector3df(0, 0, 50));
	eye->setActive(true);
	CDravelAnimatorCameraFPS* walk = new CDravelAnimatorCameraFPS(smgr, 0);
	walk->setMoveSpeed(0.5f);
	attach(eye, walk);

	// Every node of the two scenes gets its own id (2, 3, 5, 6, 7, 8, 9 here and 11 on the
	// panorama).
	CDravelLightSceneNode* lamp = new CDravelLightSceneNode(
	    0, root, smgr, 2, core::vector3df(1, 2, 3), video::SColorf(0.5f, 0.25f, 1.f, 1.f), 250.f);
	CDravelBillboardSceneNode* sign =
	    new CDravelBillboardSceneNode(0, root, smgr, 3, core::vector3df(0, 0, 0),
	                                  core::dimension2df(30, 60), 0xFFFFFFFF, 0xFFFFFFFF);
	CDravelPathSceneNode* route = new CDravelPathSceneNode(root, smgr, 5);
	core::array<core::vector3df> points;
	points.push_back(core::vector3df(0, 0, 0));
	points.push_back(core::vector3df(10, 5, 5));
	route->setPoints(points);
	route->setName("Route");
	CDravel3DSoundSceneNode* fountain = new CDravel3DSoundSceneNode(root, smgr, 6, 0);
	fountain->setSoundFileName("sfx/beep.wav");
	fountain->setDistances(20.f, 300.f);
	fountain->setPlayMode(CDravel3DSoundSceneNode::EPM_LOOPING);
	fountain->setVolume(0.75f);

	CDravel2DOverlayNode* counter =
	    new CDravel2DOverlayNode(root, smgr, 9, device->getGUIEnvironment(), 0);
	counter->setName("Counter");
	counter->setText("Clicks: $clicks$");
	counter->setDrawText(true);
	// One list goes to both the on-click and the timer animator, so two behaviours refer to the
	// same action list.
	const CRef<ITNActionHandler> actions = clickActions();
	CDravelAnimatorOnClick* click = new CDravelAnimatorOnClick(smgr);
	click->setActionList(actions.get());
	attach(counter, click);
	CDravelAnimatorTimer* timer = new CDravelAnimatorTimer(smgr);
	timer->setInterval(250);
	timer->setActionList(actions.get());
	attach(counter, timer);

	// Each node came from new and is also held by its parent, as Irrlicht parents keep a reference
	// to their children; dropping the references from new leaves the scene graph as the owner.
	for (scene::ISceneNode* node :
	     std::vector<scene::ISceneNode*>{floor, eye, lamp, sign, route, fountain, counter})
		node->drop();
	smgr->drop();
	document->addScene(world);
	world->drop();
}

//! A panorama whose hotspot leads to the 3D scene.
void addPanorama(CDravelDocument* document, video::ITexture* brick)
{
	scene::ISceneManager* smgr =
	    CTestDevice::shared()->getSceneManager()->createNewSceneManager(false);
	CDravelPanoramaScene* panorama = new CDravelPanoramaScene(smgr);
	// The default content is made first; the name, texture, R1 and S3 are then set over it.
	panorama->createDefaultContent();
	panorama->setName("Pano");
	panorama->setPanoramaTexture(brick);
	panorama->R1 = 5;
	panorama->S3 = false;
	CDravelHotspotNode* spot =
	    new CDravelHotspotNode(0, smgr->getRootSceneNode(), smgr, 11,
	                           smgr->getSceneCollisionManager(), core::vector3df(0, 0, 40));
	spot->setSize(64, 48);
	spot->setCaption("To the world");
	spot->setImage(brick);
	// GoToScene with SceneName equal to the world's name links the panorama to the 3D scene by
	// name, so the two strings must match byte for byte.
	spot->GoToScene = true;
	spot->SceneName = "W\xF6rld";
	spot->drop();
	smgr->drop();
	document->addScene(panorama);
	panorama->drop();
}

//! A document of every record kind, written with our writer.
std::vector<u8> writeFullDocument()
{
	IrrlichtDevice* device = CTestDevice::shared();
	video::IVideoDriver* driver = device->getVideoDriver();
	// A 2x2 image becomes a texture named tex/brick.png; addTexture builds the texture from the
	// image, so the image's own reference is released at once.
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	video::ITexture* brick = driver->addTexture("tex/brick.png", image);
	image->drop();

	CDravelDocument* document = new CDravelDocument(device, 0);
	SDocumentSettings settings;
	// The caption holds bytes above 0x7F, like the world's name.
	settings.Caption = "Builder \xE9t\xE9";
	// Single entries of the fixed-size settings arrays are set away from their defaults, so their
	// places within the arrays are checked on rebuild; the refusal test expects ints21 to hold 7
	// integers and flags36 4 flags.
	settings.Ints21[2] = 33;
	settings.Ints22[4] = 1;
	settings.TextureName22 = "tex/brick.png";
	settings.Flags36[3] = true;
	settings.Text35 = "thirty-five";
	document->setSettings(settings);
	document->setScriptText("function start() {}\n");
	addWorld(document, brick);
	addPanorama(document, brick);
	// Index 1 is the panorama, the second scene added; with two scenes the builder accepts only
	// -1, 0 or 1.
	document->setStartSceneIndex(1);

	// Archive entries in order: 0 the texture, 1 the sound, 2 the skinned mesh; the tests refer to
	// them by these indices, e.g. entry 1 extracts to 0001-beep.wav holding the bytes 01 02 03 04.
	const std::vector<u8> png = pngBytes(CTestDevice::shared());
	document->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, "tex/brick.png", png.data(),
	                          (u32)png.size());
	const u8 sound[] = {1, 2, 3, 4};
	document->addEmbeddedFile(CDravelDocument::EEK_SOUND, "sfx/beep.wav", sound, sizeof(sound));
	const std::vector<u8> man = skinnedMeshBytes(CTestDevice::shared());
	document->addEmbeddedFile(CDravelDocument::EEK_SKINNED_MESH, "models/man.x", man.data(),
	                          (u32)man.size());

	// The serializer keeps the bytes in memory, so the document can be released before they are
	// returned.
	CDravelSerializer writer;
	document->save(&writer);
	document->drop();
	// The device is shared across tests and each call adds a texture of this same name, so it is
	// taken out of the driver before returning.
	driver->removeTexture(brick);
	return writer.getBytes();
}

//! A document without scenes whose archive holds entries of the given names.
std::vector<u8> writeArchiveDocument(const std::vector<std::string>& names)
{
	// No device and no scenes: only the settings and the archive reach the file.
	CDravelDocument* document = new CDravelDocument(0, 0);
	for (size_t i = 0; i < names.size(); ++i)
	{
		// Each entry's data names its index, so an extracted file can be matched to the entry it
		// came from.
		const std::string data = "data of entry " + std::to_string(i);
		// The length is passed explicitly so a name with a NUL byte in it keeps what follows the
		// NUL.
		document->addEmbeddedFile(CDravelDocument::EEK_SOUND,
		                          core::stringc(names[i].c_str(), (u32)names[i].size()),
		                          data.data(), (u32)data.size());
	}
	CDravelSerializer writer;
	document->save(&writer);
	document->drop();
	return writer.getBytes();
}

// files names the extraction folder, which differs whenever the same document is extracted
// elsewhere, so comparisons leave it out.
json withoutFolder(json description)
{
	description.erase("files");
	return description;
}
} // namespace

TEST(DocumentBuilder, BuildsEveryRecordKindBackByteForByte)
{
	CWorkFolder work;
	const std::vector<u8> original = writeFullDocument();
	writeFile(work / "original.drvl", original);
	const json described = inspect(work.path(), "original.drvl");
	ASSERT_TRUE(described.is_object());
	ASSERT_EQ(described["archive"]["entries"].size(), 3u);
	EXPECT_EQ(described["files"], "assets");
	// An extracted file is named by the entry's index in four digits, a dash and the last part of
	// the name: sfx/beep.wav at index 1 becomes 0001-beep.wav.
	EXPECT_EQ(described["archive"]["entries"][1]["file"], "0001-beep.wav");
	EXPECT_EQ(readFile(work / "assets/0001-beep.wav"), std::string("\x01\x02\x03\x04"));
	// dump(1) indents the JSON; the builder must read formatted text as well as the compact dumps
	// of other tests.
	writeFile(work / "doc.json", described.dump(1));

	// doc.json names its files relative to its own folder, the work folder, where assets lies.
	SCommandResult run = runIn(work.path(), "tenvara-build", "doc.json -o rebuilt.drvl");
	ASSERT_EQ(run.Status, 0) << run.Output;
	EXPECT_EQ(run.Output, "");
	EXPECT_TRUE(readFile(work / "rebuilt.drvl") == std::string(original.begin(), original.end()));
	// Inspecting the rebuilt document extracts into again, which gives the second copy of the
	// files used by the --files run below.
	EXPECT_EQ(withoutFolder(inspect(work.path(), "rebuilt.drvl", "again")),
	          withoutFolder(described));

	// From another folder: the files are found beside the JSON, or where --files says.
	mkdir((work / "elsewhere").c_str(), 0777);
	// elsewhere is one level down; ../doc.json still finds assets beside doc.json, not beside the
	// working folder.
	run = runIn(work / "elsewhere", "tenvara-build", "../doc.json -o from-json-folder.drvl");
	EXPECT_EQ(run.Status, 0) << run.Output;
	// --files ../again points at the copy extracted from the rebuilt document, while the JSON is
	// named by absolute path.
	run = runIn(work / "elsewhere", "tenvara-build",
	            "--files ../again -o from-files.drvl " + ::quoted(work / "doc.json"));
	EXPECT_EQ(run.Status, 0) << run.Output;
	for (const char* built : {"elsewhere/from-json-folder.drvl", "elsewhere/from-files.drvl"})
		EXPECT_TRUE(readFile(work / built) == std::string(original.begin(), original.end()))
		    << built;
}

TEST(DocumentBuilder, PublishesWithTheTrailerOfTheDescription)
{
	CWorkFolder work;
	const std::vector<u8> original = writeFullDocument();
	writeFile(work / "original.drvl", original);
	json described = inspect(work.path(), "original.drvl");
	writeFile(work / "doc.json", described.dump());
	// Any program of this machine serves as the player.
	const std::string player = ::quoted(Bin + "/tenvara-inspect");
	const std::string playerBytes = readFile(Bin + "/tenvara-inspect");

	SCommandResult run = runIn(work.path(), "tenvara-build",
	                           "doc.json --publish --player " + player + " -o bare-published");
	ASSERT_EQ(run.Status, 0) << run.Output;
	json published = inspect(work.path(), "bare-published", "published-assets");
	EXPECT_EQ(published["embedded"], true);
	EXPECT_EQ(published["trailer"]["driver"], 5);
	// documentOffset equal to the player's size shows the document starts right after the player
	// bytes.
	EXPECT_EQ(published["trailer"]["documentOffset"], playerBytes.size());
	// Without the trailer and the embedded flag the published document describes the same as the
	// bare one; embedded is erased from described too because the bare description carries that
	// key as well.
	published.erase("trailer");
	published.erase("embedded");
	described.erase("embedded");
	EXPECT_EQ(withoutFolder(published), withoutFolder(described));

	// The trailer of a description is kept field by field, the reserved ones included.
	published = inspect(work.path(), "bare-published", "published-assets");
	// Every field changed here, including reserved1 and the 16th byte of reserved3, has to come
	// back as written in the republished file.
	published["trailer"]["width"] = 800;
	published["trailer"]["fullscreen"] = true;
	published["trailer"]["driver"] = -1;
	published["trailer"]["reserved1"] = 7;
	published["trailer"]["reserved3"][15] = 255;
	writeFile(work / "published.json", published.dump());
	run = runIn(work.path(), "tenvara-build",
	            "published.json --publish --player " + player + " -o republished");
	ASSERT_EQ(run.Status, 0) << run.Output;
	const json again = inspect(work.path(), "republished", "republished-assets");
	EXPECT_EQ(withoutFolder(again), withoutFolder(published));
	const std::string bytes = readFile(work / "republished");
	// The published file is the player bytes, then the document, then 48 more bytes of trailer,
	// and nothing else.
	ASSERT_EQ(bytes.size(), playerBytes.size() + original.size() + 48);
	EXPECT_TRUE(bytes.compare(0, playerBytes.size(), playerBytes) == 0);
	EXPECT_TRUE(bytes.compare(playerBytes.size(), original.size(),
	                          std::string(original.begin(), original.end())) == 0);
}

TEST(DocumentBuilder, RefusesWhatItCannotWriteAndLeavesTheOutput)
{
	CWorkFolder work;
	writeFile(work / "original.drvl", writeFullDocument());
	const json described = inspect(work.path(), "original.drvl");
	mkdir((work / "outside").c_str(), 0777);
	writeFile(work / "outside/secret", std::string("secret"));
	// The link sits inside assets but resolves to outside/secret, above it; the builder must
	// refuse to read through it.
	symlink("../outside/secret", (work / "assets/link").c_str());
	// One byte more than an entry can hold, without taking the space.
	writeFile(work / "assets/huge", std::string());
	// truncate makes the empty file 0x80000000 = 2147483648 bytes long without writing data, one
	// more than the 2147483647 the message names.
	ASSERT_EQ(truncate((work / "assets/huge").c_str(), 0x80000000ll), 0);

	// Each case has a label for failure output, a change made to a copy of the good description,
	// and the start of the expected message.
	struct SCase
	{
		const char* Name;
		std::function<void(json&)> Change;
		const char* Message;
	};
	// Indices follow writeFullDocument: entries 0, 1, 2 are the texture, sound and mesh, scenes 0
	// and 1 the world and the panorama, so a start scene of 2 is one past the end.
	const SCase cases[] = {
	    {"wrong count", [](json& d) { d["settings"]["ints21"].erase(0); },
	     "settings.ints21: expected 7 32-bit integers"},
	    {"huge array", [](json& d) { d["settings"]["flags36"] = std::vector<bool>(100000, true); },
	     "settings.flags36: expected 4 times true or false"},
	    {"wrong type", [](json& d) { d["script"] = 12; },
	     "script: expected text of characters U+0000 to U+00FF"},
	    {"missing field", [](json& d) { d["scenes"][1].erase("panorama"); },
	     "scenes[1].panorama: missing"},
	    {"scene type", [](json& d) { d["scenes"][0]["type"] = 2; },
	     "scenes[0].type: expected 0 (3D scene) or 1 (panorama)"},
	    {"start scene", [](json& d) { d["startScene"] = 2; },
	     "startScene: expected -1 (none) or a scene index below 2"},
	    {"node field",
	     [](json& d) {
		     // Two numbers in braces make a JSON array of two, one short of a position.
		     d["scenes"][0]["root"]["position"] = {1, 2};
	     },
	     "scenes[0].root.position: expected 3 numbers"},
	    {"ambient", [](json& d) { d["scenes"][0]["ambient"] = "dark"; },
	     "scenes[0].ambient: expected 4 numbers"},
	    {"raw record tag",
	     [](json& d) {
		     // The triple braces make an array holding one object with tag 9 and an empty payload.
		     d["scenes"][1]["panorama"]["rawRecords"] = {{{"tag", 9}, {"payload", ""}}};
	     },
	     "scenes[1].panorama.rawRecords[0].tag: expected 1002, 1005 or 1006"},
	    {"no file", [](json& d) { d["archive"]["entries"][0].erase("file"); },
	     "archive.entries[0].file: missing (inspect the document with --extract DIR"},
	    {"parent folder", [](json& d) { d["archive"]["entries"][0]["file"] = "../x"; },
	     "archive.entries[0].file: '../x' is not a plain relative file name"},
	    {"absolute", [](json& d) { d["archive"]["entries"][1]["file"] = "/etc/passwd"; },
	     "archive.entries[1].file: '/etc/passwd' is not a plain relative file name"},
	    {"link out", [](json& d) { d["archive"]["entries"][2]["file"] = "link"; },
	     "archive.entries[2].file: assets/link leads out of the folder assets"},
	    {"too large", [](json& d) { d["archive"]["entries"][0]["file"] = "huge"; },
	     "archive.entries[0].file: assets/huge holds 2147483648 bytes, more than the 2147483647"},
	    {"missing asset", [](json& d) { d["archive"]["entries"][2]["file"] = "gone.png"; },
	     "archive.entries[2].file: cannot read assets/gone.png: No such file or directory"},
	};
	// Each refused case must leave this earlier content in place.
	writeFile(work / "out.drvl", std::string("previous content"));
	for (const SCase& c : cases)
	{
		json changed = described;
		c.Change(changed);
		writeFile(work / "case.json", changed.dump());
		const SCommandResult run = runIn(work.path(), "tenvara-build", "case.json -o out.drvl");
		EXPECT_EQ(run.Status, 1) << c.Name;
		// rfind(prefix, 0) == 0 tests that the output starts with the prefix; the rest of the line
		// may add detail, as the "no file" message goes on after its open bracket.
		EXPECT_EQ(run.Output.rfind(std::string("tenvara-build: case.json: ") + c.Message, 0), 0u)
		    << c.Name << ": " << run.Output;
		// Exactly one newline: each refusal is a single line.
		EXPECT_EQ(std::count(run.Output.begin(), run.Output.end(), '\n'), 1) << run.Output;
		EXPECT_EQ(readFile(work / "out.drvl"), "previous content") << c.Name;
	}

	// Raw texts instead of changed descriptions: one ends in the middle of its second line, the
	// other is valid JSON but not an object.
	const std::pair<const char*, const char*> texts[] = {
	    {"{\"settings\": [1,\n", "tenvara-build: case.json: not JSON: parse error at line 2"},
	    {"[1, 2]", "tenvara-build: case.json: expected a JSON object"},
	};
	for (const auto& text : texts)
	{
		writeFile(work / "case.json", std::string(text.first));
		const SCommandResult run = runIn(work.path(), "tenvara-build", "case.json -o out.drvl");
		EXPECT_EQ(run.Status, 1);
		EXPECT_EQ(run.Output.rfind(text.second, 0), 0u) << run.Output;
	}
	EXPECT_EQ(readFile(work / "out.drvl"), "previous content");
	// No temporary, partial or extracted file is left beside the output after any refusal; link
	// and huge lie inside assets.
	EXPECT_EQ(listFolder(work.path()),
	          (std::vector<std::string>{"assets", "case.json", "inspected.json", "original.drvl",
	                                    "out.drvl", "outside"}));

	// An unknown key is reported and the document is built all the same.
	json extra = described;
	// colour is no field of a scene; the build still succeeds and gives the original bytes, so the
	// ignored field changes nothing in the output.
	extra["scenes"][0]["colour"] = "blue";
	writeFile(work / "case.json", extra.dump());
	const SCommandResult run = runIn(work.path(), "tenvara-build", "case.json -o out.drvl");
	EXPECT_EQ(run.Status, 0);
	EXPECT_EQ(run.Output, "tenvara-build: warning: scenes[0].colour: unknown field, ignored\n");
	EXPECT_EQ(readFile(work / "out.drvl"), readFile(work / "original.drvl"));
}

TEST(DocumentBuilder, CommandLines)
{
	CWorkFolder work;
	// Status 2 for a command line the builder cannot use, 0 for help and version, 1 once a named
	// input cannot be read.
	const struct
	{
		const char* Arguments;
		int Status;
		const char* Start;
	} cases[] = {
	    {"", 2, "tenvara-build: no JSON document given"},
	    {"doc.json", 2, "tenvara-build: no output given (-o OUTPUT)"},
	    {"doc.json -o", 2, "tenvara-build: -o needs a value"},
	    {"doc.json -o x --fast", 2, "tenvara-build: unknown option --fast"},
	    {"a.json b.json -o x", 2, "tenvara-build: only one JSON document at a time"},
	    {"doc.json -o x --player p", 2, "tenvara-build: --player is for --publish only"},
	    {"--help", 0, "usage: tenvara-build DOCUMENT.json -o OUTPUT"},
	    {"--version", 0, "tenvara-build "},
	    {"missing.json -o x", 1, "tenvara-build: missing.json: No such file or directory"},
	    {". -o x", 1, "tenvara-build: .: is a directory"},
	};
	for (const auto& c : cases)
	{
		const SCommandResult run = runIn(work.path(), "tenvara-build", c.Arguments);
		EXPECT_EQ(run.Status, c.Status) << c.Arguments;
		EXPECT_EQ(run.Output.rfind(c.Start, 0), 0u) << c.Arguments << ": " << run.Output;
	}
	// No run made a file, not even those naming an output x.
	EXPECT_EQ(listFolder(work.path()), std::vector<std::string>());
}

TEST(DocumentBuilder, ExtractsOnlyIntoTheFolderWhateverTheNames)
{
	CWorkFolder work;
	// Names with parent steps, an absolute path, a newline, a leading dot, backslashes, 200
	// characters, nothing at all, a NUL byte and a byte above 0x7F.
	const std::vector<std::string> names = {"../../x",
	                                        "/abs",
	                                        "a/../../b",
	                                        "line\nbreak",
	                                        ".hidden",
	                                        "C:\\dir\\pic.png",
	                                        std::string(200, 'n'),
	                                        "",
	                                        std::string("nul\0byte", 8),
	                                        "caf\xE9.wav"};
	writeFile(work / "names.drvl", writeArchiveDocument(names));
	mkdir((work / "out").c_str(), 0777);
	// A symbolic link in the way of an entry's file is refused, never followed; an
	// existing regular file is replaced.
	writeFile(work / "target", std::string("untouched"));
	// out/0001-abs is where entry 1, "/abs", is extracted to; the link points at work/target.
	symlink("../target", (work / "out/0001-abs").c_str());
	const SCommandResult refused =
	    runIn(work.path(), "tenvara-inspect", "--extract out names.drvl", work / "refused.json");
	// The inspector stops at that entry with status 1, prints nothing on standard output and
	// leaves target as it was.
	EXPECT_EQ(refused.Status, 1);
	EXPECT_EQ(refused.Output,
	          "tenvara-inspect: out/0001-abs: exists and is not a regular file (not replaced)\n");
	EXPECT_EQ(readFile(work / "target"), "untouched");
	EXPECT_EQ(readFile(work / "refused.json"), "");
	// The link goes and a regular file takes its place; the next extraction goes into
	// out/nested/deeper, so out keeps it.
	unlink((work / "out/0001-abs").c_str());
	writeFile(work / "out/0001-abs", std::string("older and longer content"));

	// Neither out/nested nor out/nested/deeper exists yet; the listing below shows the inspector
	// made both.
	const json described = inspect(work.path(), "names.drvl", "out/nested/deeper");
	// Traced from the names: "../../x" keeps x, "a/../../b" keeps b, backslashes count as
	// separators so only pic.png stays, newline, leading dot, NUL and the byte above 0x7F become
	// underscores, 200 n are cut to 60, and the empty name leaves just "0007-".
	const std::vector<std::string> expected = {"0000-x",
	                                           "0001-abs",
	                                           "0002-b",
	                                           "0003-line_break",
	                                           "0004-_hidden",
	                                           "0005-pic.png",
	                                           "0006-" + std::string(60, 'n'),
	                                           "0007-",
	                                           "0008-nul_byte",
	                                           "0009-caf_.wav"};
	std::vector<std::string> sorted = expected;
	std::sort(sorted.begin(), sorted.end());
	// listFolder sorts, so the expected names are sorted too; the index prefix keeps them
	// distinct.
	EXPECT_EQ(listFolder(work / "out/nested/deeper"), sorted);
	EXPECT_EQ(described["files"], "out/nested/deeper");
	const json& entries = described["archive"]["entries"];
	ASSERT_EQ(entries.size(), names.size());
	for (size_t i = 0; i < names.size(); ++i)
	{
		EXPECT_EQ(entries[i]["file"], expected[i]);
		EXPECT_EQ(readFile(work / ("out/nested/deeper/" + expected[i])),
		          "data of entry " + std::to_string(i));
	}
	// Only the extracted file names change; the JSON keeps each name as it was, newline included.
	EXPECT_EQ(entries[3]["name"], "line\nbreak");
	// Entry 9's byte above 0x7F appears in the JSON text in its UTF-8 form.
	EXPECT_EQ(entries[9]["name"], "caf\xC3\xA9.wav");
	// Nothing landed outside out: no x, b or abs in the work folder.
	EXPECT_EQ(listFolder(work.path()), (std::vector<std::string>{"inspected.json", "names.drvl",
	                                                             "out", "refused.json", "target"}));
	// The refused run had written the entry before the link, inside the folder.
	EXPECT_EQ(listFolder(work / "out"), (std::vector<std::string>{"0000-x", "0001-abs", "nested"}));

	// Without --extract, nothing changes.
	const SCommandResult plain =
	    runIn(work.path(), "tenvara-inspect", "names.drvl", work / "plain.json");
	EXPECT_EQ(plain.Status, 0);
	// Without the third argument parse throws on text that is not JSON, failing the test.
	const json bare = json::parse(readFile(work / "plain.json"));
	EXPECT_FALSE(bare.contains("files"));
	EXPECT_FALSE(bare["archive"]["entries"][0].contains("file"));

	// And the names come back unchanged through the builder.
	writeFile(work / "names.json", described.dump());
	// The entries' files lie in out/nested/deeper, the folder the description names, and their
	// names come back unchanged.
	const SCommandResult built = runIn(work.path(), "tenvara-build", "names.json -o built.drvl");
	EXPECT_EQ(built.Status, 0) << built.Output;
	EXPECT_EQ(readFile(work / "built.drvl"), readFile(work / "names.drvl"));
}

TEST(DocumentBuilder, BuildsEachExampleBackByteForByte)
{
	// The build made each example's document from its JSON with tenvara-build; inspecting
	// it and building that description again must give the same document.
	for (const char* name : {"demo", "panorama", "arena", "sound"})
	{
		// SCOPED_TRACE adds the example's name to every failure below.
		SCOPED_TRACE(name);
		// A new folder for each example, removed at the end of each turn of the loop.
		CWorkFolder work;
		// The examples' documents lie in the build tree beside Bin.
		const std::string document =
		    Bin + "/../examples/" + std::string(name) + "/" + std::string(name) + ".drvl";
		const std::string original = readFile(document);
		// An empty read means the example's document is missing or empty.
		ASSERT_FALSE(original.empty());
		const json described = inspect(work.path(), document);
		ASSERT_TRUE(described.is_object());
		writeFile(work / "doc.json", described.dump(1));
		const SCommandResult run = runIn(work.path(), "tenvara-build", "doc.json -o again.drvl");
		// ASSERT ends the whole test here, so later examples are not checked after a failed build.
		ASSERT_EQ(run.Status, 0) << run.Output;
		EXPECT_EQ(run.Output, "");
		EXPECT_TRUE(readFile(work / "again.drvl") == original);
		EXPECT_EQ(withoutFolder(inspect(work.path(), "again.drvl", "again")),
		          withoutFolder(described));
	}
}
