/*
 * Runs a game character as a state machine of idle, walking, attacking and dying, stepped by
 * animateNode each frame. An idle character searches at random intervals, through a character
 * index made for its scene manager, for an enemy within ActivationRadius. It walks toward the
 * enemy, or attacks when it is in range and the World selector leaves a clear line of sight;
 * without an enemy a patrolling character walks to random points around its home. Action lists for
 * attack, activate, hit and die run through CActionListSlot and may remove this behaviour or its
 * node, so frame methods hold a reference and recheck State and Node after each list. takeDamage
 * lowers Health and starts dying at zero.
 */
#include "CDravelAnimatorGameAI.h"
#include "CActionListSlot.h"
#include "CGameCharacterIndex.h"
#include "actions/CTNActionShoot.h"
#include "actions/ITNActionHandler.h"
#include "engine/CSkinnedMeshRanges.h"
#include "engine/FiniteVector.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"
#include "services/StagehandServices.h"

#include <cmath>

using namespace irr;

namespace
{
// Indexed by Mode for the enum attribute; the null entry ends the list.
const c8* const ModeNames[] = {"This is the Player", "Stand Still", "Randomly Patrol", 0};

//! Longest animation length a character waits for: an hour.
const f32 LongestAnimationMs = 3600000.f;
//! Time between a search and the next is this plus a draw of 0..999 ms.
const u32 SearchDelay = 500;
//! Walking that took longer than this may be found stuck.
const u32 StuckCheckAfter = 2;

//! The device time when a services object with a device is around.
bool currentTime(u32& now)
{
	// Returns false and leaves now untouched when there is no services object, device or timer.
	stagehand::StagehandServices* services = stagehand::getStagehandServices();
	IrrlichtDevice* device = services ? services->getDevice() : 0;
	if (!device || !device->getTimer())
		return false;
	now = device->getTimer()->getTime();
	return true;
}

//! Characters made one after another draw different random sequences.
u32 nextSeed()
{
	// One linear congruential step per call. The static state is shared by all characters, and the
	// result is never zero.
	static u32 seed = 20261213u;
	seed = seed * 1664525u + 1013904223u;
	return seed ? seed : 1u;
}

//! The animated mesh node with a skinned mesh whose animations a character can play.
scene::IAnimatedMeshSceneNode* asSkinnedMeshNode(scene::ISceneNode* node)
{
	// Both the document's and the engine's animated mesh types are accepted, but only skinned
	// meshes, whose animation ranges are looked up per mesh.
	const u32 type = node ? (u32)node->getType() : 0u;
	if (type != (u32)DravelNodeType::AnimatedMesh && type != (u32)scene::ESNT_ANIMATED_MESH)
		return 0;
	scene::IAnimatedMeshSceneNode* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(node);
	if (!animated || !animated->getMesh() ||
	    animated->getMesh()->getMeshType() != scene::EAMT_SKINNED)
		return 0;
	return animated;
}

//! A frame number as the node's integer frame (truncated, held within the integer range).
s32 toFrame(f32 frame)
{
	if (std::isnan(frame))
		return 0;
	// 2147483520 is the largest float below 2^31, so the cast cannot overflow.
	return (s32)core::clamp(frame, -2147483520.f, 2147483520.f);
}

core::vector3df boxCentre(scene::ISceneNode* node)
{
	// World-space box centre, used for both ends of sight lines.
	return node->getTransformedBoundingBox().getCenter();
}
} // namespace

scene::ISceneNodeAnimator* CDravelAnimatorGameAI::create(scene::ISceneManager* sceneManager,
                                                         gui::ICursorControl*, u32)
{
	return new CDravelAnimatorGameAI(sceneManager);
}

// The index is adopted, so this object owns the reference that was created. Each character gets
// its own seed. The tag table is built for the default text, and LastTime starts at device time
// when there is one.
CDravelAnimatorGameAI::CDravelAnimatorGameAI(scene::ISceneManager* sceneManager)
    : Mode(ModePatrol), MovementSpeed(50.f), ActivationRadius(200.f), CanFly(false), Health(100),
      Tags("anyactor"), PatrolRadius(150.f), TurnDuration(DefaultDuration), ActionOnAttack(0),
      ActionOnActivate(0), ActionOnHit(0), ActionOnDie(0), State(StateIdle), HasNextSearch(false),
      NextSearchTime(0), HasPatrolled(false), LastPatrolTime(0), StateStart(0), TimeInState(0),
      StateDuration(DefaultDuration), AttackEnemy(0), AttackFired(false), Activated(false),
      ExecutingAttack(false), InDamageList(false), World(0), Node(0), SceneManager(sceneManager),
      LastTime(0),
      Index(CRef<CGameCharacterIndex>::adopt(CGameCharacterIndex::createFor(sceneManager))),
      Random(nextSeed())
{
	setAttacksActorsWithTags("anyactor");
	currentTime(LastTime);
}

