#include "CDravelBehaviourFactory.h"

using namespace irr;

scene::ISceneNodeAnimator*
CDravelBehaviourFactory::createBehaviour(s32 typeId, scene::ISceneManager* sceneManager,
                                         gui::ICursorControl* cursorControl,
                                         IDravelSerializationSupport*& payload)
{
	// No behaviour class exists yet: every id attaches nothing and its record is skipped.
	payload = 0;
	return 0;
}

scene::ISceneNodeAnimator*
CDravelBehaviourFactory::createSceneNodeAnimator(scene::ESCENE_NODE_ANIMATOR_TYPE type,
                                                 scene::ISceneNode* target)
{
	IDravelSerializationSupport* payload = 0;
	scene::ISceneNodeAnimator* behaviour =
	    createBehaviour((s32)type, target ? target->getSceneManager() : 0, 0, payload);
	if (behaviour && target)
		target->addAnimator(behaviour);
	return behaviour;
}

scene::ISceneNodeAnimator*
CDravelBehaviourFactory::createSceneNodeAnimator(const c8* typeName, scene::ISceneNode* target)
{
	return 0;
}

u32 CDravelBehaviourFactory::getCreatableSceneNodeAnimatorTypeCount() const
{
	return 0;
}

scene::ESCENE_NODE_ANIMATOR_TYPE
CDravelBehaviourFactory::getCreateableSceneNodeAnimatorType(u32 idx) const
{
	return scene::ESNAT_UNKNOWN;
}

const c8* CDravelBehaviourFactory::getCreateableSceneNodeAnimatorTypeName(u32 idx) const
{
	return 0;
}

const c8* CDravelBehaviourFactory::getCreateableSceneNodeAnimatorTypeName(
    scene::ESCENE_NODE_ANIMATOR_TYPE type) const
{
	return 0;
}

void CDravelBehaviourFactory::registerWith(scene::ISceneManager* sceneManager)
{
	if (!sceneManager)
		return;
	for (u32 i = 0; i < sceneManager->getRegisteredSceneNodeAnimatorFactoryCount(); ++i)
	{
		if (dynamic_cast<CDravelBehaviourFactory*>(sceneManager->getSceneNodeAnimatorFactory(i)))
			return;
	}
	CDravelBehaviourFactory* factory = new CDravelBehaviourFactory();
	sceneManager->registerSceneNodeAnimatorFactory(factory);
	factory->drop();
}
