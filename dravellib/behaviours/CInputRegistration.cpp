#include "CInputRegistration.h"
#include "IBehaviourSceneHost.h"

using namespace irr;

void CInputRegistration::update(scene::ISceneNodeAnimator* behaviour,
                                scene::ISceneManager* sceneManager, bool hasNode)
{
	IBehaviourSceneHost* host = IBehaviourSceneHost::find(sceneManager);
	if (Registered && Registered != host)
		Registered = 0;
	if (hasNode && host && !Registered)
	{
		Registered = host;
		host->addEventReceivingAnimator(behaviour);
	}
	else if (!hasNode && Registered)
	{
		Registered = 0;
		// May release the last reference to the behaviour and so this entry.
		host->removeEventReceivingAnimator(behaviour);
	}
}

void CInputRegistration::leave(scene::ISceneNodeAnimator* behaviour,
                               scene::ISceneManager* sceneManager)
{
	IBehaviourSceneHost* old = Registered;
	Registered = 0;
	// May release the last reference to the behaviour and so this entry.
	if (old && old == IBehaviourSceneHost::find(sceneManager))
		old->removeEventReceivingAnimator(behaviour);
}
