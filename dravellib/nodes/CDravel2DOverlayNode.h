#pragma once

#include "engine/CRef.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! A screen-space panel (type code d2do): an optional filled rectangle, an optional image
//! and an optional line of text, placed in viewport pixels or in fractions of the
//! viewport, with a hover state that changes colours and image while the mouse is over it.
//!
//! The node lives in the scene tree like any other (it can be hidden, found by name and
//! cloned) but never registers in a 3D render pass: the screen-space pass walks the tree
//! after the 3D scene and calls render() on every visible overlay in tree order.
class CDravel2DOverlayNode : public irr::scene::ISceneNode, public IDravelSerializationSupport
{
public:
	//! The GUI environment provides the built-in font and generated fonts; the cursor
	//! control the mouse position of the hover test. Both may be null.
	CDravel2DOverlayNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* mgr,
	                     irr::s32 id, irr::gui::IGUIEnvironment* environment,
	                     irr::gui::ICursorControl* cursor,
	                     const irr::core::vector3df& position = irr::core::vector3df(0, 0, 0));

	//! Description used until a document names another font.
	static const char* const DefaultFontDescription;

	// --- text ----------------------------------------------------------------------
	//! Replaces the text; a null text is ignored. The font is not rebuilt.
	void setText(const irr::c8* text);
	const irr::core::stringc& getText() const { return Text; }
	bool getDrawText() const { return DrawText; }
	void setDrawText(bool draw) { DrawText = draw; }
	//! Stores the description; the font is rebuilt only by updateFont().
	void setFontDescription(const irr::c8* description);
	const irr::core::stringc& getFontDescription() const { return FontDescription; }
	//! Asks the font manager for the font of the description (only while text is drawn);
	//! a font it returns replaces the current one, otherwise the font stays.
	void updateFont();
	irr::gui::IGUIFont* getFont() const { return Font.get(); }
	irr::video::SColor getTextColor() const { return TextColor; }
	void setTextColor(irr::video::SColor colour) { TextColor = colour; }
	//! 0 top left, 1 centred.
	irr::s32 getAlignment() const { return Alignment; }
	void setAlignment(irr::s32 alignment) { Alignment = alignment; }

	// --- images --------------------------------------------------------------------
	//! Releases the previous image and takes the new one (null allowed).
	void setImage(irr::video::ITexture* texture);
	void setHoverImage(irr::video::ITexture* texture);
	irr::video::ITexture* getImage() const { return Image.get(); }
	irr::video::ITexture* getHoverImage() const { return HoverImage.get(); }
	bool getKeepAspectRatio() const { return KeepAspectRatio; }
	void setKeepAspectRatio(bool keep) { KeepAspectRatio = keep; }

	// --- placement -----------------------------------------------------------------
	//! The placement rectangle in viewport pixels, or scaled from the viewport to the
	//! screen when scaled is true. Not offset by the viewport's origin.
	irr::core::recti getRectangle(bool scaled) const;
	bool getPixelMode() const { return PixelMode; }
	//! Chooses which of the two stored placements is used; neither is converted.
	void setPixelMode(bool pixels) { PixelMode = pixels; }
	//! x, y, width and height in pixels.
	void setPixelPlacement(irr::s32 x, irr::s32 y, irr::s32 width, irr::s32 height);
	//! x, y, width and height as fractions of the viewport size.
	void setFractionPlacement(irr::f32 x, irr::f32 y, irr::f32 width, irr::f32 height);
	//! Stored placements, in the order x, y, width, height.
	const irr::s32* getPixelPlacement() const { return Pixels; }
	const irr::f32* getFractionPlacement() const { return Fractions; }

	// --- colours and hover ---------------------------------------------------------
	bool getDrawBackground() const { return DrawBackground; }
	void setDrawBackground(bool draw) { DrawBackground = draw; }
	irr::video::SColor getBackgroundColor() const { return BackgroundColor; }
	void setBackgroundColor(irr::video::SColor colour) { BackgroundColor = colour; }
	bool getHoverAnimate() const { return HoverAnimate; }
	void setHoverAnimate(bool animate) { HoverAnimate = animate; }
	//! Which parts change while hovered and to what.
	void setHoverTextColor(bool enabled, irr::video::SColor colour);
	void setHoverBackgroundColor(bool enabled, irr::video::SColor colour);
	void setHoverShowsImage(bool enabled) { HoverShowsImage = enabled; }
	bool getHoverSetsTextColor() const { return HoverSetsTextColor; }
	irr::video::SColor getHoverTextColor() const { return HoverTextColor; }
	bool getHoverSetsBackgroundColor() const { return HoverSetsBackgroundColor; }
	irr::video::SColor getHoverBackgroundColor() const { return HoverBackgroundColor; }
	bool getHoverShowsImage() const { return HoverShowsImage; }
	//! True when hovering is enabled and the cursor lies within the scaled rectangle,
	//! edges included.
	bool isHovered() const;
	//! The same test for a cursor position relative to the window (0 to 1 on each axis);
	//! null is never hovering.
	bool isHoveredAt(const irr::core::position2df* cursorPosition) const;
	irr::gui::ICursorControl* getCursorControl() const { return Cursor.get(); }

	// --- scene node ----------------------------------------------------------------
	//! Registers nothing itself (the screen-space pass finds overlays in the tree); lets
	//! the children register while visible.
	void OnRegisterSceneNode() override;
	//! Draws the panel in screen space: background, image, text.
	void render() override;
	//! Draws the panel with the cursor position already read (relative to the window, null
	//! without a cursor), so that a pass over many overlays asks the window system once.
	void draw(const irr::core::position2df* cursorPosition);
	const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return Box; }
	irr::scene::ESCENE_NODE_TYPE getType() const override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;
	irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
	                              irr::scene::ISceneManager* newManager = 0) override;

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

private:
	//! True when text would be drawn if there were a font: text on and not empty.
	bool showsText() const { return DrawText && !Text.empty(); }
	//! The viewport rectangle of the driver, or an empty one without a driver.
	irr::core::recti getViewPort() const;
	void drawImage(irr::video::IVideoDriver* driver, irr::video::ITexture* texture,
	               const irr::core::recti& scaled) const;
	void readPlacementProperties(irr::io::IAttributes* in);

	CRef<irr::gui::IGUIEnvironment> Environment;
	CRef<irr::gui::ICursorControl> Cursor;
	bool PixelMode;
	irr::s32 Pixels[4];
	irr::f32 Fractions[4];
	bool DrawBackground;
	irr::video::SColor BackgroundColor;
	CRef<irr::video::ITexture> Image;
	CRef<irr::video::ITexture> HoverImage;
	bool KeepAspectRatio;
	bool DrawText;
	irr::s32 Alignment;
	irr::core::stringc Text;
	//! The drawn part of the text as the font takes it.
	irr::core::stringw WideText;
	irr::core::stringc FontDescription;
	irr::video::SColor TextColor;
	CRef<irr::gui::IGUIFont> Font;
	bool HoverAnimate;
	bool HoverSetsTextColor;
	irr::video::SColor HoverTextColor;
	bool HoverSetsBackgroundColor;
	irr::video::SColor HoverBackgroundColor;
	bool HoverShowsImage;
	irr::core::aabbox3d<irr::f32> Box;
};
