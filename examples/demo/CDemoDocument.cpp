/*
 * Builds a two-scene interactive document in memory and saves it to a file. The constructor opens
 * a null-driver device and a document on it. write() sets the caption and start script and builds
 * the "Courtyard" and then the "Gallery" scene, each on a new scene manager. It then embeds a
 * generated click sound and serializes everything through CDravelSerializer. Every generated image
 * goes through addTexture, which embeds the encoded file and also registers a driver texture under
 * the same name; the gallery finds the courtyard's textures by that name, so the courtyard must be
 * built first. The anonymous-namespace helpers build action lists and event animators, and node
 * ids there must match the ids given to the nodes.
 */
#include "CDemoDocument.h"

#include "actions/CTNActionChangeSceneNodeRotation.h"
#include "actions/CTNActionHandler.h"
#include "actions/CTNActionMakeSceneNodeInvisible.h"
#include "actions/CTNActionPlaySound.h"
#include "actions/CTNActionSetOrChangeAVariable.h"
#include "actions/CTNActionSetOverlayText.h"
#include "actions/CTNActionSwitchToScene.h"
#include "behaviours/CDravelAnimatorCameraFPS.h"
#include "behaviours/CDravelAnimatorCollisionResponse.h"
#include "behaviours/CDravelAnimatorFlyCircle.h"
#include "behaviours/CDravelAnimatorFollowPath.h"
#include "behaviours/CDravelAnimatorOnClick.h"
#include "behaviours/CDravelAnimatorOnCollide.h"
#include "behaviours/CDravelAnimatorOnKeyPress.h"
#include "behaviours/CDravelAnimatorRotation.h"
#include "behaviours/CDravelAnimatorTimer.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "engine/CSkinnedMeshRanges.h"
#include "format/CDravelSerializer.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravelAnimatedMeshSceneNode.h"
#include "nodes/CDravelBillboardSceneNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelLightSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelPathSceneNode.h"
#include "nodes/CDravelSkyBoxSceneNode.h"

#include <cmath>
#include <initializer_list>
#include <vector>

using namespace irr;

