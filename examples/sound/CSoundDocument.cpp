/*
 * Builds a one-scene document, a garden with a fountain and a tree that a bird circles, on a
 * null-driver device and writes it through the serializer. write gives the scene its own empty
 * scene manager, fills it through buildGarden (lawn, fountain, tree and bird, camera, overlays),
 * then embeds the two synthesised sounds under the names the sound nodes were given. Meshes come
 * from the geometry creator, are coloured once per vertex by shade, merged by combine and placed
 * by addSolid. Every material is unlit and no lights are added.
 */
#include "CSoundDocument.h"
#include "CSoundSynthesis.h"

#include "behaviours/CDravelAnimatorCameraFPS.h"
#include "behaviours/CDravelAnimatorCollisionResponse.h"
#include "behaviours/CDravelAnimatorFlyCircle.h"
#include "behaviours/CDravelAnimatorRotation.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "format/CDravelSerializer.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravel3DSoundSceneNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"

#include <initializer_list>
#include <vector>

using namespace irr;

// The fountain's sound point; addFountain stands the fountain on the lawn directly below it, at
// (0, 0, 12).
const core::vector3df CSoundDocument::FountainSound(0.f, 2.5f, 12.f);
// Shared by the scene's default view and the camera, so both start looking the same way.
const core::vector3df CSoundDocument::CameraPosition(0.f, 4.f, -30.f);
const core::vector3df CSoundDocument::CameraTarget(0.f, 3.f, 12.f);

namespace
{
// Each name is both the embedded file's name in write and the file a sound node plays, so the two
// must stay equal.
const char* const FountainSoundName = "fountain.wav";
const char* const BirdSoundName = "bird.wav";
//! Half the side of the lawn.
const f32 LawnHalf = 40.f;
const core::vector3df TreePosition(-12.f, 0.f, 22.f);
//! Where the sun stands, for the shading baked into the vertex colours.
const core::vector3df SunDirection = core::vector3df(0.4f, 1.f, -0.6f).normalize();

//! Unlit surfaces shaded once by their normals: the garden needs no lights.
void shade(scene::IMesh* mesh, video::SColor colour)
{
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		// Every buffer is set unlit, even one skipped below for having other vertices.
		buffer->getMaterial().Lighting = false;
		video::S3DVertex* vertices = (video::S3DVertex*)buffer->getVertices();
		if (buffer->getVertexType() != video::EVT_STANDARD)
			continue;
		for (u32 v = 0; v < buffer->getVertexCount(); ++v)
		{
			// Light runs from 0.55 for faces turned away to 1 facing the sun; an upward normal
			// gives 0.55 + 0.45 * 0.811 = 0.915, turning stone red 170 into 155.
			const f32 light =
			    0.55f + 0.45f * core::max_(0.f, vertices[v].Normal.dotProduct(SunDirection));
			// Alpha is forced to 255 whatever the colour passed in.
			vertices[v].Color =
			    video::SColor(255, (u32)(light * colour.getRed()), (u32)(light * colour.getGreen()),
			                  (u32)(light * colour.getBlue()));
		}
	}
}

//! A mesh from the geometry creator, shaded in one colour and moved by the offset.
scene::IMesh* createShaded(scene::ISceneManager* smgr, scene::IMesh* mesh, video::SColor colour,
                           const core::vector3df& offset = core::vector3df())
{
	shade(mesh, colour);
	// A zero offset skips the transform, leaving the mesh where the creator made it.
	if (offset != core::vector3df())
	{
		core::matrix4 move;
		move.setTranslation(offset);
		smgr->getMeshManipulator()->transform(mesh, move);
	}
	// Marks the buffers changed after their vertices were rewritten.
	mesh->setDirty();
	return mesh;
}

//! Appends the meshes' buffers to one mesh (which grabs them).
scene::SMesh* combine(std::initializer_list<scene::IMesh*> parts)
{
	// The whole grabs each part's buffers, so dropping the part releases only the creator's mesh;
	// the result carries one reference for the caller.
	scene::SMesh* whole = new scene::SMesh();
	for (scene::IMesh* part : parts)
	{
		for (u32 b = 0; b < part->getMeshBufferCount(); ++b)
			whole->addMeshBuffer(part->getMeshBuffer(b));
		part->drop();
	}
	// The box is computed from the added buffers, which already sit at their offsets.
	whole->recalculateBoundingBox();
	return whole;
}

