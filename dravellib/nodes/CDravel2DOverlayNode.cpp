/*
 * Draws a screen-space panel in three layers: a filled rectangle, an image, and one line of text.
 * Each frame, render() reads the cursor and draw() gets the screen rectangle from
 * getRectangle(true), tests the hover state with isHoveredAt, then draws each layer with either
 * its normal or its hover colours and image. Placement is stored twice, in pixels and in fractions
 * of the viewport. PixelMode picks which one getRectangle reads, and only readPlacementProperties
 * converts between them. Editor attributes and the binary payload feed the same fields. Every path
 * that sets Text also refreshes WideText.
 */
#include "CDravel2DOverlayNode.h"
#include "CDravelWin32FontManager.h"
#include "DravelNodeAttributes.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"

#include <cmath>

using namespace irr;

// Stored with the FontPrefix in front; fontPropertyValue strips the prefix for the "Font" property
// and deserializeAttributes puts it back.
const char* const CDravel2DOverlayNode::DefaultFontDescription =
    "#fnt_10;Default;Arial;Normal;Normal;False";

namespace
{
// Both lists are null-terminated as addEnum expects. The position mode index is 0 for pixels and 1
// for percent.
const char* const PositionModeLiterals[] = {"absolute (pixels)", "relative (percent)", 0};
const char* const AlignmentLiterals[] = {"top left", "center", 0};
// Attribute names per placement slot, in the same x, y, width, height order as Pixels and
// Fractions.
const char* const PixelNames[4] = {"Pos X (pixels)", "Pos Y (pixels)", "Width (pixels)",
                                   "Height (pixels)"};
// These attributes hold percent, so the fractions are multiplied by 100 on writing and by 0.01 on
// reading.
const char* const FractionNames[4] = {"Pos X (percent)", "Pos Y (percent)", "Width (percent)",
                                      "Height (percent)"};
const char FontPrefix[] = "#fnt_";
// sizeof counts the terminating null, so the length is 5, not 6.
const u32 FontPrefixLength = sizeof(FontPrefix) - 1;

//! Coordinates are kept within this bound, so that sums and products of two of them
//! stay inside 32 bits and the drivers' clipping sees sane values.
const f64 CoordinateLimit = 1 << 28;

//! Truncates towards zero, with values beyond the bound clamped and NaN as 0.
s32 truncateCoordinate(f64 value)
{
	// NaN is the only value unequal to itself, so this catches it.
	if (!(value == value))
		return 0;
	// For example, 3e9 becomes 268435456, and -3e9 becomes -268435456.
	if (value > CoordinateLimit)
		return (s32)CoordinateLimit;
	if (value < -CoordinateLimit)
		return -(s32)CoordinateLimit;
	// The cast truncates towards zero: 133.9 gives 133 and -2.7 gives -2.
	return (s32)value;
}

//! Characters of the text that are drawn at most: far more than a screen can show, few
//! enough that a huge text costs no time per frame.
const u32 MaxDrawnCharacters = 8192;

//! Widens 8-bit text byte by byte: every byte becomes the code point of the same value,
//! which the glyph set of the generated fonts covers. Only the drawn part is kept.
core::stringw widen(const core::stringc& text)
{
	// A 10000-byte text yields 8192 wide characters, while Text keeps all 10000 bytes for
	// serialization.
	const u32 length = core::min_(text.size(), MaxDrawnCharacters);
	core::stringw wide;
	wide.reserve(length + 1);
	for (u32 i = 0; i < length; ++i)
		wide.append((wchar_t)(u8)text[i]);
	return wide;
}

//! The description as the "Font" property shows it: without its prefix, trimmed.
core::stringc fontPropertyValue(const core::stringc& description)
{
	core::stringc value = description;
	value.trim();
	// The second trim removes spaces that followed the prefix: "#fnt_ X" becomes " X" here and "X"
	// after it.
	if (value.size() >= FontPrefixLength && value.equalsn(FontPrefix, (s32)FontPrefixLength))
		value = value.subString(FontPrefixLength, value.size() - FontPrefixLength);
	value.trim();
	return value;
}

// Used when reading attributes, to force text colours opaque and to give the hover background the
// background's alpha.
video::SColor withAlpha(video::SColor colour, u32 alpha)
{
	colour.setAlpha(alpha);
	return colour;
}
} // namespace

