#include "CNodePicking.h"
#include "CDravel2DOverlayNode.h"
#include "CDravelHotspotNode.h"
#include "format/DravelNodeTypes.h"

#include <algorithm>
#include <cmath>

using namespace irr;

namespace
{
//! Distance from start to the first collision of the line with the world.
f32 distanceToWorld(scene::ISceneCollisionManager* collision, scene::ITriangleSelector* world,
                    const core::line3df& line)
{
	if (!collision || !world)
		return CNodePicking::NoWorldDistance;
	core::vector3df point;
	core::triangle3df triangle;
	scene::ISceneNode* hit = 0;
	if (!collision->getCollisionPoint(line, world, point, triangle, hit))
		return CNodePicking::NoWorldDistance;
	return line.start.getDistanceFrom(point);
}

//! Whether a surface hit at hitDistance lies behind the world's first surface. A node that
//! is itself part of the world meets its own surface again there; the two intersections
//! differ by rounding, so the world must be nearer by more than a small relative margin.
bool isHiddenBehind(f32 hitDistance, f32 worldDistance)
{
	const f32 margin = 1e-4f * std::max(1.f, hitDistance);
	return hitDistance > worldDistance + margin;
}

//! The selector of a document mesh node, made from its mesh when it has none yet.
scene::ITriangleSelector* meshSelector(scene::ISceneManager* sceneManager, scene::ISceneNode* node)
{
	if (node->getType() != DravelNodeType::Mesh)
		return 0;
	if (scene::ITriangleSelector* selector = node->getTriangleSelector())
		return selector;
	scene::IMeshSceneNode* meshNode = dynamic_cast<scene::IMeshSceneNode*>(node);
	scene::IMesh* mesh = meshNode ? meshNode->getMesh() : 0;
	if (!mesh || !sceneManager)
		return 0;
	scene::ITriangleSelector* selector = sceneManager->createTriangleSelector(mesh, node);
	if (!selector)
		return 0;
	node->setTriangleSelector(selector);
	selector->drop();
	return selector;
}

//! Whether the position lies in the rectangle from the hotspot's screen position to that
//! position plus the hotspot's size, edges included. A hotspot off the screen takes no
//! clicks; one without an image does.
bool isOnHotspot(const CDravelHotspotNode* hotspot, const core::position2di& position)
{
	const core::position2di corner = hotspot->getScreenPosition();
	if (corner == CDravelHotspotNode::OffScreen)
		return false;
	// Worked out in 64 bits: the size comes from the document unchecked.
	const core::dimension2di size = hotspot->getSize();
	const s64 x = position.X, y = position.Y;
	return x >= corner.X && y >= corner.Y && x <= (s64)corner.X + size.Width &&
	       y <= (s64)corner.Y + size.Height;
}
} // namespace

bool CNodePicking::hitNode(scene::ISceneManager* sceneManager, scene::ISceneNode* node,
                           const core::line3df& line, bool boxOnly, bool occluded,
                           scene::ITriangleSelector* world, f32& distance)
{
	if (!node)
		return false;
	core::matrix4 toLocal;
	if (!node->getAbsoluteTransformation().getInverse(toLocal))
		return false;
	core::line3df local(line);
	toLocal.transformVect(local.start);
	toLocal.transformVect(local.end);
	if (!node->getBoundingBox().intersectsWithLine(local))
		return false;

	scene::ISceneCollisionManager* collision =
	    sceneManager ? sceneManager->getSceneCollisionManager() : 0;
	scene::ITriangleSelector* selector =
	    boxOnly || !collision ? 0 : meshSelector(sceneManager, node);
	const core::aabbox3df box = node->getTransformedBoundingBox();
	const core::vector3df centre = box.getCenter();

	if (selector)
	{
		core::vector3df point;
		core::triangle3df triangle;
		scene::ISceneNode* hit = 0;
		if (!collision->getCollisionPoint(line, selector, point, triangle, hit))
			return false;
		if (!occluded)
		{
			distance = line.start.getDistanceFrom(centre);
			return true;
		}
		const f32 hitDistance = line.start.getDistanceFrom(point);
		if (isHiddenBehind(hitDistance,
		                   distanceToWorld(collision, world, core::line3df(line.start, point))))
			return false;
		distance = hitDistance;
		return true;
	}

	if (!occluded)
	{
		distance = line.start.getDistanceFrom(centre);
		return true;
	}
	const core::vector3df half = box.getExtent() * 0.5f;
	const f32 radius = std::max(half.X, std::max(half.Y, half.Z));
	const f32 nearSide = line.start.getDistanceFrom(centre) - radius * std::sqrt(2.f);
	if (nearSide > distanceToWorld(collision, world, core::line3df(line.start, centre)))
		return false;
	distance = nearSide;
	return true;
}

bool CNodePicking::pickNode(scene::ISceneManager* sceneManager, scene::ISceneNode* node,
                            const core::position2di& position, bool boxOnly, bool occluded,
                            scene::ITriangleSelector* world)
{
	if (!node || !sceneManager)
		return false;
	if (node->getType() == DravelNodeType::Hotspot)
	{
		const CDravelHotspotNode* hotspot = dynamic_cast<const CDravelHotspotNode*>(node);
		return hotspot && isOnHotspot(hotspot, position);
	}
	if (node->getType() == DravelNodeType::Overlay2D)
	{
		const CDravel2DOverlayNode* overlay = dynamic_cast<const CDravel2DOverlayNode*>(node);
		return overlay && overlay->getRectangle(false).isPointInside(position);
	}
	scene::ISceneCollisionManager* collision = sceneManager->getSceneCollisionManager();
	scene::ICameraSceneNode* camera = sceneManager->getActiveCamera();
	if (!collision || !camera)
		return false;
	const core::line3df ray = collision->getRayFromScreenCoordinates(position, camera);
	f32 distance = 0.f;
	return hitNode(sceneManager, node, ray, boxOnly, occluded, world, distance);
}