//! Adds a sound node that plays the file at its parent's place.
CDravel3DSoundSceneNode* addSound(scene::ISceneManager* smgr, scene::ISceneNode* parent, s32 id,
                                  const char* name, const char* file,
                                  const core::vector3df& position)
{
	// The position is relative to the parent; after the drop the returned pointer is not one the
	// caller must drop.
	CDravel3DSoundSceneNode* sound = new CDravel3DSoundSceneNode(parent, smgr, id, 0);
	sound->setName(name);
	sound->setPosition(position);
	sound->setSoundFileName(file);
	sound->drop();
	return sound;
}
} // namespace

CSoundDocument::CSoundDocument()
{
	SIrrlichtCreationParameters p;
	// Null driver, no logging; Document is made only when the device exists, and write returns
	// false otherwise.
	p.DriverType = video::EDT_NULL;
	p.LoggingLevel = ELL_NONE;
	Device = createDeviceEx(p);
	Document = Device ? new CDravelDocument(Device, 0) : 0;
}

CSoundDocument::~CSoundDocument()
{
	// The document was made on the device, so it is released first.
	if (Document)
		Document->drop();
	if (Device)
		Device->drop();
}

bool CSoundDocument::write(const std::string& path)
{
	if (!Document)
		return false;
	SDocumentSettings settings;
	settings.Caption = "Tenvara Sound Garden";
	Document->setSettings(settings);

	// false gives an empty manager; the scene takes it and this reference is dropped.
	scene::ISceneManager* smgr = Device->getSceneManager()->createNewSceneManager(false);
	CDravel3DScene* garden = new CDravel3DScene(smgr);
	smgr->drop();
	buildGarden(garden);
	Document->addScene(garden);
	garden->drop();
	// The garden is the only scene, so index 0.
	Document->setStartSceneIndex(0);

	// Embedded after the scene is built, under the names set on the sound nodes in addFountain and
	// addTreeAndBird.
	const std::vector<u8> fountain = CSoundSynthesis::createFountainLoop();
	Document->addEmbeddedFile(CDravelDocument::EEK_SOUND, FountainSoundName, fountain.data(),
	                          (u32)fountain.size());
	const std::vector<u8> bird = CSoundSynthesis::createBirdSong();
	Document->addEmbeddedFile(CDravelDocument::EEK_SOUND, BirdSoundName, bird.data(),
	                          (u32)bird.size());

	CDravelSerializer* writer = new CDravelSerializer();
	Document->save(writer);
	const bool saved = writer->saveToFile(path);
	writer->drop();
	return saved;
}

void CSoundDocument::buildGarden(CDravel3DScene* scene)
{
	scene->setName("Garden");
	scene->setBackgroundColor(video::SColor(255, 150, 190, 230));
	// Same position and target as the camera made in addCamera.
	scene->setDefaultView(CameraPosition, CameraTarget);
	scene::ISceneManager* smgr = scene->getSceneManager();
	addLawn(smgr);
	addFountain(smgr);
	addTreeAndBird(smgr);
	addCamera(smgr);
	addOverlays(smgr);
}

scene::ISceneNode* CSoundDocument::addSolid(scene::ISceneManager* smgr, scene::ISceneNode* parent,
                                            s32 id, const char* name, scene::IMesh* mesh,
                                            const core::vector3df& position, bool collision)
{
	// A null parent means the scene's root; the returned pointer stays with the parent, and the
	// caller still drops its own mesh reference afterwards.
	CDravelMeshSceneNode* node =
	    new CDravelMeshSceneNode(0, parent ? parent : smgr->getRootSceneNode(), smgr, id, position);
	node->setName(name);
	node->setOwnedMesh(mesh);
	node->setCollision(collision);
	node->drop();
	return node;
}

void CSoundDocument::addLawn(scene::ISceneManager* smgr)
{
	// Tiles of two greens, so that the visitor sees the ground pass while walking.
	scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
	// Sixteen tiles a side, 5 units each (80 / 16): tile (0, 0) covers x and z from -40 to -35 in
	// the first green, and colours alternate like a chessboard.
	const u32 tiles = 16;
	const f32 side = 2.f * LawnHalf / (f32)tiles;
	const video::SColor greens[2] = {video::SColor(255, 92, 150, 70),
	                                 video::SColor(255, 80, 132, 60)};
	for (u32 row = 0; row < tiles; ++row)
		for (u32 column = 0; column < tiles; ++column)
		{
			const f32 x = -LawnHalf + side * (f32)column;
			const f32 z = -LawnHalf + side * (f32)row;
			const video::SColor colour = greens[(row + column) % 2];
			// 256 tiles with 4 vertices each make 1024 vertices, well inside the 16-bit index
			// range.
			const u16 first = (u16)buffer->Vertices.size();
			// Corners go (0,0), (0,1), (1,1), (1,0) round the tile; indices 0 1 2 and 0 2 3 split
			// it into two triangles, and each corner doubles as texture coordinates, with every
			// normal pointing straight up.
			const f32 corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
			for (const auto& corner : corners)
				buffer->Vertices.push_back(video::S3DVertex(x + corner[0] * side, 0.f,
				                                            z + corner[1] * side, 0.f, 1.f, 0.f,
				                                            colour, corner[0], corner[1]));
			const u16 quad[6] = {0, 1, 2, 0, 2, 3};
			for (u16 index : quad)
				buffer->Indices.push_back((u16)(first + index));
		}
	// The lawn is not passed through shade; its two greens are used as they are.
	buffer->Material.Lighting = false;
	buffer->recalculateBoundingBox();
	scene::SMesh* mesh = new scene::SMesh();
	mesh->addMeshBuffer(buffer);
	buffer->drop();
	mesh->recalculateBoundingBox();
	// Id 1 with collision on, like the fountain and the tree the visitor meets.
	addSolid(smgr, 0, 1, "Lawn", mesh, core::vector3df(), true);
	mesh->drop();
}

