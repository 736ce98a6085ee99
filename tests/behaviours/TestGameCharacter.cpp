// Game characters on a headless device: real cube and animated mesh nodes, real action
// lists, frames drawn by the scene manager at times the test sets.
#include "actions/CTNActionHandler.h"
#include "actions/CTNActionShoot.h"
#include "actions/ITNAction.h"
#include "behaviours/CDravelAnimatorGameAI.h"
#include "behaviours/CDravelBehaviourFactory.h"
#include "behaviours/CGameCharacterIndex.h"
#include "engine/CRef.h"
#include "engine/CSkinnedMeshRanges.h"
#include "nodes/CDravelAnimatedMeshSceneNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/NodeTestSupport.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace irr;
using namespace nodetest;

namespace
{
// A quiet NaN, fed as a broken radius, speed or position to check that the character code copes
// with it.
const f32 NaN = std::numeric_limits<f32>::quiet_NaN();

//! An action that calls a function with the node its list runs for (clones share it).
class CFunctionAction : public ITNAction
{
public:
	typedef std::function<void(scene::ISceneNode*)> Function;
	explicit CFunctionAction(Function function) : Run(function) {}
	u32 getType() const override { return 99; }
	// The clone copies the std::function, and any references it captured stay shared. Runs of a
	// cloned list are therefore noted in the same SRuns as runs of the list it was cloned from.
	ITNAction* clone() const override { return new CFunctionAction(Run); }
	void execute(scene::ISceneNode* node, scene::ISceneManager*) override { Run(node); }
	// A function cannot be written out, so the four serialization hooks store and read nothing.
	void serializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) const override {}
	void deserializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) override {}
	void writePayload(CDravelSerializer*) override {}
	void readPayload(CDravelDeserializer*) override {}

private:
	Function Run;
};

//! A list of one action calling the function; one reference for the caller.
ITNActionHandler* createList(CFunctionAction::Function function)
{
	// The handler comes back with the one reference from new, which the caller must adopt or drop.
	CTNActionHandler* list = new CTNActionHandler();
	CFunctionAction* action = new CFunctionAction(function);
	list->addAction(action);
	// Drops the reference from new. From here on, the list's own hold keeps the action alive.
	action->drop();
	return list;
}

//! A behaviour that calls a function with the frame time.
class CProbe : public scene::ISceneNodeAnimator
{
public:
	explicit CProbe(std::function<void(u32)> function) : Run(function) {}
	void animateNode(scene::ISceneNode*, u32 timeMs) override { Run(timeMs); }
	scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override
	{
		return new CProbe(Run);
	}

private:
	std::function<void(u32)> Run;
};

//! Times at which a list ran.
struct SRuns
{
	// The value of the fixture's Now at each run, so every entry is the time of the frame that ran
	// the list.
	std::vector<u32> Times;
	size_t count() const { return Times.size(); }
};

class GameCharacter : public ::testing::Test
{
protected:
	// The timer is stopped so that time moves only when frameAt sets it. It starts at 1000, the
	// same value as Now.
	GameCharacter() : Smgr(Device.smgr())
	{
		Device->getTimer()->stop();
		Device->getTimer()->setTime(Now);
	}
	// Clears the animation ranges that tests attached to skinned meshes with
	// CSkinnedMeshRanges::getForMesh, so none carry over into the next test.
	~GameCharacter() override { scene::CSkinnedMeshRanges::releaseAll(); }

	//! A cube of size 10 at pos carrying a new character; the node owns the character.
	CDravelAnimatorGameAI* addCharacter(const core::vector3df& pos, u32 mode,
	                                    const char* tags = "anyactor",
	                                    const char* attacks = "anyactor",
	                                    scene::ISceneNode* parent = 0)
	{
		// The cube is 10 units on a side, so it reaches 5 units from pos along each axis.
		scene::ISceneNode* node = Smgr->addCubeSceneNode(10.f, parent, -1, pos);
		CDravelAnimatorGameAI* character = new CDravelAnimatorGameAI(Smgr);
		character->setMode(mode);
		character->setTags(tags);
		character->setAttacksActorsWithTags(attacks);
		// A fixed seed makes the random choices, such as patrol targets, the same on every run.
		character->setRandomSeed(7);
		node->addAnimator(character);
		// The node now holds the character, so the returned pointer is valid only while the node
		// keeps it as an animator.
		character->drop();
		return character;
	}

	//! Draws one frame at time t.
	void frameAt(u32 t)
	{
		// Now is set before drawing, so a list that runs during drawAll notes this frame's time.
		Now = t;
		Device->getTimer()->setTime(t);
		Smgr->drawAll();
	}
	//! Frames every step ms until t.
	void runUntil(u32 t, u32 step = 10)
	{
		// Draws frames at Now+step, Now+2·step and so on, never past t. From Now=1000,
		// runUntil(1250) draws 1010 to 1250. runUntil(1005) draws nothing, because 1000+10 is
		// already past 1005.
		while (Now + step <= t)
			frameAt(Now + step);
	}

	//! A list that notes the time of each run.
	ITNActionHandler* createNotingList(SRuns& runs)
	{
		// The lambda keeps runs by reference, so runs must outlive every run of the list.
		return createList([this, &runs](scene::ISceneNode*) { runs.Times.push_back(Now); });
	}
	void setAttackList(CDravelAnimatorGameAI* character, SRuns& runs)
	{
		// adopt takes over the reference from createNotingList. The character keeps the list after
		// this call ends.
		CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(createNotingList(runs));
		character->setActionOnAttack(list.get());
	}

	CTestDevice Device;
	scene::ISceneManager* Smgr;
	// The time of the last frame drawn. It begins at 1000 to match the timer set in the
	// constructor.
	u32 Now = 1000;
};

std::vector<u8> payloadOf(CDravelAnimatorGameAI* character)
{
	// The bytes that writePayload alone produces, with no record framing around them.
	CDravelSerializer writer;
	character->writePayload(&writer);
	return writer.getBytes();
}

void readPayloadInto(IrrlichtDevice* device, const std::vector<u8>& payload,
                     CDravelAnimatorGameAI* character)
{
	// Frames the raw payload as record 10 and writes TrailingMarker after the record, the form in
	// which readPayloadRecord takes it, then reads it into character.
	CDravelSerializer record;
	record.beginRecord(10);
	record.writeBytes(payload.data(), payload.size());
	record.endRecord();
	record.writeInt(TrailingMarker);
	readPayloadRecord(device, record.getBytes(), character);
}
} // namespace

// --- settings, payload, attributes, clone -------------------------------------------------

