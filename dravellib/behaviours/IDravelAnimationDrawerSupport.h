#pragma once

#include <irrlicht.h>

//! Lets a behaviour draw authoring aids (the circle of a circular flight, a path). The
//! player never calls it; the default draws nothing.
class IDravelAnimationDrawerSupport
{
public:
	virtual ~IDravelAnimationDrawerSupport() {}

	virtual void drawVisualization(irr::video::IVideoDriver* driver, irr::scene::ISceneNode* node)
	{
	}
};