// Each setList with 0 drops that list.
CDravelAnimatorGameAI::~CDravelAnimatorGameAI()
{
	// The index may hold this character until it is built again.
	if (Index)
		Index->invalidate();
	if (World)
		World->drop();
	setList(ActionOnAttack, 0);
	setList(ActionOnActivate, 0);
	setList(ActionOnHit, 0);
	setList(ActionOnDie, 0);
}

// --- settings ------------------------------------------------------------------------------

void CDravelAnimatorGameAI::setAttacksActorsWithTags(const core::stringc& text)
{
	AttacksActorsWithTags = text;
	// Prefix table: for each length, the longest proper prefix that is also a suffix.
	const u32 size = text.size();
	// Example: "abab" gives the table 0,0,1,2. Entry 0 is always 0.
	AttackTextTable.assign(size, 0);
	u32 length = 0;
	for (u32 i = 1; i < size; ++i)
	{
		while (length > 0 && text[i] != text[length])
			length = AttackTextTable[length - 1];
		if (text[i] == text[length])
			++length;
		AttackTextTable[i] = length;
	}
}

// True when the other's Tags contain AttacksActorsWithTags as a substring, found in one pass with
// the prefix table. Example: "actor" matches "enemy anyactor". An empty text attacks nobody.
bool CDravelAnimatorGameAI::wantsToAttack(const CDravelAnimatorGameAI& other) const
{
	const u32 size = AttacksActorsWithTags.size();
	if (size == 0)
		return false;
	const core::stringc& tags = other.Tags;
	u32 matched = 0;
	for (u32 i = 0; i < tags.size(); ++i)
	{
		while (matched > 0 && tags[i] != AttacksActorsWithTags[matched])
			matched = AttackTextTable[matched - 1];
		if (tags[i] == AttacksActorsWithTags[matched])
			++matched;
		if (matched == size)
			return true;
	}
	return false;
}

void CDravelAnimatorGameAI::setAnimationName(u32 kind, const core::stringc& name)
{
	// Kinds of 4 and above are ignored; getAnimationName returns a shared empty string for them.
	if (kind < 4)
		Animations[kind] = name;
}

const core::stringc& CDravelAnimatorGameAI::getAnimationName(u32 kind) const
{
	static const core::stringc none;
	return kind < 4 ? Animations[kind] : none;
}

// Grab before drop, so setting the list already held does not free it.
void CDravelAnimatorGameAI::setList(ITNActionHandler*& slot, ITNActionHandler* list)
{
	if (list)
		list->grab();
	if (slot)
		slot->drop();
	slot = list;
}

void CDravelAnimatorGameAI::setWorld(scene::ITriangleSelector* world)
{
	if (world)
		world->grab();
	if (World)
		World->drop();
	World = world;
	// Restarts the frame clock from device time.
	currentTime(LastTime);
}

f32 CDravelAnimatorGameAI::getAttackRange() const
{
	// The range is that of the first shoot action in the attack list, else DefaultAttackRange.
	ITNAction* action =
	    ActionOnAttack ? ActionOnAttack->findActionByType(CTNActionShoot::TypeId) : 0;
	CTNActionShoot* shoot = dynamic_cast<CTNActionShoot*>(action);
	return shoot ? shoot->WeaponRange : DefaultAttackRange;
}

f32 CDravelAnimatorGameAI::getNodeSize() const
{
	if (!Node)
		return 10.f;
	const core::vector3df extent = Node->getTransformedBoundingBox().getExtent();
	// Horizontal diagonal of the box: an extent of (3,10,4) gives 5. It serves as the distance
	// that counts as arrived.
	return std::sqrt(extent.X * extent.X + extent.Z * extent.Z);
}

u32 CDravelAnimatorGameAI::draw()
{
	return (u32)(Random() % 1000u);
}