TEST_F(GameCharacter, PayloadIsTheTableFieldByField)
{
	// A new character gives its defaults: mode 2, speed 50, activation radius 200, health 100,
	// patrol radius 150 and a turn duration of 500.
	CRef<CDravelAnimatorGameAI> character =
	    CRef<CDravelAnimatorGameAI>::adopt(new CDravelAnimatorGameAI(Smgr));
	EXPECT_EQ(2u, character->getMode());
	EXPECT_EQ(50.f, character->getMovementSpeed());
	EXPECT_EQ(200.f, character->getActivationRadius());
	EXPECT_EQ(100, character->getHealth());
	EXPECT_EQ(150.f, character->getPatrolRadius());
	EXPECT_EQ(500u, character->getTurnDuration());

	character->setMode(1);
	character->setMovementSpeed(12.5f);
	character->setActivationRadius(300.f);
	character->setCanFly(true);
	character->setHealth(-3);
	character->setTags("orc");
	character->setAttacksActorsWithTags("elf");
	character->setPatrolRadius(40.f);
	character->setTurnDuration(250);
	character->setAdditionalRotationForLooking(core::vector3df(1, 2, 3));
	const char* names[] = {"stand", "walk", "attack", "die"};
	for (u32 i = 0; i < 4; ++i)
		character->setAnimationName(i, names[i]);

	SBytes expected;
	auto str = [&](const char* s) { expected.u32v((u32)strlen(s)).raw(s, strlen(s)); };
	// The fields in order are mode, speed, activation radius, CanFly as a single byte, then health
	// as a u32. Health -3 is written as its two's-complement bit pattern, (u32)-3.
	expected.u32v(1).f32v(12.5f).f32v(300.f).u8v(1).u32v((u32)-3);
	// Each string is a u32 length followed by its raw characters, with no terminator.
	str("orc");
	str("elf");
	expected.f32v(40.f).u32v(250).vec(1, 2, 3);
	// The payload stores the names as stand, walk, die, attack. This differs from the index order
	// 0 to 3 that the loop above used.
	str("stand");
	str("walk");
	str("die");
	str("attack");
	expected.u32v(0);
	// No lists: four presence flags of 0.
	expected.u32v(0).u32v(0).u32v(0).u32v(0);
	EXPECT_EQ(expected.data, payloadOf(character.get()));

	CRef<CDravelAnimatorGameAI> read =
	    CRef<CDravelAnimatorGameAI>::adopt(new CDravelAnimatorGameAI(Smgr));
	// Reads the bytes into a fresh character to check that every field survives the round trip.
	readPayloadInto(Device.get(), expected.data, read.get());
	EXPECT_EQ(1u, read->getMode());
	EXPECT_EQ(-3, read->getHealth());
	// A negative health reads back as not alive.
	EXPECT_FALSE(read->isAlive());
	EXPECT_EQ(core::stringc("orc"), read->getTags());
	EXPECT_EQ(core::stringc("elf"), read->getAttacksActorsWithTags());
	EXPECT_EQ(250u, read->getTurnDuration());
	EXPECT_EQ(core::stringc("die"), read->getAnimationName(CDravelAnimatorGameAI::AnimationDie));
	EXPECT_EQ(core::stringc("attack"),
	          read->getAnimationName(CDravelAnimatorGameAI::AnimationAttack));
	EXPECT_TRUE(!read->getActionOnHit() && !read->getActionOnAttack() && !read->getActionOnDie());
	// Writing the read character again gives exactly the same bytes.
	EXPECT_EQ(expected.data, payloadOf(read.get()));
}

TEST_F(GameCharacter, PayloadRoundTripKeepsListsAndTheShootActionsRange)
{
	CRef<CDravelAnimatorGameAI> character =
	    CRef<CDravelAnimatorGameAI>::adopt(new CDravelAnimatorGameAI(Smgr));
	CRef<ITNActionHandler> attack = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	CRef<CTNActionShoot> shoot = CRef<CTNActionShoot>::adopt(new CTNActionShoot());
	// The character's attack range is taken from this shoot action's WeaponRange, so it must come
	// back as 77 after reading.
	shoot->WeaponRange = 77.f;
	attack->addAction(shoot.get());
	character->setActionOnAttack(attack.get());
	// The same handler serves as both the attack and the die list. The read character still gets a
	// die list of its own with the one action.
	character->setActionOnDie(attack.get());
	// A tags string of 5000 characters, checked to keep its full length through the payload.
	character->setTags(core::stringc(std::string(5000, 'x').c_str()));

	CRef<CDravelAnimatorGameAI> read =
	    CRef<CDravelAnimatorGameAI>::adopt(new CDravelAnimatorGameAI(Smgr));
	readPayloadInto(Device.get(), payloadOf(character.get()), read.get());
	EXPECT_EQ(77.f, read->getAttackRange());
	EXPECT_EQ(1, read->getActionOnDie()->getActionCount());
	EXPECT_EQ(nullptr, read->getActionOnHit());
	EXPECT_EQ(5000u, read->getTags().size());
	EXPECT_EQ(payloadOf(character.get()), payloadOf(read.get()));
	// Without a shoot action the range is 1000.
	EXPECT_EQ(
	    1000.f,
	    CRef<CDravelAnimatorGameAI>::adopt(new CDravelAnimatorGameAI(Smgr))->getAttackRange());
}

TEST_F(GameCharacter, AttributesUseTheirNamesAndPatrolRadiusOnlyWhenPatrolling)
{
	CRef<CDravelAnimatorGameAI> character =
	    CRef<CDravelAnimatorGameAI>::adopt(new CDravelAnimatorGameAI(Smgr));
	character->setHealth(42);
	character->setAnimationName(CDravelAnimatorGameAI::AnimationWalk, "run");
	CRef<io::IAttributes> attributes =
	    CRef<io::IAttributes>::adopt(Device->getFileSystem()->createEmptyAttributes());
	character->serializeAttributes(attributes.get());
	// Serialization writes 17 attributes, one for each of the names in this list.
	for (const char* name :
	     {"Mode", "PatrolRadius", "Health", "MovementSpeed", "Tags", "AttacksActorsWithTags",
	      "CanFly", "ActivationRadius", "StandAnimation", "WalkAnimation", "DieAnimation",
	      "AttackAnimation", "ActionOnAttack", "ActionOnActivate", "ActionOnHit", "ActionOnDie",
	      "AdditionalRotationForLooking"})
		EXPECT_TRUE(attributes->existsAttribute(name)) << name;
	EXPECT_EQ(17u, attributes->getAttributeCount());
	// Mode is written by its name. The default mode 2 appears as "Randomly Patrol".
	EXPECT_EQ(core::stringc("Randomly Patrol"), attributes->getAttributeAsString("Mode"));

	// Mode can also be set by name: "Stand Still" reads back as mode 1.
	attributes->setAttribute("Mode", "Stand Still");
	attributes->setAttribute("Health", 7);
	CRef<CDravelAnimatorGameAI> read =
	    CRef<CDravelAnimatorGameAI>::adopt(new CDravelAnimatorGameAI(Smgr));
	read->deserializeAttributes(attributes.get());
	EXPECT_EQ(1u, read->getMode());
	EXPECT_EQ(7, read->getHealth());
	EXPECT_EQ(core::stringc("run"), read->getAnimationName(CDravelAnimatorGameAI::AnimationWalk));

	// Serializes again from the character now in mode 1, which leaves out PatrolRadius. That
	// attribute is written only in the patrol mode.
	attributes->clear();
	read->serializeAttributes(attributes.get());
	EXPECT_FALSE(attributes->existsAttribute("PatrolRadius"));
}

