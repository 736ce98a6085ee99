#pragma once

#include "behaviours/IBehaviourSceneHost.h"
#include "engine/CRef.h"

#include <irrlicht.h>
#include <vector>

//! The running state kept beside one scene manager: its world collision selector, the
//! behaviours registered for input, and the time of its first drawn frame. Also routes
//! input to the scene: the active camera first, then the registered behaviours.
class CBehaviourSceneHost : public IBehaviourSceneHost
{
public:
	//! Neither the scene manager nor the cursor is grabbed: the document keeps its scene
	//! managers and the device its cursor for longer than the player keeps hosts.
	CBehaviourSceneHost(irr::scene::ISceneManager* sceneManager, irr::gui::ICursorControl* cursor);
	~CBehaviourSceneHost() override;

	irr::scene::ITriangleSelector* getWorldSelector() const override { return WorldSelector.get(); }
	irr::gui::ICursorControl* getCursorControl() const override { return Cursor; }
	irr::s32 addEventReceivingAnimator(irr::scene::ISceneNodeAnimator* behaviour) override;
	void removeEventReceivingAnimator(irr::scene::ISceneNodeAnimator* behaviour) override;
	bool getFirstDrawTime(irr::u32& time) const override;

	irr::scene::ISceneManager* getSceneManager() const { return SceneManager; }
	//! Shares the selector (null releases it).
	void setWorldSelector(irr::scene::ITriangleSelector* selector)
	{
		WorldSelector.reset(selector);
	}
	//! Records the time of the first drawn frame; later frames change nothing.
	void noteFrameDrawn(irr::u32 time);
	irr::u32 getEventReceiverCount() const { return (irr::u32)Receivers.size(); }

	//! Offers the event to the active camera (which hands it to its behaviours), then to
	//! each registered behaviour in registration order until one consumes it.
	bool postEvent(const irr::SEvent& event);

private:
	irr::scene::ISceneManager* SceneManager;
	irr::gui::ICursorControl* Cursor;
	CRef<irr::scene::ITriangleSelector> WorldSelector;
	std::vector<CRef<irr::scene::ISceneNodeAnimator>> Receivers;
	bool Drawn;
	irr::u32 FirstDrawTime;
};
