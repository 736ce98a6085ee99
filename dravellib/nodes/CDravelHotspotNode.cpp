/*
 * Projects the node's absolute position through a camera into screen pixels and draws its image
 * centred there in the transparent pass. Sizes given in viewport pixels are scaled to screen
 * pixels with 64-bit integer arithmetic, and every coordinate is clamped to ±2^28. Properties are
 * exchanged as named attributes, and a setting's strings are only written while its flag is on.
 * The payload is box, width, height and one data record, which holds the fixed fields and a nested
 * record for each enabled click setting. Reading walks records by tag, and each record is cut off
 * at the end of the record that encloses it.
 */
#include "CDravelHotspotNode.h"
#include "DravelNodeAttributes.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "format/DravelNodeTypes.h"

#include <cmath>

using namespace irr;
using namespace DravelFormat;

namespace
{
//! Screen coordinates are kept within this bound, so that sums of a position and a size
//! never overflow.
const s64 CoordinateLimit = 1 << 28;

// Clamping to ±268435456 keeps the result within s32, so the cast cannot wrap.
s32 limitCoordinate(s64 value)
{
	return (s32)core::clamp<s64>(value, -CoordinateLimit, CoordinateLimit);
}

//! value × numerator / denominator, truncated towards zero.
s32 scaleToScreen(s32 value, s32 numerator, s32 denominator)
{
	// The product is formed in 64 bits. The denominators from getScreenScale are never zero.
	// Example: 32 × 1024 / 512 = 64.
	return limitCoordinate((s64)value * numerator / denominator);
}

//! floor(value + 0.5) as a pixel coordinate; false for a value that is not finite.
bool roundToPixel(f32 value, s32& pixel)
{
	if (!std::isfinite(value))
		return false;
	const f64 rounded = std::floor((f64)value + 0.5);
	// The value is clamped while still a double, so the conversion to s64 stays in range even for
	// huge finite inputs.
	pixel = limitCoordinate(
	    (s64)core::clamp<f64>(rounded, -(f64)CoordinateLimit, (f64)CoordinateLimit));
	return true;
}
} // namespace

// A sentinel value that render compares against to skip drawing.
const core::position2di CDravelHotspotNode::OffScreen(-10000, -10000);

CDravelHotspotNode::CDravelHotspotNode(void*, scene::ISceneNode* parent, scene::ISceneManager* mgr,
                                       s32 id, scene::ISceneCollisionManager* collision,
                                       const core::vector3df& position)
    : ISceneNode(parent, mgr, id, position), Pair(0.f, 0.f), Word(-1), StoredFlag(false),
      OpenWebsite(false), ExecuteScript(false), GoToScene(false),
      Box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f), Width(32), Height(32), Collision(collision)
{
}

// Example: screen 1024×768 with viewport 512×384 gives factors 1024/512 and 768/384, so each
// length doubles. A null driver or an empty viewport axis leaves that axis at 1/1.
void CDravelHotspotNode::getScreenScale(core::dimension2di& numerator,
                                        core::dimension2di& denominator) const
{
	numerator = denominator = core::dimension2di(1, 1);
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	if (!driver)
		return;
	const core::recti viewPort = driver->getViewPort();
	const core::dimension2du screen = driver->getScreenSize();
	if (viewPort.getWidth() > 0)
	{
		// The screen size is capped so the numerator fits in s32.
		numerator.Width = (s32)core::min_<u32>(screen.Width, (u32)CoordinateLimit);
		denominator.Width = viewPort.getWidth();
	}
	if (viewPort.getHeight() > 0)
	{
		numerator.Height = (s32)core::min_<u32>(screen.Height, (u32)CoordinateLimit);
		denominator.Height = viewPort.getHeight();
	}
}

core::position2di CDravelHotspotNode::getScreenPosition(scene::ICameraSceneNode* camera) const
{
	if (!camera && SceneManager)
		camera = SceneManager->getActiveCamera();
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	if (!camera || !driver)
		return OffScreen;

	// Projection times view, so the view transform is applied to the point first.
	core::matrix4 toClip = camera->getProjectionMatrix();
	toClip *= camera->getViewMatrix();
	f32 clip[4];
	toClip.transformVect(clip, getAbsolutePosition());
	// A negative w means the point is behind the camera. Points beside or beyond the view still
	// get a position, possibly outside the screen.
	if (clip[3] < 0.f)
		return OffScreen;
	// With w exactly zero the clip coordinates are used undivided.
	const f32 zDiv = clip[3] == 0.f ? 1.f : 1.f / clip[3];

	// Half the viewport, counted in screen pixels: the projection spans the viewport,
	// and 2D drawing happens in screen pixels.
	const core::recti viewPort = driver->getViewPort();
	core::dimension2di numerator, denominator;
	getScreenScale(numerator, denominator);
	// Example: an 800×600 viewport on an 800×600 screen gives halves of 400 and 300.
	const s32 halfWidth =
	    scaleToScreen(viewPort.getWidth() / 2, numerator.Width, denominator.Width);
	const s32 halfHeight =
	    scaleToScreen(viewPort.getHeight() / 2, numerator.Height, denominator.Height);

	s32 dx = 0, dy = 0;
	// Example: x/w = 0.5 gives dx = floor(400 × 0.5 + 0.5) = 200. A non-finite product gives
	// OffScreen instead.
	if (!roundToPixel((f32)halfWidth * clip[0] * zDiv, dx) ||
	    !roundToPixel((f32)halfHeight * clip[1] * zDiv, dy))
		return OffScreen;
	// Screen y grows downwards while clip y grows upwards, hence the subtraction. Example: y/w =
	// 0.5 gives 300 − 150 = 150. The viewport's own top-left offset is not added.
	return core::position2di(limitCoordinate((s64)halfWidth + dx),
	                         limitCoordinate((s64)halfHeight - dy));
}