// Starts in fraction mode, with the background on, the text off, centred alignment, and a
// zero-size Box, since the panel has no 3D extent.
CDravel2DOverlayNode::CDravel2DOverlayNode(scene::ISceneNode* parent, scene::ISceneManager* mgr,
                                           s32 id, gui::IGUIEnvironment* environment,
                                           gui::ICursorControl* cursor,
                                           const core::vector3df& position)
    : ISceneNode(parent, mgr, id, position), Environment(environment), Cursor(cursor),
      PixelMode(false), DrawBackground(true), BackgroundColor(0x80808080), KeepAspectRatio(false),
      DrawText(false), Alignment(1), FontDescription(DefaultFontDescription), TextColor(0xffffffff),
      HoverAnimate(false), HoverSetsTextColor(true), HoverTextColor(0xff808080),
      HoverSetsBackgroundColor(true), HoverBackgroundColor(0x80c8c8c8), HoverShowsImage(false),
      Box(0.f, 0.f, 0.f, 0.f, 0.f, 0.f)
{
	// Pixel defaults only take effect if setPixelMode(true) is called without a conversion.
	Pixels[0] = 100;
	Pixels[1] = 100;
	Pixels[2] = 128;
	Pixels[3] = 64;
	Fractions[0] = 0.5f;
	Fractions[1] = 0.5f;
	// For an 800x600 viewport, these fractions give x 400, y 300, width 133 and height 100: the
	// panel's top left corner sits at the viewport centre.
	Fractions[2] = 1.f / 6.f;
	Fractions[3] = 1.f / 6.f;
	AutomaticCullingState = scene::EAC_OFF;
	// The built-in font lets text draw before updateFont finds a generated one; without an
	// environment Font stays null and draw skips the text.
	if (environment)
		Font.reset(environment->getBuiltInFont());
}

void CDravel2DOverlayNode::setText(const c8* text)
{
	if (text)
	{
		Text = text;
		// draw uses only WideText, so it must follow every change to Text.
		WideText = widen(Text);
	}
}

void CDravel2DOverlayNode::setFontDescription(const c8* description)
{
	if (description)
		FontDescription = description;
}

void CDravel2DOverlayNode::updateFont()
{
	// Without text display nothing is built, so turning the text on needs another call.
	if (!DrawText || !SceneManager)
		return;
	// A fresh manager is made on each call and released when manager goes out of scope. Font is
	// replaced only by a non-null result, so a description the manager cannot resolve keeps the
	// previous font.
	CRef<CDravelWin32FontManager> manager = CRef<CDravelWin32FontManager>::adopt(
	    new CDravelWin32FontManager(SceneManager->getVideoDriver(), Environment.get()));
	if (gui::IGUIFont* font = manager->getFont(FontDescription.c_str()))
		Font.reset(font);
}

void CDravel2DOverlayNode::setImage(video::ITexture* texture)
{
	Image.reset(texture);
}

void CDravel2DOverlayNode::setHoverImage(video::ITexture* texture)
{
	HoverImage.reset(texture);
}

void CDravel2DOverlayNode::setPixelPlacement(s32 x, s32 y, s32 width, s32 height)
{
	Pixels[0] = x;
	Pixels[1] = y;
	Pixels[2] = width;
	Pixels[3] = height;
}

void CDravel2DOverlayNode::setFractionPlacement(f32 x, f32 y, f32 width, f32 height)
{
	Fractions[0] = x;
	Fractions[1] = y;
	Fractions[2] = width;
	Fractions[3] = height;
}

void CDravel2DOverlayNode::setHoverTextColor(bool enabled, video::SColor colour)
{
	HoverSetsTextColor = enabled;
	HoverTextColor = colour;
}

void CDravel2DOverlayNode::setHoverBackgroundColor(bool enabled, video::SColor colour)
{
	HoverSetsBackgroundColor = enabled;
	HoverBackgroundColor = colour;
}

