/*
 * Implements the screen drawing calls. Each one first asks for a driver, which it gets only while
 * the frame handler runs, then requires exactly five arguments: a colour or texture name, then two
 * corners. The corners are clamped to CoordinateLimit and put in order, and each drawing is held
 * to the current render target, by clipping the rectangle for fills and by passing a clip
 * rectangle for textures.
 */
#include "CScriptApiDrawing.h"

#include "CScriptApiArguments.h"
#include "CSquirrelScriptEngine.h"
#include "runtime/CScriptHandlers.h"

namespace irr
{

namespace
{
//! The video driver when drawing is allowed now (inside the frame function), else null.
video::IVideoDriver* getDrawingDriver(CSquirrelScriptEngine* engine)
{
	const CScriptHandlers* handlers = CScriptHandlers::getCurrent();
	// Outside the frame handler, or without a handler table or device, this yields null and the
	// calling function draws nothing.
	if (!engine || !handlers || !handlers->isInFrame() || !engine->getDevice())
		return 0;
	return engine->getDevice()->getVideoDriver();
}

//! The rectangle between two corners given by arguments 1 to 4, in either order.
core::recti readRectangle(const CScriptApiArguments& arguments)
{
	const s32 limit = CScriptApiDrawing::CoordinateLimit;
	core::recti rectangle(core::clamp(arguments.getInt(1), -limit, limit),
	                      core::clamp(arguments.getInt(2), -limit, limit),
	                      core::clamp(arguments.getInt(3), -limit, limit),
	                      core::clamp(arguments.getInt(4), -limit, limit));
	// The corners may come in any order: (100,50) and (10,80) become the rectangle from (10,50) to
	// (100,80).
	rectangle.repair();
	return rectangle;
}

core::recti getScreen(video::IVideoDriver* driver)
{
	// The render target's size is used rather than the window's, so drawing into a texture target
	// is clipped to that texture.
	const core::dimension2du size = driver->getCurrentRenderTargetSize();
	return core::recti(0, 0, (s32)size.Width, (s32)size.Height);
}

int32_t drawTexture(TsqVM* vm, bool useAlpha)
{
	CScriptApiArguments arguments(vm);
	video::IVideoDriver* driver = getDrawingDriver(arguments.getEngine());
	if (!driver || arguments.getCount() != 5)
		return 0;
	const core::stringc name = arguments.getString(0);
	// An empty name is rejected before asking the driver for a texture.
	video::ITexture* texture = name.empty() ? 0 : driver->getTexture(name);
	if (!texture)
		return 0;
	const core::dimension2du size = texture->getOriginalSize();
	// The whole texture is the source, so it is stretched to fill the destination rectangle.
	const core::recti source(0, 0, (s32)size.Width, (s32)size.Height);
	const core::recti screen = getScreen(driver);
	driver->draw2DImage(texture, readRectangle(arguments), source, &screen, 0, useAlpha);
	return 0;
}
} // namespace

void CScriptApiDrawing::registerFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&drawColoredRectangle, "tnvDrawColoredRectangle");
	engine->registerFunction(&drawTextureRectangle, "tnvDrawTextureRectangle");
	engine->registerFunction(&drawTextureRectangleWithAlpha, "tnvDrawTextureRectangleWithAlpha");
}

int32_t CScriptApiDrawing::drawColoredRectangle(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	video::IVideoDriver* driver = getDrawingDriver(arguments.getEngine());
	if (!driver || arguments.getCount() != 5)
		return 0;
	// Drawn clipped to the screen: the same pixels, without asking any driver to walk a
	// rectangle far larger than the screen.
	core::recti rectangle = readRectangle(arguments);
	rectangle.clipAgainst(getScreen(driver));
	// A rectangle wholly off screen, or one with zero width or height after clipping, is not
	// drawn.
	if (rectangle.getWidth() > 0 && rectangle.getHeight() > 0)
		driver->draw2DRectangle(video::SColor((u32)arguments.getInt(0)), rectangle);
	return 0;
}

int32_t CScriptApiDrawing::drawTextureRectangle(TsqVM* vm)
{
	return drawTexture(vm, false);
}

int32_t CScriptApiDrawing::drawTextureRectangleWithAlpha(TsqVM* vm)
{
	return drawTexture(vm, true);
}

} // end namespace irr
