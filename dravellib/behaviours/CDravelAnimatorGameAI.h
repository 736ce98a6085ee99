#pragma once

#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "actions/ITNGameCharacter.h"
#include "engine/CRef.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>
#include <random>
#include <vector>

class CGameCharacterIndex;
class ITNActionHandler;

//! Behaviour 113: turns its node into a game character.
//!
//! A character has health and tags. Unless it is the player's own character it looks for
//! the nearest enemy (a living character whose tags contain the text it attacks) within
//! its activation radius, attacks it when it is within weapon range and in sight, walks
//! towards it otherwise, or patrols around its home position. It runs its action lists
//! when it first finds an enemy, at the middle of each attack, when hit and when it dies.
//! Enemies are found through the scene manager's character index.
class CDravelAnimatorGameAI : public irr::scene::ISceneNodeAnimator,
                              public IDravelSerializationSupport,
                              public IDravelAnimationDrawerSupport,
                              public IDravelBehaviour,
                              public ITNGameCharacter
{
public:
	//! The behaviour type id stored in documents.
	static const irr::s32 TypeId = BehaviourTypeId;

	enum EMode
	{
		ModePlayer = 0,
		ModeStandStill = 1,
		ModePatrol = 2,
	};

	enum EState
	{
		StateIdle = 0,
		StateWalking = 1,
		StateAttacking = 2,
		StateDying = 3,
	};

	//! Kinds of animation a character plays.
	enum EAnimation
	{
		AnimationStand = 0,
		AnimationWalk = 1,
		AnimationAttack = 2,
		AnimationDie = 3,
	};

	//! An attack lasts this long when no attack animation gives its length; also the
	//! longest frame step a character takes, and the default turn duration.
	static const irr::u32 DefaultDuration = 500;
	//! The attack range of a character without a shoot action.
	static constexpr irr::f32 DefaultAttackRange = 1000.f;

	//! A behaviour with default settings, for the behaviour factory.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);

	explicit CDravelAnimatorGameAI(irr::scene::ISceneManager* sceneManager);
	~CDravelAnimatorGameAI() override;

	// --- engine animator ----------------------------------------------------------------
	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
	                                            irr::scene::ISceneManager* newManager = 0) override;
	irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;

	// --- document behaviour -------------------------------------------------------------
	void setWorldSelector(irr::scene::ITriangleSelector* selector) override { setWorld(selector); }
	//! Forgets the node, so the next frame takes it anew (with a new home position).
	void restart() override;

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	// --- game character -----------------------------------------------------------------
	void takeDamage(irr::s32 amount) override;
	bool isAlive() const override { return Health > 0; }
	bool isExecutingAttack() const override { return ExecutingAttack; }
	irr::core::line3df getAttackLine() const override { return AttackLine; }
	irr::scene::ITriangleSelector* getWorld() const override { return World; }

	//! The world line of sight is tested against; grabs the new one, releases the old one.
	//! The time base starts again at the current time.
	virtual void setWorld(irr::scene::ITriangleSelector* world);

	//! True when the other character's tags contain the text this one attacks.
	bool wantsToAttack(const CDravelAnimatorGameAI& other) const;

	// --- settings -------------------------------------------------------------------------
	void setMode(irr::u32 mode) { Mode = mode; }
	irr::u32 getMode() const { return Mode; }
	void setMovementSpeed(irr::f32 speed) { MovementSpeed = speed; }
	irr::f32 getMovementSpeed() const { return MovementSpeed; }
	void setActivationRadius(irr::f32 radius) { ActivationRadius = radius; }
	irr::f32 getActivationRadius() const { return ActivationRadius; }
	void setCanFly(bool canFly) { CanFly = canFly; }
	bool getCanFly() const { return CanFly; }
	void setHealth(irr::s32 health) { Health = health; }
	irr::s32 getHealth() const { return Health; }
	void setTags(const irr::core::stringc& tags) { Tags = tags; }
	const irr::core::stringc& getTags() const { return Tags; }
	void setAttacksActorsWithTags(const irr::core::stringc& text);
	const irr::core::stringc& getAttacksActorsWithTags() const { return AttacksActorsWithTags; }
	void setPatrolRadius(irr::f32 radius) { PatrolRadius = radius; }
	irr::f32 getPatrolRadius() const { return PatrolRadius; }
	void setTurnDuration(irr::u32 ms) { TurnDuration = ms; }
	irr::u32 getTurnDuration() const { return TurnDuration; }
	void setAdditionalRotationForLooking(const irr::core::vector3df& degrees)
	{
		AdditionalRotationForLooking = degrees;
	}
	const irr::core::vector3df& getAdditionalRotationForLooking() const
	{
		return AdditionalRotationForLooking;
	}
	//! The name of the mesh animation played for a kind (EAnimation); out of range: empty.
	void setAnimationName(irr::u32 kind, const irr::core::stringc& name);
	const irr::core::stringc& getAnimationName(irr::u32 kind) const;

	//! Lists are shared (null for none).
	void setActionOnAttack(ITNActionHandler* list) { setList(ActionOnAttack, list); }
	void setActionOnActivate(ITNActionHandler* list) { setList(ActionOnActivate, list); }
	void setActionOnHit(ITNActionHandler* list) { setList(ActionOnHit, list); }
	void setActionOnDie(ITNActionHandler* list) { setList(ActionOnDie, list); }
	ITNActionHandler* getActionOnAttack() const { return ActionOnAttack; }
	ITNActionHandler* getActionOnActivate() const { return ActionOnActivate; }
	ITNActionHandler* getActionOnHit() const { return ActionOnHit; }
	ITNActionHandler* getActionOnDie() const { return ActionOnDie; }

	//! Patrol targets and search delays come from this generator; tests seed it.
	void setRandomSeed(irr::u32 seed) { Random.seed(seed); }

	// --- run-time state -----------------------------------------------------------------
	irr::u32 getState() const { return State; }
	irr::scene::ISceneNode* getNode() const { return Node; }
	const irr::core::vector3df& getHomePosition() const { return HomePosition; }
	const irr::core::vector3df& getTargetPosition() const { return TargetPosition; }
	bool isActivated() const { return Activated; }
	irr::u32 getStateDuration() const { return StateDuration; }
	//! The range within which an enemy is attacked rather than approached.
	irr::f32 getAttackRange() const;

	//! The node of the enemy the character would pick at pos now, ignoring the search
	//! delay: the nearest living character closer than the activation radius whose tags
	//! contain the text this one attacks. Null when the character is peaceful or has no
	//! node.
	irr::scene::ISceneNode* findEnemyNow(const irr::core::vector3df& pos, irr::u32 timeMs);

	//! The distance that counts as arrived: the diagonal of the node's box in X-Z.
	irr::f32 getNodeSize() const;

