// Overlays drawn by the screen-space pass with the software renderer on 800 x 600:
// placement by fractions, tree order, hidden overlays, hover colours under the real
// pointer, images that keep their aspect ratio and text in generated fonts. Needs a
// display.
#include "NodeTestSupport.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "runtime/COverlayPass.h"

#include <memory>

using namespace irr;
using namespace nodetest;

namespace
{
// The viewport is set to this size before each test, and the expected pixels assume it.
const u32 Width = 800;
const u32 Height = 600;
const video::SColor Black(0xff000000);
const video::SColor Red(0xffff0000);
const video::SColor Green(0xff00ff00);
const video::SColor Blue(0xff0000ff);

class OverlayPictures : public ::testing::Test
{
protected:
	// One window for the whole suite: opening many windows one after the other is
	// what the display is least reliable at.
	static void SetUpTestSuite()
	{
		// Without a display the device is never made, and SetUp skips every test.
		if (hasDisplay())
			Device.reset(
			    new CTestDevice(video::EDT_BURNINGSVIDEO, core::dimension2d<u32>(Width, Height)));
	}
	static void TearDownTestSuite() { Device.reset(); }

	void SetUp() override
	{
		if (!hasDisplay())
			GTEST_SKIP() << "no display";
		ASSERT_TRUE(Device && Device->get());
		smgr = Device->smgr();
		driver = Device->driver();
		// The device is shared across tests, so the previous test's nodes are cleared. The
		// viewport is reset because a test may change it.
		smgr->clear();
		driver->setViewPort(core::recti(0, 0, (s32)Width, (s32)Height));
	}

	CDravel2DOverlayNode* addOverlay(video::SColor background, scene::ISceneNode* parent = 0)
	{
		CDravel2DOverlayNode* node =
		    new CDravel2DOverlayNode(parent ? parent : smgr->getRootSceneNode(), smgr, -1,
		                             (*Device)->getGUIEnvironment(), (*Device)->getCursorControl());
		node->drop();
		node->setBackgroundColor(background);
		return node;
	}

	//! Draws one frame as the player does: the 3D scene, then the overlays. One reference
	//! for the caller.
	video::IImage* drawFrame()
	{
		// Returns the frame's screenshot, which can be null. The caller drops it.
		driver->beginScene(true, true, Black);
		smgr->drawAll();
		COverlayPass::draw(smgr);
		driver->endScene();
		return driver->createScreenShot();
	}

	static std::unique_ptr<CTestDevice> Device;
	scene::ISceneManager* smgr = 0;
	video::IVideoDriver* driver = 0;
};

std::unique_ptr<CTestDevice> OverlayPictures::Device;

// Compares red, green and blue within 8 per channel and ignores alpha, so small deviations in the
// software renderer's output still count as equal.
bool same(video::SColor a, video::SColor b)
{
	return abs((int)a.getRed() - (int)b.getRed()) <= 8 &&
	       abs((int)a.getGreen() - (int)b.getGreen()) <= 8 &&
	       abs((int)a.getBlue() - (int)b.getBlue()) <= 8;
}

::testing::AssertionResult pixelIs(video::IImage* image, s32 x, s32 y, video::SColor expected)
{
	const video::SColor got = image->getPixel((u32)x, (u32)y);
	if (same(got, expected))
		return ::testing::AssertionSuccess();
	// The failure message gives both colours in hex.
	return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
	                                     << got.color << ", expected " << expected.color;
}

//! Rows between top and bottom (exclusive) of the region that hold a bright pixel.
u32 brightRows(video::IImage* image, const core::recti& region)
{
	// Counts rows whose pixels include at least one with luminance above 128. The inner loop stops
	// at the first bright pixel, so each row counts once. This measures how tall the drawn text
	// is.
	u32 rows = 0;
	for (s32 y = region.UpperLeftCorner.Y; y < region.LowerRightCorner.Y; ++y)
		for (s32 x = region.UpperLeftCorner.X; x < region.LowerRightCorner.X; ++x)
			if (image->getPixel((u32)x, (u32)y).getLuminance() > 128.f)
			{
				++rows;
				break;
			}
	return rows;
}
} // namespace

TEST_F(OverlayPictures, FractionPlacementCoversTheExpectedRectangle)
{
	// The default placement: (400, 300) to (533, 400).
	addOverlay(Red);
	video::IImage* picture = drawFrame();
	ASSERT_NE(nullptr, picture);
	struct
	{
		s32 x, y;
		bool inside;
	} probes[] = {{400, 300, true},  {532, 300, true},  {400, 399, true},  {532, 399, true},
	              {466, 350, true},  {399, 350, false}, {534, 350, false}, {466, 299, false},
	              {466, 401, false}, {10, 10, false}};
	for (const auto& p : probes)
		EXPECT_TRUE(pixelIs(picture, p.x, p.y, p.inside ? Red : Black));
	picture->drop();
}

