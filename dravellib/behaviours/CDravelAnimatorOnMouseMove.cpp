/*
 * Hover detection built on the click behaviour: it reuses the base's node, scene manager, World,
 * pick flags and Clock, but polls the cursor in animateNode instead of handling events. Checks are
 * throttled to one per CheckInterval; each compares the pick result with the previous one and runs
 * the enter or leave list on a change. Two shared slots hold the lists, reference counted through
 * share and adopt.
 */
#include "CDravelAnimatorOnMouseMove.h"
#include "CActionListSlot.h"
#include "actions/ITNActionHandler.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "nodes/CNodePicking.h"

using namespace irr;

namespace
{
// Grabs before dropping, so passing the list the slot already holds keeps it alive.
void share(ITNActionHandler*& slot, ITNActionHandler* list)
{
	if (list)
		list->grab();
	if (slot)
		slot->drop();
	slot = list;
}

// For a list whose reference the caller already owns, such as one returned by read: the slot keeps
// a reference and the caller's is given back.
void adopt(ITNActionHandler*& slot, ITNActionHandler* list)
{
	share(slot, list);
	if (list)
		list->drop();
}
} // namespace

// The base gets no node, so the constructor does not register for input.
CDravelAnimatorOnMouseMove::CDravelAnimatorOnMouseMove(scene::ISceneManager* sceneManager,
                                                       gui::ICursorControl* cursor)
    : CDravelAnimatorOnClick(sceneManager), EnterActions(0), LeaveActions(0), Checked(false),
      LastCheckTime(0), Inside(false), Cursor(cursor)
{
	if (Cursor)
		Cursor->grab();
}

CDravelAnimatorOnMouseMove::~CDravelAnimatorOnMouseMove()
{
	if (EnterActions)
		EnterActions->drop();
	if (LeaveActions)
		LeaveActions->drop();
	if (Cursor)
		Cursor->drop();
}

scene::ISceneNodeAnimator* CDravelAnimatorOnMouseMove::create(scene::ISceneManager* sceneManager,
                                                              gui::ICursorControl* cursor, u32)
{
	return new CDravelAnimatorOnMouseMove(sceneManager, cursor);
}

void CDravelAnimatorOnMouseMove::setNode(scene::ISceneNode* node)
{
	Node = node;
	// A changed node makes the next check a baseline that runs nothing.
	Checked = false;
}

void CDravelAnimatorOnMouseMove::animateNode(scene::ISceneNode* node, u32)
{
	if (node != Node)
		setNode(node);
	if (!Cursor)
		return;
	const u32 now = Clock.now();
	// With the last check at 1000, a frame at 1200 is skipped (200 is not more than 200) and one
	// at 1201 checks.
	if (Checked && (u32)(now - LastCheckTime) <= CheckInterval)
		return;
	// Stamped before the editor test, so editor frames are throttled the same way.
	LastCheckTime = now;
	if (isEditor(SceneManager))
		return;

	// World is the base's, which only setWorld changes, because setWorldSelector does nothing
	// here.
	const bool inside = CNodePicking::pickNode(SceneManager, node, Cursor->getPosition(),
	                                           BoundingBoxTestOnly, NoClickWhenOccluded, World);
	if (!Checked)
	{
		// The first check only records where the cursor is.
		Checked = true;
		Inside = inside;
		return;
	}
	if (inside == Inside)
		return;
	Inside = inside;
	// Runs the list for the direction of the change; a slot may be null.
	CActionListSlot::run(this, inside ? EnterActions : LeaveActions, node, SceneManager);
}

void CDravelAnimatorOnMouseMove::setEnterActionList(ITNActionHandler* list)
{
	share(EnterActions, list);
}

void CDravelAnimatorOnMouseMove::setLeaveActionList(ITNActionHandler* list)
{
	share(LeaveActions, list);
}

scene::ISceneNodeAnimator* CDravelAnimatorOnMouseMove::createClone(scene::ISceneNode*,
                                                                   scene::ISceneManager* newManager)
{
	CDravelAnimatorOnMouseMove* clone =
	    new CDravelAnimatorOnMouseMove(newManager ? newManager : SceneManager, Cursor);
	// Copies the pick flags and other settings kept by the base.
	copySettingsTo(clone);
	clone->EnterActions = CActionListSlot::clone(EnterActions);
	clone->LeaveActions = CActionListSlot::clone(LeaveActions);
	return clone;
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorOnMouseMove::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorOnMouseMove::serializeAttributes(io::IAttributes* out,
                                                     io::SAttributeReadWriteOptions*) const
{
	if (!out)
		return;
	out->addBool("BoundingBoxTestOnly", BoundingBoxTestOnly);
	// The base's NoClickWhenOccluded is saved under the name NoActionWhenOccluded.
	out->addBool("NoActionWhenOccluded", NoClickWhenOccluded);
	CActionListSlot::writeAttribute(out, "ActionOnEnterMouse", EnterActions);
	CActionListSlot::writeAttribute(out, "ActionOnLeaveMouse", LeaveActions);
}

void CDravelAnimatorOnMouseMove::deserializeAttributes(io::IAttributes* in,
                                                       io::SAttributeReadWriteOptions*)
{
	if (!in)
		return;
	if (in->existsAttribute("BoundingBoxTestOnly"))
		BoundingBoxTestOnly = in->getAttributeAsBool("BoundingBoxTestOnly");
	if (in->existsAttribute("NoActionWhenOccluded"))
		NoClickWhenOccluded = in->getAttributeAsBool("NoActionWhenOccluded");
	CActionListSlot::readAttribute(in, "ActionOnEnterMouse", SceneManager, EnterActions);
	CActionListSlot::readAttribute(in, "ActionOnLeaveMouse", SceneManager, LeaveActions);
}

void CDravelAnimatorOnMouseMove::writePayload(CDravelSerializer* writer)
{
	// The leave list comes before the enter list; only the first slot has the leading 0.
	writer->writeBool(BoundingBoxTestOnly);
	writer->writeBool(NoClickWhenOccluded);
	CActionListSlot::write(writer, LeaveActions, true);
	CActionListSlot::write(writer, EnterActions, false);
}

void CDravelAnimatorOnMouseMove::readPayload(CDravelDeserializer* reader)
{
	BoundingBoxTestOnly = reader->readBool();
	NoClickWhenOccluded = reader->readBool();
	// Read in the same order as written: leave list first, with the leading-0 flag.
	adopt(LeaveActions, CActionListSlot::read(reader, true));
	adopt(EnterActions, CActionListSlot::read(reader, false));
}
