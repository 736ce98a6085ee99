// The arena example as the build writes it: played headless with deterministic frames, the
// two fighters shoot each other until blue falls, and the visitor's key shoots a bullet
// along the line of sight; the published arena, played in a window, shows the winner.
#include "support/WindowTestSupport.h"

#include "actions/CTNBulletAnimator.h"
#include "behaviours/CDravelAnimatorGameAI.h"
#include "nodes/CDravel2DOverlayNode.h"

#include <chrono>
#include <string>

using namespace irr;

namespace
{
const s32 RedId = 20;
const s32 BlueId = 21;
const s32 RedCountId = 50;
const s32 BlueCountId = 51;
const s32 MessageId = 52;

Bytes readFile(const std::string& path)
{
	Bytes bytes;
	if (FILE* f = fopen(path.c_str(), "rb"))
	{
		u8 buffer[4096];
		size_t got;
		while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
			bytes.insert(bytes.end(), buffer, buffer + got);
		fclose(f);
	}
	return bytes;
}

std::string textOf(scene::ISceneManager* smgr, s32 overlayId)
{
	const CDravel2DOverlayNode* overlay =
	    dynamic_cast<CDravel2DOverlayNode*>(smgr->getSceneNodeFromId(overlayId));
	return overlay ? std::string(overlay->getText().c_str()) : std::string("(no overlay)");
}

//! The bullets flying in the scene: children of the root that carry a bullet's flight.
std::vector<const CTNBulletAnimator*> flyingBullets(scene::ISceneManager* smgr)
{
	std::vector<const CTNBulletAnimator*> flights;
	for (scene::ISceneNode* child : smgr->getRootSceneNode()->getChildren())
		for (scene::ISceneNodeAnimator* animator : child->getAnimators())
			if (const CTNBulletAnimator* flight = dynamic_cast<CTNBulletAnimator*>(animator))
				flights.push_back(flight);
	return flights;
}

const CDravelAnimatorGameAI* characterOf(scene::ISceneNode* node)
{
	return dynamic_cast<const CDravelAnimatorGameAI*>(ITNGameCharacter::findOn(node));
}
} // namespace

TEST(Arena, RedOutlastsBlueAndTheVisitorShootsWhereItLooks)
{
	const Bytes document = readFile(std::string(TENVARA_BIN_DIR) + "/../examples/arena/arena.drvl");
	ASSERT_FALSE(document.empty());
	CTestDevice device;
	CStoppedTimer timer(device.get());
	u32 now = 50000;
	timer.set(now);
	CPlayerRun run(publishBytes(document, publishedTrailer()));
	scene::ISceneManager* smgr = run->getCurrentSceneManager();
	ASSERT_NE(nullptr, smgr);
	const auto frames = [&](u32 ms)
	{
		for (u32 end = now + ms; now < end;)
		{
			now += 16;
			timer.set(now);
			run->drawFrame();
		}
	};
	scene::ISceneNode* red = smgr->getSceneNodeFromId(RedId);
	scene::ISceneNode* blue = smgr->getSceneNodeFromId(BlueId);
	scene::ISceneNode* message = smgr->getSceneNodeFromId(MessageId);
	ASSERT_TRUE(red && blue && message);
	ASSERT_TRUE(characterOf(red) && characterOf(blue));
	EXPECT_FALSE(message->isVisible());
	frames(1000); // the visitor lands on the floor

	// F: a bullet leaves from the visitor's eye towards what it looks at.
	scene::ICameraSceneNode* camera = smgr->getActiveCamera();
	ASSERT_NE(nullptr, camera);
	const core::vector3df eye = camera->getAbsolutePosition();
	const core::vector3df ahead = (camera->getTarget() - eye).normalize();
	run->OnEvent(keyEvent(KEY_KEY_F, true));
	run->OnEvent(keyEvent(KEY_KEY_F, false));
	frames(16);
	bool fired = false;
	for (const CTNBulletAnimator* flight : flyingBullets(smgr))
		if (flight->getStart().equals(eye, 0.01f))
		{
			fired = true;
			const core::vector3df way = (flight->getEnd() - flight->getStart()).normalize();
			EXPECT_TRUE(way.equals(ahead, 0.001f));
			EXPECT_EQ(25, flight->getDamage());
		}
	EXPECT_TRUE(fired) << "no bullet left from the visitor's eye";

	// The fight: blue takes 20 a hit and red 10, so blue falls first. The die list hides
	// it and names the winner.
	const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
	for (u32 waited = 0;
	     !message->isVisible() && waited < 60000 && std::chrono::steady_clock::now() < bound;
	     waited += 160)
		frames(160);
	ASSERT_TRUE(message->isVisible()) << "nobody fell within a minute of fighting";
	EXPECT_EQ("Blue is down - red wins", textOf(smgr, MessageId));
	EXPECT_EQ("Blue is down", textOf(smgr, BlueCountId));
	EXPECT_FALSE(blue->isVisible());
	EXPECT_FALSE(characterOf(blue)->isAlive());
	EXPECT_TRUE(red->isVisible());
	EXPECT_GE(characterOf(red)->getHealth(), 50);
	EXPECT_EQ(0u, textOf(smgr, RedCountId).find("Red hit: "));

	// With nobody left to fight, once the last bullets have landed red stays as it is.
	frames(3000);
	EXPECT_TRUE(flyingBullets(smgr).empty());
	const s32 health = characterOf(red)->getHealth();
	frames(3000);
	EXPECT_TRUE(flyingBullets(smgr).empty());
	EXPECT_EQ(health, characterOf(red)->getHealth());
}

// The published arena in a window: within a minute the winner's message shows its
// bright letters where nothing bright was before.
TEST(Arena, PublishedArenaShowsTheWinner)
{
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "needs a display";
	const Bytes arena = readFile(std::string(TENVARA_BIN_DIR) + "/tenvara-arena");
	ASSERT_FALSE(arena.empty());
	CWindowedPlayer player(arena, 400, 300, "arena");
	ASSERT_EQ("", player.start());
	// The message's place: a quarter in from the sides, 14 to 22 hundredths down.
	const core::recti place(100, 42, 300, 66);
	const auto brightPixels = [&](const SWindowShot& p)
	{
		u32 count = 0;
		for (s32 y = place.UpperLeftCorner.Y; y < place.LowerRightCorner.Y; ++y)
			for (s32 x = place.UpperLeftCorner.X; x < place.LowerRightCorner.X; ++x)
			{
				const video::SColor c = p.at((u32)x, (u32)y);
				if (c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 180)
					++count;
			}
		return count;
	};
	bool started = false;
	const SWindowShot first =
	    player.waitFor([](const SWindowShot& p) { return p.valid(); }, started);
	ASSERT_TRUE(started);
	EXPECT_LT(brightPixels(first), 5u);
	bool shown = false;
	player.waitFor([&](const SWindowShot& p) { return brightPixels(p) >= 20; }, shown);
	EXPECT_TRUE(shown) << "no winner showed within a minute";
	EXPECT_TRUE(player.key("Escape"));
	int status = -1;
	ASSERT_TRUE(player.waitForExit(60000, status)) << "the player did not end on Escape";
	EXPECT_EQ(0, status);
}