void CDravelHotspotNode::OnRegisterSceneNode()
{
	// The transparent pass is drawn after the solid nodes, so the 2D image lands on top of the
	// scene.
	if (IsVisible)
		SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT);
	ISceneNode::OnRegisterSceneNode();
}

void CDravelHotspotNode::render()
{
	video::IVideoDriver* driver = SceneManager->getVideoDriver();
	scene::ICameraSceneNode* camera = SceneManager->getActiveCamera();
	// Without an image nothing is drawn, yet the node stays registered.
	if (!Image || !driver || !camera)
		return;
	const core::position2di at = getScreenPosition(camera);
	if (at == OffScreen)
		return;

	core::dimension2di numerator, denominator;
	getScreenScale(numerator, denominator);
	const s32 width = scaleToScreen(Width, numerator.Width, denominator.Width);
	const s32 height = scaleToScreen(Height, numerator.Height, denominator.Height);
	// A size of nothing, or less, leaves nothing to draw.
	if (width <= 0 || height <= 0)
		return;
	const core::dimension2du size = Image->getOriginalSize();
	const core::recti source(0, 0, (s32)size.Width, (s32)size.Height);
	// Example: at (600,150) with size 64×32 the target is (568,134)–(632,166). An odd size loses
	// one pixel, because halving truncates.
	const core::recti target(at.X - width / 2, at.Y - height / 2, at.X + width / 2,
	                         at.Y + height / 2);
	// The whole texture is stretched into the target with no clip rectangle and with its alpha
	// channel.
	driver->draw2DImage(Image.get(), target, source, 0, 0, true);
}

scene::ESCENE_NODE_TYPE CDravelHotspotNode::getType() const
{
	return DravelNodeType::Hotspot;
}

// --- properties ------------------------------------------------------------------------------

void CDravelHotspotNode::serializeAttributes(io::IAttributes* out,
                                             io::SAttributeReadWriteOptions* options) const
{
	// When wantsEngineSet is true for the options, neither write nor read touches anything.
	if (!out || DravelNodeAttributes::wantsEngineSet(options))
		return;
	DravelNodeAttributes::writeBaseProperties(this, out);
	out->addInt("Width (pixels)", Width);
	out->addInt("Height (pixels)", Height);
	out->addString("Caption", Caption.c_str());
	out->addTexture("Image", Image.get());
	out->addBool("OnClick open website", OpenWebsite);
	// A setting's strings appear only while its flag is on.
	if (OpenWebsite)
	{
		out->addString("Website", Website.c_str());
		out->addString("Target", WebsiteTarget.c_str());
	}
	out->addBool("OnClick goto scene", GoToScene);
	if (GoToScene)
		out->addString("Scene", SceneName.c_str());
	out->addBool("OnClick execute JScript", ExecuteScript);
	if (ExecuteScript)
		out->addString("JScript", Script.c_str());
}

namespace
{
// An absent attribute leaves the current value untouched.
void readString(io::IAttributes* in, const char* name, core::stringc& target)
{
	if (in->existsAttribute(name))
		target = in->getAttributeAsString(name);
}

//! Reads the flag when present; true when the flag is set afterwards.
bool readFlag(io::IAttributes* in, const char* name, bool& flag)
{
	if (in->existsAttribute(name))
		flag = in->getAttributeAsBool(name);
	return flag;
}
} // namespace

void CDravelHotspotNode::deserializeAttributes(io::IAttributes* in,
                                               io::SAttributeReadWriteOptions* options)
{
	if (!in || DravelNodeAttributes::wantsEngineSet(options))
		return;
	DravelNodeAttributes::readBaseProperties(this, in);
	if (in->existsAttribute("Width (pixels)"))
		Width = in->getAttributeAsInt("Width (pixels)");
	if (in->existsAttribute("Height (pixels)"))
		Height = in->getAttributeAsInt("Height (pixels)");
	readString(in, "Caption", Caption);
	if (in->existsAttribute("Image"))
		setImage(in->getAttributeAsTexture("Image"));
	// An absent flag keeps its old value, and if that value is on, the strings are still read when
	// present. Lookup is by name, so this order need not match the write order.
	if (readFlag(in, "OnClick open website", OpenWebsite))
	{
		readString(in, "Website", Website);
		readString(in, "Target", WebsiteTarget);
	}
	if (readFlag(in, "OnClick execute JScript", ExecuteScript))
		readString(in, "JScript", Script);
	if (readFlag(in, "OnClick goto scene", GoToScene))
		readString(in, "Scene", SceneName);
}

