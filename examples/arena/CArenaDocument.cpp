/*
 * Builds the arena as a document in memory and saves it through the program's serializer. A
 * null-driver device supplies the scene managers, geometry tools, image writer and GUI environment
 * the nodes need, without opening a window. write creates one 3D scene and fills it through
 * buildArena in a fixed order: floor, walls and crates, hidden bullet models, fighters, camera,
 * then overlays. It then saves the document. The anonymous helpers make the action objects and
 * action lists that the fighters and the camera run; each hands its creation reference on to the
 * caller or into a list.
 */
#include "CArenaDocument.h"

#include "actions/CTNActionHandler.h"
#include "actions/CTNActionMakeSceneNodeInvisible.h"
#include "actions/CTNActionSetOrChangeAVariable.h"
#include "actions/CTNActionSetOverlayText.h"
#include "actions/CTNActionShoot.h"
#include "behaviours/CDravelAnimatorCameraFPS.h"
#include "behaviours/CDravelAnimatorCollisionResponse.h"
#include "behaviours/CDravelAnimatorGameAI.h"
#include "behaviours/CDravelAnimatorOnKeyPress.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "format/CDravelSerializer.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"

#include <initializer_list>
#include <vector>

using namespace irr;

namespace
{
// The visitor starts near the south wall, looking between the fighters.
const core::vector3df CameraPosition(0.f, 3.25f, -22.f);
// The target lies ahead in +Z and below the eye, so the view starts tilted slightly down towards
// the fighters at z 4.
const core::vector3df CameraTarget(0.f, 2.f, 4.f);
//! Half the side of the floor; the walls stand on its edges.
const f32 FloorHalf = 30.f;
// Four units high, above the three units of the fighters and crates.
const f32 WallHeight = 4.f;

//! A list of the actions, which it takes over; one reference for the caller.
CTNActionHandler* listOf(std::initializer_list<ITNAction*> actions)
{
	CTNActionHandler* list = new CTNActionHandler();
	for (ITNAction* action : actions)
	{
		list->addAction(action);
		// Each action is dropped right after it is added, so callers pass freshly created actions
		// and must not drop them again; the returned list carries one reference the caller must
		// drop or hand on.
		action->drop();
	}
	return list;
}

ITNAction* hideCurrentNode()
{
	CTNActionMakeSceneNodeInvisible* action = new CTNActionMakeSceneNodeInvisible();
	action->Mode = CTNActionMakeSceneNodeInvisible::MakeInvisible;
	action->Target.UseCurrentNode = true;
	return action;
}

ITNAction* show(s32 nodeId)
{
	CTNActionMakeSceneNodeInvisible* action = new CTNActionMakeSceneNodeInvisible();
	action->Mode = CTNActionMakeSceneNodeInvisible::MakeVisible;
	action->Target.NodeId = nodeId;
	return action;
}

ITNAction* overlayText(s32 overlayId, const char* text)
{
	CTNActionSetOverlayText* action = new CTNActionSetOverlayText();
	action->Overlay.NodeId = overlayId;
	action->Text = text;
	return action;
}

ITNAction* addOne(const char* variable)
{
	CTNActionSetOrChangeAVariable* action = new CTNActionSetOrChangeAVariable();
	action->VariableName = variable;
	action->Operation = CTNActionSetOrChangeAVariable::Add;
	// The value is text; adding "1" on every run makes the variable a running count.
	action->Value = "1";
	return action;
}

//! A shot that flies a clone of the bullet node along the shooter's line.
ITNAction* shootBullet(s32 bulletId, f32 speed, s32 damage, f32 range)
{
	CTNActionShoot* action = new CTNActionShoot();
	action->Bullet = 1;
	action->BulletNodeId = bulletId;
	action->BulletSpeed = speed;
	action->Damage = damage;
	action->WeaponRange = range;
	return action;
}

//! An unlit box of one colour with its corners at low and high; one reference for the
//! caller.
scene::IMesh* createBox(scene::ISceneManager* smgr, const core::vector3df& low,
                        const core::vector3df& high, video::SColor colour)
{
	// The cube is made with size high - low and then moved by the midpoint. Example: low (-1,0,-1)
	// and high (1,3,1) give size (2,3,2) and a shift of (0,1.5,0), so the corners land on low and
	// high.
	scene::IMesh* box = smgr->getGeometryCreator()->createCubeMesh(high - low);
	smgr->getMeshManipulator()->setVertexColors(box, colour);
	core::matrix4 place;
	place.setTranslation((low + high) * 0.5f);
	smgr->getMeshManipulator()->transform(box, place);
	// Lighting is off in every buffer, so the vertex colours show as given even though the scene
	// has no lights.
	for (u32 i = 0; i < box->getMeshBufferCount(); ++i)
		box->getMeshBuffer(i)->getMaterial().Lighting = false;
	return box;
}

//! A document mesh node holding the mesh; collision makes it part of the world that
//! stops the visitor and the shots.
CDravelMeshSceneNode* addMeshNode(scene::ISceneManager* smgr, s32 id, const char* name,
                                  scene::IMesh* mesh, const core::vector3df& position,
                                  bool collision)
{
	CDravelMeshSceneNode* node =
	    new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, id, position);
	node->setName(name);
	node->setOwnedMesh(mesh);
	node->setCollision(collision);
	// Only the creation reference is dropped here; callers use the returned pointer for further
	// setup and must not drop it.
	node->drop();
	return node;
}