namespace
{
// The visitor starts inside the south wall, looking at the middle of the courtyard.
const core::vector3df CameraPosition(0.f, 4.f, -16.f);
const core::vector3df CameraTarget(0.f, 3.f, 0.f);
//! Half the side of the floor; the walls stand on its edges.
const f32 FloorHalf = 20.f;
// Used both as the mesh-cache key and as the name of the embedded skinned-mesh file, so both refer
// to one name.
const char* const WalkerMeshName = "walker.mesh";
// The click sound is embedded under this name in write(), and every play action built by playClick
// names the same file.
const char* const ClickSoundName = "click.wav";

//! The start script: turns the pedestal a little every frame (P pauses it) and shows the
//! frame rate of the last second after the help line.
const char* const StartScript =
    "demo <- { turning = true, angle = 0.0, frames = 0, second = time(), help = null };\n"
    "function demoFrame()\n"
    "{\n"
    "	local pedestal = tnvGetSceneNodeFromName(\"Pedestal\");\n"
    "	if (pedestal != null && ::demo.turning)\n"
    "	{\n"
    "		::demo.angle = (::demo.angle + 0.5) % 360.0;\n"
    "		tnvSetSceneNodeProperty(pedestal, \"Rotation\", 0, ::demo.angle, 0);\n"
    "	}\n"
    "	::demo.frames += 1;\n"
    "	local now = time();\n"
    "	if (now == ::demo.second)\n"
    "		return;\n"
    "	local fps = ::demo.frames / (now - ::demo.second);\n"
    "	::demo.frames = 0;\n"
    "	::demo.second = now;\n"
    "	local help = tnvGetSceneNodeFromName(\"Help\");\n"
    "	if (help == null)\n"
    "		return;\n"
    "	if (::demo.help == null)\n"
    "		::demo.help = tnvGetSceneNodeProperty(help, \"Text\");\n"
    "	tnvSetSceneNodeProperty(help, \"Text\", ::demo.help + \" - P: pause - \" + fps + \" "
    "fps\");\n"
    "}\n"
    "function demoKey(key)\n"
    "{\n"
    "	if (key == 80)\n"
    "		::demo.turning = !::demo.turning;\n"
    "}\n"
    "tnvRegisterOnFrameEvent(\"demoFrame\");\n"
    "tnvRegisterKeyDownEvent(\"demoKey\");\n";

// Blends from a at t = 0 to b at t = 1; b.getInterpolated(a, t) weights b by t and a by 1 - t. For
// example, mix(c, black, 0.35) keeps 65% of c, so a channel of 220 becomes 143.
video::SColor mix(video::SColor a, video::SColor b, f32 t)
{
	return b.getInterpolated(a, t);
}

//! Appends a box of the given corners to the skinned buffer, one colour, every vertex
//! bound fully to the joint.
void addSkinnedBox(scene::ISkinnedMesh* mesh, scene::SSkinMeshBuffer* buffer,
                   scene::ISkinnedMesh::SJoint* joint, const core::vector3df& low,
                   const core::vector3df& high, video::SColor colour)
{
	// Each face has its own four vertices so that it gets its own normal.
	const struct
	{
		core::vector3df Normal;
		u8 Corners[4]; // bit 0: x high, bit 1: y high, bit 2: z high
	} faces[6] = {
	    {core::vector3df(0, 0, -1), {0, 2, 3, 1}}, {core::vector3df(0, 0, 1), {5, 7, 6, 4}},
	    {core::vector3df(-1, 0, 0), {4, 6, 2, 0}}, {core::vector3df(1, 0, 0), {1, 3, 7, 5}},
	    {core::vector3df(0, 1, 0), {2, 6, 7, 3}},  {core::vector3df(0, -1, 0), {4, 0, 1, 5}},
	};
	// Each face adds four vertices and six indices, so one box adds 24 vertices and 36 indices.
	// The walker's six boxes give 144 vertices.
	for (const auto& face : faces)
	{
		// Base index of this face's four vertices. Indices are u16, so the buffer must stay below
		// 65536 vertices.
		const u16 first = (u16)buffer->Vertices_Standard.size();
		for (u8 corner : face.Corners)
		{
			// The corner bits choose each coordinate. For example, corner 3 (bits 0 and 1 set) is
			// (high.X, high.Y, low.Z).
			const core::vector3df p((corner & 1) ? high.X : low.X, (corner & 2) ? high.Y : low.Y,
			                        (corner & 4) ? high.Z : low.Z);
			// The weight is made before the vertex is pushed, so vertex_id, the current size, is
			// the index the vertex is about to get. buffer_id 0 is the only buffer the walker mesh
			// has.
			scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(joint);
			weight->buffer_id = 0;
			weight->vertex_id = buffer->Vertices_Standard.size();
			weight->strength = 1.f;
			buffer->Vertices_Standard.push_back(
			    video::S3DVertex(p, face.Normal, colour, core::vector2df(0, 0)));
		}
		// Two triangles per face, (0,1,2) and (0,2,3), offset by first.
		const u16 quad[6] = {0, 1, 2, 0, 2, 3};
		for (u16 i : quad)
			buffer->Indices.push_back((u16)(first + i));
	}
}

//! A joint at the offset from its parent, held there by position keys over the frames.
scene::ISkinnedMesh::SJoint* addJoint(scene::ISkinnedMesh* mesh,
                                      scene::ISkinnedMesh::SJoint* parent, const char* name,
                                      const core::vector3df& offset, f32 lastFrame)
{
	// Two position keys, at frame 0 and at lastFrame, both hold the same offset, so interpolation
	// keeps the joint fixed relative to its parent for the whole animation.
	scene::ISkinnedMesh::SJoint* joint = mesh->addJoint(parent);
	joint->Name = name;
	joint->LocalMatrix.setTranslation(offset);
	for (f32 frame : {0.f, lastFrame})
	{
		scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(joint);
		key->frame = frame;
		key->position = offset;
	}
	return joint;
}

//! Swings the joint about its x axis: forward, back through the middle, backward and
//! home again over the frames (amplitude in degrees, negative to start backwards).
void addSwing(scene::ISkinnedMesh* mesh, scene::ISkinnedMesh::SJoint* joint, f32 amplitude,
              f32 lastFrame)
{
	// Five rotation keys spread evenly over the frames. With lastFrame 40 they fall at frames 0,
	// 10, 20, 30 and 40, reaching +amplitude at 10 and -amplitude at 30.
	const f32 phases[5] = {0.f, 1.f, 0.f, -1.f, 0.f};
	for (u32 i = 0; i < 5; ++i)
	{
		scene::ISkinnedMesh::SRotationKey* key = mesh->addRotationKey(joint);
		key->frame = lastFrame * (f32)i / 4.f;
		// The quaternion is built from Euler angles in radians about x only. An amplitude of 30
		// gives about ±0.524 rad.
		key->rotation = core::quaternion(amplitude * phases[i] * core::DEGTORAD, 0.f, 0.f);
	}
}

// Node ids the actions name.
const s32 SpinnerId = 30;
// These ids must equal the literal ids given to the nodes: 30 for the spinner and 33 for the glow
// billboard in addMovers, 50 and 52 for the counter and message overlays in addOverlays. Changing
// one side means changing the other.
const s32 GlowId = 33;
const s32 CounterId = 50;
const s32 MessageId = 52;

//! A list of the actions, which it takes over; one reference for the caller.
CTNActionHandler* listOf(std::initializer_list<ITNAction*> actions)
{
	// The list is returned with its creation reference. Each caller hands it to an animator and
	// then drops it.
	CTNActionHandler* list = new CTNActionHandler();
	for (ITNAction* action : actions)
	{
		list->addAction(action);
		// The caller's reference to each new action is released here, so the list's hold is what
		// keeps the action alive.
		action->drop();
	}
	return list;
}

ITNAction* visibility(s32 nodeId, u32 mode)
{
	CTNActionMakeSceneNodeInvisible* action = new CTNActionMakeSceneNodeInvisible();
	action->Mode = mode;
	action->Target.NodeId = nodeId;
	// A negative id makes the action work on the node that owns the triggering animator.
	// visibility(-1, MakeInvisible) on the spinner hides the clicked spinner itself.
	action->Target.UseCurrentNode = nodeId < 0;
	return action;
}

ITNAction* playClick()
{
	CTNActionPlaySound* action = new CTNActionPlaySound(0);
	// Names the embedded sound file, not a path on disk.
	action->FileName = ClickSoundName;
	action->Volume = 0.6f;
	action->PlayAs2D = true;
	return action;
}

ITNAction* switchTo(const char* scene)
{
	CTNActionSwitchToScene* action = new CTNActionSwitchToScene();
	action->SceneName = scene;
	return action;
}

ITNAction* overlayText(s32 overlayId, const char* text)
{
	CTNActionSetOverlayText* action = new CTNActionSetOverlayText();
	// Targets an overlay by node id, such as CounterId, not by name.
	action->Overlay.NodeId = overlayId;
	action->Text = text;
	return action;
}

//! Adds one to the click count and shows it in the counter.
void countClick(CTNActionHandler* list)
{
	// Adds the literal "1" to the variable "clicks". The $clicks$ text that follows names the same
	// variable, and the add is placed ahead of it in the list.
	CTNActionSetOrChangeAVariable* add = new CTNActionSetOrChangeAVariable();
	add->VariableName = "clicks";
	add->Operation = CTNActionSetOrChangeAVariable::Add;
	add->Value = "1";
	list->addAction(add);
	add->drop();
	ITNAction* show = overlayText(CounterId, "Clicks: $clicks$");
	list->addAction(show);
	show->drop();
}

//! Runs the list (taken over) when the node is clicked and nothing of the world hides it.
void onClick(scene::ISceneManager* smgr, scene::ISceneNode* node, CTNActionHandler* list,
             bool boxOnly = false)
{
	CDravelAnimatorOnClick* click = new CDravelAnimatorOnClick(smgr);
	// With this set, a click is ignored when other geometry lies in front of the node. boxOnly
	// picks a bounding-box hit test instead of a per-triangle one.
	click->setNoClickWhenOccluded(true);
	click->setBoundingBoxTestOnly(boxOnly);
	click->setActionList(list);
	// The animator now holds the list; the caller's reference is released, so callers must not
	// drop the list again.
	list->drop();
	// After addAnimator the node keeps the animator, so the local reference is dropped.
	node->addAnimator(click);
	click->drop();
}

//! Runs the list (taken over) when the key goes down.
void onKey(scene::ISceneManager* smgr, scene::ISceneNode* node, EKEY_CODE key,
           CTNActionHandler* list)
{
	CDravelAnimatorOnKeyPress* press = new CDravelAnimatorOnKeyPress(smgr);
	press->setKeyCode((u32)key);
	// Fires on the key going down, not on release or while held.
	press->setKeyEvent(CDravelAnimatorOnKeyPress::EKE_PRESSED_DOWN);
	press->setActionList(list);
	list->drop();
	node->addAnimator(press);
	press->drop();
}

//! A short tone with a sharp start and a fading tail, as a 16-bit mono wave file.
std::vector<u8> createClickSound()
{
	const u32 rate = 22050;
	// Integer arithmetic: 22050 * 3 / 20 = 3307 samples, about 0.15 s.
	const u32 samples = rate * 3 / 20;
	std::vector<u8> file;
	// Writes little-endian bytes, as the wave format needs. For example, 22050 becomes 0x22 0x56
	// 0x00 0x00.
	const auto put32 = [&](u32 v)
	{
		for (u32 i = 0; i < 4; ++i)
			file.push_back((u8)(v >> (8 * i)));
	};
	const auto put16 = [&](u32 v)
	{
		file.push_back((u8)v);
		file.push_back((u8)(v >> 8));
	};
	const auto tag = [&](const char* four) { file.insert(file.end(), four, four + 4); };
	tag("RIFF");
	// The RIFF size counts everything after this field: the 36 bytes of "WAVE", the fmt chunk and
	// the data header, plus 3307 * 2 = 6614 data bytes, giving 6650.
	put32(36 + samples * 2);
	tag("WAVE");
	tag("fmt ");
	put32(16);
	put16(1); // integer samples
	put16(1); // one channel
	put32(rate);
	// Byte rate is samples per second times 2 bytes per sample, 44100. The next two fields are the
	// block align of 2 bytes and 16 bits per sample.
	put32(rate * 2);
	put16(2);
	put16(16);
	tag("data");
	put32(samples * 2);
	for (u32 i = 0; i < samples; ++i)
	{
		const f32 t = (f32)i / (f32)rate;
		// An exponential decay: at t = 0.1 s the envelope is e^-3, about 0.05, so the tone is
		// nearly silent well before the 0.15 s end.
		const f32 fade = expf(-t * 30.f);
		const f32 tone =
		    sinf(2.f * core::PI * 880.f * t) + 0.4f * sinf(2.f * core::PI * 1320.f * t);
		// The tone peaks at most at 1.4, so 9000 * 1.4 = 12600 stays inside the s16 range. Casting
		// through s16 and u16 keeps the two's-complement bits, so -1 is written as 0xFF 0xFF.
		put16((u32)(u16)(s16)(9000.f * fade * tone));
	}
	return file;
}
} // namespace