// --- frames --------------------------------------------------------------------------------

void CDravelAnimatorGameAI::setNode(scene::ISceneNode* node, u32 timeMs)
{
	// Home is where the node stands when first met. Updating first makes the absolute position
	// hold this frame's transform.
	Node = node;
	LastTime = timeMs;
	if (!node)
		return;
	node->updateAbsolutePosition();
	HomePosition = node->getAbsolutePosition();
}

void CDravelAnimatorGameAI::restart()
{
	// With the node forgotten, the next frame calls setNode and takes home again.
	Node = 0;
	currentTime(LastTime);
}

void CDravelAnimatorGameAI::runList(ITNActionHandler* list)
{
	CActionListSlot::run(this, list, Node, SceneManager);
}

void CDravelAnimatorGameAI::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	// In the editor characters do nothing.
	if (!node || isEditor(SceneManager))
		return;
	// A list may remove this behaviour from its node; it lives until the frame is done.
	CRef<scene::ISceneNodeAnimator> keep(this);
	if (node != Node)
		setNode(node, timeMs);
	// A long pause gives at most DefaultDuration of movement. After setNode, dt is 0.
	const u32 dt = core::min_(timeMs - LastTime, (u32)DefaultDuration);
	LastTime = timeMs;
	const core::vector3df pos = node->getAbsolutePosition();
	switch (State)
	{
	case StateIdle:
		animateIdle(pos, timeMs);
		break;
	case StateWalking:
		animateWalking(pos, dt, timeMs);
		break;
	case StateAttacking:
		animateAttacking(pos, dt, timeMs);
		break;
	// A dying character is left as it is.
	default:
		break;
	}
}

void CDravelAnimatorGameAI::animateIdle(const core::vector3df& pos, u32 timeMs)
{
	// Player mode does nothing here.
	if (Mode != ModeStandStill && Mode != ModePatrol)
		return;
	// Nodes live until the frame ends even when a list deletes them; characters may not.
	scene::ISceneNode* enemyNode = searchEnemy(pos, timeMs);
	if (!enemyNode)
	{
		if (Mode == ModePatrol)
			startPatrol(pos, timeMs);
		return;
	}
	const f32 range = getAttackRange();
	// The activate list runs once, on the first enemy found. It may start another state or remove
	// the node.
	if (!Activated)
	{
		Activated = true;
		runList(ActionOnActivate);
		if (State != StateIdle || !Node)
			return;
	}
	const core::vector3df enemyPos = enemyNode->getAbsolutePosition();
	// Out of range or out of sight, the character walks to where the enemy is now; that target is
	// not updated while walking.
	if (pos.getDistanceFrom(enemyPos) < range && hasLineOfSight(enemyNode))
	{
		AttackLine.setLine(boxCentre(Node), boxCentre(enemyNode));
		startAttacking(enemyNode, timeMs);
	}
	else
		startWalking(enemyPos, pos, timeMs);
}

bool CDravelAnimatorGameAI::startPatrol(const core::vector3df& pos, u32 timeMs)
{
	// The wait is the time to cross PatrolRadius: 150 / (50 / 1000) = 3000 ms. A speed of 0 waits
	// 10000 ms.
	const f32 wait = MovementSpeed != 0.f ? PatrolRadius / (MovementSpeed / 1000.f) : 10000.f;
	if (HasPatrolled && (f32)(timeMs - LastPatrolTime) <= wait)
		return false;
	HasPatrolled = true;
	LastPatrolTime = timeMs;
	const f32 z = (f32)draw() / 1000.f;
	const f32 y = (f32)draw() / 1000.f;
	const f32 x = (f32)draw() / 1000.f;
	// Each axis lies within half of PatrolRadius of home: a draw of 900 adds 0.4 * 150 = 60.
	core::vector3df target =
	    HomePosition + core::vector3df(x - 0.5f, y - 0.5f, z - 0.5f) * PatrolRadius;
	// Ground characters keep home height.
	if (!CanFly)
		target.Y = HomePosition.Y;
	// A target within node size counts as reached. LastPatrolTime is already set, so the next try
	// waits.
	if (!isFiniteVector(target) || target.getDistanceFrom(pos) < getNodeSize())
		return false;
	startWalking(target, pos, timeMs);
	return true;
}