TEST_F(GameCharacter, CloneCopiesSettingsWithItsOwnListsAndTheDefaultTurnDuration)
{
	CRef<CDravelAnimatorGameAI> character =
	    CRef<CDravelAnimatorGameAI>::adopt(new CDravelAnimatorGameAI(Smgr));
	SRuns runs;
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(createNotingList(runs));
	character->setActionOnAttack(list.get());
	character->setActionOnActivate(list.get());
	character->setActionOnHit(list.get());
	character->setActionOnDie(list.get());
	// The clone does not copy this 90. It starts with the default turn duration of 500.
	character->setTurnDuration(90);
	character->setHealth(5);
	character->setTags("a b");
	// The world selector is shared, not copied: the clone returns the same pointer.
	CRef<scene::ITriangleSelector> world = CRef<scene::ITriangleSelector>::adopt(
	    Smgr->createTriangleSelectorFromBoundingBox(Smgr->addCubeSceneNode(1.f)));
	character->setWorld(world.get());

	CRef<scene::ISceneNodeAnimator> copy =
	    CRef<scene::ISceneNodeAnimator>::adopt(character->createClone(0, 0));
	CDravelAnimatorGameAI* clone = dynamic_cast<CDravelAnimatorGameAI*>(copy.get());
	ASSERT_TRUE(clone);
	EXPECT_EQ(500u, clone->getTurnDuration());
	EXPECT_EQ(5, clone->getHealth());
	EXPECT_EQ(core::stringc("a b"), clone->getTags());
	EXPECT_EQ(world.get(), clone->getWorld());
	// Each of the four lists is cloned into a handler of its own, distinct from the original, and
	// still holds its one action.
	for (ITNActionHandler* own : {clone->getActionOnAttack(), clone->getActionOnActivate(),
	                              clone->getActionOnHit(), clone->getActionOnDie()})
	{
		ASSERT_TRUE(own);
		EXPECT_NE(list.get(), own);
		EXPECT_EQ(1, own->getActionCount());
	}
}

TEST_F(GameCharacter, TheFactoryMakesCharactersFor113)
{
	// An out parameter. After the call it points at the same object as the new behaviour, seen
	// through its serialization interface.
	IDravelSerializationSupport* payload = 0;
	CRef<CDravelBehaviourFactory> factory =
	    CRef<CDravelBehaviourFactory>::adopt(new CDravelBehaviourFactory());
	CRef<scene::ISceneNodeAnimator> made =
	    CRef<scene::ISceneNodeAnimator>::adopt(factory->createBehaviour(113, Smgr, 0, 0, payload));
	ASSERT_TRUE(dynamic_cast<CDravelAnimatorGameAI*>(made.get()));
	EXPECT_EQ(dynamic_cast<IDravelSerializationSupport*>(made.get()), payload);
	// The type the factory was asked for, 113, is the type the behaviour reports.
	EXPECT_EQ(113, (s32)made->getType());
}

// --- walking and patrolling ---------------------------------------------------------------

TEST_F(GameCharacter, PatrolWalksAroundHomeOnTheGround)
{
	CDravelAnimatorGameAI* patrol = addCharacter(core::vector3df(10, 5, 20), 2);
	// The cube that addCharacter just added is the root's last child.
	scene::ISceneNode* node = *(Smgr->getRootSceneNode()->getChildren().getLast());
	// The first frame takes the node's place as home.
	frameAt(1000);
	EXPECT_EQ(core::vector3df(10, 5, 20), patrol->getHomePosition());
	f32 farthest = 0.f;
	for (u32 t = 1010; t <= 20000; t += 10)
	{
		frameAt(t);
		const core::vector3df offset = node->getAbsolutePosition() - patrol->getHomePosition();
		farthest = core::max_(farthest, offset.getLength());
		// A character that cannot fly keeps its Y at 5 throughout.
		EXPECT_EQ(5.f, node->getAbsolutePosition().Y);
		// Targets lie in the square of the patrol radius around home.
		EXPECT_LE(std::fabs(offset.X), 75.f + 1.f);
		EXPECT_LE(std::fabs(offset.Z), 75.f + 1.f);
	}
	// Checks that the patrol really moved, reaching more than 10 units from home.
	EXPECT_GT(farthest, 10.f);
}

TEST_F(GameCharacter, FlyingPatrolLeavesTheGroundAndEmptyTagsAreNeverAttacked)
{
	// The flyer's tags are empty, so nothing can pick it as a target, even with "anyactor" as its
	// attack tags.
	CDravelAnimatorGameAI* flyer = addCharacter(core::vector3df(0, 0, 0), 2, "", "anyactor");
	flyer->setCanFly(true);
	CDravelAnimatorGameAI* seeker = addCharacter(core::vector3df(20, 0, 0), 1, "x", "anyactor");
	f32 highest = 0.f;
	for (u32 t = 1010; t <= 10000; t += 10)
	{
		frameAt(t);
		highest = core::max_(highest, std::fabs(flyer->getNode()->getAbsolutePosition().Y));
	}
	// The flyer rose or sank more than 5 units, which a ground character could not do.
	EXPECT_GT(highest, 5.f);
	EXPECT_EQ(nullptr, seeker->findEnemyNow(core::vector3df(20, 0, 0), Now));
	// The seeker saw no enemy, so it stayed where it started.
	EXPECT_EQ(core::vector3df(20, 0, 0), seeker->getNode()->getAbsolutePosition());
}

TEST_F(GameCharacter, StandStillAndPlayerCharactersDoNotMoveByThemselves)
{
	// Nobody has the tag "b", so this mode-1 character has no one to go for.
	CDravelAnimatorGameAI* still = addCharacter(core::vector3df(0, 0, 0), 1, "a", "b");
	// Mode 0 is the player's character, with the default tags, placed next to the enemy below.
	CDravelAnimatorGameAI* player = addCharacter(core::vector3df(500, 0, 0), 0);
	// An enemy next to the player: the player's character does not react to it.
	addCharacter(core::vector3df(520, 0, 0), 0, "enemy", "nothing");
	SRuns activations;
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(createNotingList(activations));
	player->setActionOnActivate(list.get());
	// One SRuns counts both activations and attacks, so a run of either list would show up.
	setAttackList(player, activations);
	runUntil(10000);
	EXPECT_EQ(core::vector3df(0, 0, 0), still->getNode()->getAbsolutePosition());
	EXPECT_EQ(core::vector3df(500, 0, 0), player->getNode()->getAbsolutePosition());
	EXPECT_EQ(0u, activations.count());
	// The player's character stays idle even with an enemy 20 units away.
	EXPECT_EQ((u32)CDravelAnimatorGameAI::StateIdle, player->getState());
}