core::recti CDravel2DOverlayNode::getViewPort() const
{
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	return driver ? driver->getViewPort() : core::recti(0, 0, 0, 0);
}

// Example: a 400x300 viewport on an 800x600 screen, fractions 0.5, 0.5, 0.25, 0.25. That gives
// 200, 150, 100, 75 unscaled, and with the factor 2 on each axis the rectangle
// (400,300)-(600,450).
core::recti CDravel2DOverlayNode::getRectangle(bool scaled) const
{
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	const core::recti viewPort = getViewPort();
	const f64 vw = viewPort.getWidth();
	const f64 vh = viewPort.getHeight();

	f64 x, y, w, h;
	if (PixelMode)
	{
		x = Pixels[0];
		y = Pixels[1];
		w = Pixels[2];
		h = Pixels[3];
	}
	else
	{
		// Products in single precision, so that a fraction made from a pixel value
		// (133 / 800) gives that pixel value back.
		x = truncateCoordinate(Fractions[0] * (f32)vw);
		y = truncateCoordinate(Fractions[1] * (f32)vh);
		w = truncateCoordinate(Fractions[2] * (f32)vw);
		h = truncateCoordinate(Fractions[3] * (f32)vh);
	}
	// A zero-size viewport skips scaling, which avoids dividing by zero; the scaled rectangle then
	// equals the unscaled one.
	if (scaled && driver && vw != 0 && vh != 0)
	{
		const core::dimension2du screen = driver->getScreenSize();
		const f32 sx = (f32)screen.Width / (f32)vw;
		const f32 sy = (f32)screen.Height / (f32)vh;
		x = truncateCoordinate((f32)x * sx);
		w = truncateCoordinate((f32)w * sx);
		y = truncateCoordinate((f32)y * sy);
		h = truncateCoordinate((f32)h * sy);
	}
	// Right and bottom are summed in f64 and clamped: a left of 268435456 plus a width of
	// 268435456 clamps to 268435456, giving a zero-width rectangle instead of an overflow.
	const s32 left = truncateCoordinate(x);
	const s32 top = truncateCoordinate(y);
	return core::recti(left, top, truncateCoordinate((f64)left + truncateCoordinate(w)),
	                   truncateCoordinate((f64)top + truncateCoordinate(h)));
}

bool CDravel2DOverlayNode::isHovered() const
{
	if (!Cursor || !HoverAnimate)
		return false;
	const core::position2df relative = Cursor->getRelativePosition();
	return isHoveredAt(&relative);
}

bool CDravel2DOverlayNode::isHoveredAt(const core::position2df* cursorPosition) const
{
	if (!cursorPosition || !Cursor || !HoverAnimate || !SceneManager ||
	    !SceneManager->getVideoDriver())
		return false;
	// The scaled rectangle is in screen pixels, so the relative cursor is multiplied by the screen
	// size, not the viewport size. Relative 0.5 on an 800-wide screen gives x 400.
	const core::dimension2du screen = SceneManager->getVideoDriver()->getScreenSize();
	// Single precision, so that a cursor on a pixel maps back onto that pixel.
	const s32 x = truncateCoordinate((f64)(cursorPosition->X * (f32)screen.Width));
	const s32 y = truncateCoordinate((f64)(cursorPosition->Y * (f32)screen.Height));
	const core::recti r = getRectangle(true);
	// All four edges count as inside: with (400,300)-(600,450), x 600 is hovered.
	return r.UpperLeftCorner.X <= x && x <= r.LowerRightCorner.X && r.UpperLeftCorner.Y <= y &&
	       y <= r.LowerRightCorner.Y;
}

void CDravel2DOverlayNode::OnRegisterSceneNode()
{
	// The node never registers itself; the visible check keeps children of a hidden overlay from
	// registering.
	if (IsVisible)
		ISceneNode::OnRegisterSceneNode();
}

void CDravel2DOverlayNode::render()
{
	// The cursor is only read when hovering matters. A null position makes isHoveredAt false, so
	// the normal colours are used.
	if (Cursor && HoverAnimate)
	{
		const core::position2df relative = Cursor->getRelativePosition();
		draw(&relative);
	}
	else
		draw(0);
}

