#pragma once

#include <irrlicht.h>

//! The screen-space pass: draws the 2D overlays of a scene after its 3D nodes.
//!
//! The engine's render passes sort their nodes, so overlays do not register in any of
//! them; the pass walks the scene tree itself, depth first in child order, and draws
//! every overlay it reaches. A hidden node hides its whole subtree, overlays included.
class COverlayPass
{
public:
	//! Draws the overlays of the scene manager's tree; nothing without a scene manager.
	//! Returns the number of overlays drawn.
	static irr::u32 draw(irr::scene::ISceneManager* sceneManager);
};
