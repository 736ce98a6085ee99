// The shoot action on a headless engine against real game characters: direct hits along
// the camera's line, an attacker's line and a shoot-from node's line, with range, world
// and dead characters, and bullets that fly as clones of a node, hit and go away.
#include "actions/CTNActionHandler.h"
#include "actions/CTNActionShoot.h"
#include "actions/CTNBulletAnimator.h"
#include "behaviours/CDravelAnimatorGameAI.h"
#include "engine/CRef.h"
#include "engine/FiniteVector.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "runtime/CStagehandServices.h"

#include "support/CTestDevice.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace irr;

namespace
{
const s32 BulletModelId = 77;

class ShootAction : public ::testing::Test
{
protected:
	ShootAction() : Smgr(Device.smgr()), Shooter(Smgr->addEmptySceneNode(0, 1))
	{
		Action.Damage = 10;
		Action.WeaponRange = 1000.f;
	}

	//! A cube of side 10 at the position with a game character that keeps still (the
	//! player's mode), with the health and tags.
	CDravelAnimatorGameAI* addCharacter(const core::vector3df& position, s32 health = 100,
	                                    const char* tags = "anyactor", scene::ISceneNode* node = 0)
	{
		if (!node)
			node = Smgr->addCubeSceneNode(10.f, 0, -1, position);
		CDravelAnimatorGameAI* character = new CDravelAnimatorGameAI(Smgr);
		character->setMode(CDravelAnimatorGameAI::ModePlayer);
		character->setHealth(health);
		character->setTags(tags);
		node->addAnimator(character);
		character->drop();
		return character;
	}

	//! The document's camera at the position looking at the target, made active.
	CDravelCameraSceneNode* addCamera(const core::vector3df& position,
	                                  const core::vector3df& target)
	{
		CDravelCameraSceneNode* camera =
		    new CDravelCameraSceneNode(0, Smgr->getRootSceneNode(), Smgr, 5, position, target);
		Smgr->setActiveCamera(camera);
		camera->drop();
		return camera;
	}

	//! A frame at the time: animators run, then removed nodes go.
	void frameAt(u32 timeMs)
	{
		Device->getTimer()->setTime(timeMs);
		Smgr->drawAll();
	}

	//! The flying clone of the bullet model: a child of the root with a bullet animator.
	scene::ISceneNode* findBullet() const
	{
		for (scene::ISceneNode* child : Smgr->getRootSceneNode()->getChildren())
			for (scene::ISceneNodeAnimator* animator : child->getAnimators())
				if (dynamic_cast<CTNBulletAnimator*>(animator))
					return child;
		return 0;
	}
	static CTNBulletAnimator* flightOf(scene::ISceneNode* bullet)
	{
		return bullet ? dynamic_cast<CTNBulletAnimator*>(*bullet->getAnimators().begin()) : 0;
	}

	//! An invisible cube of side 2 to be cloned as bullet; the action flies it at speed.
	void useBullets(f32 speed)
	{
		scene::ISceneNode* model = Smgr->addCubeSceneNode(2.f, 0, BulletModelId);
		model->setName("Bullet model");
		model->setVisible(false);
		Action.Bullet = 1;
		Action.BulletNodeId = BulletModelId;
		Action.BulletSpeed = speed;
	}

	CTestDevice Device;
	scene::ISceneManager* Smgr;
	//! The node the action runs for; not a character unless a test makes it one.
	scene::ISceneNode* Shooter;
	CTNActionShoot Action;
};
} // namespace