TEST_F(GameCharacter, StandStillCharacterWalksToAnEnemyOutOfRange)
{
	CDravelAnimatorGameAI* hunter = addCharacter(core::vector3df(0, 0, 0), 1, "hunter", "prey");
	// The prey is within the default activation radius of 200 but far outside the shoot range of
	// 20.
	addCharacter(core::vector3df(150, 0, 0), 0, "prey", "");
	CRef<ITNActionHandler> attack = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	CRef<CTNActionShoot> shoot = CRef<CTNActionShoot>::adopt(new CTNActionShoot());
	shoot->WeaponRange = 20.f;
	attack->addAction(shoot.get());
	hunter->setActionOnAttack(attack.get());
	SRuns activations;
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(createNotingList(activations));
	hunter->setActionOnActivate(list.get());

	// On its first frame the hunter finds the prey out of range and walks to the prey's position.
	frameAt(1000);
	EXPECT_EQ((u32)CDravelAnimatorGameAI::StateWalking, hunter->getState());
	EXPECT_EQ(core::vector3df(150, 0, 0), hunter->getTargetPosition());
	frameAt(1100);
	// 50 units per second for 100 ms.
	EXPECT_NEAR(5.f, hunter->getNode()->getAbsolutePosition().X, 1e-3f);
	runUntil(3000);
	// At 50 units per second, the 2000 ms from 1000 to 3000 give 100 units.
	EXPECT_NEAR(100.f, hunter->getNode()->getAbsolutePosition().X, 1e-2f);
	// It faces the enemy along +X.
	EXPECT_NEAR(90.f, hunter->getNode()->getRotation().Y, 0.5f);
	// Activation runs once when the enemy is found, not on every frame of the walk.
	EXPECT_EQ(1u, activations.count());
}

TEST_F(GameCharacter, FrameGapsCountAtMost500ms)
{
	CDravelAnimatorGameAI* hunter = addCharacter(core::vector3df(0, 0, 0), 1, "hunter", "prey");
	// The prey is 190 away along Z: inside the activation radius, outside the shoot range of 10.
	addCharacter(core::vector3df(0, 0, 190), 0, "prey", "");
	hunter->setActionOnAttack(CRef<ITNActionHandler>::adopt(new CTNActionHandler()).get());
	CRef<CTNActionShoot> shoot = CRef<CTNActionShoot>::adopt(new CTNActionShoot());
	shoot->WeaponRange = 10.f;
	hunter->getActionOnAttack()->addAction(shoot.get());
	frameAt(1000);
	frameAt(1010);
	const f32 before = hunter->getNode()->getAbsolutePosition().Z;
	// An 8000 ms gap moves the hunter by only 500 ms' worth of speed: 50 × 0.5 = 25 units.
	frameAt(9010);
	EXPECT_NEAR(before + 25.f, hunter->getNode()->getAbsolutePosition().Z, 1e-3f);
}

TEST_F(GameCharacter, LineOfSightThroughTheWorldDecidesBetweenAttackAndWalk)
{
	CDravelAnimatorGameAI* hunter = addCharacter(core::vector3df(0, 0, 0), 1, "hunter", "prey");
	addCharacter(core::vector3df(100, 0, 0), 0, "prey", "");
	// A wall at x=50, halfway between the hunter and the prey. It is scaled to 2 units thick and
	// 100 units high and deep.
	scene::ISceneNode* wall =
	    Smgr->addCubeSceneNode(10.f, 0, -1, core::vector3df(50, 0, 0), core::vector3df(0, 0, 0),
	                           core::vector3df(0.2f, 10, 10));
	// The wall's absolute position is brought up to date before the selector copies its box.
	// Otherwise the box would not yet be at x=50.
	wall->updateAbsolutePosition();
	CRef<scene::ITriangleSelector> world =
	    CRef<scene::ITriangleSelector>::adopt(Smgr->createTriangleSelectorFromBoundingBox(wall));
	hunter->setWorldSelector(world.get());
	frameAt(1000);
	// The wall blocks sight, so the hunter walks even though the prey lies within the default
	// range of 1000.
	EXPECT_EQ((u32)CDravelAnimatorGameAI::StateWalking, hunter->getState());

	// Taking the world away removes the wall from the line-of-sight test.
	hunter->setWorld(0);
	runUntil(4000);
	// Without a world every enemy is in sight, and within the default range of 1000.
	bool attacked = false;
	// Frames in 10 ms steps until the hunter attacks, giving up at 8000.
	for (u32 t = 4010; t < 8000 && !attacked; t += 10)
	{
		frameAt(t);
		attacked = hunter->getState() == CDravelAnimatorGameAI::StateAttacking;
	}
	EXPECT_TRUE(attacked);
}

// --- attacking, damage and death ----------------------------------------------------------

TEST_F(GameCharacter, AnAttackRunsItsListOnceAtHalfItsDuration)
{
	CDravelAnimatorGameAI* hunter = addCharacter(core::vector3df(0, 0, 0), 1, "hunter", "prey");
	// The prey is 50 away. With no shoot action the attack range is 1000, so the hunter attacks on
	// its first frame.
	CDravelAnimatorGameAI* prey = addCharacter(core::vector3df(50, 0, 0), 0, "prey", "");
	SRuns attacks;
	setAttackList(hunter, attacks);
	frameAt(1000);
	ASSERT_EQ((u32)CDravelAnimatorGameAI::StateAttacking, hunter->getState());
	// With no attack animation, an attack lasts 500 ms.
	EXPECT_EQ(500u, hunter->getStateDuration());
	// The attack line runs from the hunter's position to the prey's.
	const core::line3df line = hunter->getAttackLine();
	EXPECT_EQ(core::vector3df(0, 0, 0), line.start);
	EXPECT_EQ(core::vector3df(50, 0, 0), line.end);
	runUntil(1250);
	// At 1250 exactly half of the 500 ms has passed, and the list has not yet run. It runs on the
	// first frame past half, at 1260.
	EXPECT_EQ(0u, attacks.count());
	frameAt(1260);
	ASSERT_EQ(1u, attacks.count());
	EXPECT_EQ(1260u, attacks.Times[0]);
	runUntil(1500);
	EXPECT_EQ((u32)CDravelAnimatorGameAI::StateAttacking, hunter->getState());
	// At 1500 the attack still lasts. The first frame after its 500 ms, at 1510, ends it and the
	// hunter goes back to idle.
	frameAt(1510);
	EXPECT_EQ((u32)CDravelAnimatorGameAI::StateIdle, hunter->getState());
	EXPECT_EQ(1u, attacks.count());
	// The noting list does no damage, so the prey is unharmed.
	EXPECT_TRUE(prey->isAlive());
	// One big frame gap runs the list once too.
	runUntil(5000);
	// Lets the current attack end, then waits for the next one to begin, so the 5000 ms gap below
	// starts right at an attack's start.
	while (hunter->getState() == CDravelAnimatorGameAI::StateAttacking)
		frameAt(Now + 10);
	const size_t before = attacks.count();
	while (hunter->getState() != CDravelAnimatorGameAI::StateAttacking)
		frameAt(Now + 10);
	frameAt(Now + 5000);
	// The gap crosses both the attack's midpoint and its end, yet the list runs only once.
	EXPECT_EQ(before + 1, attacks.count());
}

