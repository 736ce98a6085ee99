/*
 * Maps action type ids to their names and creating functions through one static table. findClass
 * scans the rows, and both createAction and getName go through it, returning null for an id
 * without a row. getTypeCount and getType let callers walk the table in row order. Adding an
 * action class means including its header and adding one row, and each id must appear only once,
 * since findClass returns the first match.
 */
#include "CTNActionFactory.h"
#include "CTNActionChangeSceneNodePosition.h"
#include "CTNActionChangeSceneNodeRotation.h"
#include "CTNActionChangeSceneNodeScale.h"
#include "CTNActionChangeSceneNodeTexture.h"
#include "CTNActionExecuteJavaScript.h"
#include "CTNActionIf.h"
#include "CTNActionMakeSceneNodeInvisible.h"
#include "CTNActionOpenWebpage.h"
#include "CTNActionPlaySound.h"
#include "CTNActionQuitApplication.h"
#include "CTNActionRestartBehaviors.h"
#include "CTNActionSetActiveCamera.h"
#include "CTNActionSetCameraTarget.h"
#include "CTNActionSetOrChangeAVariable.h"
#include "CTNActionSetOverlayText.h"
#include "CTNActionSetSceneNodeAnimation.h"
#include "CTNActionShoot.h"
#include "CTNActionStopSound.h"
#include "CTNActionSwitchToScene.h"
#include "ITNAction.h"

using namespace irr;

namespace
{
// One row holds the type id written in payloads, the class's short name, and the function that
// makes a new action.
struct SActionClass
{
	u32 TypeId;
	const c8* Name;
	CTNActionFactory::ActionCreator Create;
};

//! One row per action class. Ids without a row are unknown: lists skip their records.
const SActionClass ActionClasses[] = {
    {CTNActionMakeSceneNodeInvisible::TypeId, "makeSceneNodeInvisible",
     CTNActionMakeSceneNodeInvisible::create},
    {CTNActionChangeSceneNodePosition::TypeId, "changeSceneNodePosition",
     CTNActionChangeSceneNodePosition::create},
    {CTNActionChangeSceneNodeRotation::TypeId, "changeSceneNodeRotation",
     CTNActionChangeSceneNodeRotation::create},
    {CTNActionChangeSceneNodeScale::TypeId, "changeSceneNodeScale",
     CTNActionChangeSceneNodeScale::create},
    {CTNActionChangeSceneNodeTexture::TypeId, "changeSceneNodeTexture",
     CTNActionChangeSceneNodeTexture::create},
    {CTNActionPlaySound::TypeId, "playSound", CTNActionPlaySound::create},
    {CTNActionStopSound::TypeId, "stopSound", CTNActionStopSound::create},
    {CTNActionExecuteJavaScript::TypeId, "executeJavaScript", CTNActionExecuteJavaScript::create},
    {CTNActionOpenWebpage::TypeId, "openWebpage", CTNActionOpenWebpage::create},
    {CTNActionSetSceneNodeAnimation::TypeId, "setSceneNodeAnimation",
     CTNActionSetSceneNodeAnimation::create},
    {CTNActionShoot::TypeId, "shoot", CTNActionShoot::create},
    {CTNActionSwitchToScene::TypeId, "switchToScene", CTNActionSwitchToScene::create},
    {CTNActionSetActiveCamera::TypeId, "setActiveCamera", CTNActionSetActiveCamera::create},
    {CTNActionSetCameraTarget::TypeId, "setCameraTarget", CTNActionSetCameraTarget::create},
    {CTNActionQuitApplication::TypeId, "quitApplication", CTNActionQuitApplication::create},
    {CTNActionSetOverlayText::TypeId, "setOverlayText", CTNActionSetOverlayText::create},
    {CTNActionSetOrChangeAVariable::TypeId, "setOrChangeAVariable",
     CTNActionSetOrChangeAVariable::create},
    {CTNActionIf::TypeId, "if", CTNActionIf::create},
    {CTNActionRestartBehaviors::TypeId, "restartBehaviors", CTNActionRestartBehaviors::create},
};

// Linear scan over the 19 rows; it returns the first row with that id, or null.
const SActionClass* findClass(u32 type)
{
	for (const SActionClass& entry : ActionClasses)
	{
		if (entry.TypeId == type)
			return &entry;
	}
	return 0;
}
} // namespace

ITNAction* CTNActionFactory::createAction(u32 type, sound::ISoundEngine* soundEngine,
                                          IrrlichtDevice* device)
{
	const SActionClass* entry = findClass(type);
	// The sound engine and device go as given to the class's create, which may ignore them.
	return entry ? entry->Create(soundEngine, device) : 0;
}

const c8* CTNActionFactory::getName(u32 type)
{
	const SActionClass* entry = findClass(type);
	return entry ? entry->Name : 0;
}

u32 CTNActionFactory::getTypeCount()
{
	// Worked out from the array size, so a new row changes the count without other edits.
	return (u32)(sizeof(ActionClasses) / sizeof(ActionClasses[0]));
}

u32 CTNActionFactory::getType(u32 index)
{
	// Past the end gives ~0u. For example, with 19 rows, index 19 gives 0xFFFFFFFF.
	return index < getTypeCount() ? ActionClasses[index].TypeId : ~0u;
}
