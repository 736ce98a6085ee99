/*
 * Builds a two-scene panorama document in memory on a device with the null driver and writes it
 * through the serializer. write fills the settings, then buildScene runs once per look. Each run
 * makes a new scene manager and panorama scene, paints the cube face by face, and adds a fixed
 * camera, a clickable sign naming the other scene and a help line. Every picture is generated here
 * and passed through addTexture, which both registers it with the driver and embeds its PNG in the
 * document. Each look's files are named after that look.
 */
#include "CPanoramaDocument.h"

#include "actions/CTNActionHandler.h"
#include "actions/CTNActionSwitchToScene.h"
#include "behaviours/CDravelAnimatorCameraFPS.h"
#include "behaviours/CDravelAnimatorOnClick.h"
#include "document/CDravelDocument.h"
#include "document/CDravelPanoramaScene.h"
#include "format/CDravelSerializer.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelHotspotNode.h"
#include "nodes/CDravelMeshSceneNode.h"

#include <cmath>
#include <vector>

using namespace irr;

namespace
{
//! Side length of a face picture and of a sign picture, in pixels.
const u32 FaceSize = 128;
// SignSize is also the hotspot's drawn size in addSign.
const u32 SignSize = 64;
//! The faces of a new panorama cube come in this order: front, left, back, right, top,
//! bottom.
const u32 SideFaces = 4;
// Faces 0 to 3 are the sides and get one to four dots; a material past the bottom face is left
// unpainted.
const u32 TopFace = 4;
const u32 BottomFace = 5;

// Field order is Name, the four gradient colours, the dots, the sign fill and the arrow direction;
// the garden's arrow points right, the tower's left.
const CPanoramaDocument::SLook Garden = {
    "Garden",
    video::SColor(255, 60, 120, 220),
    video::SColor(255, 200, 225, 245),
    video::SColor(255, 110, 170, 80),
    video::SColor(255, 40, 90, 40),
    video::SColor(255, 250, 245, 200),
    video::SColor(255, 240, 140, 30),
    true,
};
const CPanoramaDocument::SLook Tower = {
    "Tower",
    video::SColor(255, 120, 40, 90),
    video::SColor(255, 250, 150, 60),
    video::SColor(255, 120, 90, 80),
    video::SColor(255, 60, 40, 40),
    video::SColor(255, 255, 230, 120),
    video::SColor(255, 30, 190, 170),
    false,
};

video::SColor mix(video::SColor from, video::SColor to, f32 t)
{
	// getInterpolated weights its receiver by t and its argument by 1 - t, so with the receiver
	// set to to the result runs from from at t = 0 to to at t = 1; t = 0.5 gives the halfway
	// colour.
	return to.getInterpolated(from, t);
}

//! A list of the one action, which it takes over; one reference for the caller.
CTNActionHandler* switchTo(const char* scene)
{
	CTNActionSwitchToScene* action = new CTNActionSwitchToScene();
	action->SceneName = scene;
	CTNActionHandler* list = new CTNActionHandler();
	list->addAction(action);
	action->drop();
	return list;
}

//! Whether (x, y), measured from the sign's centre in units of its radius, lies on the
//! arrow: a shaft and a head pointing right.
bool onArrow(f32 x, f32 y)
{
	// The shaft is a bar 0.24 tall from x = -0.55 to 0.1.
	const bool shaft = x > -0.55f && x < 0.1f && fabsf(y) < 0.12f;
	// The head's half-height 0.45 * (0.55 - x) / 0.45 reduces to 0.55 - x: 0.45 at x = 0.1,
	// narrowing to a point at x = 0.55, so the whole arrow spans -0.55 to 0.55 inside the unit
	// disc.
	const bool head = x >= 0.1f && x < 0.55f && fabsf(y) < 0.45f * (0.55f - x) / 0.45f;
	return shaft || head;
}
} // namespace