TEST_F(GameCharacter, IsExecutingAttackOnlyWhileTheAttackListRuns)
{
	// Both characters keep the default "anyactor" tags, so each counts as the other's enemy.
	CDravelAnimatorGameAI* hunter = addCharacter(core::vector3df(0, 0, 0), 1);
	addCharacter(core::vector3df(30, 0, 0), 0);
	std::vector<bool> during;
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(
	    createList([&](scene::ISceneNode* node)
	               { during.push_back(ITNGameCharacter::findOn(node)->isExecutingAttack()); }));
	hunter->setActionOnAttack(list.get());
	runUntil(1600);
	// By 1600 only the first attack's list has run, so exactly one value was noted.
	ASSERT_EQ(1u, during.size());
	EXPECT_TRUE(during[0]);
	// Outside the list's run the flag is false again.
	EXPECT_FALSE(hunter->isExecutingAttack());
}

TEST_F(GameCharacter, HealthFallsUntilTheDieListRunsAndTheDeadAreNotFound)
{
	CDravelAnimatorGameAI* hunter = addCharacter(core::vector3df(0, 0, 0), 1, "hunter", "prey");
	CDravelAnimatorGameAI* prey = addCharacter(core::vector3df(40, 0, 0), 0, "prey", "");
	scene::ISceneNode* preyNode = *(Smgr->getRootSceneNode()->getChildren().getLast());
	SRuns attacks, hits, deaths;
	// Each attack takes 30 health from the prey.
	CRef<ITNActionHandler> attack = CRef<ITNActionHandler>::adopt(createList(
	    [&](scene::ISceneNode*)
	    {
		    attacks.Times.push_back(Now);
		    ITNGameCharacter::findOn(preyNode)->takeDamage(30);
	    }));
	hunter->setActionOnAttack(attack.get());
	CRef<ITNActionHandler> hit = CRef<ITNActionHandler>::adopt(createNotingList(hits));
	CRef<ITNActionHandler> die = CRef<ITNActionHandler>::adopt(createNotingList(deaths));
	prey->setActionOnHit(hit.get());
	prey->setActionOnDie(die.get());
	runUntil(20000);
	// The prey's health goes 100 → 70 → 40 → 10 → 0. The fourth blow would give -20 but stops at
	// 0. That makes four attacks, three hits that leave it alive, and one death.
	EXPECT_EQ(4u, attacks.count());
	EXPECT_EQ(3u, hits.count());
	EXPECT_EQ(1u, deaths.count());
	EXPECT_EQ(0, prey->getHealth());
	EXPECT_FALSE(prey->isAlive());
	EXPECT_EQ((u32)CDravelAnimatorGameAI::StateDying, prey->getState());
	// A dead character is found neither by findEnemyNow nor by the tree walk.
	EXPECT_EQ(nullptr, hunter->findEnemyNow(core::vector3df(0, 0, 0), Now));
	EXPECT_EQ(nullptr,
	          CGameCharacterIndex::findByTreeWalk(Smgr, hunter, core::vector3df(0, 0, 0), 1000.f));
	// Further damage is ignored.
	prey->takeDamage(5);
	// Negative damage on the dead does not bring health back either.
	prey->takeDamage(-50);
	EXPECT_EQ(0, prey->getHealth());
	EXPECT_EQ(3u, hits.count());
}

TEST_F(GameCharacter, DamageEdgeCases)
{
	struct SCase
	{
		s32 Health;
		s32 Damage;
		s32 After;
		bool Hit;
		bool Died;
	};
	// Damage is subtracted from health, and a result of 0 or less clamps to 0 and dies. 10 -
	// 2147483647 gives 0 and a death. 10 - (-2147483648) stops at 2147483647 and counts as a hit.
	// Healing, as in 5 - (-5) = 10, is a hit too, and so is damage 0. At health 0 or below, damage
	// is ignored.
	const SCase cases[] = {
	    {100, 10, 90, true, false},       {10, 10, 0, false, true},
	    {10, 2147483647, 0, false, true}, {10, -2147483647 - 1, 2147483647, true, false},
	    {5, -5, 10, true, false},         {0, 10, 0, false, false},
	    {-4, 10, -4, false, false},       {1, 0, 1, true, false},
	};
	for (const SCase& c : cases)
	{
		CDravelAnimatorGameAI* character = addCharacter(core::vector3df(0, 0, 0), 0);
		SRuns hits, deaths;
		character->setActionOnHit(CRef<ITNActionHandler>::adopt(createNotingList(hits)).get());
		character->setActionOnDie(CRef<ITNActionHandler>::adopt(createNotingList(deaths)).get());
		character->setHealth(c.Health);
		// A frame gives the character its node. Without one, damage does nothing, as the end of
		// this test shows.
		frameAt(Now + 10);
		character->takeDamage(c.Damage);
		EXPECT_EQ(c.After, character->getHealth()) << c.Health << " - " << c.Damage;
		EXPECT_EQ(c.Hit ? 1u : 0u, hits.count()) << c.Health << " - " << c.Damage;
		EXPECT_EQ(c.Died ? 1u : 0u, deaths.count()) << c.Health << " - " << c.Damage;
		// Removes the node so the next case starts with no other character.
		character->getNode()->remove();
	}
	// Without a node (never animated) damage does nothing.
	CRef<CDravelAnimatorGameAI> loose =
	    CRef<CDravelAnimatorGameAI>::adopt(new CDravelAnimatorGameAI(Smgr));
	loose->takeDamage(50);
	EXPECT_EQ(100, loose->getHealth());
}

TEST_F(GameCharacter, AHitListThatHurtsItsOwnCharacterDoesNotRunAgain)
{
	CDravelAnimatorGameAI* character = addCharacter(core::vector3df(0, 0, 0), 0);
	int hits = 0;
	character->setActionOnHit(
	    CRef<ITNActionHandler>::adopt(createList(
	                                      [&](scene::ISceneNode* node)
	                                      {
		                                      ++hits;
		                                      // Damage taken while the hit list runs still counts
		                                      // but does not start the list again: 100 - 1 - 0 - 1
		                                      // leaves 98, with a single run.
		                                      ITNGameCharacter::findOn(node)->takeDamage(0);
		                                      ITNGameCharacter::findOn(node)->takeDamage(1);
	                                      }))
	        .get());
	frameAt(1010);
	character->takeDamage(1);
	EXPECT_EQ(1, hits);
	EXPECT_EQ(98, character->getHealth());
}

