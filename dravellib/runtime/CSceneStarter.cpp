/*
 * Makes a document scene current and, on its first start only, builds its running state: a world
 * collision selector, a CBehaviourSceneHost that shares it, both handed down to the behaviours
 * under the root, and an active camera with matching cursor visibility. Records are found by scene
 * pointer, so a later start reuses that state. Input and frame notices go to the current host, or
 * to the scene manager when there is no host.
 */
#include "CSceneStarter.h"
#include "behaviours/CBehaviourSceneRules.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelScene.h"
#include "services/IScriptEngine.h"

using namespace irr;

namespace
{
const s32 SceneType3D = 0;

void setCursorVisible(gui::ICursorControl* cursor, bool visible)
{
	if (cursor)
		cursor->setVisible(visible);
}

//! The camera a scene without an active camera node gets: first-person, looking from the
//! scene's stored view for a 3D scene, unable to move in any other kind of scene.
scene::ICameraSceneNode* addDefaultCamera(scene::ISceneManager* sceneManager, CDravelScene* scene,
                                          bool is3D)
{
	// In Irrlicht's FPS camera call the third argument is the move speed, so a non-3D scene gets 0
	// and a camera that cannot move. dynamic_cast gives null for a scene that is not a
	// CDravel3DScene, which keeps the default placement.
	scene::ICameraSceneNode* fps =
	    sceneManager->addCameraSceneNodeFPS(0, 300.f, is3D ? 0.5f : 0.f, -1, 0, 0, false, 0.f);
	CDravel3DScene* scene3D = is3D ? dynamic_cast<CDravel3DScene*>(scene) : 0;
	if (fps && scene3D)
	{
		fps->setPosition(scene3D->getViewPosition());
		fps->updateAbsolutePosition();
		fps->setTarget(scene3D->getViewTarget());
	}
	return fps;
}
} // namespace

CSceneStarter::SInitializedSceneData* CSceneStarter::findInitializedScene(CDravelScene* scene)
{
	for (SInitializedSceneData& entry : InitializedScenes)
	{
		if (entry.Scene == scene)
			return &entry;
	}
	return 0;
}

void CSceneStarter::startScene(CDravelScene* scene, IScriptEngine* scriptEngine,
                               gui::ICursorControl* cursor)
{
	if (!scene)
		return;
	const bool is3D = scene->getSceneType() == SceneType3D;

	// The new scene manager is referenced and CurrentHost is cleared first. A return without a
	// scene manager therefore leaves no host from the previous scene receiving events.
	CurrentSceneManager.reset(scene->getSceneManager());
	CurrentHost = 0;
	if (!CurrentSceneManager)
		return;
	if (scriptEngine)
		scriptEngine->setSceneManager(CurrentSceneManager.get());

	// A restart keeps the camera that the first start chose. Only the current pointers and the
	// cursor visibility are refreshed.
	if (SInitializedSceneData* entry = findInitializedScene(scene))
	{
		CurrentWorldSelector = entry->WorldSelector.get();
		CurrentHost = entry->Host.get();
		setCursorVisible(cursor, !CBehaviourSceneRules::cameraHidesCursor(
		                             CurrentSceneManager->getActiveCamera(), true));
		return;
	}

	SInitializedSceneData entry;
	entry.Scene = scene;
	// adopt takes over the reference the create call returns instead of adding another; the host
	// then shares the same selector.
	entry.WorldSelector =
	    CRef<scene::ITriangleSelector>::adopt(scene->createCollisionSelector(true));
	entry.Host.reset(new CBehaviourSceneHost(CurrentSceneManager.get(), cursor));
	entry.Host->setWorldSelector(entry.WorldSelector.get());
	CurrentWorldSelector = entry.WorldSelector.get();
	CurrentHost = entry.Host.get();

	scene::ISceneNode* root = CurrentSceneManager->getRootSceneNode();
	CBehaviourSceneRules::assignWorldSelector(root, CurrentWorldSelector);
	CBehaviourSceneRules::assignSceneHost(root, CurrentHost);

	if (scene::ICameraSceneNode* camera = scene->findActiveCamera())
	{
		const bool hide = CBehaviourSceneRules::cameraHidesCursor(camera, false);
		camera->setInputReceiverEnabled(true);
		CurrentSceneManager->setActiveCamera(camera);
		setCursorVisible(cursor, !hide);
	}
	else
	{
		CurrentSceneManager->setActiveCamera(
		    addDefaultCamera(CurrentSceneManager.get(), scene, is3D));
		setCursorVisible(cursor, false);
	}
	// The record is moved in last. Growing the vector moves records, but CurrentHost and
	// CurrentWorldSelector point at the heap objects the record owns, so they stay valid.
	InitializedScenes.push_back(std::move(entry));
}

bool CSceneStarter::postEvent(const SEvent& event)
{
	// With a host, both the camera and the registered behaviours see the event. Without one, only
	// the scene manager does.
	if (CurrentHost)
		return CurrentHost->postEvent(event);
	return CurrentSceneManager ? CurrentSceneManager->postEventFromUser(event) : false;
}

void CSceneStarter::noteFrameDrawn(u32 time)
{
	if (CurrentHost)
		CurrentHost->noteFrameDrawn(time);
}

void CSceneStarter::releaseSceneRecords()
{
	// Behaviours learn that their scene is gone before its running state goes.
	for (SInitializedSceneData& entry : InitializedScenes)
	{
		if (entry.Scene && entry.Scene->getSceneManager())
			CBehaviourSceneRules::assignSceneHost(
			    entry.Scene->getSceneManager()->getRootSceneNode(), 0);
	}
	InitializedScenes.clear();
	CurrentWorldSelector = 0;
	CurrentHost = 0;
}

void CSceneStarter::releaseCurrentSceneManager()
{
	CurrentSceneManager.reset();
}