CDemoDocument::CDemoDocument()
{
	SIrrlichtCreationParameters p;
	// A null driver needs no window. Images are still created and textures registered, and that is
	// all write() needs.
	p.DriverType = video::EDT_NULL;
	p.LoggingLevel = ELL_NONE;
	Device = createDeviceEx(p);
	// If the device cannot be created, Document stays 0 and write() returns false.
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
	// Without a document, nothing else in write() is reached.
	if (!Document)
		return false;
	SDocumentSettings settings;
	settings.Caption = "Tenvara Demo";
	Document->setSettings(settings);
	Document->setScriptText(StartScript);

	// Each scene gets a fresh, empty manager. The local creation reference is released once the
	// scene has been given it.
	scene::ISceneManager* smgr = Device->getSceneManager()->createNewSceneManager(false);
	CDravel3DScene* start = new CDravel3DScene(smgr);
	smgr->drop();
	// The scene is filled before it is added to the document.
	buildStartScene(start);
	Document->addScene(start);
	start->drop();
	// Index 0 is the courtyard because it was added first.
	Document->setStartSceneIndex(0);

	smgr = Device->getSceneManager()->createNewSceneManager(false);
	CDravel3DScene* gallery = new CDravel3DScene(smgr);
	smgr->drop();
	// The gallery looks up the courtyard's block textures in the driver by name, so it must be
	// built after buildStartScene has registered them.
	buildGallery(gallery);
	Document->addScene(gallery);
	gallery->drop();

	const std::vector<u8> click = createClickSound();
	Document->addEmbeddedFile(CDravelDocument::EEK_SOUND, ClickSoundName, click.data(),
	                          (u32)click.size());

	CDravelSerializer* writer = new CDravelSerializer();
	// The whole document is written into the serializer first. The result of write() is whether
	// saveToFile succeeded.
	Document->save(writer);
	const bool saved = writer->saveToFile(path);
	writer->drop();
	return saved;
}

// The builders run in this order because addInteraction looks nodes up by id and name, so every
// node it wires, including the overlays, must exist before it runs.
void CDemoDocument::buildStartScene(CDravel3DScene* scene)
{
	scene->setName("Courtyard");
	scene->setBackgroundColor(video::SColor(255, 24, 32, 64));
	scene->setDefaultView(CameraPosition, CameraTarget);
	scene::ISceneManager* smgr = scene->getSceneManager();
	addSkyBox(smgr);
	addFloor(smgr);
	addBlocks(smgr);
	addWalls(smgr);
	addMovers(smgr);
	addWalker(smgr);
	addCamera(smgr);
	addOverlays(smgr);
	addInteraction(smgr);
}