TEST_F(GameCharacter, ListsThatHideOrDeleteTheirCharacterAreSafe)
{
	// Activation hides the hunter; the hidden character is neither run nor found.
	CDravelAnimatorGameAI* shy = addCharacter(core::vector3df(0, 0, 0), 1, "shy", "prey");
	CDravelAnimatorGameAI* prey = addCharacter(core::vector3df(30, 0, 0), 0, "prey", "");
	SRuns shyAttacks;
	setAttackList(shy, shyAttacks);
	// Activation hides the node that the list runs for.
	shy->setActionOnActivate(CRef<ITNActionHandler>::adopt(createList([](scene::ISceneNode* node)
	                                                                  { node->setVisible(false); }))
	                             .get());
	// Attack removes the attacker's behaviour and queues its node for deletion.
	CDravelAnimatorGameAI* rash = addCharacter(core::vector3df(0, 0, 60), 1, "rash", "prey");
	rash->setActionOnAttack(
	    CRef<ITNActionHandler>::adopt(createList(
	                                      [this](scene::ISceneNode* node)
	                                      {
		                                      // Queues the node for deletion and takes away its
		                                      // first animator, which is this character, while the
		                                      // attack list is running.
		                                      Smgr->addToDeletionQueue(node);
		                                      node->removeAnimator(*node->getAnimators().begin());
	                                      }))
	        .get());
	// Dying removes the prey's own behaviour from its node.
	prey->setActionOnDie(CRef<ITNActionHandler>::adopt(
	                         createList([](scene::ISceneNode* node) { node->removeAnimators(); }))
	                         .get());
	runUntil(3000);
	// The shy character is still hidden and never got to attack.
	EXPECT_FALSE(shy->getNode()->isVisible());
	EXPECT_EQ(0u, shyAttacks.count());
	// The rash character's node is gone with the frame that queued it.
	EXPECT_EQ(2u, Smgr->getRootSceneNode()->getChildren().size());
	scene::ISceneNode* preyNode = prey->getNode();
	// The prey's die list strips every animator from its node, so afterwards findOn finds no
	// character there.
	prey->takeDamage(1000);
	EXPECT_EQ(nullptr, ITNGameCharacter::findOn(preyNode));
	// Frames keep running after the behaviours were removed.
	runUntil(4000);
}

TEST_F(GameCharacter, PeacefulAndBrokenSettingsFindNoEnemy)
{
	struct SCase
	{
		const char* Attacks;
		f32 Radius;
		bool Finds;
	};
	// Empty attack tags, or a radius that is 0, negative or NaN, find nothing. The target lies at
	// exactly 50, which a radius of 50 does not reach but 50.0001 does. "actor" is found inside
	// the tag "anyactor", while "anyactors" is not.
	const SCase cases[] = {
	    {"anyactor", 200.f, true},    {"", 200.f, false},       {"anyactor", 0.f, false},
	    {"anyactor", -5.f, false},    {"anyactor", NaN, false}, {"anyactor", 50.f, false},
	    {"anyactor", 50.0001f, true}, {"actor", 200.f, true},   {"anyactors", 200.f, false},
	};
	// The single target, 50 away with the default "anyactor" tags.
	addCharacter(core::vector3df(50, 0, 0), 0);
	for (const SCase& c : cases)
	{
		CDravelAnimatorGameAI* seeker = addCharacter(core::vector3df(0, 0, 0), 1, "x", c.Attacks);
		seeker->setActivationRadius(c.Radius);
		frameAt(Now + 10);
		EXPECT_EQ(c.Finds, seeker->findEnemyNow(core::vector3df(0, 0, 0), Now) != nullptr)
		    << c.Attacks << " " << c.Radius;
		// Removes the seeker so each case starts with only the target.
		seeker->getNode()->remove();
	}
}

TEST_F(GameCharacter, HugeTagsAreSearchedInLinearTime)
{
	// A text of a million 'a's followed by 'b', looked for in tags of a million 'a's:
	// a naive search would compare a million times a million characters.
	const std::string text = std::string(1000000, 'a') + "b";
	CDravelAnimatorGameAI* seeker = addCharacter(core::vector3df(0, 0, 0), 1, "x", text.c_str());
	CDravelAnimatorGameAI* other =
	    addCharacter(core::vector3df(10, 0, 0), 0, std::string(2000000, 'a').c_str(), "");
	frameAt(Now + 10);
	EXPECT_FALSE(seeker->wantsToAttack(*other));
	// The tags now hold the whole attack text, starting at offset 1500000.
	other->setTags((std::string(1500000, 'a') + text).c_str());
	EXPECT_TRUE(seeker->wantsToAttack(*other));
	// A match in the tags is enough for the search to return the other's node.
	EXPECT_EQ(other->getNode(), seeker->findEnemyNow(core::vector3df(0, 0, 0), Now));
}

TEST_F(GameCharacter, SpeedZeroOrNegativeNeverBreaksTheNode)
{
	// Speeds of 0, negative, NaN and a huge value. Each must leave position and rotation finite
	// after 100 frames of 37 ms.
	for (f32 speed : {0.f, -50.f, NaN, 1e30f})
	{
		CDravelAnimatorGameAI* walker = addCharacter(core::vector3df(0, 0, 0), 2);
		walker->setMovementSpeed(speed);
		// At speed 0 the patrol radius is set huge, so patrol targets lie very far from home.
		walker->setPatrolRadius(speed == 0.f ? 1e30f : 150.f);
		for (u32 i = 0; i < 100; ++i)
			frameAt(Now + 37);
		const core::vector3df p = walker->getNode()->getAbsolutePosition();
		EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z)) << speed;
		const core::vector3df r = walker->getNode()->getRotation();
		EXPECT_TRUE(std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Z)) << speed;
		walker->getNode()->remove();
	}
}

TEST_F(GameCharacter, RestartTakesANewHomePosition)
{
	CDravelAnimatorGameAI* character = addCharacter(core::vector3df(5, 0, 5), 0);
	frameAt(1010);
	EXPECT_EQ(core::vector3df(5, 0, 5), character->getHomePosition());
	character->getNode()->setPosition(core::vector3df(-7, 0, 3));
	// Restart lets go of the node. The next frame, at 1020, picks it up again and takes its
	// current position as the new home.
	character->restart();
	EXPECT_EQ(nullptr, character->getNode());
	frameAt(1020);
	EXPECT_EQ(core::vector3df(-7, 0, 3), character->getHomePosition());
}

// --- animations ---------------------------------------------------------------------------