scene::ISceneNode* CDravelHotspotNode::clone(scene::ISceneNode* newParent,
                                             scene::ISceneManager* newManager)
{
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;
	// The clone is built at the relative translation, with the new manager's collision manager.
	CDravelHotspotNode* node = new CDravelHotspotNode(
	    0, newParent, newManager, ID, newManager ? newManager->getSceneCollisionManager() : 0,
	    RelativeTranslation);
	node->cloneMembers(this, newManager);
	node->Box = Box;
	node->Width = Width;
	node->Height = Height;
	node->Caption = Caption;
	node->Image = Image;
	node->Pair = Pair;
	node->Word = Word;
	node->StoredText = StoredText;
	node->StoredFlag = StoredFlag;
	node->OpenWebsite = OpenWebsite;
	node->Website = Website;
	node->WebsiteTarget = WebsiteTarget;
	node->ExecuteScript = ExecuteScript;
	node->Script = Script;
	node->GoToScene = GoToScene;
	node->SceneName = SceneName;
	// As with other nodes, the parent's reference becomes the only one once a parent exists.
	if (newParent)
		node->drop();
	return node;
}

// --- payload ---------------------------------------------------------------------------------

void CDravelHotspotNode::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	writer->writeBox(Box);
	writer->writeInt(Width);
	writer->writeInt(Height);
	// readPayload finds this record by its tag and hands it to readData.
	writer->beginRecord(EDRT_HOTSPOT_DATA);
	writeData(writer);
	writer->endRecord();
}

void CDravelHotspotNode::writeData(CDravelSerializer* writer) const
{
	writer->writeString(Caption);
	writer->writeTextureReference(Image.get());
	writer->writeVector2(Pair);
	writer->writeInt(Word);
	writer->writeString(StoredText);
	writer->writeBool(StoredFlag);
	// The click settings in the order the authoring tool writes them.
	if (ExecuteScript)
	{
		writer->beginRecord(EDRT_HOTSPOT_EXECUTE_SCRIPT);
		writer->writeString(Script);
		writer->endRecord();
	}
	if (GoToScene)
	{
		writer->beginRecord(EDRT_HOTSPOT_GO_TO_SCENE);
		writer->writeString(SceneName);
		writer->endRecord();
	}
	if (OpenWebsite)
	{
		writer->beginRecord(EDRT_HOTSPOT_OPEN_WEBSITE);
		writer->writeString(Website);
		writer->writeString(WebsiteTarget);
		writer->endRecord();
	}
}

void CDravelHotspotNode::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	// The end of the enclosing record is taken before the fixed fields, so it bounds everything
	// read below.
	const long end = reader->getCurrentEnd();
	Box = reader->readBox();
	Width = reader->readInt();
	Height = reader->readInt();
	// Records with unknown tags are skipped by seeking past them.
	while (!reader->isAtEnd() && reader->getPos() < end)
	{
		const u16 tag = reader->readTag();
		// A nested record never reaches past the payload, whatever its size claims.
		const long recordEnd = core::min_(reader->getCurrentEnd(), end);
		if (tag == EDRT_HOTSPOT_DATA)
			readData(reader, recordEnd);
		// Seeking to the record end realigns the reader, whether readData consumed too little or
		// tried to read too much.
		reader->seek(recordEnd);
	}
	// A payload too short for its fixed fields ends where it ends.
	if (reader->getPos() > end)
		reader->seek(end);
}

void CDravelHotspotNode::readData(CDravelDeserializer* reader, long end)
{
	// The old image is released before the new reference is read.
	Image.reset();
	Caption = reader->readString();
	Image.reset(reader->readTextureReference());
	Pair = reader->readVector2();
	Word = reader->readInt();
	StoredText = reader->readString();
	StoredFlag = reader->readBool();
	// Nested setting records are bounded by the data record's end, not by the payload's end.
	while (!reader->isAtEnd() && reader->getPos() < end)
	{
		const u16 tag = reader->readTag();
		const long recordEnd = core::min_(reader->getCurrentEnd(), end);
		readClickSetting(reader, tag);
		reader->seek(recordEnd);
	}
}

// Unknown tags are ignored. Flags are only ever set here, so a setting whose record is absent
// keeps its previous flag and strings.
void CDravelHotspotNode::readClickSetting(CDravelDeserializer* reader, u16 tag)
{
	switch (tag)
	{
	case EDRT_HOTSPOT_GO_TO_SCENE:
		GoToScene = true;
		SceneName = reader->readString();
		break;
	case EDRT_HOTSPOT_OPEN_WEBSITE:
		OpenWebsite = true;
		Website = reader->readString();
		WebsiteTarget = reader->readString();
		break;
	case EDRT_HOTSPOT_EXECUTE_SCRIPT:
		ExecuteScript = true;
		Script = reader->readString();
		break;
	default:
		break;
	}
}