void CSoundDocument::addFountain(scene::ISceneManager* smgr)
{
	const scene::IGeometryCreator* make = smgr->getGeometryCreator();
	const video::SColor stone(255, 170, 165, 155);
	const video::SColor water(255, 90, 150, 220);
	// A wide basin of water, a column in it and a bowl on top that the water falls from.
	scene::SMesh* fountain = combine({
	    createShaded(smgr, make->createCylinderMesh(4.f, 1.2f, 24, stone, true), stone),
	    createShaded(smgr, make->createCylinderMesh(3.6f, 0.1f, 24, water, true), water,
	                 core::vector3df(0.f, 1.15f, 0.f)),
	    createShaded(smgr, make->createCylinderMesh(0.45f, 3.f, 12, stone, true), stone),
	    createShaded(smgr, make->createConeMesh(1.6f, -0.8f, 16, stone, stone), stone,
	                 core::vector3df(0.f, 3.4f, 0.f)),
	    createShaded(smgr, make->createSphereMesh(0.7f, 12, 8), water,
	                 core::vector3df(0.f, 3.5f, 0.f)),
	});
	// Foot is (0, 0, 12), so the sound offset FountainSound - foot is (0, 2.5, 0) above the node,
	// which puts it at FountainSound in the world.
	const core::vector3df foot(FountainSound.X, 0.f, FountainSound.Z);
	scene::ISceneNode* node = addSolid(smgr, 0, 10, "Fountain", fountain, foot, true);
	fountain->drop();

	// The splashing, from the middle of the fountain: full up to 2.5 units away and
	// falling with the distance beyond.
	CDravel3DSoundSceneNode* splash =
	    addSound(smgr, node, 11, "Splashing", FountainSoundName, FountainSound - foot);
	// Looping: the splashing never stops.
	splash->setPlayMode(CDravel3DSoundSceneNode::EPM_LOOPING);
	splash->setDistances(2.5f, 500.f);
	splash->setVolume(1.f);
}

void CSoundDocument::addTreeAndBird(scene::ISceneManager* smgr)
{
	const scene::IGeometryCreator* make = smgr->getGeometryCreator();
	const video::SColor bark(255, 110, 80, 50);
	const video::SColor leaves(255, 50, 110, 45);
	scene::SMesh* tree = combine({
	    createShaded(smgr, make->createCylinderMesh(0.5f, 6.f, 10, bark, true), bark),
	    createShaded(smgr, make->createSphereMesh(3.f, 16, 12), leaves,
	                 core::vector3df(0.f, 7.f, 0.f)),
	});
	// Trunk 6 high and crown radius 3 centred at 7, so the crown reaches from 4 to 10 above the
	// ground.
	addSolid(smgr, 0, 20, "Tree", tree, TreePosition, true);
	tree->drop();

	// A yellow bird with dark wings, flying round the crown of the tree.
	const video::SColor feathers(255, 240, 200, 40);
	const video::SColor wings(255, 90, 70, 40);
	scene::SMesh* bird = combine({
	    createShaded(smgr, make->createSphereMesh(0.8f, 10, 8), feathers),
	    createShaded(smgr, make->createSphereMesh(0.5f, 8, 6), feathers,
	                 core::vector3df(0.f, 0.3f, 0.9f)),
	    createShaded(smgr, make->createCubeMesh(core::vector3df(3.6f, 0.16f, 0.8f)), wings),
	});
	// Centre (-12, 11.5, 22) is 1.5 above the crown; the bird starts 5 along X from it, already on
	// the circle of radius 5 it flies.
	const core::vector3df centre = TreePosition + core::vector3df(0.f, 11.5f, 0.f);
	scene::ISceneNode* flier =
	    addSolid(smgr, 0, 21, "Bird", bird, centre + core::vector3df(5.f, 0.f, 0.f), false);
	bird->drop();
	CDravelAnimatorFlyCircle* circle =
	    new CDravelAnimatorFlyCircle(0, centre, 5.f, 0.0012f, core::vector3df(0.f, 1.f, 0.f));
	flier->addAnimator(circle);
	circle->drop();

	// The song, from the bird wherever it flies: once every one and a half to four and a
	// half seconds.
	CDravel3DSoundSceneNode* song =
	    addSound(smgr, flier, 22, "Song", BirdSoundName, core::vector3df());
	song->setPlayMode(CDravel3DSoundSceneNode::EPM_RANDOM);
	song->setIntervals(1500, 4500);
	song->setDistances(4.f, 500.f);
	song->setVolume(0.9f);
}