//! Runs the list (taken over) when the key or button goes down.
void onKey(scene::ISceneManager* smgr, scene::ISceneNode* node, u32 keyCode, CTNActionHandler* list)
{
	CDravelAnimatorOnKeyPress* press = new CDravelAnimatorOnKeyPress(smgr);
	press->setKeyCode(keyCode);
	press->setKeyEvent(CDravelAnimatorOnKeyPress::EKE_PRESSED_DOWN);
	press->setActionList(list);
	// The animator is given the list before the list's own reference is dropped; the animator
	// itself is dropped the same way after addAnimator.
	list->drop();
	node->addAnimator(press);
	press->drop();
}
} // namespace

CArenaDocument::CArenaDocument()
{
	SIrrlichtCreationParameters p;
	// The null driver builds scenes, images and textures without a window, so the document can be
	// written with no display; logging is switched off.
	p.DriverType = video::EDT_NULL;
	p.LoggingLevel = ELL_NONE;
	Device = createDeviceEx(p);
	// Document stays null when no device could be created, and write then returns false.
	Document = Device ? new CDravelDocument(Device, 0) : 0;
}

CArenaDocument::~CArenaDocument()
{
	if (Document)
		Document->drop();
	if (Device)
		Device->drop();
}

bool CArenaDocument::write(const std::string& path)
{
	if (!Document)
		return false;
	SDocumentSettings settings;
	settings.Caption = "Tenvara Arena";
	Document->setSettings(settings);

	// false: the new scene manager starts empty instead of copying the device's nodes.
	scene::ISceneManager* smgr = Device->getSceneManager()->createNewSceneManager(false);
	CDravel3DScene* arena = new CDravel3DScene(smgr);
	// The scene was given the manager in its constructor, so only the creation reference is let go
	// here.
	smgr->drop();
	buildArena(arena);
	// The arena is built completely before it joins the document. It becomes scene 0, which is the
	// index the start scene names.
	Document->addScene(arena);
	arena->drop();
	Document->setStartSceneIndex(0);

	CDravelSerializer* writer = new CDravelSerializer();
	Document->save(writer);
	// The result reflects only the file write; save has already filled the writer in memory.
	const bool saved = writer->saveToFile(path);
	writer->drop();
	return saved;
}

void CArenaDocument::buildArena(CDravel3DScene* scene)
{
	scene->setName("Arena");
	scene->setBackgroundColor(video::SColor(255, 30, 34, 48));
	scene->setDefaultView(CameraPosition, CameraTarget);
	scene::ISceneManager* smgr = scene->getSceneManager();
	// The static world comes first: floor id 1, walls 2 to 5, crates 6 and 7, then the hidden
	// bullet models 30 to 32.
	addFloor(smgr);
	addWalls(smgr);
	addBulletModels(smgr);
	// Red takes half of blue's damage per hit: blue falls first.
	addFighter(smgr, RedId, "Red", core::vector3df(-12.f, 0.f, 4.f),
	           video::SColor(255, 210, 50, 40), "red", "blue", RedBulletId, 20, RedCountId,
	           "Red is down - blue wins");
	// Each fighter passes the damage its own bullets deal. Red's 20 against blue's health of 100
	// fells blue after 5 hits, while blue's 10 needs 10 hits to fell red.
	addFighter(smgr, BlueId, "Blue", core::vector3df(12.f, 0.f, 4.f),
	           video::SColor(255, 40, 80, 220), "blue", "red", BlueBulletId, 10, BlueCountId,
	           "Blue is down - red wins");
	addCamera(smgr);
	addOverlays(smgr);
}