void CDravel2DOverlayNode::draw(const core::position2df* cursorPosition)
{
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	if (!driver)
		return;
	const core::recti scaled = getRectangle(true);
	const bool hovered = isHoveredAt(cursorPosition);

	// The hover background replaces the normal one and is drawn even when DrawBackground is false.
	if (hovered && HoverSetsBackgroundColor)
		driver->draw2DRectangle(HoverBackgroundColor, scaled);
	else if (DrawBackground)
		driver->draw2DRectangle(BackgroundColor, scaled);

	// Falls back to the normal image, which may be null, unless the hover image is enabled and
	// set.
	video::ITexture* texture =
	    hovered && HoverShowsImage && HoverImage ? HoverImage.get() : Image.get();
	if (texture)
		drawImage(driver, texture, scaled);

	if (DrawText && Font && !Text.empty())
	{
		// The engine cannot scale 2D drawing from the viewport to the screen, so the
		// text goes straight into the scaled rectangle.
		const video::SColor colour = hovered && HoverSetsTextColor ? HoverTextColor : TextColor;
		// Any Alignment other than 1, including values read from a payload, draws top-left.
		// Centred text is centred on both axes and clipped to the rectangle.
		const bool centred = Alignment == 1;
		Font->draw(WideText, scaled, colour, centred, centred, &scaled);
	}
}

void CDravel2DOverlayNode::drawImage(video::IVideoDriver* driver, video::ITexture* texture,
                                     const core::recti& scaled) const
{
	// The source is always the whole texture at its original size.
	const core::dimension2du size = texture->getOriginalSize();
	const core::recti source(0, 0, (s32)size.Width, (s32)size.Height);
	if (!KeepAspectRatio)
	{
		// Stretched over the whole scaled rectangle, with no clip rectangle, default vertex
		// colours, and the texture's alpha used.
		driver->draw2DImage(texture, scaled, source, 0, 0, true);
		return;
	}
	// Fitting is done in unscaled viewport pixels, anchored at the top left corner, and only the
	// result is scaled.
	const core::recti unscaled = getRectangle(false);
	const f64 uw = unscaled.getWidth();
	const f64 uh = unscaled.getHeight();
	// A zero-size texture or rectangle draws nothing, which also avoids the divisions below.
	if (size.Width == 0 || size.Height == 0 || uw == 0 || uh == 0)
		return;
	f64 width = uw;
	// Width first: a 200x100 texture in a 100x100 rectangle gives 100x50. A 100x200 texture gives
	// height 200, which is too tall, so the next step makes it 50x100.
	f64 height = width * (f64)size.Height / (f64)size.Width;
	if (height > uh)
	{
		width = width * uh / height;
		height = uh;
	}
	f64 sx = 1.0, sy = 1.0;
	const core::recti viewPort = getViewPort();
	// A zero-size viewport leaves both factors at 1.
	if (viewPort.getWidth() != 0 && viewPort.getHeight() != 0)
	{
		const core::dimension2du screen = driver->getScreenSize();
		sx = (f64)screen.Width / viewPort.getWidth();
		sy = (f64)screen.Height / viewPort.getHeight();
	}
	const s32 x = truncateCoordinate(unscaled.UpperLeftCorner.X * sx);
	const s32 y = truncateCoordinate(unscaled.UpperLeftCorner.Y * sy);
	// With factor 2, a fitted 50x100 at (10,20) becomes (20,40)-(120,240).
	const core::recti target(x, y, truncateCoordinate(x + truncateCoordinate(width) * sx),
	                         truncateCoordinate(y + truncateCoordinate(height) * sy));
	driver->draw2DImage(texture, target, source, 0, 0, true);
}

scene::ESCENE_NODE_TYPE CDravel2DOverlayNode::getType() const
{
	return DravelNodeType::Overlay2D;
}

