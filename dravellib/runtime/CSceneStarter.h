#pragma once

#include "CBehaviourSceneHost.h"
#include "engine/CRef.h"

#include <irrlicht.h>
#include <memory>
#include <vector>

class CDravelScene;
namespace irr
{
class IScriptEngine;
}

//! Makes scenes current. The first start of a scene builds its world collision selector,
//! hands it to the scene's behaviours and picks its camera; a later start keeps all its
//! state. Keeps one record per scene started, with the running state of its scene
//! manager (CBehaviourSceneHost), for the whole run.
class CSceneStarter
{
public:
	//! One scene that has been started at least once.
	struct SInitializedSceneData
	{
		//! Not referenced: the document keeps its scenes for the whole run.
		CDravelScene* Scene;
		CRef<irr::scene::ITriangleSelector> WorldSelector;
		std::unique_ptr<CBehaviourSceneHost> Host;
	};

	CSceneStarter() = default;
	CSceneStarter(const CSceneStarter&) = delete;
	CSceneStarter& operator=(const CSceneStarter&) = delete;

	//! The script engine (may be null) is told the new scene manager; the cursor (may be
	//! null) is shown or hidden by the rule of the new active camera's behaviours.
	void startScene(CDravelScene* scene, irr::IScriptEngine* scriptEngine,
	                irr::gui::ICursorControl* cursor);

	irr::scene::ISceneManager* getCurrentSceneManager() const { return CurrentSceneManager.get(); }
	//! The world selector of the current scene (not separately referenced).
	irr::scene::ITriangleSelector* getCurrentWorldSelector() const { return CurrentWorldSelector; }
	//! The running state of the current scene manager, or null.
	CBehaviourSceneHost* getCurrentHost() const { return CurrentHost; }
	irr::u32 getInitializedSceneCount() const { return (irr::u32)InitializedScenes.size(); }

	//! Routes an input event to the current scene; false without one.
	bool postEvent(const irr::SEvent& event);
	//! Tells the current scene that a frame of it was drawn at the given device time.
	void noteFrameDrawn(irr::u32 time);

	//! Releases every scene's world selector and running state (first step of shutdown).
	void releaseSceneRecords();
	//! Releases the current scene manager (a later step of shutdown).
	void releaseCurrentSceneManager();

private:
	SInitializedSceneData* findInitializedScene(CDravelScene* scene);

	CRef<irr::scene::ISceneManager> CurrentSceneManager;
	irr::scene::ITriangleSelector* CurrentWorldSelector = 0;
	CBehaviourSceneHost* CurrentHost = 0;
	std::vector<SInitializedSceneData> InitializedScenes;
};
