// The published panorama example played with the software renderer under the X server and
// clicked with real input: a click inside a sign's click rectangle goes to the other
// scene, a click away from it does not. Every check waits for what it expects with a
// bound, so a loaded machine only makes the test slower.
#include "support/WindowTestSupport.h"

#include "engine/CFileContents.h"

#include <cmath>

using namespace irr;

namespace
{
const u32 Width = 640;
const u32 Height = 480;
//! The garden's sign stands straight ahead: its click rectangle runs from the centre of
//! the window 64 pixels right and down.
const core::position2di GardenSign(Width / 2, Height / 2);
//! A point of the sky, clear of the signs and the help line.
const core::position2di Sky(100, 100);

//! Where the tower's sign shows: 15 below the eye at a distance of 45, seen with the
//! engine's default vertical field of view (72 degrees).
core::position2di towerSign()
{
	const f32 below = (15.f / 45.f) / tanf(core::PI / 5.f);
	return core::position2di(Width / 2, (s32)(Height / 2 + floorf(Height / 2 * below + 0.5f)));
}

Bytes readPublished(const std::string& path)
{
	std::vector<char> bytes;
	std::string error;
	CFileContents::read(path, 1u << 30, bytes, error);
	return Bytes(bytes.begin(), bytes.end());
}

//! The garden's sky is blue, the tower's evening sky red.
bool gardenSky(const SWindowShot& p)
{
	const video::SColor c = p.at((u32)Sky.X, (u32)Sky.Y);
	return c.getBlue() > c.getRed() + 40;
}
bool towerSky(const SWindowShot& p)
{
	const video::SColor c = p.at((u32)Sky.X, (u32)Sky.Y);
	return c.getRed() > c.getBlue() + 40;
}

//! Clicks inside the rectangle that starts at the sign's screen position, where the sign
//! itself shows too.
bool clickSign(const CWindowedPlayer& player, const core::position2di& sign)
{
	return player.clickAt(sign.X + 14, sign.Y + 14);
}
} // namespace

TEST(Panorama, ClickOnTheSignSwitchesScenesAndAClickBesideItDoesNot)
{
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "needs a display";
	const Bytes panorama = readPublished(std::string(TENVARA_BIN_DIR) + "/tenvara-panorama");
	ASSERT_FALSE(panorama.empty());
	CWindowedPlayer player(panorama, Width, Height, "panorama");
	ASSERT_EQ("", player.start());
	bool ready = false;
	player.waitFor(gardenSky, ready);
	ASSERT_TRUE(ready) << "the garden does not show";
	player.waitForStill(ready);
	ASSERT_TRUE(ready) << "the garden's pictures never settled";

	// Beside the sign's rectangle (left of and above its corner, still on the drawn sign):
	// the garden stays for a second and a half of frames.
	ASSERT_TRUE(player.clickAt(GardenSign.X - 14, GardenSign.Y - 14));
	ASSERT_TRUE(player.clickAt(Sky.X, Sky.Y));
	bool changed = false;
	player.waitFor(towerSky, changed, 1500);
	EXPECT_FALSE(changed) << "a click beside the sign switched scenes";

	ASSERT_TRUE(clickSign(player, GardenSign));
	bool switched = false;
	player.waitFor(towerSky, switched);
	ASSERT_TRUE(switched) << "a click on the garden's sign did not lead to the tower";

	// The tower's sign leads back.
	player.waitForStill(ready);
	ASSERT_TRUE(clickSign(player, towerSign()));
	bool back = false;
	player.waitFor(gardenSky, back);
	EXPECT_TRUE(back) << "a click on the tower's sign did not lead back to the garden";

	EXPECT_TRUE(player.key("Escape"));
	int status = -1;
	ASSERT_TRUE(player.waitForExit(60000, status)) << "the player did not end on Escape";
	EXPECT_EQ(0, status);
}
