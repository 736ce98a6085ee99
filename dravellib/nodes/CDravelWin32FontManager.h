#pragma once

#include "engine/CRef.h"

#include <irrlicht.h>
#include <string>

//! Turns a font description such as "#fnt_10;Default;Arial;Normal;Normal;False" into an
//! engine bitmap font for the text of 2D overlays.
//!
//! The face name is resolved through fontconfig to an installed font file (metric
//! compatible substitutes stand in for the common faces of other systems; the generic
//! sans face when nothing matches), FreeType draws the glyphs into an image in the
//! engine's bitmap-font layout, and the engine loads that image straight from memory.
//! Fonts are kept per GUI environment under the normalised description for the rest of
//! the run, so each description is rasterised once.
//!
//! The manager itself is short-lived: callers make one when they need a font and drop
//! it afterwards.
class CDravelWin32FontManager : public virtual irr::IReferenceCounted
{
public:
	//! Either may be null; without a GUI environment no font is made.
	CDravelWin32FontManager(irr::video::IVideoDriver* driver,
	                        irr::gui::IGUIEnvironment* environment);

	//! The font of the description, or null when none can be made. The GUI environment
	//! keeps the font; the caller grabs it to hold it.
	irr::gui::IGUIFont* getFont(const irr::c8* description);

	//! What a description asks for.
	struct SFontRequest
	{
		irr::s32 Points = 0;
		std::string Face;
		bool Bold = false;
		bool Italic = false;
	};

	//! The cache key: surrounding blanks removed, letters A to Z in lower case.
	static std::string makeKey(const irr::c8* description);
	//! Parses size, label, face, style, weight and flag (the prefix "#fnt_" in any letter
	//! case is removed first). False for a description with
	//! fewer than six fields, a size that is not a positive number of at most
	//! MaxPoints, an empty face or an overlong description.
	static bool parseDescription(const irr::c8* description, SFontRequest& request);
	//! The installed font file fontconfig chooses for the face, or an empty string.
	static std::string resolveFace(const std::string& face, bool bold, bool italic);

	//! The glyph image for the request in the engine's bitmap-font layout (one reference
	//! for the caller), or null when the face cannot be loaded or the image would be
	//! larger than MaxImageHeight.
	static irr::video::IImage* createGlyphImage(irr::video::IVideoDriver* driver,
	                                            const SFontRequest& request);

	//! Glyph images made in this process; a cache hit makes none.
	static irr::u32 getRasterisedCount();

	//! First and last character code of the glyph set.
	static const irr::u32 FirstCharacter = 32;
	static const irr::u32 LastCharacter = 380;
	static const irr::u32 ImageWidth = 512;
	//! Taller glyph images are refused (very large sizes).
	static const irr::u32 MaxImageHeight = 8192;
	//! Sizes above this many points are refused.
	static const irr::s32 MaxPoints = 500;
	//! Longer descriptions are refused without being parsed.
	static const irr::u32 MaxDescriptionLength = 1024;
	//! Screen resolution assumed when points are turned into pixels.
	static const irr::u32 PixelsPerInch = 96;

private:
	//! Loads the image as a font through a one-file archive held in memory.
	irr::gui::IGUIFont* loadFont(irr::video::IImage* image);

	CRef<irr::video::IVideoDriver> Driver;
	CRef<irr::gui::IGUIEnvironment> Environment;
};
