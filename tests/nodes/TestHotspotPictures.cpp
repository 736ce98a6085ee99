// Hotspots drawn by the software renderer on 800 x 600: the image centred on the
// projected point with its alpha channel, following the camera as it turns, gone behind
// the camera, and scaled from a viewport of half the screen's width. Needs a display.
#include "NodeTestSupport.h"
#include "nodes/CDravelHotspotNode.h"

#include <cmath>
#include <memory>

using namespace irr;
using namespace nodetest;

namespace
{
const u32 Width = 800;
const u32 Height = 600;
const video::SColor Black(0xff000000);
const video::SColor Red(0xffff0000);

class HotspotPictures : public ::testing::Test
{
protected:
	// One window for the whole suite: opening many windows one after the other is
	// what the display is least reliable at.
	static void SetUpTestSuite()
	{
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
		smgr->clear();
		driver->setViewPort(core::recti(0, 0, (s32)Width, (s32)Height));
		Camera = smgr->addCameraSceneNode(0, core::vector3df(0, 0, 0), core::vector3df(0, 0, 50));
	}
	void TearDown() override
	{
		if (driver)
			driver->setViewPort(core::recti(0, 0, (s32)Width, (s32)Height));
	}

	//! A 40 x 40 hotspot at the point whose 16 x 16 image is transparent on its left half
	//! and red on its right half.
	CDravelHotspotNode* addHotspot(const core::vector3df& position)
	{
		video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(16, 16));
		for (u32 y = 0; y < 16; ++y)
			for (u32 x = 0; x < 16; ++x)
				image->setPixel(x, y, x < 8 ? video::SColor(0, 0, 255, 0) : Red);
		video::ITexture* texture = driver->addTexture("half red", image);
		image->drop();
		CDravelHotspotNode* node = new CDravelHotspotNode(
		    0, smgr->getRootSceneNode(), smgr, -1, smgr->getSceneCollisionManager(), position);
		node->setImage(texture);
		node->setSize(40, 40);
		node->drop();
		return node;
	}

	//! Draws one frame and returns its picture (one reference for the caller).
	video::IImage* drawFrame()
	{
		driver->beginScene(true, true, Black);
		smgr->drawAll();
		driver->endScene();
		return driver->createScreenShot();
	}

	static std::unique_ptr<CTestDevice> Device;
	scene::ISceneManager* smgr = 0;
	video::IVideoDriver* driver = 0;
	scene::ICameraSceneNode* Camera = 0;
};

std::unique_ptr<CTestDevice> HotspotPictures::Device;

bool isRed(video::IImage* image, s32 x, s32 y)
{
	const video::SColor c = image->getPixel((u32)x, (u32)y);
	return c.getRed() > 200 && c.getGreen() < 50 && c.getBlue() < 50;
}

//! The red pixels of a row: how many, and the first and last one.
struct SRun
{
	s32 Count = 0;
	s32 First = -1;
	s32 Last = -1;
};

SRun redRun(video::IImage* image, s32 y)
{
	SRun run;
	for (s32 x = 0; x < (s32)Width; ++x)
		if (isRed(image, x, y))
		{
			if (run.Count++ == 0)
				run.First = x;
			run.Last = x;
		}
	return run;
}

u32 redPixels(video::IImage* image)
{
	u32 count = 0;
	for (s32 y = 0; y < (s32)Height; ++y)
		count += (u32)redRun(image, y).Count;
	return count;
}
} // namespace

TEST_F(HotspotPictures, ImageIsCentredOnTheProjectedPointAndFollowsTheCamera)
{
	CDravelHotspotNode* node = addHotspot(core::vector3df(0, 0, 50));
	video::IImage* ahead = drawFrame();
	ASSERT_NE(nullptr, ahead);
	// Drawn from (380, 280) to (420, 320); its left half is transparent.
	const SRun row = redRun(ahead, 300);
	EXPECT_NEAR(400, row.First, 1);
	EXPECT_NEAR(419, row.Last, 1);
	EXPECT_FALSE(isRed(ahead, 400, 277));
	EXPECT_TRUE(isRed(ahead, 410, 282));
	EXPECT_TRUE(isRed(ahead, 410, 317));
	EXPECT_FALSE(isRed(ahead, 410, 323));
	const video::SColor behindTransparentHalf = ahead->getPixel(390, 300);
	EXPECT_EQ(Black.color & 0xffffff, behindTransparentHalf.color & 0xffffff);
	ahead->drop();

	// Turned to the left, the camera sees the hotspot further right and higher up when it
	// also looks down.
	Camera->setTarget(core::vector3df(-20, -10, 50));
	video::IImage* turned = drawFrame();
	ASSERT_NE(nullptr, turned);
	const core::position2di at = node->getScreenPosition();
	EXPECT_GT(at.X, 500);
	EXPECT_LT(at.Y, 250);
	EXPECT_TRUE(isRed(turned, at.X + 10, at.Y));
	EXPECT_FALSE(isRed(turned, at.X - 10, at.Y));
	EXPECT_FALSE(isRed(turned, 410, 300));
	turned->drop();

	// Behind the camera nothing is drawn.
	Camera->setTarget(core::vector3df(0, 0, -50));
	video::IImage* away = drawFrame();
	ASSERT_NE(nullptr, away);
	EXPECT_EQ(CDravelHotspotNode::OffScreen, node->getScreenPosition());
	EXPECT_EQ(0u, redPixels(away));
	away->drop();
}

// With a viewport of half the screen's width, the point a quarter of the viewport left of
// its centre lands at x = 200 on the screen (not at 100 inside the viewport) and the image
// is drawn twice as wide.
TEST_F(HotspotPictures, HalfWidthViewportScalesPositionAndWidthByTwo)
{
	const f32 z = 50.f;
	const f32 x = -0.5f * z * tanf(Camera->getFOV() / 2.f) * Camera->getAspectRatio();
	CDravelHotspotNode* node = addHotspot(core::vector3df(x, 0, z));
	driver->setViewPort(core::recti(0, 0, (s32)Width / 2, (s32)Height));
	video::IImage* picture = drawFrame();
	ASSERT_NE(nullptr, picture);
	const core::position2di at = node->getScreenPosition();
	EXPECT_NEAR(200, at.X, 1);
	EXPECT_EQ(300, at.Y);
	// The opaque half is 2 x 20 pixels wide and 40 high, starting at the point.
	const SRun row = redRun(picture, at.Y);
	EXPECT_NEAR(40, row.Count, 1);
	EXPECT_NEAR(at.X, row.First, 1);
	EXPECT_TRUE(isRed(picture, at.X + 20, at.Y - 18));
	EXPECT_FALSE(isRed(picture, at.X + 20, at.Y - 23));
	picture->drop();
}
