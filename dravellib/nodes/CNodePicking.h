#pragma once

#include <irrlicht.h>

//! Tests whether a line or a screen position meets a scene node: what clicks, pointer
//! hovering and shots ask about the nodes of a scene.
class CNodePicking
{
public:
	//! The distance to the world when nothing of the world lies on the line.
	static constexpr irr::f32 NoWorldDistance = 999999995904.f;

	//! Whether the line from start to end hits the node. A document mesh node is tested
	//! against its triangles (a selector is made for it when it has none) unless
	//! boxOnly is set; other nodes against their bounding box. With occluded, a hit
	//! behind the first collision of the line with world does not count. distance
	//! receives the distance from start to the hit.
	static bool hitNode(irr::scene::ISceneManager* sceneManager, irr::scene::ISceneNode* node,
	                    const irr::core::line3df& line, bool boxOnly, bool occluded,
	                    irr::scene::ITriangleSelector* world, irr::f32& distance);

	//! Whether the node shows at the screen position: for a hotspot the rectangle from its
	//! screen position to that position plus its size, for a 2D overlay the overlay's
	//! rectangle, otherwise the line through the position from the active camera.
	static bool pickNode(irr::scene::ISceneManager* sceneManager, irr::scene::ISceneNode* node,
	                     const irr::core::position2di& position, bool boxOnly, bool occluded,
	                     irr::scene::ITriangleSelector* world);
};