void CSoundDocument::addCamera(scene::ISceneManager* smgr)
{
	CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(0, smgr->getRootSceneNode(), smgr,
	                                                            3, CameraPosition, CameraTarget);
	camera->setName("Camera");
	camera->setNearValue(0.2f);
	camera->setFarValue(500.f);
	camera->setActive(true);

	// Arrow keys or W/A/S/D walk, dragging with the left button looks around.
	CDravelAnimatorCameraFPS* walk = new CDravelAnimatorCameraFPS(smgr, 0);
	walk->setMoveSpeed(0.01f);
	walk->setRotateSpeed(200.f);
	// With vertical movement off, walking stays level even while looking up or down.
	walk->setVerticalMovement(false);
	walk->setLookOnlyWhenMouseDown(true);
	camera->addAnimator(walk);
	walk->drop();

	// The visitor stands on the lawn with the eyes 3.25 above it and is stopped by the
	// fountain and the tree.
	CDravelAnimatorCollisionResponse* body = new CDravelAnimatorCollisionResponse(smgr);
	// The ellipsoid's half-height 1.75 resting on the lawn puts its centre at 1.75, and the 1.5
	// translation gives the eyes' 3.25; starting at y 4, gravity of -0.05 settles the camera 0.75
	// down onto the lawn.
	body->setEllipsoidRadius(core::vector3df(1.f, 1.75f, 1.f));
	body->setEllipsoidTranslation(core::vector3df(0.f, 1.5f, 0.f));
	body->setGravity(core::vector3df(0.f, -0.05f, 0.f));
	camera->addAnimator(body);
	body->drop();
	camera->drop();
}

void CSoundDocument::addTextOverlay(scene::ISceneManager* smgr, s32 id, const char* name,
                                    const core::rectf& placement, const char* text,
                                    const char* font)
{
	CDravel2DOverlayNode* overlay =
	    new CDravel2DOverlayNode(smgr->getRootSceneNode(), smgr, id, Device->getGUIEnvironment(),
	                             Device->getCursorControl());
	overlay->setName(name);
	// The rect is (left, top, right, bottom) and is passed on as left, top, width and height: the
	// title's (0.02, 0.02, 0.6, 0.09) becomes width 0.58 and height 0.07.
	overlay->setFractionPlacement(placement.UpperLeftCorner.X, placement.UpperLeftCorner.Y,
	                              placement.getWidth(), placement.getHeight());
	// Every overlay shares this dark, partly transparent backing (alpha 160) and near-white text.
	overlay->setBackgroundColor(video::SColor(160, 10, 24, 20));
	overlay->setDrawText(true);
	overlay->setText(text);
	overlay->setTextColor(video::SColor(255, 250, 250, 230));
	overlay->setFontDescription(font);
	overlay->drop();
}

void CSoundDocument::addOverlays(scene::ISceneManager* smgr)
{
	// Ids 50 to 52; the help and listen lines stack at 0.86 to 0.92 and 0.92 to 0.98.
	addTextOverlay(smgr, 50, "Title", core::rectf(0.02f, 0.02f, 0.6f, 0.09f), "Sound garden",
	               "#fnt_20;Default;Arial;Normal;Normal;False");
	addTextOverlay(smgr, 51, "Help", core::rectf(0.02f, 0.86f, 0.98f, 0.92f),
	               "Arrow keys or W/A/S/D walk, dragging with the left button looks round.",
	               "#fnt_12;Default;Arial;Normal;Normal;False");
	addTextOverlay(smgr, 52, "Listen", core::rectf(0.02f, 0.92f, 0.98f, 0.98f),
	               "Hear the fountain grow louder as you near it, and the bird sing as it flies.",
	               "#fnt_12;Default;Arial;Normal;Normal;False");
}