void CArenaDocument::addFloor(scene::ISceneManager* smgr)
{
	video::IImage* image =
	    createChecker(128, video::SColor(255, 150, 140, 120), video::SColor(255, 100, 95, 85));
	// The texture is registered with the driver and also embedded in the document as
	// arena_floor.png, so the saved file carries its own floor image.
	video::ITexture* checker = addTexture("arena_floor.png", image);
	image->drop();
	// The slab spans -30..30 in x and z with its top face at y 0, where the walls start. White
	// vertex colours leave the checker's own colours unchanged.
	scene::IMesh* slab =
	    createBox(smgr, core::vector3df(-FloorHalf, -1.f, -FloorHalf),
	              core::vector3df(FloorHalf, 0.f, FloorHalf), video::SColor(255, 255, 255, 255));
	slab->getMeshBuffer(0)->getMaterial().setTexture(0, checker);
	// Cells of about two units.
	smgr->getMeshManipulator()->scaleTCoords(slab, core::vector2df(4.f, 4.f));
	// Collision on: the floor is what the visitor's body stands on and what shots strike.
	addMeshNode(smgr, 1, "Floor", slab, core::vector3df(0.f, 0.f, 0.f), true);
	slab->drop();
}

void CArenaDocument::addWalls(scene::ISceneManager* smgr)
{
	const video::SColor stone(255, 120, 110, 100);
	const f32 h = FloorHalf;
	// Each wall is one unit thick and stands just outside a floor edge. North and south run one
	// unit further at each end to close the corners; for example, north spans x -31..31 and z
	// 30..31.
	const struct
	{
		const char* Name;
		core::vector3df Low, High;
	} walls[4] = {
	    {"North wall", core::vector3df(-h - 1.f, 0.f, h),
	     core::vector3df(h + 1.f, WallHeight, h + 1.f)},
	    {"South wall", core::vector3df(-h - 1.f, 0.f, -h - 1.f),
	     core::vector3df(h + 1.f, WallHeight, -h)},
	    {"West wall", core::vector3df(-h - 1.f, 0.f, -h), core::vector3df(-h, WallHeight, h)},
	    {"East wall", core::vector3df(h, 0.f, -h), core::vector3df(h + 1.f, WallHeight, h)},
	};
	// Ids continue from the floor's 1: the four walls take 2 to 5 and the crates 6 and 7.
	s32 id = 2;
	for (const auto& wall : walls)
	{
		scene::IMesh* mesh = createBox(smgr, wall.Low, wall.High, stone);
		addMeshNode(smgr, id++, wall.Name, mesh, core::vector3df(0.f, 0.f, 0.f), true);
		mesh->drop();
	}

	// Two crates to take cover behind, clear of the line between the fighters.
	const video::SColor wood(255, 150, 110, 60);
	const core::vector3df crates[2] = {core::vector3df(4.f, 0.f, 18.f),
	                                   core::vector3df(-18.f, 0.f, -8.f)};
	for (const core::vector3df& at : crates)
	{
		// Unlike the walls, whose boxes carry world coordinates and sit at the node origin, the
		// crate box is built around its own base centre and placed by the node position.
		scene::IMesh* mesh = createBox(smgr, core::vector3df(-1.5f, 0.f, -1.5f),
		                               core::vector3df(1.5f, 3.f, 1.5f), wood);
		addMeshNode(smgr, id++, "Crate", mesh, at, true);
		mesh->drop();
	}
}

void CArenaDocument::addBulletModels(scene::ISceneManager* smgr)
{
	const struct
	{
		s32 Id;
		const char* Name;
		video::SColor Colour;
	} models[3] = {
	    {RedBulletId, "Red bullet", video::SColor(255, 255, 140, 60)},
	    {BlueBulletId, "Blue bullet", video::SColor(255, 90, 200, 255)},
	    {PlayerBulletId, "Player bullet", video::SColor(255, 255, 240, 80)},
	};
	for (const auto& model : models)
	{
		scene::IMesh* mesh =
		    createBox(smgr, core::vector3df(-0.2f), core::vector3df(0.2f), model.Colour);
		// Collision is off and the node is hidden, so the models neither block anything nor show
		// at the origin; they exist only to be cloned.
		addMeshNode(smgr, model.Id, model.Name, mesh, core::vector3df(0.f, 0.f, 0.f), false)
		    ->setVisible(false);
		mesh->drop();
	}
}

