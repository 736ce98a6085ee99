/*
 * Maps behaviour type ids and names to creation functions through one static table. It serves two
 * callers: the document reader, through createBehaviour, which also returns the behaviour's
 * serialization interface so its payload can be read; and the engine's animator factory interface.
 * Lookups by id, by name and by index all walk the same table and skip the closing row, whose
 * creator is null, so index order follows table order. registerWith adds at most one such factory
 * to a scene manager.
 */
#include "CDravelBehaviourFactory.h"
#include "CDravelAnimatorAnimateTextures.h"
#include "CDravelAnimatorCameraFPS.h"
#include "CDravelAnimatorCameraModelViewer.h"
#include "CDravelAnimatorCollisionResponse.h"
#include "CDravelAnimatorFlyCircle.h"
#include "CDravelAnimatorFlyStraight.h"
#include "CDravelAnimatorFollowPath.h"
#include "CDravelAnimatorGameAI.h"
#include "CDravelAnimatorOnClick.h"
#include "CDravelAnimatorOnCollide.h"
#include "CDravelAnimatorOnKeyPress.h"
#include "CDravelAnimatorOnMouseMove.h"
#include "CDravelAnimatorRotation.h"
#include "CDravelAnimatorTimer.h"
#include "format/DravelFormat.h"
#include "format/IDravelSerializationSupport.h"

#include <cstring>

using namespace irr;

namespace
{
//! What a behaviour class gets at creation: the scene manager of the scene being read,
//! the device's cursor control and the device time.
typedef scene::ISceneNodeAnimator* (*BehaviourCreator)(scene::ISceneManager* sceneManager,
                                                       gui::ICursorControl* cursor, u32 now);

// One creatable behaviour class: the id stored in documents, the name used for lookup by name, and
// the function that makes one with default settings.
struct SBehaviourClass
{
	s32 TypeId;
	const c8* Name;
	BehaviourCreator Create;
};

//! One row per behaviour class. Ids without a row are skipped by their record size.
const SBehaviourClass BehaviourClasses[] = {
    {CDravelAnimatorRotation::TypeId, "rotation", CDravelAnimatorRotation::create},
    {CDravelAnimatorFlyStraight::TypeId, "flyStraight", CDravelAnimatorFlyStraight::create},
    {CDravelAnimatorFlyCircle::TypeId, "flyCircle", CDravelAnimatorFlyCircle::create},
    {CDravelAnimatorFollowPath::TypeId, "followPath", CDravelAnimatorFollowPath::create},
    {CDravelAnimatorAnimateTextures::TypeId, "animateTextures",
     CDravelAnimatorAnimateTextures::create},
    {CDravelAnimatorCollisionResponse::TypeId, "collisionResponse",
     CDravelAnimatorCollisionResponse::create},
    {CDravelAnimatorCameraFPS::TypeId, "cameraFPS", CDravelAnimatorCameraFPS::create},
    {CDravelAnimatorCameraModelViewer::TypeId, "cameraModelViewer",
     CDravelAnimatorCameraModelViewer::create},
    {CDravelAnimatorOnClick::TypeId, "onClick", CDravelAnimatorOnClick::create},
    {CDravelAnimatorOnCollide::TypeId, "onCollide", CDravelAnimatorOnCollide::create},
    {CDravelAnimatorOnMouseMove::TypeId, "onMouseMove", CDravelAnimatorOnMouseMove::create},
    {CDravelAnimatorTimer::TypeId, "timer", CDravelAnimatorTimer::create},
    {CDravelAnimatorOnKeyPress::TypeId, "onKeyPress", CDravelAnimatorOnKeyPress::create},
    {CDravelAnimatorGameAI::TypeId, "gameAI", CDravelAnimatorGameAI::create},
    {0, 0, 0},
};

// Linear search: the first row with a creator and a matching id wins, and the closing row never
// matches because its creator is null.
const SBehaviourClass* findClass(s32 typeId)
{
	for (const SBehaviourClass& entry : BehaviourClasses)
	{
		if (entry.Create && entry.TypeId == typeId)
			return &entry;
	}
	return 0;
}
} // namespace