void CDravelAnimatorGameAI::startWalking(const core::vector3df& target, const core::vector3df& pos,
                                         u32 timeMs)
{
	State = StateWalking;
	TargetPosition = target;
	StateStart = timeMs;
	WalkStart = pos;
	TimeInState = 0;
	playAnimation(AnimationWalk);
}

void CDravelAnimatorGameAI::animateWalking(const core::vector3df& pos, u32 dt, u32 timeMs)
{
	// On arrival the character stands.
	if (TargetPosition.getDistanceFrom(pos) < getNodeSize())
	{
		goIdle();
		playAnimation(AnimationStand);
		return;
	}
	const f32 perMs = MovementSpeed / 1000.f;
	// Stuck means having covered less than half the expected distance. At speed 50 (0.05 per ms),
	// after 1000 ms expected 50, so less than 25 units from WalkStart is stuck.
	const bool stuck = timeMs - StateStart > StuckCheckAfter &&
	                   perMs * (f32)TimeInState > 2.f * WalkStart.getDistanceFrom(pos);
	if (stuck)
		goIdle();
	else
	{
		TimeInState += dt;
		// The step toward the target is as long as this frame's share of the speed.
		moveNode((TargetPosition - pos).setLength(perMs * (f32)dt));
	}
	// The turn runs even on the stuck frame, timed from the start of the state.
	turnTowards(TargetPosition - pos, timeMs - StateStart, TurnDuration);
}

void CDravelAnimatorGameAI::startAttacking(scene::ISceneNode* enemy, u32 timeMs)
{
	State = StateAttacking;
	TargetPosition = enemy->getAbsolutePosition();
	AttackEnemy = enemy;
	StateStart = timeMs;
	TimeInState = 0;
	StateDuration = DefaultDuration;
	AttackFired = false;
	// The state lasts as long as the attack animation, or DefaultDuration without one.
	const u32 animation = playAnimation(AnimationAttack);
	if (animation)
		StateDuration = animation;
}

void CDravelAnimatorGameAI::animateAttacking(const core::vector3df& pos, u32 dt, u32 timeMs)
{
	TimeInState += dt;
	// The attack list runs once, halfway through the state. ExecutingAttack is true only while it
	// runs.
	if (!AttackFired && (f32)TimeInState > (f32)StateDuration * 0.5f)
	{
		ExecutingAttack = true;
		runList(ActionOnAttack);
		ExecutingAttack = false;
		AttackFired = true;
		// The attack may have cost this character its life (or its node).
		if (State != StateAttacking || !Node)
			return;
	}
	if (TimeInState > StateDuration)
	{
		goIdle();
		return;
	}
	// The turn takes no longer than the attack itself.
	turnTowards(TargetPosition - pos, timeMs - StateStart, core::min_(TurnDuration, StateDuration));
}

// --- enemies -------------------------------------------------------------------------------

scene::ISceneNode* CDravelAnimatorGameAI::findEnemyNow(const core::vector3df& pos, u32 timeMs)
{
	// Not rate limited; searchEnemy adds the delay.
	if (!(ActivationRadius > 0.f) || !Node || AttacksActorsWithTags.empty() || !SceneManager ||
	    !Index)
		return 0;
	return Index->findNearest(this, pos, ActivationRadius, timeMs);
}

scene::ISceneNode* CDravelAnimatorGameAI::searchEnemy(const core::vector3df& pos, u32 timeMs)
{
	if (!(ActivationRadius > 0.f) || !Node || AttacksActorsWithTags.empty() || !SceneManager)
		return 0;
	// The signed difference survives timer wrap: NextSearchTime 1000 and timeMs 900 give -100, so
	// the character waits.
	if (HasNextSearch && (s32)(timeMs - NextSearchTime) < 0)
		return 0;
	scene::ISceneNode* enemy = findEnemyNow(pos, timeMs);
	HasNextSearch = true;
	// The delay applies whether or not an enemy was found.
	NextSearchTime = timeMs + SearchDelay + draw();
	return enemy;
}

