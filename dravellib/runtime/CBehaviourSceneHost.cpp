#include "CBehaviourSceneHost.h"

using namespace irr;

CBehaviourSceneHost::CBehaviourSceneHost(scene::ISceneManager* sceneManager,
                                         gui::ICursorControl* cursor)
    : SceneManager(sceneManager), Cursor(cursor), Drawn(false), FirstDrawTime(0)
{
	// Behaviours that know only their scene manager find this host through it.
	registerHost(SceneManager, this);
}

CBehaviourSceneHost::~CBehaviourSceneHost()
{
	unregisterHost(this);
}

s32 CBehaviourSceneHost::addEventReceivingAnimator(scene::ISceneNodeAnimator* behaviour)
{
	if (!behaviour)
		return -1;
	for (size_t i = 0; i < Receivers.size(); ++i)
	{
		if (Receivers[i].get() == behaviour)
			return (s32)i;
	}
	Receivers.emplace_back(behaviour);
	return (s32)Receivers.size() - 1;
}

void CBehaviourSceneHost::removeEventReceivingAnimator(scene::ISceneNodeAnimator* behaviour)
{
	for (size_t i = 0; i < Receivers.size(); ++i)
	{
		if (Receivers[i].get() == behaviour)
		{
			Receivers.erase(Receivers.begin() + (long)i);
			return;
		}
	}
}

bool CBehaviourSceneHost::getFirstDrawTime(u32& time) const
{
	if (!Drawn)
		return false;
	time = FirstDrawTime;
	return true;
}

void CBehaviourSceneHost::noteFrameDrawn(u32 time)
{
	if (Drawn)
		return;
	Drawn = true;
	FirstDrawTime = time;
}

bool CBehaviourSceneHost::postEvent(const SEvent& event)
{
	if (SceneManager && SceneManager->postEventFromUser(event))
		return true;
	// A behaviour may unregister itself or another one while it handles the event: walk
	// a copy, which also keeps every behaviour alive for the length of its call.
	const std::vector<CRef<scene::ISceneNodeAnimator>> receivers = Receivers;
	for (const CRef<scene::ISceneNodeAnimator>& receiver : receivers)
	{
		if (receiver->OnEvent(event))
			return true;
	}
	return false;
}