void CDravel2DOverlayNode::serializeAttributes(io::IAttributes* out,
                                               io::SAttributeReadWriteOptions* options) const
{
	// Nothing is written when the options ask for the engine's own set.
	if (!out || DravelNodeAttributes::wantsEngineSet(options))
		return;
	DravelNodeAttributes::writeNameAndVisibility(this, out);
	out->addEnum("Position Mode", PixelMode ? 0 : 1, PositionModeLiterals);
	// Only the placement of the current mode is written, so a reader sees either the pixel names
	// or the percent names, never both.
	for (u32 i = 0; i < 4; ++i)
	{
		if (PixelMode)
			out->addInt(PixelNames[i], Pixels[i]);
		else
			out->addFloat(FractionNames[i], Fractions[i] * 100.f);
	}
	out->addBool("Draw Background", DrawBackground);
	// Properties that depend on a switch are written only while it is on, so the reader must treat
	// a missing attribute as unchanged.
	if (DrawBackground)
	{
		out->addColor("Background Color", BackgroundColor);
		// Alpha is also written as a plain 0 to 255 int; when present on reading, it overrides the
		// colour's alpha.
		out->addInt("Alpha", (s32)BackgroundColor.getAlpha());
	}
	out->addTexture("Image", Image.get());
	if (Image)
		out->addBool("Keep Aspect Ratio", KeepAspectRatio);
	out->addBool("Draw Text", DrawText);
	if (DrawText)
	{
		out->addString("Text", Text.c_str());
		// Any Alignment value other than 1 is shown as top left.
		out->addEnum("Alignment", Alignment == 1 ? 1 : 0, AlignmentLiterals);
		out->addColor("TextColor", TextColor);
		out->addString("Font", fontPropertyValue(FontDescription).c_str());
	}
	out->addBool("OnHover Animate", HoverAnimate);
	if (HoverAnimate)
	{
		out->addBool("OnHover Set TextColor", HoverSetsTextColor);
		if (HoverSetsTextColor)
			out->addColor("OnHover TextColor", HoverTextColor);
		out->addBool("OnHover Set BackgroundColor", HoverSetsBackgroundColor);
		if (HoverSetsBackgroundColor)
			out->addColor("OnHover BackgroundColor", HoverBackgroundColor);
		out->addBool("OnHover Show Image", HoverShowsImage);
		if (HoverShowsImage)
			out->addTexture("OnHover Image", HoverImage.get());
	}
}

void CDravel2DOverlayNode::readPlacementProperties(io::IAttributes* in)
{
	// A set without "Position Mode" leaves both placements and the mode untouched.
	if (!in->existsAttribute("Position Mode"))
		return;
	const core::stringc mode = in->getAttributeAsEnumeration("Position Mode");
	bool pixels;
	if (mode == PositionModeLiterals[0])
		pixels = true;
	else if (mode == PositionModeLiterals[1])
		pixels = false;
	else
		return; // a mode that is neither keeps placement and mode as they are

	if (pixels == PixelMode)
	{
		// Same mode: only the attributes present are applied, and 50 percent becomes 0.5.
		for (u32 i = 0; i < 4; ++i)
		{
			if (pixels && in->existsAttribute(PixelNames[i]))
				Pixels[i] = in->getAttributeAsInt(PixelNames[i]);
			else if (!pixels && in->existsAttribute(FractionNames[i]))
				Fractions[i] = in->getAttributeAsFloat(FractionNames[i]) * 0.01f;
		}
		return;
	}

	// Switching modes keeps the overlay where it is: the values given for the new mode
	// are ignored and the current rectangle is converted.
	const core::recti current = getRectangle(false);
	if (pixels)
		setPixelPlacement(current.UpperLeftCorner.X, current.UpperLeftCorner.Y, current.getWidth(),
		                  current.getHeight());
	else
	{
		const core::recti viewPort = getViewPort();
		const f32 vw = (f32)viewPort.getWidth();
		const f32 vh = (f32)viewPort.getHeight();
		// From pixels to fractions, x 133 in an 800-wide viewport becomes 0.16625, which
		// getRectangle maps back to 133. With a zero-size viewport the fractions stay as they
		// were, yet the mode still switches.
		if (vw != 0.f && vh != 0.f)
			setFractionPlacement((f32)current.UpperLeftCorner.X / vw,
			                     (f32)current.UpperLeftCorner.Y / vh, (f32)current.getWidth() / vw,
			                     (f32)current.getHeight() / vh);
	}
	PixelMode = pixels;
}