TEST_F(ShootAction, ADirectShotHitsWhatTheCameraLooksAt)
{
	CDravelCameraSceneNode* camera =
	    addCamera(core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	CDravelAnimatorGameAI* target = addCharacter(core::vector3df(0, 0, 0));
	// The acting node is a character too, one that does not attack: the camera aims.
	CDravelAnimatorGameAI* player =
	    addCharacter(core::vector3df(50, 0, 0), 100, "anyactor", Smgr->addEmptySceneNode(0, 2));
	frameAt(10);

	Action.execute(Smgr->getSceneNodeFromId(2), Smgr);
	EXPECT_EQ(90, target->getHealth());
	EXPECT_EQ(100, player->getHealth());

	// Nothing without a node, a scene manager or a camera.
	Action.execute(0, Smgr);
	Action.execute(Shooter, 0);
	Smgr->setActiveCamera(0);
	Action.execute(Shooter, Smgr);
	EXPECT_EQ(90, target->getHealth());

	// Turned away, the camera's line passes the target.
	Smgr->setActiveCamera(camera);
	camera->setTarget(core::vector3df(0, 100, -100));
	Action.execute(Shooter, Smgr);
	EXPECT_EQ(90, target->getHealth());
}

TEST_F(ShootAction, TheNearestLivingCharacterOnTheLineIsHit)
{
	addCamera(core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	CDravelAnimatorGameAI* far = addCharacter(core::vector3df(0, 0, 30));
	CDravelAnimatorGameAI* near = addCharacter(core::vector3df(0, 0, 0), 15);
	frameAt(10);

	Action.execute(Shooter, Smgr);
	EXPECT_EQ(5, near->getHealth());
	EXPECT_EQ(100, far->getHealth());
	Action.execute(Shooter, Smgr);
	EXPECT_EQ(0, near->getHealth());
	EXPECT_FALSE(near->isAlive());
	EXPECT_EQ(100, far->getHealth());
	// The dead one is passed over.
	Action.execute(Shooter, Smgr);
	EXPECT_EQ(0, near->getHealth());
	EXPECT_EQ(90, far->getHealth());
}

TEST_F(ShootAction, TheWeaponReachesTheCentreOfATargetWithinItsRange)
{
	addCamera(core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	CDravelAnimatorGameAI* target = addCharacter(core::vector3df(0, 0, 0));
	frameAt(10);
	const struct
	{
		f32 Range;
		bool Hit;
	} cases[] = {
	    {50.f, false},
	    // The line enters the box, but the centre lies beyond the range.
	    {98.f, false},
	    {101.f, true},
	    {std::numeric_limits<f32>::max(), true},
	    {-200.f, false},
	    {std::numeric_limits<f32>::quiet_NaN(), false},
	    {std::numeric_limits<f32>::infinity(), false},
	};
	for (const auto& c : cases)
	{
		target->setHealth(100);
		Action.WeaponRange = c.Range;
		Action.execute(Shooter, Smgr);
		EXPECT_EQ(c.Hit ? 90 : 100, target->getHealth()) << "range " << c.Range;
	}
}

TEST_F(ShootAction, TheWorldOfTheFirstCharacterStopsTheShot)
{
	addCamera(core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	// A thin wall across the line, halfway.
	scene::IMeshSceneNode* wall =
	    Smgr->addCubeSceneNode(10.f, 0, -1, core::vector3df(0, 0, -50), core::vector3df(0, 0, 0),
	                           core::vector3df(4.f, 4.f, 0.1f));
	CRef<scene::ITriangleSelector> world =
	    CRef<scene::ITriangleSelector>::adopt(Smgr->createTriangleSelector(wall->getMesh(), wall));
	CDravelAnimatorGameAI* first = addCharacter(core::vector3df(300, 0, 0));
	CDravelAnimatorGameAI* target = addCharacter(core::vector3df(0, 0, 0));
	// Only the first character's world counts.
	target->setWorld(world.get());
	frameAt(10);
	Action.execute(Shooter, Smgr);
	EXPECT_EQ(90, target->getHealth());

	first->setWorld(world.get());
	Action.execute(Shooter, Smgr);
	EXPECT_EQ(90, target->getHealth());

	// A bullet's way ends at the wall's near face.
	useBullets(0.1f);
	Action.execute(Shooter, Smgr);
	CTNBulletAnimator* flight = flightOf(findBullet());
	ASSERT_TRUE(flight);
	EXPECT_NEAR(-50.5f, flight->getEnd().Z, 0.01f);
	EXPECT_EQ(495u, flight->getDuration());
}

TEST_F(ShootAction, AnAttackingCharacterShootsAlongItsAttackLine)
{
	// The camera looks at a bystander; the attacker's enemy stands elsewhere.
	addCamera(core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	CDravelAnimatorGameAI* bystander = addCharacter(core::vector3df(0, 0, 0), 100, "bystander");
	CDravelAnimatorGameAI* enemy = addCharacter(core::vector3df(100, 0, 100), 100, "blue");
	CDravelAnimatorGameAI* attacker = addCharacter(core::vector3df(100, 0, 0), 100, "red");
	attacker->setMode(CDravelAnimatorGameAI::ModeStandStill);
	attacker->setAttacksActorsWithTags("blue");
	CRef<CTNActionHandler> attack = CRef<CTNActionHandler>::adopt(new CTNActionHandler());
	CRef<ITNAction> shot = CRef<ITNAction>::adopt(Action.clone());
	attack->addAction(shot.get());
	attacker->setActionOnAttack(attack.get());

	// The attack starts in the first frame and fires at its middle, 250 ms in.
	for (u32 t = 0; t <= 400; t += 50)
		frameAt(1000 + t);
	EXPECT_EQ(90, enemy->getHealth());
	EXPECT_EQ(100, bystander->getHealth());
	EXPECT_EQ(100, attacker->getHealth());
}

TEST_F(ShootAction, AShootFromNodeShootsAlongItsTurnedXAxis)
{
	// Targets 50 away from the origin in four directions.
	CDravelAnimatorGameAI* plusX = addCharacter(core::vector3df(50, 0, 0));
	CDravelAnimatorGameAI* minusZ = addCharacter(core::vector3df(0, 0, -50));
	CDravelAnimatorGameAI* plusY = addCharacter(core::vector3df(0, 50, 0));
	CDravelAnimatorGameAI* plusZ = addCharacter(core::vector3df(0, 0, 50));
	scene::ISceneNode* parent = Smgr->addEmptySceneNode();
	scene::ISceneNode* muzzle = Smgr->addEmptySceneNode(parent, 40);
	Action.ShootFromNodeId = 40;
	frameAt(10);
	const struct
	{
		const char* What;
		core::vector3df ParentRotation, Rotation, Additional;
		CDravelAnimatorGameAI* Hit;
	} cases[] = {
	    {"unturned", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, plusX},
	    {"turned node", {0, 0, 0}, {0, 90, 0}, {0, 0, 0}, minusZ},
	    {"turned parent", {0, 90, 0}, {0, 0, 0}, {0, 0, 0}, minusZ},
	    {"additional rotation", {0, 0, 0}, {0, 0, 0}, {0, 90, 0}, minusZ},
	    {"three quarters", {0, 0, 0}, {0, 90, 0}, {0, 180, 0}, plusZ},
	    // The additional rotation comes first: up, and turning about Y keeps it up.
	    {"additional, then own", {0, 0, 0}, {0, 90, 0}, {0, 0, 90}, plusY},
	};
	for (const auto& c : cases)
	{
		for (CDravelAnimatorGameAI* target : {plusX, minusZ, plusY, plusZ})
			target->setHealth(100);
		parent->setRotation(c.ParentRotation);
		muzzle->setRotation(c.Rotation);
		parent->updateAbsolutePosition();
		muzzle->updateAbsolutePosition();
		Action.AdditionalShootRotation = c.Additional;
		Action.execute(Shooter, Smgr);
		for (CDravelAnimatorGameAI* target : {plusX, minusZ, plusY, plusZ})
			EXPECT_EQ(target == c.Hit ? 90 : 100, target->getHealth()) << c.What;
	}

	// A shoot-from node that is not there: the camera aims, from above.
	addCamera(core::vector3df(0, 100, 50), core::vector3df(0, 0, 50));
	plusZ->setHealth(100);
	Action.ShootFromNodeId = 404;
	Action.execute(Shooter, Smgr);
	EXPECT_EQ(90, plusZ->getHealth());
}

TEST_F(ShootAction, AShootFromNodeCanAimWhereTheCameraLooks)
{
	// The camera is the player's character and looks along +Z at the target; the gun
	// stands aside. Straight ahead of the gun stands another character.
	CDravelCameraSceneNode* camera =
	    addCamera(core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	CDravelAnimatorGameAI* player = addCharacter(core::vector3df(), 100, "player", camera);
	CDravelAnimatorGameAI* target = addCharacter(core::vector3df(0, 0, 50));
	CDravelAnimatorGameAI* ahead = addCharacter(core::vector3df(30, 0, 50));
	Smgr->addEmptySceneNode(0, 40)->setPosition(core::vector3df(30, 0, 0));
	frameAt(10);
	Action.ShootFromNodeId = 40;
	Action.ShootToCameraTarget = true;
	Action.execute(Shooter, Smgr);
	EXPECT_EQ(90, target->getHealth());
	EXPECT_EQ(100, ahead->getHealth());
	EXPECT_EQ(100, player->getHealth());

	// Without a camera the gun shoots along its X axis, where nobody stands.
	Smgr->setActiveCamera(0);
	Action.execute(Shooter, Smgr);
	EXPECT_EQ(90, target->getHealth());
	EXPECT_EQ(100, ahead->getHealth());
}

TEST_F(ShootAction, TheCameraOfThePlayerShootsPastItself)
{
	CDravelCameraSceneNode* camera =
	    addCamera(core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	CDravelAnimatorGameAI* player = addCharacter(core::vector3df(), 100, "player", camera);
	CDravelAnimatorGameAI* target = addCharacter(core::vector3df(0, 0, 0));
	frameAt(10);
	Action.execute(camera, Smgr);
	EXPECT_EQ(100, player->getHealth());
	EXPECT_EQ(90, target->getHealth());
}

TEST_F(ShootAction, ABulletFliesFromTheShotOnHitsAndGoesAway)
{
	stagehand::CStagehandServices services(Device.get(), 0,
	                                       ::testing::TempDir() + "shoot-settings.xml");
	CDravelCameraSceneNode* camera =
	    addCamera(core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	CDravelAnimatorGameAI* player = addCharacter(core::vector3df(), 100, "player", camera);
	CDravelAnimatorGameAI* target = addCharacter(core::vector3df(0, 0, 0));
	useBullets(0.1f);
	frameAt(1000);
	const u32 nodesBefore = Smgr->getRootSceneNode()->getChildren().size();

	Action.execute(camera, Smgr);
	scene::ISceneNode* bullet = findBullet();
	ASSERT_TRUE(bullet);
	EXPECT_TRUE(bullet->isVisible());
	EXPECT_EQ(-1, bullet->getID());
	EXPECT_STREQ("", bullet->getName());
	EXPECT_EQ(core::vector3df(0, 0, -100), bullet->getAbsolutePosition());
	EXPECT_EQ(10000u, flightOf(bullet)->getDuration());
	EXPECT_FALSE(Smgr->getSceneNodeFromId(BulletModelId)->isVisible());

	// The flight started with the shot: half a second later it is 50 along. It starts
	// inside the shooter's box, which does not count.
	frameAt(1500);
	EXPECT_NEAR(-50.f, bullet->getAbsolutePosition().Z, 1e-3f);
	EXPECT_EQ(100, player->getHealth());
	EXPECT_EQ(100, target->getHealth());
	frameAt(1900);
	EXPECT_EQ(100, target->getHealth());
	// At -5 the bullet's box (side 2) touches the target's (side 10).
	frameAt(1950);
	EXPECT_EQ(90, target->getHealth());
	EXPECT_FALSE(findBullet());
	EXPECT_EQ(nodesBefore, Smgr->getRootSceneNode()->getChildren().size());
	frameAt(3000);
	EXPECT_EQ(90, target->getHealth());
}

TEST_F(ShootAction, ABulletThroughEmptySpaceGoesAwayAtTheEnd)
{
	addCamera(core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	CDravelAnimatorGameAI* dead = addCharacter(core::vector3df(0, 0, -50), 0);
	CDravelAnimatorGameAI* aside = addCharacter(core::vector3df(0, 50, 0));
	useBullets(1.f);
	Action.WeaponRange = 100.f;
	frameAt(10);
	const u32 nodesBefore = Smgr->getRootSceneNode()->getChildren().size();
	Action.execute(Shooter, Smgr);
	ASSERT_TRUE(findBullet());
	// Without the device in the services the flight starts at its first frame.
	frameAt(500);
	frameAt(550);
	ASSERT_TRUE(findBullet());
	EXPECT_NEAR(-50.f, findBullet()->getAbsolutePosition().Z, 1e-3f);
	frameAt(600);
	EXPECT_FALSE(findBullet());
	EXPECT_EQ(nodesBefore, Smgr->getRootSceneNode()->getChildren().size());
	EXPECT_EQ(0, dead->getHealth());
	EXPECT_EQ(100, aside->getHealth());
}

TEST_F(ShootAction, WithoutABulletNodeNothingFlies)
{
	addCamera(core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	CDravelAnimatorGameAI* target = addCharacter(core::vector3df(0, 0, 0));
	frameAt(10);
	const u32 nodesBefore = Smgr->getRootSceneNode()->getChildren().size();
	Action.Bullet = 1;
	for (s32 id : {-1, 404})
	{
		Action.BulletNodeId = id;
		Action.execute(Shooter, Smgr);
		EXPECT_EQ(nodesBefore, Smgr->getRootSceneNode()->getChildren().size()) << id;
	}
	// A bullet mode that does not exist fires nothing either.
	Action.Bullet = 2;
	Action.execute(Shooter, Smgr);
	frameAt(2000);
	EXPECT_EQ(100, target->getHealth());
}

TEST_F(ShootAction, BulletFlightTimesStayWithin32BitsOfMilliseconds)
{
	addCamera(core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	useBullets(0.1f);
	frameAt(10);
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	const f32 huge = std::numeric_limits<f32>::max();
	const struct
	{
		f32 Range, Speed;
		bool Flies;
		u32 Duration;
	} cases[] = {
	    {100.f, 0.1f, true, 1000u},
	    {100.f, 0.0000005f, true, 100u}, // as good as 0 counts as 1
	    {100.f, -1.f, true, 0u},
	    {100.f, nan, true, 0u},
	    {100.f, std::numeric_limits<f32>::infinity(), true, 0u},
	    {huge, 0.1f, true, 0xFFFFFFFFu},
	    {nan, 0.1f, false, 0u},
	};
	for (const auto& c : cases)
	{
		Action.WeaponRange = c.Range;
		Action.BulletSpeed = c.Speed;
		Action.execute(Shooter, Smgr);
		scene::ISceneNode* bullet = findBullet();
		ASSERT_EQ(c.Flies, bullet != 0) << c.Range << " at " << c.Speed;
		if (!bullet)
			continue;
		EXPECT_EQ(c.Duration, flightOf(bullet)->getDuration()) << c.Range << " at " << c.Speed;
		for (u32 t : {10u, 2000u, 0x7FFFFFFFu})
		{
			frameAt(t);
			if (scene::ISceneNode* flying = findBullet())
			{
				EXPECT_TRUE(isFiniteVector(flying->getAbsolutePosition()));
			}
		}
		// 2^32 - 1 ms after its first frame every way is over.
		frameAt(9);
		ASSERT_FALSE(findBullet()) << c.Range << " at " << c.Speed;
	}
}