void CArenaDocument::addFighter(scene::ISceneManager* smgr, s32 id, const char* name,
                                const core::vector3df& position, video::SColor colour,
                                const char* tag, const char* enemyTag, s32 bulletId, s32 damage,
                                s32 countId, const char* defeat)
{
	// The body and, on the front it turns to its enemy, a light visor.
	scene::SMesh* mesh = new scene::SMesh();
	scene::IMesh* body =
	    createBox(smgr, core::vector3df(-1.f, 0.f, -1.f), core::vector3df(1.f, 3.f, 1.f), colour);
	scene::IMesh* visor =
	    createBox(smgr, core::vector3df(-0.7f, 2.1f, 1.f), core::vector3df(0.7f, 2.6f, 1.3f),
	              video::SColor(255, 240, 240, 220));
	// The two buffers go into one SMesh, so each fighter is a single node; SMesh grabs the
	// buffers, which therefore outlive the dropped box meshes.
	mesh->addMeshBuffer(body->getMeshBuffer(0));
	mesh->addMeshBuffer(visor->getMeshBuffer(0));
	mesh->recalculateBoundingBox();
	body->drop();
	visor->drop();
	// Fighters are not part of the world: they would block their own line of sight.
	CDravelMeshSceneNode* node = addMeshNode(smgr, id, name, mesh, position, false);
	mesh->drop();

	CDravelAnimatorGameAI* character = new CDravelAnimatorGameAI(smgr);
	character->setMode(CDravelAnimatorGameAI::ModeStandStill);
	character->setHealth(100);
	character->setTags(tag);
	character->setAttacksActorsWithTags(enemyTag);
	character->setActivationRadius(80.f);
	// Bullets fly at 0.04 and reach 60 units, the full side of the floor.
	CTNActionHandler* attack = listOf({shootBullet(bulletId, 0.04f, damage, 60.f)});
	character->setActionOnAttack(attack);
	attack->drop();
	// The counter is the tag plus "Hits", so red's is "redHits". The overlay text names it between
	// dollar signs: "Red hit: $redHits$".
	const core::stringc counter = core::stringc(tag) + "Hits";
	const core::stringc countText = core::stringc(name) + " hit: $" + counter + "$";
	CTNActionHandler* hit =
	    listOf({addOne(counter.c_str()), overlayText(countId, countText.c_str())});
	character->setActionOnHit(hit);
	hit->drop();
	// Order in the death list: the fighter hides itself, the message gets its winner text before
	// it is shown, and the fighter's own count overlay ends with "is down".
	CTNActionHandler* die =
	    listOf({hideCurrentNode(), overlayText(MessageId, defeat), show(MessageId),
	            overlayText(countId, (core::stringc(name) + " is down").c_str())});
	character->setActionOnDie(die);
	die->drop();
	node->addAnimator(character);
	character->drop();
}

void CArenaDocument::addCamera(scene::ISceneManager* smgr)
{
	// Same position and target as the scene's default view, under CameraId 40.
	CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(
	    0, smgr->getRootSceneNode(), smgr, CameraId, CameraPosition, CameraTarget);
	camera->setName("Camera");
	camera->setNearValue(0.2f);
	camera->setFarValue(500.f);
	camera->setActive(true);

	// Arrow keys or W/A/S/D walk, dragging with the left button looks around.
	CDravelAnimatorCameraFPS* walk = new CDravelAnimatorCameraFPS(smgr, 0);
	walk->setMoveSpeed(0.008f);
	walk->setRotateSpeed(200.f);
	walk->setVerticalMovement(false);
	// Looking turns only while the left button is held. With vertical movement off, walking stays
	// level, and the gravity below keeps the body on the floor.
	walk->setLookOnlyWhenMouseDown(true);
	camera->addAnimator(walk);
	walk->drop();

	// The visitor's body stands on the floor and is stopped by the walls and crates.
	CDravelAnimatorCollisionResponse* body = new CDravelAnimatorCollisionResponse(smgr);
	// The body is an ellipsoid 2 units wide and 3.5 units tall.
	body->setEllipsoidRadius(core::vector3df(1.f, 1.75f, 1.f));
	body->setEllipsoidTranslation(core::vector3df(0.f, 1.5f, 0.f));
	body->setGravity(core::vector3df(0.f, -0.05f, 0.f));
	camera->addAnimator(body);
	body->drop();

	// The visitor is the player's character: it never moves or attacks by itself, and
	// nobody here attacks its tag.
	CDravelAnimatorGameAI* player = new CDravelAnimatorGameAI(smgr);
	player->setMode(CDravelAnimatorGameAI::ModePlayer);
	player->setTags("player");
	player->setAttacksActorsWithTags("");
	camera->addAnimator(player);
	player->drop();

	// F or the right button shoots along the line of sight: the shot has no node to leave
	// from and the player's character is not attacking.
	const u32 shootKeys[2] = {(u32)KEY_KEY_F, (u32)KEY_RBUTTON};
	for (u32 key : shootKeys)
		onKey(smgr, camera, key, listOf({shootBullet(PlayerBulletId, 0.08f, 25, 100.f)}));
	camera->drop();
}