bool CDravelAnimatorGameAI::hasLineOfSight(scene::ISceneNode* other) const
{
	// Without a world or collision manager, sight counts as clear. Non-finite centres count as
	// blocked.
	if (!World || !SceneManager || !Node || !other)
		return true;
	scene::ISceneCollisionManager* collision = SceneManager->getSceneCollisionManager();
	if (!collision)
		return true;
	const core::line3df line(boxCentre(Node), boxCentre(other));
	if (!isFiniteVector(line.start) || !isFiniteVector(line.end))
		return false;
	core::vector3df point;
	core::triangle3df triangle;
	scene::ISceneNode* hit = 0;
	// Any hit on World along the segment blocks sight.
	return !collision->getCollisionPoint(line, World, point, triangle, hit);
}

// --- the node ------------------------------------------------------------------------------

void CDravelAnimatorGameAI::moveNode(const core::vector3df& step)
{
	if (!Node || !isFiniteVector(step))
		return;
	const core::vector3df relative = Node->getPosition() + step;
	Node->setPosition(relative);
	if (!Index)
		return;
	// Where the node will be once the engine updates it after its behaviours.
	core::vector3df absolute = relative;
	// The parent's transform gives the absolute position the index should see this frame.
	if (Node->getParent())
		Node->getParent()->getAbsoluteTransformation().transformVect(absolute);
	Index->notePosition(this, absolute);
}

void CDravelAnimatorGameAI::turnTowards(const core::vector3df& direction, u32 sinceStateStart,
                                        u32 turnTime)
{
	// Cameras are never turned.
	if (!Node || Node->getType() == DravelNodeType::Camera)
		return;
	core::vector3df look = direction;
	if (!CanFly)
		look.Y = 0.f;
	// No direction, no turn: the angle of a zero vector means nothing.
	if (!isFiniteVector(look) || look.getLengthSQ() == 0.f)
		return;
	core::matrix4 facing;
	facing.setRotationDegrees(look.getHorizontalAngle());
	core::matrix4 additional;
	additional.setRotationDegrees(AdditionalRotationForLooking);
	const core::vector3df target = (facing * additional).getRotationDegrees();

	// Example: turnTime 200 and 50 ms in the state give 0.25, a quarter of the way from the
	// current rotation to the target. A turnTime of 0 turns at once.
	f32 f = turnTime ? (f32)core::min_(sinceStateStart, turnTime) / (f32)turnTime : 1.f;
	f = core::clamp(f, 0.f, 1.f);
	core::quaternion from(Node->getRotation() * core::DEGTORAD);
	core::quaternion to(target * core::DEGTORAD);
	core::quaternion turned;
	turned.slerp(from, to, f);
	core::vector3df euler;
	turned.toEuler(euler);
	euler *= core::RADTODEG;
	if (isFiniteVector(euler))
		Node->setRotation(euler);
}

u32 CDravelAnimatorGameAI::playAnimation(u32 kind)
{
	scene::IAnimatedMeshSceneNode* node = asSkinnedMeshNode(Node);
	// Kinds beyond AnimationDie play nothing.
	if (!node || kind > AnimationDie)
		return 0;
	scene::CSkinnedMeshRanges* ranges = scene::CSkinnedMeshRanges::findForMesh(node->getMesh());
	const scene::SAnimationRange* range =
	    ranges && !Animations[kind].empty() ? ranges->findRange(Animations[kind].c_str(), true) : 0;
	if (!range)
	{
		// Without a range the node holds frame 0 and 0 is returned, so callers keep
		// DefaultDuration.
		node->setFrameLoop(0, 0);
		node->setLoopMode(false);
		return 0;
	}
	node->setFrameLoop(toFrame(range->FirstFrame), toFrame(range->LastFrame));
	if (range->Speed != 0.f)
		node->setAnimationSpeed(range->Speed);
	// Stand and walk loop; attack and die play once.
	node->setLoopMode(kind == AnimationStand || kind == AnimationWalk);
	// Speeds are frames per millisecond: the loop lasts its frames divided by the speed.
	const f32 frames = (f32)node->getEndFrame() - (f32)node->getStartFrame();
	const f32 speed = std::fabs(node->getAnimationSpeed());
	// A zero, NaN or infinite speed gives no duration.
	if (!(speed > 0.f) || !std::isfinite(speed))
		return 0;
	const f32 ms = std::fabs(frames) / speed;
	return (u32)core::min_(ms, LongestAnimationMs);
}

// --- damage --------------------------------------------------------------------------------