void CDravel2DOverlayNode::deserializeAttributes(io::IAttributes* in,
                                                 io::SAttributeReadWriteOptions*)
{
	// The overlay reads its property set whichever set the options ask for.
	if (!in)
		return;
	DravelNodeAttributes::readNameAndVisibility(this, in);
	readPlacementProperties(in);

	if (in->existsAttribute("Draw Background"))
		DrawBackground = in->getAttributeAsBool("Draw Background");
	// The colour is taken only while the background is drawn, matching the serializer, which
	// leaves it out otherwise.
	if (DrawBackground && in->existsAttribute("Background Color"))
	{
		video::SColor colour = in->getAttributeAsColor("Background Color");
		if (in->existsAttribute("Alpha"))
			colour.setAlpha((u32)core::clamp(in->getAttributeAsInt("Alpha"), 0, 255));
		BackgroundColor = colour;
	}

	if (in->existsAttribute("Image"))
		setImage(in->getAttributeAsTexture("Image"));
	if (in->existsAttribute("Keep Aspect Ratio"))
		KeepAspectRatio = in->getAttributeAsBool("Keep Aspect Ratio");

	// Snapshots taken before any text change. Switching text from empty to "Hi" while DrawText is
	// on flips showsText and rebuilds the font.
	const bool showedText = showsText();
	const core::stringc oldDescription = FontDescription;
	if (in->existsAttribute("Draw Text"))
		DrawText = in->getAttributeAsBool("Draw Text");
	if (DrawText)
	{
		if (in->existsAttribute("Text"))
		{
			Text = in->getAttributeAsString("Text");
			WideText = widen(Text);
		}
		if (in->existsAttribute("Alignment"))
		{
			const s32 index = in->getAttributeAsInt("Alignment");
			if (index == 0 || index == 1)
				Alignment = index;
		}
		if (in->existsAttribute("TextColor"))
			TextColor = withAlpha(in->getAttributeAsColor("TextColor"), 0xff);
		if (in->existsAttribute("Font"))
		{
			core::stringc value = in->getAttributeAsString("Font");
			value.trim();
			// The trimmed value " X " is stored as "#fnt_X".
			FontDescription = core::stringc(FontPrefix) + value;
		}
	}
	if (showedText != showsText() || oldDescription != FontDescription)
		updateFont();

	if (in->existsAttribute("OnHover Animate"))
		HoverAnimate = in->getAttributeAsBool("OnHover Animate");
	if (HoverAnimate)
	{
		if (in->existsAttribute("OnHover Set TextColor"))
			HoverSetsTextColor = in->getAttributeAsBool("OnHover Set TextColor");
		if (HoverSetsTextColor && in->existsAttribute("OnHover TextColor"))
			HoverTextColor = withAlpha(in->getAttributeAsColor("OnHover TextColor"), 0xff);
		if (in->existsAttribute("OnHover Set BackgroundColor"))
			HoverSetsBackgroundColor = in->getAttributeAsBool("OnHover Set BackgroundColor");
		if (HoverSetsBackgroundColor && in->existsAttribute("OnHover BackgroundColor"))
			HoverBackgroundColor = withAlpha(in->getAttributeAsColor("OnHover BackgroundColor"),
			                                 BackgroundColor.getAlpha());
		if (in->existsAttribute("OnHover Show Image"))
			HoverShowsImage = in->getAttributeAsBool("OnHover Show Image");
		// Unlike the other properties, a missing "OnHover Image" clears the hover image. Because
		// the serializer leaves it out while HoverShowsImage is false, reading such a set drops
		// any hover image.
		setHoverImage(
		    in->existsAttribute("OnHover Image") ? in->getAttributeAsTexture("OnHover Image") : 0);
	}
}