void CDemoDocument::addSkyBox(scene::ISceneManager* smgr)
{
	// Skybox node id 1.
	CDravelSkyBoxSceneNode* sky = new CDravelSkyBoxSceneNode(0, smgr->getRootSceneNode(), smgr, 1);
	sky->setName("Sky");
	const char* names[6] = {"sky_front.png", "sky_left.png", "sky_back.png",
	                        "sky_right.png", "sky_top.png",  "sky_bottom.png"};
	const video::SColor horizon(255, 236, 180, 120);
	const video::SColor zenith(255, 40, 70, 150);
	const video::SColor ground(255, 50, 45, 40);
	for (u32 face = 0; face < 6; ++face)
	{
		// The top face is a flat zenith colour and the bottom a flat ground colour. The four sides
		// fade from zenith at their top row to horizon at their bottom row.
		video::IImage* image =
		    face == CDravelSkyBoxSceneNode::FACE_TOP      ? createSkyFace(64, zenith, zenith)
		    : face == CDravelSkyBoxSceneNode::FACE_BOTTOM ? createSkyFace(64, ground, ground)
		                                                  : createSkyFace(64, zenith, horizon);
		video::ITexture* texture = addTexture(names[face], image);
		image->drop();
		// The texture is embedded even if the sky has fewer materials than faces; only the
		// assignment is skipped.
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
	const f32 half = FloorHalf;
	// The checker coordinates run from 0 to 8 across the 40-unit floor, so the pattern repeats
	// every 5 units. The lightmap coordinates run from 0 to 1, so the glow covers the floor once.
	const f32 repeat = 8.f;
	const f32 corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
	for (u32 i = 0; i < 4; ++i)
	{
		// Maps corner -1 to 0 and +1 to 1. The corner (20, 0, 20) gets checker UV (8, 8) and
		// lightmap UV (1, 1).
		const f32 u = (corners[i][0] + 1.f) * 0.5f;
		const f32 v = (corners[i][1] + 1.f) * 0.5f;
		buffer->Vertices.push_back(video::S3DVertex2TCoords(
		    corners[i][0] * half, 0.f, corners[i][1] * half, 0.f, 1.f, 0.f,
		    video::SColor(255, 255, 255, 255), u * repeat, v * repeat, u, v));
	}
	const u16 indices[6] = {0, 1, 2, 0, 2, 3};
	for (u16 index : indices)
		buffer->Indices.push_back(index);
	// Lightmap with M2 modulation: texture times lightmap times two. The glow's 0.2 to 1
	// brightness therefore dims the edges and brightens the centre.
	buffer->Material.MaterialType = video::EMT_LIGHTMAP_M2;
	buffer->Material.Lighting = false;
	buffer->Material.setTexture(0, checker);
	buffer->Material.setTexture(1, glow);
	// The buffer's box is computed before the mesh's, because the mesh box is built from its
	// buffers.
	buffer->recalculateBoundingBox();

	scene::SMesh* mesh = new scene::SMesh();
	mesh->addMeshBuffer(buffer);
	buffer->drop();
	mesh->recalculateBoundingBox();

	// Floor node id 2; collision is on so the camera's collision response stands on it.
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

	// A 3-unit source cube; each block takes a copy and the source is dropped at the end.
	scene::IMesh* cube = smgr->getGeometryCreator()->createCubeMesh(core::vector3df(3.f, 3.f, 3.f));
	const u32 count = 7;
	for (u32 i = 0; i < count; ++i)
	{
		const f32 angle = core::PI * 2.f * (f32)i / (f32)count;
		// Heights cycle 1, 1.45, 1.9. The textures cycle red, gold, teal by the same i % 3.
		const f32 height = 1.f + 0.45f * (f32)(i % 3);
		// Each block gets its own copy of the geometry so that its texture is its own.
		scene::SMesh* copy = smgr->getMeshManipulator()->createMeshCopy(cube);
		copy->getMeshBuffer(0)->getMaterial().Lighting = false;
		copy->getMeshBuffer(0)->getMaterial().setTexture(0, textures[i % 3]);
		// Ids 10 to 16, the range addInteraction loops over. Blocks sit on a radius-9 circle. The
		// y position 1.5 * height is half the scaled cube height, so each base rests at y = 0. For
		// example, i = 1 gives (7.04, 2.175, 5.61), turned 25 degrees.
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

void CDemoDocument::addWalls(scene::ISceneManager* smgr)
{
	video::IImage* stoneImage =
	    createChecker(64, video::SColor(255, 170, 160, 140), video::SColor(255, 120, 110, 95));
	video::ITexture* stone = addTexture("wall.png", stoneImage);
	stoneImage->drop();

	// Low walls on the four edges of the floor keep the visitor in the courtyard; the sky
	// stays in view above them.
	const f32 height = 2.5f;
	const f32 thickness = 1.f;
	// 19.5: a 1-unit-thick wall centred here spans 19 to 20, so its outer face is on the floor's
	// edge. Each wall is 40 long, so neighbouring walls overlap at the corners.
	const f32 inner = FloorHalf - thickness / 2.f;
	const struct
	{
		const char* Name;
		core::vector3df Position, Size;
	} walls[4] = {
	    {"North wall", core::vector3df(0, height / 2, inner),
	     core::vector3df(2 * FloorHalf, height, thickness)},
	    {"South wall", core::vector3df(0, height / 2, -inner),
	     core::vector3df(2 * FloorHalf, height, thickness)},
	    {"East wall", core::vector3df(inner, height / 2, 0),
	     core::vector3df(thickness, height, 2 * FloorHalf)},
	    {"West wall", core::vector3df(-inner, height / 2, 0),
	     core::vector3df(thickness, height, 2 * FloorHalf)},
	};
	for (u32 i = 0; i < 4; ++i)
	{
		scene::IMesh* box = smgr->getGeometryCreator()->createCubeMesh(walls[i].Size);
		box->getMeshBuffer(0)->getMaterial().Lighting = false;
		box->getMeshBuffer(0)->getMaterial().setTexture(0, stone);
		CDravelMeshSceneNode* wall = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr,
		                                                      20 + (s32)i, walls[i].Position);
		wall->setName(walls[i].Name);
		wall->setOwnedMesh(box);
		wall->setCollision(true);
		box->drop();
		wall->drop();
	}
}

void CDemoDocument::addMovers(scene::ISceneManager* smgr)
{
	video::IImage* slateImage =
	    createChecker(64, video::SColor(255, 235, 235, 245), video::SColor(255, 150, 160, 200));
	video::ITexture* slate = addTexture("block_slate.png", slateImage);
	slateImage->drop();

	// A pedestal in the middle of the courtyard, and above it, out of the visitor's reach,
	// a lit block spinning: its faces brighten and darken as they turn towards the light
	// and away from it. Moving blocks take no part in collisions.
	scene::IMesh* plinth =
	    smgr->getGeometryCreator()->createCubeMesh(core::vector3df(2.f, 3.f, 2.f));
	plinth->getMeshBuffer(0)->getMaterial().Lighting = false;
	plinth->getMeshBuffer(0)->getMaterial().setTexture(0, slate);
	// Pedestal id 29, 2 by 3 by 2 at y 1.5, so its top is at 3. It collides, so the visitor walks
	// around it. The start script finds it by the name "Pedestal" to turn it.
	CDravelMeshSceneNode* pedestal = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 29,
	                                                          core::vector3df(0.f, 1.5f, 0.f));
	pedestal->setName("Pedestal");
	pedestal->setOwnedMesh(plinth);
	pedestal->setCollision(true);
	plinth->drop();
	pedestal->drop();

	scene::IMesh* cube =
	    smgr->getGeometryCreator()->createCubeMesh(core::vector3df(2.5f, 2.5f, 2.5f));
	cube->getMeshBuffer(0)->getMaterial().setTexture(0, slate);
	// Unlike the unlit blocks, this material responds to the lamp, so the spinning faces change
	// brightness.
	cube->getMeshBuffer(0)->getMaterial().Lighting = true;
	// A faint glow of their own keeps the faces turned away from the light from going black.
	cube->getMeshBuffer(0)->getMaterial().EmissiveColor = video::SColor(255, 70, 70, 85);
	CDravelMeshSceneNode* spinner = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 30,
	                                                         core::vector3df(0.f, 6.f, 0.f));
	spinner->setName("Spinner");
	spinner->setOwnedMesh(cube);
	// Spinner id 30 is SpinnerId, which the click and timer actions target.
	spinner->setCollision(false);
	CDravelAnimatorRotation* spin =
	    new CDravelAnimatorRotation(0, core::vector3df(0.2f, 0.5f, 0.f));
	spinner->addAnimator(spin);
	spin->drop();
	spinner->drop();

	// A smaller lit block circling above it, turning as it goes.
	scene::SMesh* small = smgr->getMeshManipulator()->createMeshCopy(cube);
	cube->drop();
	smgr->getMeshManipulator()->scale(small, core::vector3df(0.45f, 0.45f, 0.45f));
	CDravelMeshSceneNode* circler = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 31,
	                                                         core::vector3df(4.5f, 6.f, 0.f));
	circler->setName("Circler");
	circler->setOwnedMesh(small);
	circler->setCollision(false);
	small->drop();
	// The circle centre (0, 6, 0) and radius 4.5 match the start position (4.5, 6, 0), so the
	// circler begins on its track. It turns about the y axis.
	CDravelAnimatorFlyCircle* circle = new CDravelAnimatorFlyCircle(
	    0, core::vector3df(0.f, 6.f, 0.f), 4.5f, 0.0015f, core::vector3df(0.f, 1.f, 0.f));
	circler->addAnimator(circle);
	circle->drop();
	CDravelAnimatorRotation* tumble =
	    new CDravelAnimatorRotation(0, core::vector3df(0.f, 0.f, 1.f));
	circler->addAnimator(tumble);
	tumble->drop();
	circler->drop();

	// The light that shows them, hanging above and in front of them, and a glowing
	// billboard where it hangs.
	const core::vector3df lamp(-3.f, 9.5f, -5.f);
	CDravelLightSceneNode* light = new CDravelLightSceneNode(
	    0, smgr->getRootSceneNode(), smgr, 32, lamp, video::SColorf(1.f, 0.92f, 0.8f, 1.f), 60.f);
	light->setName("Lamp");
	light->drop();

	video::IImage* orbImage = createOrb(64);
	video::ITexture* orb = addTexture("glow.png", orbImage);
	orbImage->drop();
	// The billboard shares the lamp's position. Its id 33 is GlowId, which the lamp's timer
	// toggles.
	CDravelBillboardSceneNode* glow = new CDravelBillboardSceneNode(
	    0, smgr->getRootSceneNode(), smgr, 33, lamp, core::dimension2d<f32>(3.f, 3.f),
	    video::SColor(255, 255, 255, 255), video::SColor(255, 255, 255, 255));
	glow->setName("Glow");
	video::SMaterial& material = glow->getMaterial(0);
	material.setTexture(0, orb);
	// Additive blending makes the orb's black border add nothing. With depth writes off, the quad
	// does not hide what lies behind it.
	material.MaterialType = video::EMT_TRANSPARENT_ADD_COLOR;
	material.Lighting = false;
	material.ZWriteEnable = false;
	glow->drop();
}

