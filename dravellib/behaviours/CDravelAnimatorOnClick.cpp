/*
 * Runs an action list when the left mouse button is released over its node. OnEvent only records
 * the release position and time, and the next animateNode frame does the picking through
 * CNodePicking and runs the list through CActionListSlot. Whenever the animator has a node it
 * keeps itself registered through Registration, and it renews a lost registration in its next
 * frame. It holds references on its world selector and action list, and it gives clones its
 * settings, its clock timer and a cloned list.
 */
#include "CDravelAnimatorOnClick.h"
#include "CActionListSlot.h"
#include "IBehaviourSceneHost.h"
#include "actions/ITNActionHandler.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CNodePicking.h"

using namespace irr;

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
	// The new selector is grabbed before the old one is dropped, so setting the same selector
	// again never lets its count reach zero.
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

// The event is always passed on by returning false. Picking waits for the node's next frame, and a
// later release overwrites a pending one.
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

// The frame time argument is ignored; a click's age is measured with Clock.
void CDravelAnimatorOnClick::animateNode(scene::ISceneNode* node, u32)
{
	// A different node, null included, replaces the current one and re-registers. After
	// setSceneHost(null) has left, the registration is renewed here on the next frame that has a
	// node.
	if (node != Node)
		setNode(node);
	else if (Node && !Registration.isRegistered())
		updateRegistration();
	if (!ClickPending || !node)
		return;
	// A click left waiting too long is never acted on; a new click replaces it.
	if ((u32)(Clock.now() - ClickTime) >= ClickTimeout)
		return;
	// The click is consumed before picking, so a click that misses the node is not tested again
	// next frame.
	ClickPending = false;
	if (node->isVisible() &&
	    CNodePicking::pickNode(SceneManager, node, ClickPosition, BoundingBoxTestOnly,
	                           NoClickWhenOccluded, World))
		CActionListSlot::run(this, Actions, node, SceneManager);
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
	// The clone reads time from the same timer, so its click ages match this animator's.
	clone->Clock.setTimer(Clock.getTimer());
}

scene::ISceneNodeAnimator* CDravelAnimatorOnClick::createClone(scene::ISceneNode*,
                                                               scene::ISceneManager* newManager)
{
	// The clone registers in its first frame on a node; the world comes with its scene.
	CDravelAnimatorOnClick* clone =
	    new CDravelAnimatorOnClick(newManager ? newManager : SceneManager);
	copySettingsTo(clone);
	// The clone gets its own list from CActionListSlot::clone instead of a grab on this one.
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
	// Attributes that are absent leave the current values unchanged.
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
	// These reads must follow the order of writePayload.
	BoundingBoxTestOnly = reader->readBool();
	NoClickWhenOccluded = reader->readBool();
	ITNActionHandler* list = CActionListSlot::read(reader);
	setActionList(list);
	// setActionList takes its own reference, so the reference returned by read is dropped here.
	if (list)
		list->drop();
}
