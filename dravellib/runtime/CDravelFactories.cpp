/*
 * Registers node factories first and behaviour factories second with the given scene manager.
 */
#include "CDravelFactories.h"
#include "behaviours/CDravelBehaviourFactory.h"
#include "nodes/CDravelNodeFactory.h"

void CDravelFactories::registerWith(irr::scene::ISceneManager* sceneManager)
{
	CDravelNodeFactory::registerWith(sceneManager);
	CDravelBehaviourFactory::registerWith(sceneManager);
}