void CDemoDocument::addWalker(scene::ISceneManager* smgr)
{
	scene::ISkinnedMesh* mesh = createWalkerMesh(smgr);
	// The mesh is registered in the cache under the same name it is embedded with.
	smgr->getMeshCache()->addMesh(WalkerMeshName, mesh);
	addSkinnedMeshFile(WalkerMeshName, mesh);

	// A closed walk around the middle, between the blocks and the walls.
	const f32 radius = 14.f;
	const u32 points = 8;
	core::array<core::vector3df> way;
	for (u32 i = 0; i < points; ++i)
	{
		const f32 angle = core::PI * 2.f * (f32)i / (f32)points;
		// Eight points on a radius-14 circle, with point 0 at (14, 0, 0). This lies outside the
		// blocks (radius 9, half-width 1.5) and inside the walls (19.5).
		way.push_back(core::vector3df(radius * cosf(angle), 0.f, radius * sinf(angle)));
	}
	CDravelPathSceneNode* path = new CDravelPathSceneNode(smgr->getRootSceneNode(), smgr, 40);
	path->setName("Walkway");
	path->setPoints(way);
	path->setClosed(true);
	path->drop();

	// Node id 41 starts at the first path point, so the follow animator begins where the walker
	// already stands.
	scene::CDravelAnimatedMeshSceneNode* walker = new scene::CDravelAnimatedMeshSceneNode(
	    smgr->getRootSceneNode(), smgr, 41, way[0], core::vector3df(0, 0, 0),
	    core::vector3df(1, 1, 1), mesh);
	walker->setName("Walker");
	// The named range gives the frames and the pace of the walk.
	io::IAttributes* settings = Device->getFileSystem()->createEmptyAttributes();
	// Round-tripping all current attributes changes only "Animation", which must name the "Walk"
	// range that createWalkerMesh adds.
	walker->serializeAttributes(settings);
	settings->setAttribute("Animation", "Walk");
	walker->deserializeAttributes(settings);
	settings->drop();
	CDravelAnimatorFollowPath* follow = new CDravelAnimatorFollowPath(smgr);
	follow->setPathToFollow("Walkway");
	// One lap every 30000 ms. The octagon is about 85.7 units around, so the walker covers about
	// 2.9 units a second.
	follow->setTimeNeeded(30000);
	follow->setLookIntoMovementDirection(true);
	walker->addAnimator(follow);
	follow->drop();
	walker->drop();
	// Releases the creation reference from createWalkerMesh.
	mesh->drop();
}