CPanoramaDocument::CPanoramaDocument()
{
	SIrrlichtCreationParameters p;
	// The null driver opens no window; logging is off so the engine prints nothing while
	// generating.
	p.DriverType = video::EDT_NULL;
	p.LoggingLevel = ELL_NONE;
	Device = createDeviceEx(p);
	// Without a device Document stays null, and write then returns false.
	Document = Device ? new CDravelDocument(Device, 0) : 0;
}

CPanoramaDocument::~CPanoramaDocument()
{
	// The document was made on the device, so it is released first.
	if (Document)
		Document->drop();
	if (Device)
		Device->drop();
}

bool CPanoramaDocument::write(const std::string& path)
{
	if (!Document)
		return false;
	SDocumentSettings settings;
	settings.Caption = "Tenvara Panorama";
	Document->setSettings(settings);

	// The garden's sign stands straight ahead; the tower's a little lower, as if on the
	// parapet.
	buildScene(Garden, core::vector3df(0.f, 0.f, 45.f), "To the tower", Tower.Name);
	buildScene(Tower, core::vector3df(0.f, -15.f, 45.f), "Back to the garden", Garden.Name);
	// Index 0 is the garden, the first scene added.
	Document->setStartSceneIndex(0);

	CDravelSerializer* writer = new CDravelSerializer();
	Document->save(writer);
	// write's result comes from saveToFile alone.
	const bool saved = writer->saveToFile(path);
	writer->drop();
	return saved;
}

void CPanoramaDocument::buildScene(const SLook& look, const core::vector3df& signPosition,
                                   const char* signCaption, const char* nextScene)
{
	// false asks for an empty manager rather than a copy of the device's nodes, so each scene
	// starts with nothing in it.
	scene::ISceneManager* smgr = Device->getSceneManager()->createNewSceneManager(false);
	CDravelPanoramaScene* scene = new CDravelPanoramaScene(smgr);
	// This drops the local reference; smgr is still used below, so it relies on the scene holding
	// its own.
	smgr->drop();
	scene->setName(look.Name);
	scene->setBackgroundColor(look.GroundBottom);
	// Comes before paintCube, which reads the scene's cube node and does nothing when there is
	// none.
	scene->createDefaultContent();
	paintCube(scene, look);
	// Camera, sign and help go into this scene's own manager; the scene joins the document only
	// once complete.
	addCamera(smgr);
	addSign(smgr, look, signPosition, signCaption, nextScene);
	addHelp(smgr, "Drag with the left mouse button to look around - click the round sign");
	Document->addScene(scene);
	scene->drop();
}

void CPanoramaDocument::paintCube(CDravelPanoramaScene* scene, const SLook& look)
{
	CDravelMeshSceneNode* cube = dynamic_cast<CDravelMeshSceneNode*>(scene->getCubeNode());
	// When the cube is missing or not a mesh node the scene gets no face textures and no panorama
	// texture.
	if (!cube)
		return;
	cube->setName("Cube");
	cube->setCollision(false);
	// Garden gives the prefix garden, so its faces are stored as garden_face0.png to
	// garden_face5.png.
	const std::string prefix = core::stringc(look.Name).make_lower().c_str();
	for (u32 face = 0; face < cube->getMaterialCount(); ++face)
	{
		// Face 0 gets one dot and face 3 four; faces 4 and 5 are single colours; an index past 5
		// yields no image and is skipped.
		video::IImage* image = face < SideFaces     ? createSideFace(look, face + 1)
		                       : face == TopFace    ? createPlainFace(look.SkyTop)
		                       : face == BottomFace ? createPlainFace(look.GroundBottom)
		                                            : 0;
		if (!image)
			continue;
		video::ITexture* texture =
		    addTexture(prefix + "_face" + std::to_string(face) + ".png", image);
		// addTexture has made both the texture and the stored PNG, so the image is no longer
		// needed here.
		image->drop();
		video::SMaterial& material = cube->getMaterial(face);
		// Unlit, the faces show their pictures' colours whatever lights the scene has.
		material.Lighting = false;
		material.setTexture(0, texture);
		// No seams where the faces meet.
		material.TextureLayer[0].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
		material.TextureLayer[0].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
	}
	// The front face's texture, whatever face 0 received in the loop, stands for the whole
	// panorama.
	scene->setPanoramaTexture(cube->getMaterial(0).getTexture(0));
}

