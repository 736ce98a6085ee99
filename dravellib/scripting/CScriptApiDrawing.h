#pragma once

#include "services/IScriptEngine.h"

namespace irr
{
class CSquirrelScriptEngine;

//! Script functions that draw in screen pixels: a filled rectangle and a texture
//! stretched into a rectangle, with or without its alpha channel. They draw only while
//! the frame function runs (after the scene and its overlays, before the GUI); called at
//! any other time they do nothing.
class CScriptApiDrawing
{
public:
	//! Coordinates are clamped to this distance from the origin, so that no size a script
	//! passes can overflow the engine's rectangle arithmetic.
	static const s32 CoordinateLimit = 1 << 20;

	static void registerFunctions(CSquirrelScriptEngine* engine);

	static int32_t drawColoredRectangle(TsqVM* vm);
	static int32_t drawTextureRectangle(TsqVM* vm);
	static int32_t drawTextureRectangleWithAlpha(TsqVM* vm);
};

} // end namespace irr