scene::ISkinnedMesh* CDemoDocument::createWalkerMesh(scene::ISceneManager* smgr)
{
	const f32 lastFrame = 40.f;
	scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
	scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
	buffer->Material.Lighting = false;

	const video::SColor coat(255, 60, 120, 200);
	const video::SColor skin(255, 235, 190, 150);
	const video::SColor trousers(255, 60, 60, 70);
	// Joints sit where the limbs turn: hips at 1.4, shoulders at 2.5 above the ground.
	scene::ISkinnedMesh::SJoint* body =
	    addJoint(mesh, 0, "Body", core::vector3df(0, 0, 0), lastFrame);
	addSkinnedBox(mesh, buffer, body, core::vector3df(-0.45f, 1.4f, -0.25f),
	              core::vector3df(0.45f, 2.6f, 0.25f), coat);
	addSkinnedBox(mesh, buffer, body, core::vector3df(-0.25f, 2.65f, -0.25f),
	              core::vector3df(0.25f, 3.15f, 0.25f), skin);
	const struct
	{
		const char* Name;
		core::vector3df Joint, Low, High;
		video::SColor Colour;
		f32 Swing;
	} limbs[4] = {
	    {"Left leg", core::vector3df(-0.22f, 1.4f, 0), core::vector3df(-0.42f, 0.f, -0.18f),
	     core::vector3df(-0.02f, 1.4f, 0.18f), trousers, 30.f},
	    {"Right leg", core::vector3df(0.22f, 1.4f, 0), core::vector3df(0.02f, 0.f, -0.18f),
	     core::vector3df(0.42f, 1.4f, 0.18f), trousers, -30.f},
	    {"Left arm", core::vector3df(-0.6f, 2.5f, 0), core::vector3df(-0.75f, 1.4f, -0.15f),
	     core::vector3df(-0.46f, 2.55f, 0.15f), coat, -25.f},
	    {"Right arm", core::vector3df(0.6f, 2.5f, 0), core::vector3df(0.46f, 1.4f, -0.15f),
	     core::vector3df(0.75f, 2.55f, 0.15f), coat, 25.f},
	};
	for (const auto& limb : limbs)
	{
		scene::ISkinnedMesh::SJoint* joint = addJoint(mesh, body, limb.Name, limb.Joint, lastFrame);
		addSkinnedBox(mesh, buffer, joint, limb.Low, limb.High, limb.Colour);
		addSwing(mesh, joint, limb.Swing, lastFrame);
	}
	// Called after every joint, weight and key is added.
	mesh->finalize();

	// One step of each leg a second. The walk is the whole animation, so the mesh's own
	// speed is the walk's as well.
	const f32 framesPerMs = lastFrame / 1000.f;
	mesh->setAnimationSpeed(framesPerMs);
	scene::SAnimationRange* walk =
	    scene::CSkinnedMeshRanges::getForMesh(mesh)->addRange("Walk", 0.f, lastFrame);
	walk->Speed = framesPerMs;
	return mesh;
}

void CDemoDocument::addSkinnedMeshFile(const char* name, scene::ISkinnedMesh* mesh)
{
	CDravelSerializer* writer = new CDravelSerializer();
	writer->writeSkinnedMesh(mesh);
	// The bytes are held in a local vector, so they outlive the writer that is dropped next.
	const std::vector<u8> bytes = writer->getBytes();
	writer->drop();
	Document->addEmbeddedFile(CDravelDocument::EEK_SKINNED_MESH, name, bytes.data(),
	                          (u32)bytes.size());
}

void CDemoDocument::addCamera(scene::ISceneManager* smgr)
{
	CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(0, smgr->getRootSceneNode(), smgr,
	                                                            3, CameraPosition, CameraTarget);
	camera->setName("Camera");
	// Camera id 3.
	camera->setNearValue(0.2f);
	camera->setFarValue(500.f);
	camera->setActive(true);

	// Arrow keys or W/A/S/D walk, space jumps, dragging with the left button looks around.
	CDravelAnimatorCameraFPS* walk = new CDravelAnimatorCameraFPS(smgr, 0);
	walk->setMoveSpeed(0.008f);
	walk->setRotateSpeed(200.f);
	// Walking stays in the horizontal plane whatever the view pitch; only gravity moves the camera
	// vertically.
	walk->setVerticalMovement(false);
	walk->setLookOnlyWhenMouseDown(true);
	camera->addAnimator(walk);
	walk->drop();

	// The visitor's body: it falls onto the floor, stands there with the eyes 3.25 above
	// it and is stopped by the walls and blocks.
	CDravelAnimatorCollisionResponse* body = new CDravelAnimatorCollisionResponse(smgr);
	body->setEllipsoidRadius(core::vector3df(1.f, 1.75f, 1.f));
	// The ellipsoid's bottom lies 1.5 + 1.75 = 3.25 below the camera. Starting at y 4, the camera
	// falls 0.75 before landing on the floor.
	body->setEllipsoidTranslation(core::vector3df(0.f, 1.5f, 0.f));
	body->setGravity(core::vector3df(0.f, -0.05f, 0.f));
	camera->addAnimator(body);
	body->drop();
	camera->drop();
}