void CPanoramaDocument::addCamera(scene::ISceneManager* smgr)
{
	// Id 1, at the cube's centre, looking along +Z, where both signs stand at Z 45.
	CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(
	    0, smgr->getRootSceneNode(), smgr, 1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 1));
	camera->setName("Viewer");
	// The signs lie about 45 and 47.4 away (the tower's is 15 lower), well inside 0.1 to 500.
	camera->setNearValue(0.1f);
	camera->setFarValue(500.f);
	camera->setActive(true);

	// The visitor turns while dragging and never moves from the middle of the cube.
	CDravelAnimatorCameraFPS* look = new CDravelAnimatorCameraFPS(smgr, 0);
	// A move speed of zero leaves only turning.
	look->setMoveSpeed(0.f);
	look->setRotateSpeed(150.f);
	look->setLookOnlyWhenMouseDown(true);
	camera->addAnimator(look);
	look->drop();
	camera->drop();
}

void CPanoramaDocument::addSign(scene::ISceneManager* smgr, const SLook& look,
                                const core::vector3df& position, const char* caption,
                                const char* next)
{
	video::IImage* image = createSign(look);
	video::ITexture* texture =
	    addTexture(core::stringc(look.Name).make_lower().c_str() + std::string("_sign.png"), image);
	image->drop();

	CDravelHotspotNode* sign = new CDravelHotspotNode(0, smgr->getRootSceneNode(), smgr, 2,
	                                                  smgr->getSceneCollisionManager(), position);
	sign->setName("Sign");
	sign->setCaption(caption);
	sign->setImage(texture);
	// Drawn 64 by 64, the sign picture's own size.
	sign->setSize((s32)SignSize, (s32)SignSize);
	// The stored click setting says the same as the behaviour that does it.
	sign->GoToScene = true;
	sign->SceneName = next;

	CDravelAnimatorOnClick* click = new CDravelAnimatorOnClick(smgr);
	// switchTo hands back one reference; the click behaviour is given the list, then this
	// function's reference is dropped.
	CTNActionHandler* list = switchTo(next);
	click->setActionList(list);
	list->drop();
	sign->addAnimator(click);
	click->drop();
	sign->drop();
}

void CPanoramaDocument::addHelp(scene::ISceneManager* smgr, const char* text)
{
	CDravel2DOverlayNode* help = new CDravel2DOverlayNode(
	    smgr->getRootSceneNode(), smgr, 3, Device->getGUIEnvironment(), Device->getCursorControl());
	help->setName("Help");
	// Arguments are left, top, width and height as fractions of the screen: a strip from 0.02 to
	// 0.98 across and 0.92 to 0.98 down.
	help->setFractionPlacement(0.02f, 0.92f, 0.96f, 0.06f);
	// Alpha 160 of 255 lets the panorama show faintly through the strip.
	help->setBackgroundColor(video::SColor(160, 10, 14, 30));
	help->setDrawText(true);
	help->setText(text);
	help->setTextColor(video::SColor(255, 255, 250, 230));
	help->setFontDescription("#fnt_12;Default;Arial;Normal;Normal;False");
	help->drop();
}

video::ITexture* CPanoramaDocument::addTexture(const std::string& name, video::IImage* image)
{
	video::IVideoDriver* driver = Device->getVideoDriver();
	// Twice the raw pixel bytes plus 4096: for a 128 by 128 face 2 * 65536 + 4096 = 135168 bytes,
	// for a 64 by 64 sign 36864.
	std::vector<u8> buffer(image->getImageDataSizeInBytes() * 2 + 4096);
	io::IWriteFile* file = Device->getFileSystem()->createMemoryWriteFile(
	    buffer.data(), (s32)buffer.size(), name.c_str(), false);
	if (file)
	{
		// The image writer is chosen by the file name, hence the .png ending on every name; only
		// on success are the written bytes, getPos() of them, embedded.
		if (driver->writeImageToFile(image, file))
			Document->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, name.c_str(), buffer.data(),
			                          (u32)file->getPos());
		file->drop();
	}
	// The texture is registered under the same name even when embedding failed.
	return driver->addTexture(name.c_str(), image);
}