scene::ISceneNodeAnimator*
CDravelBehaviourFactory::createBehaviour(s32 typeId, scene::ISceneManager* sceneManager,
                                         gui::ICursorControl* cursorControl, u32 now,
                                         IDravelSerializationSupport*& payload)
{
	// payload is cleared first, so an unknown id leaves the caller with no serialization
	// interface.
	payload = 0;
	const SBehaviourClass* entry = findClass(typeId);
	if (!entry)
		return 0;
	scene::ISceneNodeAnimator* behaviour = entry->Create(sceneManager, cursorControl, now);
	// payload stays null when the behaviour does not implement the serialization interface,
	// leaving the caller no payload to read.
	payload = dynamic_cast<IDravelSerializationSupport*>(behaviour);
	return behaviour;
}

scene::ISceneNodeAnimator*
CDravelBehaviourFactory::createSceneNodeAnimator(scene::ESCENE_NODE_ANIMATOR_TYPE type,
                                                 scene::ISceneNode* target)
{
	IDravelSerializationSupport* payload = 0;
	scene::ISceneManager* sceneManager = target ? target->getSceneManager() : 0;
	// Behaviours made through the engine's interface get no cursor control and time 0, plus a null
	// scene manager when there is no target.
	scene::ISceneNodeAnimator* behaviour = createBehaviour((s32)type, sceneManager, 0, 0, payload);
	// The returned reference stays with the caller; the node holds its own once the behaviour is
	// attached.
	if (behaviour && target)
		target->addAnimator(behaviour);
	return behaviour;
}

scene::ISceneNodeAnimator*
CDravelBehaviourFactory::createSceneNodeAnimator(const c8* typeName, scene::ISceneNode* target)
{
	if (!typeName)
		return 0;
	for (const SBehaviourClass& entry : BehaviourClasses)
	{
		// Names must match exactly, case included; the id found is then passed to the overload
		// that works by id.
		if (entry.Create && strcmp(entry.Name, typeName) == 0)
			return createSceneNodeAnimator((scene::ESCENE_NODE_ANIMATOR_TYPE)entry.TypeId, target);
	}
	return 0;
}

u32 CDravelBehaviourFactory::getCreatableSceneNodeAnimatorTypeCount() const
{
	u32 count = 0;
	// Counts only rows with a creator, which gives 14 for the table as it stands.
	for (const SBehaviourClass& entry : BehaviourClasses)
		count += entry.Create ? 1 : 0;
	return count;
}

scene::ESCENE_NODE_ANIMATOR_TYPE
CDravelBehaviourFactory::getCreateableSceneNodeAnimatorType(u32 idx) const
{
	for (const SBehaviourClass& entry : BehaviourClasses)
	{
		if (!entry.Create)
			continue;
		// idx counts only rows with a creator, so idx 0 is rotation and idx 11 is timer; idx 14 or
		// more falls through to ESNAT_UNKNOWN.
		if (idx == 0)
			return (scene::ESCENE_NODE_ANIMATOR_TYPE)entry.TypeId;
		--idx;
	}
	return scene::ESNAT_UNKNOWN;
}

const c8* CDravelBehaviourFactory::getCreateableSceneNodeAnimatorTypeName(u32 idx) const
{
	// Goes through the type id, so the name given is that of the first row with that id.
	return getCreateableSceneNodeAnimatorTypeName(getCreateableSceneNodeAnimatorType(idx));
}

const c8* CDravelBehaviourFactory::getCreateableSceneNodeAnimatorTypeName(
    scene::ESCENE_NODE_ANIMATOR_TYPE type) const
{
	const SBehaviourClass* entry = findClass((s32)type);
	return entry ? entry->Name : 0;
}

void CDravelBehaviourFactory::registerWith(scene::ISceneManager* sceneManager)
{
	if (!sceneManager)
		return;
	// An existing factory of this class, found by dynamic_cast, is kept and no second one is
	// added, so repeated calls change nothing.
	for (u32 i = 0; i < sceneManager->getRegisteredSceneNodeAnimatorFactoryCount(); ++i)
	{
		if (dynamic_cast<CDravelBehaviourFactory*>(sceneManager->getSceneNodeAnimatorFactory(i)))
			return;
	}
	CDravelBehaviourFactory* factory = new CDravelBehaviourFactory();
	sceneManager->registerSceneNodeAnimatorFactory(factory);
	// The scene manager takes its own reference on registration, so the reference from creation is
	// dropped.
	factory->drop();
}