video::ITexture* CDemoDocument::addTexture(const char* name, video::IImage* image)
{
	video::IVideoDriver* driver = Device->getVideoDriver();
	// Twice the raw pixel size plus 4096 bytes of headroom for the encoded file.
	std::vector<u8> buffer(image->getImageDataSizeInBytes() * 2 + 4096);
	io::IWriteFile* file = Device->getFileSystem()->createMemoryWriteFile(
	    buffer.data(), (s32)buffer.size(), name, false);
	if (file)
	{
		// The image writer is chosen by the extension of the memory file's name, such as ".png".
		// getPos() is the number of bytes written. If writing fails, nothing is embedded, but the
		// driver texture is still added.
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
	// Eight cells per side: 64 gives 8-pixel cells and 128 gives 16. size must be at least 8, or
	// cell is 0 and the divisions below fail.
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
			// Distance is normalised so the middle of an edge is 1 and a corner is about 1.41.
			const f32 dx = ((f32)x - centre) / centre;
			const f32 dy = ((f32)y - centre) / centre;
			// The centre is 1.0 (level 255). Brightness falls to 0.2 (level 51) at the edge
			// middles and is clamped at 0.2 in the corners, where 1 - 0.8 * 1.41 is negative.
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
		// Dividing by size - 1 makes row 0 exactly top and the last row exactly bottom. A size of
		// 1 would divide zero by zero.
		const video::SColor row = mix(top, bottom, (f32)y / (f32)(size - 1));
		for (u32 x = 0; x < size; ++x)
			image->setPixel(x, y, row);
	}
	return image;
}

video::IImage* CDemoDocument::createOrb(u32 size)
{
	video::IImage* image =
	    Device->getVideoDriver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(size, size));
	const f32 centre = (f32)size * 0.5f;
	for (u32 y = 0; y < size; ++y)
		for (u32 x = 0; x < size; ++x)
		{
			// The + 0.5 samples pixel centres, so the orb is symmetric on an even size.
			const f32 dx = ((f32)x + 0.5f - centre) / centre;
			const f32 dy = ((f32)y + 0.5f - centre) / centre;
			const f32 fade = core::clamp(1.f - sqrtf(dx * dx + dy * dy), 0.f, 1.f);
			// Squaring the linear fade softens the falloff. At half the radius, light is 0.25 and
			// red is 63; beyond the radius every pixel is black.
			const f32 light = fade * fade;
			image->setPixel(x, y,
			                video::SColor(255, (u32)(255.f * light), (u32)(235.f * light),
			                              (u32)(190.f * light)));
		}
	return image;
}

CDravel2DOverlayNode* CDemoDocument::addTextOverlay(scene::ISceneManager* smgr, s32 id,
                                                    const core::rectf& placement, const char* text,
                                                    const char* font)
{
	CDravel2DOverlayNode* overlay =
	    new CDravel2DOverlayNode(smgr->getRootSceneNode(), smgr, id, Device->getGUIEnvironment(),
	                             Device->getCursorControl());
	// The rect's corners become left, top, width and height fractions. rectf(0.02, 0.02, 0.3, 0.1)
	// gives left 0.02, top 0.02, width 0.28 and height 0.08.
	overlay->setFractionPlacement(placement.UpperLeftCorner.X, placement.UpperLeftCorner.Y,
	                              placement.getWidth(), placement.getHeight());
	overlay->setBackgroundColor(video::SColor(160, 10, 14, 30));
	overlay->setDrawText(true);
	overlay->setText(text);
	overlay->setTextColor(video::SColor(255, 255, 250, 230));
	overlay->setFontDescription(font);
	// The returned pointer relies on the root scene node holding the overlay; the caller gets no
	// reference to drop.
	overlay->drop();
	return overlay;
}

void CDemoDocument::addOverlays(scene::ISceneManager* smgr)
{
	// The click count, in a large generated font.
	addTextOverlay(smgr, CounterId, core::rectf(0.02f, 0.02f, 0.3f, 0.1f), "Clicks: 0",
	               "#fnt_24;Default;Arial;Normal;Normal;False")
	    ->setName("Counter");

	// What the visitor can do; it lightens under the pointer.
	CDravel2DOverlayNode* help =
	    addTextOverlay(smgr, 51, core::rectf(0.02f, 0.92f, 0.98f, 0.98f),
	                   "Click the blocks - arrow keys or W/A/S/D walk - Tab: the gallery",
	                   "#fnt_12;Default;Arial;Normal;Normal;False");
	help->setName("Help");
	// Hovering swaps in the hover background and text colours set below.
	help->setHoverAnimate(true);
	help->setHoverBackgroundColor(true, video::SColor(200, 60, 80, 140));
	help->setHoverTextColor(true, video::SColor(255, 255, 255, 255));

	// Shown while the visitor stands near the pedestal.
	CDravel2DOverlayNode* message =
	    addTextOverlay(smgr, MessageId, core::rectf(0.2f, 0.13f, 0.8f, 0.2f),
	                   "The spinner above hides when clicked; the lamp brings it back",
	                   "#fnt_14;Default;Arial;Normal;Normal;False");
	message->setName("Message");
	// Hidden until the pedestal's enter-radius animator shows it.
	message->setVisible(false);
}

