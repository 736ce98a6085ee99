#include "CDemoDocument.h"

#include "behaviours/CDravelAnimatorCameraFPS.h"
#include "behaviours/CDravelAnimatorCollisionResponse.h"
#include "behaviours/CDravelAnimatorFlyCircle.h"
#include "behaviours/CDravelAnimatorFollowPath.h"
#include "behaviours/CDravelAnimatorRotation.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "engine/CSkinnedMeshRanges.h"
#include "format/CDravelSerializer.h"
#include "nodes/CDravelAnimatedMeshSceneNode.h"
#include "nodes/CDravelBillboardSceneNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelLightSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelPathSceneNode.h"
#include "nodes/CDravelSkyBoxSceneNode.h"

#include <cmath>
#include <vector>

using namespace irr;

namespace
{
// The visitor starts inside the south wall, looking at the middle of the courtyard.
const core::vector3df CameraPosition(0.f, 4.f, -16.f);
const core::vector3df CameraTarget(0.f, 3.f, 0.f);
//! Half the side of the floor; the walls stand on its edges.
const f32 FloorHalf = 20.f;
const char* const WalkerMeshName = "walker.mesh";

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
	for (const auto& face : faces)
	{
		const u16 first = (u16)buffer->Vertices_Standard.size();
		for (u8 corner : face.Corners)
		{
			const core::vector3df p((corner & 1) ? high.X : low.X, (corner & 2) ? high.Y : low.Y,
			                        (corner & 4) ? high.Z : low.Z);
			scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(joint);
			weight->buffer_id = 0;
			weight->vertex_id = buffer->Vertices_Standard.size();
			weight->strength = 1.f;
			buffer->Vertices_Standard.push_back(
			    video::S3DVertex(p, face.Normal, colour, core::vector2df(0, 0)));
		}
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
	const f32 phases[5] = {0.f, 1.f, 0.f, -1.f, 0.f};
	for (u32 i = 0; i < 5; ++i)
	{
		scene::ISkinnedMesh::SRotationKey* key = mesh->addRotationKey(joint);
		key->frame = lastFrame * (f32)i / 4.f;
		key->rotation = core::quaternion(amplitude * phases[i] * core::DEGTORAD, 0.f, 0.f);
	}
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
	addWalls(smgr);
	addMovers(smgr);
	addWalker(smgr);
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
	const f32 half = FloorHalf;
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
	cube->getMeshBuffer(0)->getMaterial().Lighting = true;
	// A faint glow of their own keeps the faces turned away from the light from going black.
	cube->getMeshBuffer(0)->getMaterial().EmissiveColor = video::SColor(255, 70, 70, 85);
	CDravelMeshSceneNode* spinner = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 30,
	                                                         core::vector3df(0.f, 6.f, 0.f));
	spinner->setName("Spinner");
	spinner->setOwnedMesh(cube);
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
	CDravelBillboardSceneNode* glow = new CDravelBillboardSceneNode(
	    0, smgr->getRootSceneNode(), smgr, 33, lamp, core::dimension2d<f32>(3.f, 3.f),
	    video::SColor(255, 255, 255, 255), video::SColor(255, 255, 255, 255));
	glow->setName("Glow");
	video::SMaterial& material = glow->getMaterial(0);
	material.setTexture(0, orb);
	material.MaterialType = video::EMT_TRANSPARENT_ADD_COLOR;
	material.Lighting = false;
	material.ZWriteEnable = false;
	glow->drop();
}

void CDemoDocument::addWalker(scene::ISceneManager* smgr)
{
	scene::ISkinnedMesh* mesh = createWalkerMesh(smgr);
	smgr->getMeshCache()->addMesh(WalkerMeshName, mesh);
	addSkinnedMeshFile(WalkerMeshName, mesh);

	// A closed walk around the middle, between the blocks and the walls.
	const f32 radius = 14.f;
	const u32 points = 8;
	core::array<core::vector3df> way;
	for (u32 i = 0; i < points; ++i)
	{
		const f32 angle = core::PI * 2.f * (f32)i / (f32)points;
		way.push_back(core::vector3df(radius * cosf(angle), 0.f, radius * sinf(angle)));
	}
	CDravelPathSceneNode* path = new CDravelPathSceneNode(smgr->getRootSceneNode(), smgr, 40);
	path->setName("Walkway");
	path->setPoints(way);
	path->setClosed(true);
	path->drop();

	scene::CDravelAnimatedMeshSceneNode* walker = new scene::CDravelAnimatedMeshSceneNode(
	    smgr->getRootSceneNode(), smgr, 41, way[0], core::vector3df(0, 0, 0),
	    core::vector3df(1, 1, 1), mesh);
	walker->setName("Walker");
	// The named range gives the frames and the pace of the walk.
	io::IAttributes* settings = Device->getFileSystem()->createEmptyAttributes();
	walker->serializeAttributes(settings);
	settings->setAttribute("Animation", "Walk");
	walker->deserializeAttributes(settings);
	settings->drop();
	CDravelAnimatorFollowPath* follow = new CDravelAnimatorFollowPath(smgr);
	follow->setPathToFollow("Walkway");
	follow->setTimeNeeded(30000);
	follow->setLookIntoMovementDirection(true);
	walker->addAnimator(follow);
	follow->drop();
	walker->drop();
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
	camera->setNearValue(0.2f);
	camera->setFarValue(500.f);
	camera->setActive(true);

	// Arrow keys or W/A/S/D walk, space jumps, dragging with the left button looks around.
	CDravelAnimatorCameraFPS* walk = new CDravelAnimatorCameraFPS(smgr, 0);
	walk->setMoveSpeed(0.008f);
	walk->setRotateSpeed(200.f);
	walk->setVerticalMovement(false);
	walk->setLookOnlyWhenMouseDown(true);
	camera->addAnimator(walk);
	walk->drop();

	// The visitor's body: it falls onto the floor, stands there with the eyes 3.25 above
	// it and is stopped by the walls and blocks.
	CDravelAnimatorCollisionResponse* body = new CDravelAnimatorCollisionResponse(smgr);
	body->setEllipsoidRadius(core::vector3df(1.f, 1.75f, 1.f));
	body->setEllipsoidTranslation(core::vector3df(0.f, 1.5f, 0.f));
	body->setGravity(core::vector3df(0.f, -0.05f, 0.f));
	camera->addAnimator(body);
	body->drop();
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

video::IImage* CDemoDocument::createOrb(u32 size)
{
	video::IImage* image =
	    Device->getVideoDriver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(size, size));
	const f32 centre = (f32)size * 0.5f;
	for (u32 y = 0; y < size; ++y)
		for (u32 x = 0; x < size; ++x)
		{
			const f32 dx = ((f32)x + 0.5f - centre) / centre;
			const f32 dy = ((f32)y + 0.5f - centre) / centre;
			const f32 fade = core::clamp(1.f - sqrtf(dx * dx + dy * dy), 0.f, 1.f);
			const f32 light = fade * fade;
			image->setPixel(x, y,
			                video::SColor(255, (u32)(255.f * light), (u32)(235.f * light),
			                              (u32)(190.f * light)));
		}
	return image;
}