CDravel2DOverlayNode* CArenaDocument::addTextOverlay(scene::ISceneManager* smgr, s32 id,
                                                     const core::rectf& placement, const char* text,
                                                     const char* font)
{
	CDravel2DOverlayNode* overlay =
	    new CDravel2DOverlayNode(smgr->getRootSceneNode(), smgr, id, Device->getGUIEnvironment(),
	                             Device->getCursorControl());
	// Placement is given as fractions of the view, with the rect's corners turned into x, y, width
	// and height; for example, (0.02,0.02)-(0.3,0.08) gives width 0.28 and height 0.06.
	overlay->setFractionPlacement(placement.UpperLeftCorner.X, placement.UpperLeftCorner.Y,
	                              placement.getWidth(), placement.getHeight());
	overlay->setBackgroundColor(video::SColor(160, 10, 14, 30));
	overlay->setDrawText(true);
	overlay->setText(text);
	overlay->setTextColor(video::SColor(255, 255, 250, 230));
	overlay->setFontDescription(font);
	overlay->drop();
	return overlay;
}

void CArenaDocument::addOverlays(scene::ISceneManager* smgr)
{
	const char* const small = "#fnt_14;Default;Arial;Normal;Normal;False";
	// The starting texts have the same form the hit lists write, with a count of 0.
	addTextOverlay(smgr, RedCountId, core::rectf(0.02f, 0.02f, 0.3f, 0.08f), "Red hit: 0", small)
	    ->setName("Red count");
	addTextOverlay(smgr, BlueCountId, core::rectf(0.7f, 0.02f, 0.98f, 0.08f), "Blue hit: 0", small)
	    ->setName("Blue count");

	// Hidden until a fighter falls. An overlay read with an empty text keeps the built-in
	// font, so it starts with a text of its own.
	CDravel2DOverlayNode* message =
	    addTextOverlay(smgr, MessageId, core::rectf(0.25f, 0.14f, 0.75f, 0.22f), "Fight!",
	                   "#fnt_24;Default;Arial;Normal;Normal;False");
	message->setName("Message");
	message->setAlignment(1);
	message->setVisible(false);

	// A cross in the middle of the view shows where shots go.
	CDravel2DOverlayNode* cross =
	    addTextOverlay(smgr, 54, core::rectf(0.48f, 0.47f, 0.52f, 0.53f), "+", small);
	cross->setName("Crosshair");
	cross->setDrawBackground(false);
	cross->setAlignment(1);

	// A full-width strip along the bottom lists the controls.
	addTextOverlay(smgr, HelpId, core::rectf(0.02f, 0.92f, 0.98f, 0.98f),
	               "F or right button: shoot - arrow keys or W/A/S/D: walk - drag: look - "
	               "Escape: quit",
	               "#fnt_12;Default;Arial;Normal;Normal;False")
	    ->setName("Help");
}

video::ITexture* CArenaDocument::addTexture(const char* name, video::IImage* image)
{
	video::IVideoDriver* driver = Device->getVideoDriver();
	// The buffer allows twice the raw pixel size plus 4096 bytes for the encoded file; a 128 by
	// 128 image at four bytes per pixel gives 65536 * 2 + 4096 = 135168 bytes.
	std::vector<u8> buffer(image->getImageDataSizeInBytes() * 2 + 4096);
	io::IWriteFile* file = Device->getFileSystem()->createMemoryWriteFile(
	    buffer.data(), (s32)buffer.size(), name, false);
	if (file)
	{
		// Only the bytes actually written are embedded, measured by the write position. When
		// encoding fails nothing is embedded, but the texture is still made.
		if (driver->writeImageToFile(image, file))
			Document->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, name, buffer.data(),
			                          (u32)file->getPos());
		file->drop();
	}
	return driver->addTexture(name, image);
}

video::IImage* CArenaDocument::createChecker(u32 size, video::SColor a, video::SColor b)
{
	video::IImage* image =
	    Device->getVideoDriver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(size, size));
	// A size of 128 gives 16-pixel cells, making an 8 by 8 board.
	const u32 cell = size / 8;
	for (u32 y = 0; y < size; ++y)
		for (u32 x = 0; x < size; ++x)
			image->setPixel(x, y, ((x / cell) + (y / cell)) % 2 == 0 ? a : b);
	return image;
}