TEST_F(OverlayPictures, TreeOrderDecidesWhatIsOnTopAndHiddenOverlaysAreNotDrawn)
{
	CDravel2DOverlayNode* first = addOverlay(Red);
	// The first overlay covers (0, 0) to (400, 300). The child covers (200, 150) to (600, 450).
	// The point (300, 200) lies in both, and (500, 400) only in the child.
	first->setFractionPlacement(0.f, 0.f, 0.5f, 0.5f);
	CDravel2DOverlayNode* child = addOverlay(Green, first);
	child->setFractionPlacement(0.25f, 0.25f, 0.5f, 0.5f);
	CDravel2DOverlayNode* hidden = addOverlay(Blue);
	hidden->setFractionPlacement(0.f, 0.f, 1.f, 1.f);
	hidden->setVisible(false);
	// Both blue overlays cover the whole screen, so any blue pixel, such as at (700, 550), would
	// mean a hidden overlay or its child was drawn.
	addOverlay(Blue, hidden)->setFractionPlacement(0.f, 0.f, 1.f, 1.f);

	video::IImage* picture = drawFrame();
	ASSERT_NE(nullptr, picture);
	EXPECT_TRUE(pixelIs(picture, 100, 100, Red));
	EXPECT_TRUE(pixelIs(picture, 300, 200, Green)) << "the child is drawn after its parent";
	EXPECT_TRUE(pixelIs(picture, 500, 400, Green));
	EXPECT_TRUE(pixelIs(picture, 700, 550, Black)) << "hidden overlays and their children";
	picture->drop();
}

TEST_F(OverlayPictures, HoverChangesTheBackgroundUnderThePointer)
{
	CDravel2DOverlayNode* node = addOverlay(Red);
	node->setHoverAnimate(true);
	node->setHoverBackgroundColor(true, Green);
	(*Device)->getCursorControl()->setPosition(10, 10);
	video::IImage* away = drawFrame();
	(*Device)->getCursorControl()->setPosition(450, 350);
	video::IImage* over = drawFrame();
	ASSERT_NE(nullptr, away);
	ASSERT_NE(nullptr, over);
	EXPECT_TRUE(pixelIs(away, 466, 350, Red));
	EXPECT_TRUE(pixelIs(over, 466, 350, Green));
	away->drop();
	over->drop();
}

TEST_F(OverlayPictures, ImageKeepsItsAspectRatioFromTheTopLeftCorner)
{
	video::IImage* source =
	    driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(256, 128));
	source->fill(Blue);
	video::ITexture* texture = driver->addTexture("wide.png", source);
	source->drop();

	CDravel2DOverlayNode* node = addOverlay(Red);
	node->setPixelMode(true);
	// A 256 x 128 image (2 : 1) kept at its aspect ratio in a 100 x 100 box fills (100, 100) to
	// (200, 150) from the top left corner. The rest of the box shows the red background.
	node->setPixelPlacement(100, 100, 100, 100);
	node->setImage(texture);
	node->setKeepAspectRatio(true);
	video::IImage* picture = drawFrame();
	ASSERT_NE(nullptr, picture);
	EXPECT_TRUE(pixelIs(picture, 102, 102, Blue));
	EXPECT_TRUE(pixelIs(picture, 197, 147, Blue));
	EXPECT_TRUE(pixelIs(picture, 150, 153, Red)) << "below the image, the background";
	EXPECT_TRUE(pixelIs(picture, 150, 197, Red));
	picture->drop();
}

TEST_F(OverlayPictures, GeneratedTwentyFourPointTextIsTallerThanBuiltInText)
{
	CDravel2DOverlayNode* builtIn = addOverlay(Black);
	builtIn->setDrawBackground(false);
	builtIn->setPixelMode(true);
	builtIn->setPixelPlacement(0, 0, 400, 100);
	builtIn->setDrawText(true);
	builtIn->setText("Hg");

	CDravel2DOverlayNode* large = addOverlay(Black);
	large->setDrawBackground(false);
	large->setPixelMode(true);
	large->setPixelPlacement(400, 0, 400, 100);
	large->setDrawText(true);
	large->setText("Hg");
	large->setFontDescription("#fnt_24;Default;Arial;Normal;Normal;False");
	// updateFont builds the font from the new description. The check after it shows a generated
	// font replaced the built-in one.
	large->updateFont();
	ASSERT_NE((*Device)->getGUIEnvironment()->getBuiltInFont(), large->getFont());

	video::IImage* picture = drawFrame();
	ASSERT_NE(nullptr, picture);
	const u32 smallRows = brightRows(picture, core::recti(0, 0, 400, 100));
	const u32 largeRows = brightRows(picture, core::recti(400, 0, 800, 100));
	EXPECT_GT(smallRows, 5u);
	// Both overlays draw "Hg" in their own half of the top 100 rows. The generated 24-point font
	// must light up more than 10 rows beyond the built-in one.
	EXPECT_GT(largeRows, smallRows + 10) << smallRows << " against " << largeRows;
	picture->drop();
}

TEST_F(OverlayPictures, ViewPortSmallerThanTheScreenScalesThePlacement)
{
	CDravel2DOverlayNode* node = addOverlay(Red);
	// A viewport of half the screen's size: the unscaled rectangle follows the viewport,
	// the scaled one the screen; neither is offset by the viewport's origin.
	driver->setViewPort(core::recti(100, 50, 500, 350));
	// Fractions now apply to the 400 x 300 viewport: x 0.5 x 400 = 200, y 150, width 400 / 6 = 66
	// (ends at 266), height 50 (ends at 200). The viewport origin (100, 50) is not added.
	EXPECT_EQ(core::recti(200, 150, 266, 200), node->getRectangle(false));
	// The scaled rectangle is the unscaled one times screen / viewport = 2, giving (400, 300) to
	// (532, 400). It is not recomputed from the screen, which would give 533.
	EXPECT_EQ(core::recti(400, 300, 532, 400), node->getRectangle(true));
	node->setPixelMode(true);
	EXPECT_EQ(core::recti(100, 100, 228, 164), node->getRectangle(false));
	// In pixel mode the unscaled rectangle is the raw placement, and scaling doubles each value:
	// (200, 200) to (456, 328).
	EXPECT_EQ(core::recti(200, 200, 456, 328), node->getRectangle(true));
}
