/*
 * Implements the collision script calls. Each one builds a screen point, a world point or a
 * segment from the call's arguments, asks the scene collision manager or the geometry classes, and
 * pushes one result. On a wrong argument count, a non-finite coordinate or a missing scene
 * manager, the call returns 0 and pushes nothing. Two static helpers hold the geometry:
 * lineMeetsBox puts a segment into the middle, direction and half-length form that the box test
 * takes, and getFrontFacingCollision searches the world's triangle selector for the hit nearest
 * the start.
 */
#include "CScriptApiCollision.h"

#include "CScriptApiArguments.h"
#include "CSquirrelScriptEngine.h"
#include "behaviours/IBehaviourSceneHost.h"

#include <vector>

namespace irr
{

void CScriptApiCollision::registerFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&get3DPosFrom2DPos, "tnvGet3DPosFrom2DPos");
	engine->registerFunction(&get2DPosFrom3DPos, "tnvGet2DPosFrom3DPos");
	engine->registerFunction(&doesLineCollideWithBoundingBoxOfSceneNode,
	                         "tnvDoesLineCollideWithBoundingBoxOfSceneNode");
	engine->registerFunction(&getCollisionPointOfWorldWithLine,
	                         "tnvGetCollisionPointOfWorldWithLine");
}

bool CScriptApiCollision::lineMeetsBox(const core::line3df& line, const core::aabbox3df& box)
{
	core::vector3df direction = line.getVector();
	// For a segment from (0,0,0) to (4,0,0), the direction is (4,0,0) and the half length is 2;
	// after normalising, the box is tested from the middle (2,0,0) along (1,0,0), 2 units each
	// way.
	const f32 halfLength = direction.getLength() * 0.5f;
	// A zero-length segment is not normalised, since that would divide by zero; its zero direction
	// is passed on as it is.
	if (!core::iszero(direction.getLengthSQ(), 0.000001f))
		direction.normalize();
	return box.intersectsWithLine(line.getMiddle(), direction, halfLength);
}

bool CScriptApiCollision::getFrontFacingCollision(scene::ITriangleSelector* selector,
                                                  const core::line3df& line, core::vector3df& point)
{
	if (!selector)
		return false;
	// The buffer is sized for every triangle the selector holds, so the line-limited query below
	// can never need more room.
	const s32 capacity = selector->getTriangleCount();
	if (capacity <= 0)
		return false;
	std::vector<core::triangle3df> triangles((size_t)capacity);
	s32 count = 0;
	selector->getTriangles(triangles.data(), capacity, count, line);
	const core::vector3df direction = line.getVector();
	bool found = false;
	f32 nearest = 0.f;
	// The capacity guard keeps the loop inside the buffer even if the selector reports a count
	// larger than it was given.
	for (s32 i = 0; i < count && i < capacity; ++i)
	{
		const core::triangle3df& triangle = triangles[(size_t)i];
		core::vector3df hit;
		// Back-facing triangles are skipped, so a segment that starts inside a closed mesh can
		// still reach the faces beyond it.
		if (!triangle.isFrontFacing(direction) ||
		    !triangle.getIntersectionWithLimitedLine(line, hit))
			continue;
		// Squared distances order hits the same way as real ones, so no square root is needed.
		const f32 distance = hit.getDistanceFromSQ(line.start);
		if (!found || distance < nearest)
		{
			found = true;
			nearest = distance;
			point = hit;
		}
	}
	return found;
}

int32_t CScriptApiCollision::get3DPosFrom2DPos(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	scene::ISceneManager* sceneManager = engine ? engine->getSceneManager() : 0;
	if (arguments.getCount() != 2 || !sceneManager || !sceneManager->getSceneCollisionManager())
		return 0;
	// The ray runs from the active camera through the screen pixel; its end point, not a surface
	// hit, is what gets pushed.
	const core::line3df ray = sceneManager->getSceneCollisionManager()->getRayFromScreenCoordinates(
	    core::position2di(arguments.getInt(0), arguments.getInt(1)),
	    sceneManager->getActiveCamera());
	engine->pushVector3d(ray.end.X, ray.end.Y, ray.end.Z);
	return 1;
}

int32_t CScriptApiCollision::get2DPosFrom3DPos(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	scene::ISceneManager* sceneManager = engine ? engine->getSceneManager() : 0;
	core::vector3df position;
	if (arguments.getCount() != 3 || !sceneManager || !sceneManager->getSceneCollisionManager() ||
	    !arguments.getVector(0, position))
		return 0;
	const core::position2di screen =
	    sceneManager->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
	        position, sceneManager->getActiveCamera());
	// The screen position travels as a vector whose z is always 0.
	engine->pushVector3d((f32)screen.X, (f32)screen.Y, 0.f);
	return 1;
}

int32_t CScriptApiCollision::doesLineCollideWithBoundingBoxOfSceneNode(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	// Seven arguments: the node, then the start and end points as three numbers each.
	if (arguments.getCount() != 7)
		return 0;
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
		return 0;
	core::line3df line;
	if (!arguments.getVector(1, line.start) || !arguments.getVector(4, line.end))
		return 0;
	// The world-space box is used, so the node's position, rotation and scale count.
	arguments.getEngine()->pushBool(lineMeetsBox(line, node->getTransformedBoundingBox()));
	return 1;
}

int32_t CScriptApiCollision::getCollisionPointOfWorldWithLine(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	scene::ISceneManager* sceneManager = engine ? engine->getSceneManager() : 0;
	core::line3df line;
	// Six arguments: the start and end points of the segment, three numbers each.
	if (arguments.getCount() != 6 || !sceneManager || !arguments.getVector(0, line.start) ||
	    !arguments.getVector(3, line.end))
		return 0;
	// The collision world comes from the behaviour host attached to this scene manager; without a
	// host, or without a hit, nothing is pushed.
	IBehaviourSceneHost* host = IBehaviourSceneHost::find(sceneManager);
	core::vector3df point;
	if (!host || !getFrontFacingCollision(host->getWorldSelector(), line, point))
		return 0;
	engine->pushVector3d(point.X, point.Y, point.Z);
	return 1;
}

} // end namespace irr
