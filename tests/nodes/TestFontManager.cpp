// The font manager on the null device: face resolution through fontconfig, parsing of
// font descriptions, the glyph image layout, the per-environment cache and bad input.
#include "NodeTestSupport.h"
#include "engine/CRef.h"
#include "nodes/CDravelWin32FontManager.h"

#include <string>
#include <unistd.h>

using namespace irr;
using namespace nodetest;

namespace
{
typedef CDravelWin32FontManager FM;

// Keeps what follows the last slash, or the whole path when there is none, so the checks do not
// depend on the install directory.
std::string fileName(const std::string& path)
{
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

class FontManager : public ::testing::Test
{
protected:
	void SetUp() override
	{
		environment = Device->getGUIEnvironment();
		// adopt takes over the creation reference, so the manager is released together with the
		// fixture.
		Manager = CRef<FM>::adopt(new FM(Device.driver(), environment));
	}

	CTestDevice Device;
	gui::IGUIEnvironment* environment = 0;
	CRef<FM> Manager;
};
} // namespace

TEST(FontFaces, CommonFacesResolveToMetricCompatibleFiles)
{
	struct
	{
		const char* face;
		bool bold, italic;
		const char* file;
	} cases[] = {
	    {"Arial", false, false, "LiberationSans-Regular.ttf"},
	    {"arial", true, true, "LiberationSans-BoldItalic.ttf"},
	    {"Times New Roman", false, false, "LiberationSerif-Regular.ttf"},
	    {"Courier New", true, false, "LiberationMono-Bold.ttf"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.file, fileName(FM::resolveFace(c.face, c.bold, c.italic))) << c.face;

	// A face nothing knows, or no usable name at all, still finds an installed sans face.
	for (const char* unknown : {"No Such Face 4711", "", ";;\x01\xff"})
	{
		const std::string file = FM::resolveFace(unknown, false, false);
		EXPECT_FALSE(file.empty()) << unknown;
		// access returning 0 for R_OK shows that the fallback file exists and is readable.
		EXPECT_EQ(0, access(file.c_str(), R_OK)) << file;
	}
}

TEST(FontDescriptions, ParseSizesFacesAndStyles)
{
	struct
	{
		const char* description;
		bool ok;
		s32 points;
		const char* face;
		bool bold, italic;
	} cases[] = {
	    {"#fnt_10;Default;Arial;Normal;Normal;False", true, 10, "Arial", false, false},
	    {" #fnt_ 12.9 ; L ; Times New Roman ;Normal;Normal;True\n", true, 12, "Times New Roman",
	     false, false},
	    {"#fnt_10;Default;Arial;Italic;Bold;False", true, 10, "Arial", true, true},
	    {"#fnt_10;Default;Arial;iTaLiC;BOLD;False", true, 10, "Arial", true, true},
	    // Exchanged values are neither bold nor italic.
	    {"#fnt_10;Default;Arial;Bold;Italic;False", true, 10, "Arial", false, false},
	    {"10;Default;Arial;Normal;Normal;False", true, 10, "Arial", false, false},
	    {"#fnt_10;Default;Arial", false, 0, "", false, false},
	    {"#fnt_10;Default;Arial;Normal;Normal", false, 0, "", false, false},
	    {"#fnt_0;Default;Arial;Normal;Normal;False", false, 0, "", false, false},
	    {"#fnt_0.5;Default;Arial;Normal;Normal;False", false, 0, "", false, false},
	    {"#fnt_-12;Default;Arial;Normal;Normal;False", false, 0, "", false, false},
	    {"#fnt_10000;Default;Arial;Normal;Normal;False", false, 0, "", false, false},
	    {"#fnt_nan;Default;Arial;Normal;Normal;False", false, 0, "", false, false},
	    {"#fnt_inf;Default;Arial;Normal;Normal;False", false, 0, "", false, false},
	    {"#fnt_abc;Default;Arial;Normal;Normal;False", false, 0, "", false, false},
	    {"#fnt_10;Default; ;Normal;Normal;False", false, 0, "", false, false},
	    {"", false, 0, "", false, false},
	};
	// From the cases: the first field holds the point size after an optional "#fnt_" prefix, the
	// third the face, the fourth the italic value and the fifth the bold value. Letter case does
	// not matter, blanks around fields are trimmed, and 12.9 gives 12 points. Fewer than six
	// fields, a blank face, or a size that is not finite, truncates to zero or less, or reaches
	// 10000 are refused.
	for (const auto& c : cases)
	{
		FM::SFontRequest request;
		ASSERT_EQ(c.ok, FM::parseDescription(c.description, request)) << c.description;
		if (!c.ok)
			continue;
		EXPECT_EQ(c.points, request.Points) << c.description;
		EXPECT_EQ(c.face, request.Face) << c.description;
		EXPECT_EQ(c.bold, request.Bold) << c.description;
		EXPECT_EQ(c.italic, request.Italic) << c.description;
	}
	FM::SFontRequest request;
	// A null description is refused.
	EXPECT_FALSE(FM::parseDescription(0, request));
	// makeKey trims blanks and line ends and lowercases the whole description.
	EXPECT_EQ("#fnt_12;x;arial;normal;bold;false",
	          FM::makeKey(" \t#FNT_12;x;ARIAL;Normal;Bold;False\r\n"));
}

TEST_F(FontManager, GlyphImageHasTheBitmapFontLayout)
{
	FM::SFontRequest request;
	ASSERT_TRUE(FM::parseDescription("#fnt_10;Default;Arial;Normal;Normal;False", request));
	CRef<video::IImage> image =
	    CRef<video::IImage>::adopt(FM::createGlyphImage(Device.driver(), request));
	ASSERT_TRUE(image);
	const core::dimension2du size = image->getDimension();
	// The width is fixed at 512, and the height check passes only for a power of two.
	EXPECT_EQ(512u, size.Width);
	EXPECT_EQ(0u, size.Height & (size.Height - 1)) << "height " << size.Height;

	// The reference pixels, then one top-left and one lower-right marker per character.
	EXPECT_EQ(0xffffff00u, image->getPixel(0, 0).color);
	EXPECT_EQ(0xffff0000u, image->getPixel(1, 0).color);
	EXPECT_EQ(0xff000000u, image->getPixel(2, 0).color);
	u32 topLeft = 0, lowerRight = 0;
	for (u32 y = 0; y < size.Height; ++y)
		for (u32 x = 0; x < size.Width; ++x)
		{
			const u32 c = image->getPixel(x, y).color;
			topLeft += c == 0xffffff00u;
			lowerRight += c == 0xffff0000u;
		}
	// The cache test expects the same count, 349, of sprites in the finished font.
	EXPECT_EQ(349u, topLeft);
	EXPECT_EQ(349u + 1u, lowerRight);
}

TEST_F(FontManager, FontsAreCachedUnderTheNormalisedDescription)
{
	// The rasterised count belongs to the class rather than to one manager, so it is compared
	// before and after.
	const u32 before = FM::getRasterisedCount();
	gui::IGUIFont* font = Manager->getFont("#fnt_12;Default;Arial;Normal;Bold;False");
	ASSERT_NE(nullptr, font);
	EXPECT_NE(environment->getBuiltInFont(), font);
	EXPECT_EQ(before + 1, FM::getRasterisedCount());

	// The same description in other letter case, from another manager: the same font,
	// nothing rasterised again.
	CRef<FM> other = CRef<FM>::adopt(new FM(Device.driver(), environment));
	// Description keys are normalised, so padding and upper case find the font already made.
	EXPECT_EQ(font, other->getFont("  #FNT_12;DEFAULT;ARIAL;NORMAL;BOLD;FALSE "));
	EXPECT_EQ(font, Manager->getFont("#fnt_12;Default;Arial;Normal;Bold;False"));
	EXPECT_EQ(before + 1, FM::getRasterisedCount());

	// The engine read every glyph of the image.
	gui::IGUIFontBitmap* bitmap = dynamic_cast<gui::IGUIFontBitmap*>(font);
	ASSERT_NE(nullptr, bitmap);
	EXPECT_EQ(349u, bitmap->getSpriteBank()->getSprites().size());

	// Another environment has a cache of its own.
	CTestDevice second;
	// A second device with its own environment must get a different font for the same description.
	CRef<FM> elsewhere = CRef<FM>::adopt(new FM(second.driver(), second->getGUIEnvironment()));
	gui::IGUIFont* secondFont = elsewhere->getFont("#fnt_12;Default;Arial;Normal;Bold;False");
	ASSERT_NE(nullptr, secondFont);
	EXPECT_NE(font, secondFont);
}

TEST_F(FontManager, TwentyFourPointTextIsTallerThanTheBuiltInFont)
{
	gui::IGUIFont* font = Manager->getFont("#fnt_24;Default;Arial;Normal;Normal;False");
	ASSERT_NE(nullptr, font);
	const core::dimension2du large = font->getDimension(L"Hg");
	const core::dimension2du builtIn = environment->getBuiltInFont()->getDimension(L"Hg");
	// 24-point text must be more than 10 pixels taller than the built-in font.
	EXPECT_GT(large.Height, builtIn.Height + 10);
	EXPECT_GT(large.Width, builtIn.Width);
	// Characters beyond ASCII have glyphs of their own.
	EXPECT_GT(font->getDimension(L"\x017c").Width, 0u);
}

TEST_F(FontManager, BadDescriptionsGiveNoFont)
{
	// A 5000-character face must be refused rather than rasterised.
	const std::string overlong = "#fnt_10;Default;" + std::string(5000, 'A') + ";N;N;F";
	for (const char* description :
	     {"", "garbage", "#fnt_", ";;;;;", "#fnt_10;Default;Arial",
	      "#fnt_0;Default;Arial;Normal;Normal;False", "#fnt_-3;Default;Arial;Normal;Normal;False",
	      "#fnt_10000;Default;Arial;Normal;Normal;False", overlong.c_str()})
		EXPECT_EQ(nullptr, Manager->getFont(description)) << description;
	EXPECT_EQ(nullptr, Manager->getFont(0));

	// A face that is not installed is replaced, not refused.
	EXPECT_NE(nullptr, Manager->getFont("#fnt_10;Default;No Such Face 4711;Normal;Normal;False"));

	// Without a GUI environment nothing is made.
	CRef<FM> blind = CRef<FM>::adopt(new FM(Device.driver(), 0));
	// Without a GUI environment there is nothing to create fonts in.
	EXPECT_EQ(nullptr, blind->getFont("#fnt_10;Default;Arial;Normal;Normal;False"));
}

TEST_F(FontManager, TheLargestAcceptedSizeStaysBounded)
{
	// Too tall an image for the glyph set is refused; sizes below that work.
	FM::SFontRequest request;
	// 500 points parses, but the glyph image for it is refused; 72 points still gives a font.
	ASSERT_TRUE(FM::parseDescription("#fnt_500;Default;Arial;Normal;Normal;False", request));
	video::IImage* image = FM::createGlyphImage(Device.driver(), request);
	EXPECT_EQ(nullptr, image);
	if (image)
		image->drop();
	EXPECT_NE(nullptr, Manager->getFont("#fnt_72;Default;Arial;Normal;Normal;False"));
}