private:
	void setNode(irr::scene::ISceneNode* node, irr::u32 timeMs);
	static void setList(ITNActionHandler*& slot, ITNActionHandler* list);
	void runList(ITNActionHandler* list);
	//! Integer 0..999.
	irr::u32 draw();

	// States and their frames.
	void animateIdle(const irr::core::vector3df& pos, irr::u32 timeMs);
	bool startPatrol(const irr::core::vector3df& pos, irr::u32 timeMs);
	void startWalking(const irr::core::vector3df& target, const irr::core::vector3df& pos,
	                  irr::u32 timeMs);
	void animateWalking(const irr::core::vector3df& pos, irr::u32 dt, irr::u32 timeMs);
	void startAttacking(irr::scene::ISceneNode* enemy, irr::u32 timeMs);
	void animateAttacking(const irr::core::vector3df& pos, irr::u32 dt, irr::u32 timeMs);
	void goIdle() { State = StateIdle; }

	//! The enemy search with its delay between searches.
	irr::scene::ISceneNode* searchEnemy(const irr::core::vector3df& pos, irr::u32 timeMs);
	bool hasLineOfSight(irr::scene::ISceneNode* other) const;
	//! Moves the node's relative position by step and tells the index where it is now.
	void moveNode(const irr::core::vector3df& step);
	void turnTowards(const irr::core::vector3df& direction, irr::u32 sinceStateStart,
	                 irr::u32 turnTime);
	//! Plays the named animation of a kind; returns its length in ms (0 for none).
	irr::u32 playAnimation(irr::u32 kind);

	// Settings.
	irr::u32 Mode;
	irr::f32 MovementSpeed;
	irr::f32 ActivationRadius;
	bool CanFly;
	irr::s32 Health;
	irr::core::stringc Tags;
	irr::core::stringc AttacksActorsWithTags;
	//! Prefix table of AttacksActorsWithTags, so that a tag test takes time linear in
	//! the length of the tags whatever both texts hold.
	std::vector<irr::u32> AttackTextTable;
	irr::f32 PatrolRadius;
	irr::u32 TurnDuration;
	irr::core::vector3df AdditionalRotationForLooking;
	irr::core::stringc Animations[4];
	ITNActionHandler* ActionOnAttack;
	ITNActionHandler* ActionOnActivate;
	ITNActionHandler* ActionOnHit;
	ITNActionHandler* ActionOnDie;

	// Run-time state.
	irr::u32 State;
	bool HasNextSearch;
	irr::u32 NextSearchTime;
	bool HasPatrolled;
	irr::u32 LastPatrolTime;
	irr::core::vector3df TargetPosition;
	irr::u32 StateStart;
	irr::u32 TimeInState;
	irr::u32 StateDuration;
	irr::core::vector3df WalkStart;
	irr::scene::ISceneNode* AttackEnemy;
	bool AttackFired;
	bool Activated;
	bool ExecutingAttack;
	//! True while takeDamage runs the hit or die list.
	bool InDamageList;
	irr::core::line3df AttackLine;
	irr::scene::ITriangleSelector* World;
	irr::scene::ISceneNode* Node;
	irr::scene::ISceneManager* SceneManager;
	irr::u32 LastTime;
	irr::core::vector3df HomePosition;
	CRef<CGameCharacterIndex> Index;
	std::minstd_rand Random;
};