TEST_F(GameCharacter, AnimationsOfSkinnedMeshesSetLoopsAndTheAttackLength)
{
	// A minimal skinned mesh: one triangle and one joint with position keys at frames 0 and 100.
	// This gives the mesh a frame range that the named ranges below can fall inside.
	scene::ISkinnedMesh* mesh = Smgr->createSkinnedMesh();
	scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
	for (u32 v = 0; v < 3; ++v)
		buffer->Vertices_Standard.push_back(
		    video::S3DVertex((f32)v, (f32)(v == 2), 0, 0, 0, -1, video::SColor(0xffffffff), 0, 0));
	for (u16 v = 0; v < 3; ++v)
		buffer->Indices.push_back(v);
	scene::ISkinnedMesh::SJoint* joint = mesh->addJoint();
	for (f32 frame : {0.f, 100.f})
	{
		scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(joint);
		key->frame = frame;
		key->position = core::vector3df(0, 0, 0);
	}
	mesh->finalize();
	scene::CSkinnedMeshRanges* ranges = scene::CSkinnedMeshRanges::getForMesh(mesh);
	// The character asks for "walk" and "ATTACK", which these ranges match regardless of case.
	ranges->addRange("Walk", 10.f, 20.f);
	// 50 frames at 0.05 frames per ms: one second.
	ranges->addRange("Attack", 30.f, 80.f)->Speed = 0.05f;

	// The same checks run on this node type and on the engine's own animated mesh node.
	scene::CDravelAnimatedMeshSceneNode* ours = new scene::CDravelAnimatedMeshSceneNode(
	    Smgr->getRootSceneNode(), Smgr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
	    core::vector3df(1, 1, 1), mesh);
	// The root now holds the node, and after mesh->drop() below both nodes hold the mesh.
	ours->drop();
	scene::IAnimatedMeshSceneNode* engines =
	    Smgr->addAnimatedMeshSceneNode(mesh, 0, -1, core::vector3df(0, 0, 400));
	mesh->drop();
	for (scene::IAnimatedMeshSceneNode* node : {(scene::IAnimatedMeshSceneNode*)ours, engines})
	{
		SCOPED_TRACE(node == ours ? "document node" : "engine node");
		CDravelAnimatorGameAI* hunter = new CDravelAnimatorGameAI(Smgr);
		hunter->setMode(1);
		hunter->setActivationRadius(1000.f);
		hunter->setAnimationName(CDravelAnimatorGameAI::AnimationWalk, "walk");
		hunter->setAnimationName(CDravelAnimatorGameAI::AnimationAttack, "ATTACK");
		// No range has this name, so standing sets frames 0 to 0.
		hunter->setAnimationName(CDravelAnimatorGameAI::AnimationStand, "missing");
		node->addAnimator(hunter);
		hunter->drop();
		SRuns attacks;
		setAttackList(hunter, attacks);
		// The prey is 300 away: outside the shoot range of 100, inside the activation radius of
		// 1000.
		addCharacter(node->getPosition() + core::vector3df(300, 0, 0), 0);
		scene::ISceneNode* prey = *(Smgr->getRootSceneNode()->getChildren().getLast());
		CRef<CTNActionShoot> shoot = CRef<CTNActionShoot>::adopt(new CTNActionShoot());
		shoot->WeaponRange = 100.f;
		hunter->getActionOnAttack()->addAction(shoot.get());

		const u32 start = Now + 10;
		frameAt(start);
		ASSERT_EQ((u32)CDravelAnimatorGameAI::StateWalking, hunter->getState());
		// Walking plays the Walk range, frames 10 to 20.
		EXPECT_EQ(10, node->getStartFrame());
		EXPECT_EQ(20, node->getEndFrame());
		// The hunter arrives at once, stands (an unknown name stops the animation) and finds
		// the prey next to it.
		node->setPosition(hunter->getTargetPosition());
		prey->setPosition(hunter->getTargetPosition() + core::vector3df(20, 0, 0));
		// Behaviours see a node's new place in the frame after it was set.
		frameAt(Now + 10);
		frameAt(Now + 10);
		EXPECT_EQ((u32)CDravelAnimatorGameAI::StateIdle, hunter->getState());
		EXPECT_EQ(0, node->getStartFrame());
		EXPECT_EQ(0, node->getEndFrame());
		while (hunter->getState() != CDravelAnimatorGameAI::StateAttacking && Now < start + 10000)
			frameAt(Now + 10);
		ASSERT_EQ((u32)CDravelAnimatorGameAI::StateAttacking, hunter->getState());
		// The attack plays frames 30 to 80 at 0.05 frames per ms. The 50 frames take 1000 ms, and
		// that becomes the attack's length.
		EXPECT_EQ(30, node->getStartFrame());
		EXPECT_EQ(80, node->getEndFrame());
		EXPECT_FLOAT_EQ(0.05f, node->getAnimationSpeed());
		EXPECT_EQ(1000u, hunter->getStateDuration());
		const u32 attackStart = Now;
		// The list runs on the first frame past half of the 1000 ms, not at 250 ms as with the 500
		// ms default.
		runUntil(attackStart + 500);
		EXPECT_EQ(0u, attacks.count());
		frameAt(Now + 10);
		EXPECT_EQ(1u, attacks.count());
		// The prey is removed and this node hidden, since hidden characters are neither run nor
		// found. So neither takes part in the second pass.
		prey->remove();
		node->setVisible(false);
	}
}

// --- many characters and the index --------------------------------------------------------

TEST_F(GameCharacter, HundredsOfCharactersFightItOut)
{
	// A fixed seed gives the same placements on every run.
	std::mt19937 random(5);
	std::uniform_real_distribution<f32> place(-400.f, 400.f);
	std::vector<CDravelAnimatorGameAI*> characters;
	for (u32 i = 0; i < 300; ++i)
	{
		const bool red = i % 2 == 0;
		CDravelAnimatorGameAI* character =
		    addCharacter(core::vector3df(place(random), 0, place(random)), 1 + i % 2,
		                 red ? "red" : "blue", red ? "blue" : "red");
		character->setRandomSeed(i + 1);
		CRef<ITNActionHandler> attack = CRef<ITNActionHandler>::adopt(createList(
		    [](scene::ISceneNode* node)
		    {
			    // The attack list finds its own character on the node, to read the line of the
			    // attack being made.
			    CDravelAnimatorGameAI* self =
			        dynamic_cast<CDravelAnimatorGameAI*>(ITNGameCharacter::findOn(node));
			    const core::line3df line = self->getAttackLine();
			    // Hurt whoever stands at the end of the attack line.
			    for (scene::ISceneNode* other : node->getParent()->getChildren())
			    {
				    ITNGameCharacter* target = ITNGameCharacter::findOn(other);
				    if (target && other != node &&
				        other->getTransformedBoundingBox().isPointInside(line.end))
					    target->takeDamage(25);
			    }
		    }));
		character->setActionOnAttack(attack.get());
		characters.push_back(character);
	}
	// 30 seconds in frames 33 ms apart: 909 frames.
	runUntil(Now + 30000, 33);
	u32 dead = 0;
	for (CDravelAnimatorGameAI* character : characters)
		dead += character->isAlive() ? 0u : 1u;
	EXPECT_GT(dead, 20u);
	CRef<CGameCharacterIndex> index =
	    CRef<CGameCharacterIndex>::adopt(CGameCharacterIndex::createFor(Smgr));
	// Built at most once per frame.
	EXPECT_LE(index->getBuildCount(), 30000u / 33u + 2u);
}

