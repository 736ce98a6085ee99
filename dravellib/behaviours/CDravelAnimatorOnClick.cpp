#include "CDravelAnimatorOnClick.h"
#include "CActionListSlot.h"
#include "IBehaviourSceneHost.h"
#include "actions/ITNActionHandler.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravel2DOverlayNode.h"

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
		return CDravelAnimatorOnClick::NoWorldDistance;
	core::vector3df point;
	core::triangle3df triangle;
	scene::ISceneNode* hit = 0;
	if (!collision->getCollisionPoint(line, world, point, triangle, hit))
		return CDravelAnimatorOnClick::NoWorldDistance;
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
} // namespace

CDravelAnimatorOnClick::CDravelAnimatorOnClick(scene::ISceneManager* sceneManager,
                                               scene::ISceneNode* node)
    : Node(0), SceneManager(sceneManager), World(0), ClickPending(false), ClickTime(0),
      BoundingBoxTestOnly(false), NoClickWhenOccluded(true), Actions(0)
{
	if (node)
		setNode(node);
}

CDravelAnimatorOnClick::~CDravelAnimatorOnClick()
{
	// While registered the registry holds a reference, so nothing is registered here.
	if (World)
		World->drop();
	if (Actions)
		Actions->drop();
}

scene::ISceneNodeAnimator* CDravelAnimatorOnClick::create(scene::ISceneManager* sceneManager,
                                                          gui::ICursorControl*, u32)
{
	return new CDravelAnimatorOnClick(sceneManager);
}

void CDravelAnimatorOnClick::setWorld(scene::ITriangleSelector* world)
{
	if (world)
		world->grab();
	if (World)
		World->drop();
	World = world;
}

void CDravelAnimatorOnClick::setNode(scene::ISceneNode* node)
{
	Node = node;
	updateRegistration();
}

void CDravelAnimatorOnClick::setSceneHost(IBehaviourSceneHost* host)
{
	if (host)
		updateRegistration();
	else
		Registration.leave(this, SceneManager);
}

void CDravelAnimatorOnClick::updateRegistration()
{
	Registration.update(this, SceneManager, Node != 0);
}

bool CDravelAnimatorOnClick::OnEvent(const SEvent& event)
{
	if (Node && event.EventType == EET_MOUSE_INPUT_EVENT &&
	    event.MouseInput.Event == EMIE_LMOUSE_LEFT_UP)
	{
		ClickPending = true;
		ClickTime = Clock.now();
		ClickPosition.set(event.MouseInput.X, event.MouseInput.Y);
	}
	return false;
}

void CDravelAnimatorOnClick::animateNode(scene::ISceneNode* node, u32)
{
	if (node != Node)
		setNode(node);
	else if (Node && !Registration.isRegistered())
		updateRegistration();
	if (!ClickPending || !node)
		return;
	// A click left waiting too long is never acted on; a new click replaces it.
	if ((u32)(Clock.now() - ClickTime) >= ClickTimeout)
		return;
	ClickPending = false;
	if (node->isVisible() && pickNode(SceneManager, node, ClickPosition, BoundingBoxTestOnly,
	                                  NoClickWhenOccluded, World))
		CActionListSlot::run(this, Actions, node, SceneManager);
}

bool CDravelAnimatorOnClick::hitNode(scene::ISceneManager* sceneManager, scene::ISceneNode* node,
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

bool CDravelAnimatorOnClick::pickNode(scene::ISceneManager* sceneManager, scene::ISceneNode* node,
                                      const core::position2di& position, bool boxOnly,
                                      bool occluded, scene::ITriangleSelector* world)
{
	if (!node || !sceneManager)
		return false;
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

void CDravelAnimatorOnClick::setActionList(ITNActionHandler* list)
{
	if (list)
		list->grab();
	if (Actions)
		Actions->drop();
	Actions = list;
}

void CDravelAnimatorOnClick::copySettingsTo(CDravelAnimatorOnClick* clone) const
{
	clone->BoundingBoxTestOnly = BoundingBoxTestOnly;
	clone->NoClickWhenOccluded = NoClickWhenOccluded;
	clone->Clock.setTimer(Clock.getTimer());
}

scene::ISceneNodeAnimator* CDravelAnimatorOnClick::createClone(scene::ISceneNode*,
                                                               scene::ISceneManager* newManager)
{
	// The clone registers in its first frame on a node; the world comes with its scene.
	CDravelAnimatorOnClick* clone =
	    new CDravelAnimatorOnClick(newManager ? newManager : SceneManager);
	copySettingsTo(clone);
	clone->Actions = CActionListSlot::clone(Actions);
	return clone;
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorOnClick::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorOnClick::serializeAttributes(io::IAttributes* out,
                                                 io::SAttributeReadWriteOptions*) const
{
	if (!out)
		return;
	out->addBool("BoundingBoxTestOnly", BoundingBoxTestOnly);
	out->addBool("NoClickWhenOccluded", NoClickWhenOccluded);
	CActionListSlot::writeAttribute(out, "Action", Actions);
}

void CDravelAnimatorOnClick::deserializeAttributes(io::IAttributes* in,
                                                   io::SAttributeReadWriteOptions*)
{
	if (!in)
		return;
	if (in->existsAttribute("BoundingBoxTestOnly"))
		BoundingBoxTestOnly = in->getAttributeAsBool("BoundingBoxTestOnly");
	if (in->existsAttribute("NoClickWhenOccluded"))
		NoClickWhenOccluded = in->getAttributeAsBool("NoClickWhenOccluded");
	CActionListSlot::readAttribute(in, "Action", SceneManager, Actions);
}

void CDravelAnimatorOnClick::writePayload(CDravelSerializer* writer)
{
	writer->writeBool(BoundingBoxTestOnly);
	writer->writeBool(NoClickWhenOccluded);
	CActionListSlot::write(writer, Actions);
}

void CDravelAnimatorOnClick::readPayload(CDravelDeserializer* reader)
{
	BoundingBoxTestOnly = reader->readBool();
	NoClickWhenOccluded = reader->readBool();
	ITNActionHandler* list = CActionListSlot::read(reader);
	setActionList(list);
	if (list)
		list->drop();
}
