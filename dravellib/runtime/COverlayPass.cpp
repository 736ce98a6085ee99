#include "COverlayPass.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravel2DOverlayNode.h"

#include <vector>

using namespace irr;

u32 COverlayPass::draw(scene::ISceneManager* sceneManager)
{
	if (!sceneManager || !sceneManager->getRootSceneNode())
		return 0;
	u32 drawn = 0;
	// Reading the cursor asks the window system, so it is read once per pass.
	gui::ICursorControl* cursor = 0;
	core::position2df cursorPosition;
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
			CDravel2DOverlayNode* overlay = static_cast<CDravel2DOverlayNode*>(node);
			gui::ICursorControl* own = overlay->getHoverAnimate() ? overlay->getCursorControl() : 0;
			if (own && own != cursor)
			{
				cursor = own;
				cursorPosition = cursor->getRelativePosition();
			}
			overlay->draw(own ? &cursorPosition : 0);
			++drawn;
		}
		const core::list<scene::ISceneNode*>& children = node->getChildren();
		for (core::list<scene::ISceneNode*>::ConstIterator it = children.getLast();
		     it != children.end(); --it)
			pending.push_back(*it);
	}
	return drawn;
}