TEST_F(GameCharacter, TheIndexFindsWhatTheTreeWalkFinds)
{
	u32 found = 0;
	for (u32 seed = 1; seed <= 25; ++seed)
	{
		SCOPED_TRACE(seed);
		std::mt19937 random(seed);
		// Every fifth seed crowds the characters into ±5. Of the rest, every third spreads them
		// over ±2000, and the others over ±300.
		const f32 spread = seed % 5 == 0 ? 5.f : (seed % 3 == 0 ? 2000.f : 300.f);
		std::uniform_real_distribution<f32> place(-spread, spread);
		std::uniform_int_distribution<u32> pick(0, 99);
		std::vector<CDravelAnimatorGameAI*> characters;
		std::vector<scene::ISceneNode*> groups = {Smgr->getRootSceneNode()};
		// From 28 characters at seed 1 up to 220 at seed 25.
		const u32 count = 20 + seed * 8;
		for (u32 i = 0; i < count; ++i)
		{
			// Some characters share a place, so that ties are broken by tree order.
			const bool onGrid = pick(random) < 30;
			// Only every fourth seed gives the characters a height other than 0.
			core::vector3df pos(place(random), seed % 4 == 0 ? place(random) : 0.f, place(random));
			if (onGrid)
				pos = core::vector3df(std::floor(pos.X / 50.f) * 50.f, 0, 0);
			// About 3 in 100 characters get a NaN X, which both searches must treat alike.
			if (pick(random) < 3)
				pos.X = NaN;
			// The parent is the root or an earlier character's node, so characters nest at several
			// depths.
			scene::ISceneNode* parent = groups[pick(random) % groups.size()];
			const char* tagNames[] = {"red", "blue", "red blue", "green"};
			CDravelAnimatorGameAI* character = addCharacter(
			    pos, 1, tagNames[pick(random) % 4], pick(random) < 50 ? "red" : "blue", parent);
			// One in ten characters gets a radius of 1e30. The others get 10 plus a multiple of 8,
			// up to 802.
			character->setActivationRadius(pick(random) < 10 ? 1e30f
			                                                 : 10.f + (f32)pick(random) * 8.f);
			// About one in ten is dead, one in ten is hidden, and 15 in 100 become parents for
			// later characters.
			if (pick(random) < 10)
				character->setHealth(0);
			scene::ISceneNode* node = *(parent->getChildren().getLast());
			if (pick(random) < 10)
				node->setVisible(false);
			if (pick(random) < 15)
				groups.push_back(node);
			characters.push_back(character);
		}
		// One frame lets every character take its home before the index is asked.
		frameAt(Now + 10);
		CRef<CGameCharacterIndex> index =
		    CRef<CGameCharacterIndex>::adopt(CGameCharacterIndex::createFor(Smgr));
		for (CDravelAnimatorGameAI* seeker : characters)
		{
			const core::vector3df& from = seeker->getHomePosition();
			scene::ISceneNode* walked = CGameCharacterIndex::findByTreeWalk(
			    Smgr, seeker, from, seeker->getActivationRadius());
			// For every seeker, the index must return the very node the tree walk returns, or null
			// when the walk finds nothing.
			EXPECT_EQ(walked, index->findNearest(seeker, from, seeker->getActivationRadius(), Now));
			found += walked ? 1u : 0u;
		}
		// Clears the scene so each seed starts with an empty tree.
		Smgr->getRootSceneNode()->removeAll();
	}
	// Most questions have an answer.
	EXPECT_GT(found, 1000u);
}

TEST_F(GameCharacter, TheIndexFollowsCharactersThatWalkWithinAFrame)
{
	// A probe before the walker in tree order builds the index at the start of each frame;
	// a probe after it asks once the walker has stepped, and must see it where it went.
	CRef<CDravelAnimatorGameAI> hunter =
	    CRef<CDravelAnimatorGameAI>::adopt(new CDravelAnimatorGameAI(Smgr));
	hunter->setAttacksActorsWithTags("walker");
	const core::vector3df lookout(600, 0, 0);
	const f32 radius = 60.f;
	CRef<CGameCharacterIndex> index =
	    CRef<CGameCharacterIndex>::adopt(CGameCharacterIndex::createFor(Smgr));
	u32 found = 0;
	// Makes an empty node with a probe. The first probe only queries the index, while the second
	// compares the index's answer with the tree walk's and counts hits.
	auto addProbe = [&](bool compare)
	{
		scene::ISceneNode* node = Smgr->addEmptySceneNode();
		CProbe* probe = new CProbe(
		    [&, compare](u32 t)
		    {
			    scene::ISceneNode* fromIndex = index->findNearest(hunter.get(), lookout, radius, t);
			    if (!compare)
				    return;
			    EXPECT_EQ(CGameCharacterIndex::findByTreeWalk(Smgr, hunter.get(), lookout, radius),
			              fromIndex)
			        << t;
			    found += fromIndex ? 1u : 0u;
		    });
		node->addAnimator(probe);
		probe->drop();
	};
	// Added before the walker, so this probe runs before the walker steps in each frame.
	addProbe(false);
	CDravelAnimatorGameAI* walker = addCharacter(core::vector3df(0, 0, 0), 1, "walker", "goal");
	// 200 units a frame: four cells of the grid that the fillers below make.
	walker->setMovementSpeed(2000.f);
	walker->setActivationRadius(2000.f);
	// A shoot range of 10 keeps the walker walking until it reaches the goal at x=1000.
	walker->setActionOnAttack(CRef<ITNActionHandler>::adopt(new CTNActionHandler()).get());
	CRef<CTNActionShoot> shoot = CRef<CTNActionShoot>::adopt(new CTNActionShoot());
	shoot->WeaponRange = 10.f;
	walker->getActionOnAttack()->addAction(shoot.get());
	addCharacter(core::vector3df(1000, 0, 0), 0, "goal", "");
	// Fillers on a 50-unit grid, 21 by 21 points at height 10. None of them has the tag "walker".
	for (s32 x = 0; x <= 1000; x += 50)
		for (s32 z = -500; z <= 500; z += 50)
			addCharacter(core::vector3df((f32)x, 10, (f32)z), 0, "filler", "");
	// Added last, so this probe asks after the walker has stepped in the same frame.
	addProbe(true);
	for (u32 t = 1010; t < 4000; t += 100)
		frameAt(t);
	// On at least one frame the walker was within 60 units of the lookout at x=600.
	EXPECT_GE(found, 1u);
}