video::IImage* CPanoramaDocument::createSideFace(const SLook& look, u32 number)
{
	video::IImage* image = Device->getVideoDriver()->createImage(
	    video::ECF_A8R8G8B8, core::dimension2du(FaceSize, FaceSize));
	// The horizon is row 64: rows 0 to 63 fade from SkyTop to SkyHorizon with t = y / 63, rows 64
	// to 127 from GroundHorizon to GroundBottom with t = (y - 64) / 63, so each band reaches both
	// end colours exactly.
	const u32 horizon = FaceSize / 2;
	for (u32 y = 0; y < FaceSize; ++y)
	{
		const video::SColor row =
		    y < horizon ? mix(look.SkyTop, look.SkyHorizon, (f32)y / (f32)(horizon - 1))
		                : mix(look.GroundHorizon, look.GroundBottom,
		                      (f32)(y - horizon) / (f32)(FaceSize - horizon - 1));
		for (u32 x = 0; x < FaceSize; ++x)
			image->setPixel(x, y, row);
	}
	// The face's number as dots in a row below the horizon, centred.
	const s32 dot = 6;
	const s32 gap = 6;
	// For number 4: width 4 * 6 + 3 * 6 = 42, left (128 - 42) / 2 = 43, rows 94 to 99, dots
	// starting at x 43, 55, 67 and 79.
	const s32 rowWidth = (s32)number * dot + ((s32)number - 1) * gap;
	const s32 left = ((s32)FaceSize - rowWidth) / 2;
	const s32 top = (s32)horizon + 30;
	for (u32 i = 0; i < number; ++i)
		for (s32 y = top; y < top + dot; ++y)
			for (s32 x = left + (s32)i * (dot + gap); x < left + (s32)i * (dot + gap) + dot; ++x)
				image->setPixel((u32)x, (u32)y, look.Dots);
	return image;
}

video::IImage* CPanoramaDocument::createPlainFace(video::SColor colour)
{
	video::IImage* image = Device->getVideoDriver()->createImage(
	    video::ECF_A8R8G8B8, core::dimension2du(FaceSize, FaceSize));
	image->fill(colour);
	return image;
}

video::IImage* CPanoramaDocument::createSign(const SLook& look)
{
	video::IImage* image = Device->getVideoDriver()->createImage(
	    video::ECF_A8R8G8B8, core::dimension2du(SignSize, SignSize));
	const f32 radius = (f32)SignSize * 0.5f;
	const video::SColor white(255, 255, 255, 255);
	const video::SColor clear(0, 0, 0, 0);
	for (u32 y = 0; y < SignSize; ++y)
		for (u32 x = 0; x < SignSize; ++x)
		{
			// Pixel centres map to -1..1 from the middle; pixel (0, 0) gives dx = dy = -0.984 and
			// distance 1.39, so the corners come out transparent.
			const f32 dx = ((f32)x + 0.5f - radius) / radius;
			const f32 dy = ((f32)y + 0.5f - radius) / radius;
			const f32 distance = sqrtf(dx * dx + dy * dy);
			// Negating dx when ArrowRight is false mirrors the arrow so it points left.
			const bool arrow = onArrow(look.ArrowRight ? dx : -dx, dy);
			// Beyond 1 transparent, from 0.8 to 1 the white rim, inside it white on the arrow and
			// the look's fill elsewhere.
			const video::SColor c = distance > 1.f    ? clear
			                        : distance > 0.8f ? white
			                        : arrow           ? white
			                                          : look.SignFill;
			image->setPixel(x, y, c);
		}
	return image;
}