void CDemoDocument::addInteraction(scene::ISceneManager* smgr)
{
	// A click on a block turns it a quarter, clicks and counts.
	for (s32 id = 10; id < 17; ++id)
	{
		// Ids 10 to 16 are the seven blocks from addBlocks; a missing id is skipped.
		scene::ISceneNode* block = smgr->getSceneNodeFromId(id);
		if (!block)
			continue;
		CTNActionChangeSceneNodeRotation* turn = new CTNActionChangeSceneNodeRotation();
		turn->Mode = CTNActionChangeSceneNodeRotation::RotateBy;
		turn->Target.UseCurrentNode = true;
		// With RotateBy, each click adds 90 degrees about y to the current rotation, animated over
		// 400 ms.
		turn->Rotation = core::vector3df(0.f, 90.f, 0.f);
		turn->Animated = true;
		turn->TimeMs = 400;
		CTNActionHandler* list = listOf({turn, playClick()});
		countClick(list);
		// Blocks stand in the world the occlusion test looks at, where a hit on a block's
		// triangles would be compared with the same surface found again. Their boxes are
		// the blocks themselves, and a box is compared by its near side, so a block in
		// front of another takes the click and the one behind does not.
		onClick(smgr, block, list, true);
	}

	// A click on the spinner hides it; the lamp's timer shows it again and blinks the
	// glow every three seconds.
	if (scene::ISceneNode* spinner = smgr->getSceneNodeFromId(SpinnerId))
	{
		CTNActionHandler* list =
		    listOf({visibility(-1, CTNActionMakeSceneNodeInvisible::MakeInvisible), playClick()});
		countClick(list);
		onClick(smgr, spinner, list);
	}
	if (scene::ISceneNode* lamp = smgr->getSceneNodeFromName("Lamp"))
	{
		CDravelAnimatorTimer* timer = new CDravelAnimatorTimer(smgr);
		// Every 3000 ms the spinner is shown again, which changes nothing if it is already
		// visible, and the glow flips. The glow is therefore on for 3 s and off for 3 s.
		timer->setInterval(3000);
		CTNActionHandler* list =
		    listOf({visibility(SpinnerId, CTNActionMakeSceneNodeInvisible::MakeVisible),
		            visibility(GlowId, CTNActionMakeSceneNodeInvisible::ToggleVisibility)});
		timer->setActionList(list);
		list->drop();
		lamp->addAnimator(timer);
		timer->drop();
	}

	// Walking up to the pedestal shows the message, walking away hides it.
	if (scene::ISceneNode* pedestal = smgr->getSceneNodeFromName("Pedestal"))
	{
		const struct
		{
			u32 When;
			CTNActionHandler* List;
		} proximity[2] = {
		    {CDravelAnimatorOnCollide::ET_ENTERS_RADIUS,
		     listOf({visibility(MessageId, CTNActionMakeSceneNodeInvisible::MakeVisible),
		             playClick()})},
		    {CDravelAnimatorOnCollide::ET_LEAVES_RADIUS,
		     listOf({visibility(MessageId, CTNActionMakeSceneNodeInvisible::MakeInvisible)})},
		};
		for (const auto& p : proximity)
		{
			// Two animators on the pedestal share the 6-unit radius around the active camera. One
			// fires on entering and the other on leaving. Each list is dropped after the animator
			// takes it.
			CDravelAnimatorOnCollide* near = new CDravelAnimatorOnCollide(smgr);
			near->setNearToWhat(CDravelAnimatorOnCollide::ENT_ACTIVE_CAMERA);
			near->setTriggeredWhen(p.When);
			near->setDistance(6.f);
			near->setActionList(p.List);
			p.List->drop();
			pedestal->addAnimator(near);
			near->drop();
		}
	}

	// Tab (none of the walking keys) goes to the gallery.
	if (scene::ISceneNode* floor = smgr->getSceneNodeFromName("Floor"))
		onKey(smgr, floor, KEY_TAB, listOf({switchTo("Gallery")}));
}

void CDemoDocument::buildGallery(CDravel3DScene* scene)
{
	scene->setName("Gallery");
	scene->setBackgroundColor(video::SColor(255, 24, 32, 64));
	// The gallery's node ids 60 to 65 live in its own scene manager.
	const core::vector3df eye(0.f, 3.f, -12.f);
	const core::vector3df middle(0.f, 2.f, 0.f);
	scene->setDefaultView(eye, middle);
	scene::ISceneManager* smgr = scene->getSceneManager();
	video::IVideoDriver* driver = Device->getVideoDriver();

	// The courtyard's three block textures on large turning blocks in a row.
	const char* textures[3] = {"block_red.png", "block_gold.png", "block_teal.png"};
	scene::IMesh* cube = smgr->getGeometryCreator()->createCubeMesh(core::vector3df(4.f, 4.f, 4.f));
	for (s32 i = 0; i < 3; ++i)
	{
		scene::SMesh* copy = smgr->getMeshManipulator()->createMeshCopy(cube);
		copy->getMeshBuffer(0)->getMaterial().Lighting = false;
		// Reuses the textures the courtyard registered in the driver; nothing new is embedded for
		// them.
		copy->getMeshBuffer(0)->getMaterial().setTexture(0, driver->findTexture(textures[i]));
		CDravelMeshSceneNode* block =
		    new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 60 + i,
		                             core::vector3df(6.f * (f32)(i - 1), 2.f, 0.f));
		block->setName((core::stringc("Gallery block ") + core::stringc(i + 1)).c_str());
		block->setOwnedMesh(copy);
		copy->drop();
		CDravelAnimatorRotation* spin =
		    new CDravelAnimatorRotation(0, core::vector3df(0.f, 0.3f * (f32)(i + 1), 0.f));
		block->addAnimator(spin);
		spin->drop();
		// Only the middle block carries the Tab key animator that switches back to the courtyard.
		if (i == 1)
			onKey(smgr, block, KEY_TAB, listOf({switchTo("Courtyard")}));
		block->drop();
	}
	cube->drop();

	CDravelCameraSceneNode* camera =
	    new CDravelCameraSceneNode(0, smgr->getRootSceneNode(), smgr, 64, eye, middle);
	camera->setName("Gallery camera");
	camera->setNearValue(0.2f);
	camera->setFarValue(200.f);
	camera->setActive(true);
	camera->drop();

	addTextOverlay(smgr, 65, core::rectf(0.02f, 0.92f, 0.98f, 0.98f),
	               "The gallery - Tab: back to the courtyard",
	               "#fnt_12;Default;Arial;Normal;Normal;False")
	    ->setName("Gallery help");
}
