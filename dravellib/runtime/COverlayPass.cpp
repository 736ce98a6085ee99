#include "COverlayPass.h"
#include "format/DravelNodeTypes.h"

#include <vector>

using namespace irr;

u32 COverlayPass::draw(scene::ISceneManager* sceneManager)
{
	if (!sceneManager || !sceneManager->getRootSceneNode())
		return 0;
	u32 drawn = 0;
	// An explicit stack, so that deep trees cannot exhaust the call stack. Children are
	// pushed last first, so they come off in their own order.
	std::vector<scene::ISceneNode*> pending;
	pending.push_back(sceneManager->getRootSceneNode());
	while (!pending.empty())
	{
		scene::ISceneNode* node = pending.back();
		pending.pop_back();
		if (!node->isVisible())
			continue;
		if (node->getType() == DravelNodeType::Overlay2D)
		{
			node->render();
			++drawn;
		}
		const core::list<scene::ISceneNode*>& children = node->getChildren();
		for (core::list<scene::ISceneNode*>::ConstIterator it = children.getLast();
		     it != children.end(); --it)
			pending.push_back(*it);
	}
	return drawn;
}
