#pragma once

#include "services/IScriptEngine.h"

#include <irrlicht.h>

namespace irr
{
class CSquirrelScriptEngine;

//! Script functions for geometry seen by the active camera and for collisions: screen
//! and world conversions, a line against a node's box, and a line against the current
//! scene's collision world.
class CScriptApiCollision
{
public:
	static void registerFunctions(CSquirrelScriptEngine* engine);

	static int32_t get3DPosFrom2DPos(TsqVM* vm);
	static int32_t get2DPosFrom3DPos(TsqVM* vm);
	static int32_t doesLineCollideWithBoundingBoxOfSceneNode(TsqVM* vm);
	static int32_t getCollisionPointOfWorldWithLine(TsqVM* vm);

	//! Whether the segment meets the box, by the box's test against a line given as
	//! middle, unit direction and half length (a zero-length segment keeps its zero
	//! direction).
	static bool lineMeetsBox(const core::line3df& line, const core::aabbox3df& box);
	//! The hit of the segment nearest to its start among the selector's triangles that
	//! face the segment (normal · direction ≤ 0); false without one.
	static bool getFrontFacingCollision(scene::ITriangleSelector* selector,
	                                    const core::line3df& line, core::vector3df& point);
};

} // end namespace irr