scene::ISceneNode* CDravel2DOverlayNode::clone(scene::ISceneNode* newParent,
                                               scene::ISceneManager* newManager)
{
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;
	// The constructor loads the built-in font, and the copy below replaces it with this node's
	// font.
	CDravel2DOverlayNode* node = new CDravel2DOverlayNode(
	    newParent, newManager, ID, Environment.get(), Cursor.get(), RelativeTranslation);
	node->cloneMembers(this, newManager);
	node->PixelMode = PixelMode;
	for (u32 i = 0; i < 4; ++i)
	{
		node->Pixels[i] = Pixels[i];
		node->Fractions[i] = Fractions[i];
	}
	node->DrawBackground = DrawBackground;
	node->BackgroundColor = BackgroundColor;
	node->Image = Image;
	node->HoverImage = HoverImage;
	node->KeepAspectRatio = KeepAspectRatio;
	node->DrawText = DrawText;
	node->Alignment = Alignment;
	node->Text = Text;
	node->WideText = WideText;
	node->FontDescription = FontDescription;
	node->TextColor = TextColor;
	node->Font = Font;
	node->HoverAnimate = HoverAnimate;
	node->HoverSetsTextColor = HoverSetsTextColor;
	node->HoverTextColor = HoverTextColor;
	node->HoverSetsBackgroundColor = HoverSetsBackgroundColor;
	node->HoverBackgroundColor = HoverBackgroundColor;
	node->HoverShowsImage = HoverShowsImage;
	node->Box = Box;
	// With a parent, the parent's reference keeps the clone alive and the creation reference is
	// dropped; without one, the caller owns it.
	if (newParent)
		node->drop();
	return node;
}

void CDravel2DOverlayNode::writePayload(CDravelSerializer* writer)
{
	// A leading 0 that readPayload reads and discards. Every field must stay in the same order as
	// in readPayload.
	writer->writeInt(0);
	writer->writeBool(PixelMode);
	// Only the active placement is written, so reading fills that array and the other keeps its
	// current values.
	for (u32 i = 0; i < 4; ++i)
	{
		if (PixelMode)
			writer->writeInt(Pixels[i]);
		else
			writer->writeFloat(Fractions[i]);
	}
	writer->writeBool(DrawBackground);
	writer->writeColor(BackgroundColor);
	writer->writeTextureReference(Image.get());
	writer->writeTextureReference(HoverImage.get());
	writer->writeBool(KeepAspectRatio);
	writer->writeBool(DrawText);
	// One signed byte: -1 round-trips through 0xFF, while values outside -128 to 127 wrap.
	writer->writeByte((u8)(s8)Alignment);
	writer->writeString(Text);
	writer->writeString(FontDescription);
	writer->writeColor(TextColor);
	writer->writeBool(HoverAnimate);
	writer->writeBool(HoverSetsTextColor);
	writer->writeColor(HoverTextColor);
	writer->writeBool(HoverSetsBackgroundColor);
	writer->writeColor(HoverBackgroundColor);
	writer->writeBool(HoverShowsImage);
}

void CDravel2DOverlayNode::readPayload(CDravelDeserializer* reader)
{
	reader->readInt();
	PixelMode = reader->readBool();
	for (u32 i = 0; i < 4; ++i)
	{
		if (PixelMode)
			Pixels[i] = reader->readInt();
		else
			Fractions[i] = reader->readFloat();
	}
	DrawBackground = reader->readBool();
	BackgroundColor = reader->readColor();
	setImage(reader->readTextureReference());
	setHoverImage(reader->readTextureReference());
	KeepAspectRatio = reader->readBool();
	DrawText = reader->readBool();
	Alignment = (s32)(s8)reader->readByte();
	reader->readString(Text);
	WideText = widen(Text);
	reader->readString(FontDescription);
	TextColor = reader->readColor();
	HoverAnimate = reader->readBool();
	HoverSetsTextColor = reader->readBool();
	HoverTextColor = reader->readColor();
	HoverSetsBackgroundColor = reader->readBool();
	HoverBackgroundColor = reader->readColor();
	HoverShowsImage = reader->readBool();
	// The font is rebuilt only when text would show; otherwise the current font stays.
	if (showsText())
		updateFont();
}