void CDravelAnimatorGameAI::takeDamage(s32 amount)
{
	// Characters without a node, or already dead, take no damage.
	if (!Node || Health <= 0)
		return;
	CRef<scene::ISceneNodeAnimator> keep(this);
	// 64-bit arithmetic avoids overflow and the clamp keeps 0 to 2^31-1. Health 30 and amount 50
	// give 0, and a negative amount heals.
	const s64 health = core::clamp((s64)Health - (s64)amount, (s64)0, (s64)0x7fffffff);
	Health = (s32)health;
	// A hit or die list that hurts this character again changes its health, but does not
	// start the lists once more: a shot that hits its own shooter would never end.
	const bool runLists = !InDamageList;
	InDamageList = true;
	if (Health == 0)
	{
		if (runLists)
			runList(ActionOnDie);
		State = StateDying;
		// The dying state is not handled by animateNode, so the character stops acting.
		StateStart = 0;
		if (Node)
			TargetPosition = Node->getAbsolutePosition();
		StateDuration = DefaultDuration;
		playAnimation(AnimationDie);
	}
	else if (runLists)
		runList(ActionOnHit);
	// Only the outermost call clears the flag.
	if (runLists)
		InDamageList = false;
}

// --- copies and documents ------------------------------------------------------------------

scene::ISceneNodeAnimator* CDravelAnimatorGameAI::createClone(scene::ISceneNode*,
                                                              scene::ISceneManager* newManager)
{
	// The clone meets its node in its first frame, which also gives it its home.
	CDravelAnimatorGameAI* clone =
	    new CDravelAnimatorGameAI(newManager ? newManager : SceneManager);
	// Only settings are copied, and TurnDuration is not among them. Health copies the current
	// value, and the clone's run state starts idle.
	clone->Mode = Mode;
	clone->MovementSpeed = MovementSpeed;
	clone->ActivationRadius = ActivationRadius;
	clone->CanFly = CanFly;
	clone->Health = Health;
	clone->Tags = Tags;
	clone->setAttacksActorsWithTags(AttacksActorsWithTags);
	clone->PatrolRadius = PatrolRadius;
	clone->AdditionalRotationForLooking = AdditionalRotationForLooking;
	for (u32 i = 0; i < 4; ++i)
		clone->Animations[i] = Animations[i];
	clone->setWorld(World);
	clone->ActionOnAttack = CActionListSlot::clone(ActionOnAttack);
	clone->ActionOnActivate = CActionListSlot::clone(ActionOnActivate);
	clone->ActionOnHit = CActionListSlot::clone(ActionOnHit);
	clone->ActionOnDie = CActionListSlot::clone(ActionOnDie);
	// Seeding from the original's next number advances the original and gives the clone a
	// different sequence.
	clone->Random.seed(Random());
	return clone;
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorGameAI::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorGameAI::serializeAttributes(io::IAttributes* out,
                                                io::SAttributeReadWriteOptions*) const
{
	if (!out)
		return;
	// An out-of-range mode is written as the first literal.
	out->addEnum("Mode", Mode <= ModePatrol ? (s32)Mode : 0, ModeNames);
	if (Mode == ModePatrol)
		out->addFloat("PatrolRadius", PatrolRadius);
	out->addInt("Health", Health);
	out->addFloat("MovementSpeed", MovementSpeed);
	out->addString("Tags", Tags.c_str());
	out->addString("AttacksActorsWithTags", AttacksActorsWithTags.c_str());
	out->addBool("CanFly", CanFly);
	out->addFloat("ActivationRadius", ActivationRadius);
	out->addString("StandAnimation", Animations[AnimationStand].c_str());
	out->addString("WalkAnimation", Animations[AnimationWalk].c_str());
	out->addString("DieAnimation", Animations[AnimationDie].c_str());
	out->addString("AttackAnimation", Animations[AnimationAttack].c_str());
	CActionListSlot::writeAttribute(out, "ActionOnAttack", ActionOnAttack);
	CActionListSlot::writeAttribute(out, "ActionOnActivate", ActionOnActivate);
	CActionListSlot::writeAttribute(out, "ActionOnHit", ActionOnHit);
	CActionListSlot::writeAttribute(out, "ActionOnDie", ActionOnDie);
	out->addVector3d("AdditionalRotationForLooking", AdditionalRotationForLooking);
}

void CDravelAnimatorGameAI::deserializeAttributes(io::IAttributes* in,
                                                  io::SAttributeReadWriteOptions*)
{
	if (!in)
		return;
	if (in->existsAttribute("Mode"))
	{
		const s32 mode = in->getAttributeAsEnumeration("Mode", ModeNames);
		if (mode >= 0)
			Mode = (u32)mode;
	}
	if (in->existsAttribute("PatrolRadius"))
		PatrolRadius = in->getAttributeAsFloat("PatrolRadius");
	if (in->existsAttribute("Health"))
		Health = in->getAttributeAsInt("Health");
	if (in->existsAttribute("MovementSpeed"))
		MovementSpeed = in->getAttributeAsFloat("MovementSpeed");
	if (in->existsAttribute("Tags"))
		Tags = in->getAttributeAsString("Tags");
	if (in->existsAttribute("AttacksActorsWithTags"))
		setAttacksActorsWithTags(in->getAttributeAsString("AttacksActorsWithTags"));
	if (in->existsAttribute("CanFly"))
		CanFly = in->getAttributeAsBool("CanFly");
	if (in->existsAttribute("ActivationRadius"))
		ActivationRadius = in->getAttributeAsFloat("ActivationRadius");
	// Indexed by position, so this order must follow the animation kind values.
	const c8* const animationNames[] = {"StandAnimation", "WalkAnimation", "AttackAnimation",
	                                    "DieAnimation"};
	for (u32 i = 0; i < 4; ++i)
		if (in->existsAttribute(animationNames[i]))
			Animations[i] = in->getAttributeAsString(animationNames[i]);
	CActionListSlot::readAttribute(in, "ActionOnAttack", SceneManager, ActionOnAttack);
	CActionListSlot::readAttribute(in, "ActionOnActivate", SceneManager, ActionOnActivate);
	CActionListSlot::readAttribute(in, "ActionOnHit", SceneManager, ActionOnHit);
	CActionListSlot::readAttribute(in, "ActionOnDie", SceneManager, ActionOnDie);
	if (in->existsAttribute("AdditionalRotationForLooking"))
		AdditionalRotationForLooking = in->getAttributeAsVector3d("AdditionalRotationForLooking");
}

void CDravelAnimatorGameAI::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// The field order, including the stand, walk, die, attack order of the animations, must match
	// readPayload.
	writer->writeUInt(Mode);
	writer->writeFloat(MovementSpeed);
	writer->writeFloat(ActivationRadius);
	writer->writeBool(CanFly);
	writer->writeUInt((u32)Health);
	writer->writeString(Tags);
	writer->writeString(AttacksActorsWithTags);
	writer->writeFloat(PatrolRadius);
	writer->writeUInt(TurnDuration);
	writer->writeVector3(AdditionalRotationForLooking);
	writer->writeString(Animations[AnimationStand]);
	writer->writeString(Animations[AnimationWalk]);
	writer->writeString(Animations[AnimationDie]);
	writer->writeString(Animations[AnimationAttack]);
	// A zero word that readPayload reads and discards.
	writer->writeUInt(0);
	CActionListSlot::write(writer, ActionOnAttack, false);
	CActionListSlot::write(writer, ActionOnActivate, false);
	CActionListSlot::write(writer, ActionOnHit, false);
	CActionListSlot::write(writer, ActionOnDie, false);
}

void CDravelAnimatorGameAI::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Mode = reader->readUInt();
	MovementSpeed = reader->readFloat();
	ActivationRadius = reader->readFloat();
	CanFly = reader->readBool();
	// Health was written as unsigned and is cast back, so negative values return unchanged.
	Health = (s32)reader->readUInt();
	Tags = reader->readString();
	setAttacksActorsWithTags(reader->readString());
	PatrolRadius = reader->readFloat();
	TurnDuration = reader->readUInt();
	AdditionalRotationForLooking = reader->readVector3();
	Animations[AnimationStand] = reader->readString();
	Animations[AnimationWalk] = reader->readString();
	Animations[AnimationDie] = reader->readString();
	Animations[AnimationAttack] = reader->readString();
	reader->readUInt();
	ITNActionHandler** slots[] = {&ActionOnAttack, &ActionOnActivate, &ActionOnHit, &ActionOnDie};
	for (ITNActionHandler** slot : slots)
	{
		// setList grabs its own reference, and the one from the read is released after it.
		ITNActionHandler* list = CActionListSlot::read(reader, false);
		setList(*slot, list);
		if (list)
			list->drop();
	}
}
