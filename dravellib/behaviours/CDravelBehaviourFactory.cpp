#include "CDravelBehaviourFactory.h"

using namespace irr;

scene::ISceneNodeAnimator* CDravelBehaviourFactory::createBehaviour(s32 typeId,
	scene::ISceneManager* sceneManager, gui::ICursorControl* cursorControl,
	IDravelSerializationSupport*& payload)
{
	// No behaviour class exists yet: every id attaches nothing.
	payload = 0;
	return 0;
}
