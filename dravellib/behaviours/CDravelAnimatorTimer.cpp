/*
 * Runs a node's action list whenever more than IntervalMS of real time has passed since the last
 * run. Time comes from the behaviour's own CEventClock, not from the frame time the engine passes
 * in. The list is shared through reference counts: setActionList grabs the new list before
 * dropping the old one, and the destructor drops the last. Saving, loading and cloning pass the
 * list through CActionListSlot and store the interval beside it.
 */
#include "CDravelAnimatorTimer.h"
#include "CActionListSlot.h"
#include "actions/ITNActionHandler.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

CDravelAnimatorTimer::CDravelAnimatorTimer(scene::ISceneManager* sceneManager, ITimer* timer)
    : LastTime(0), IntervalMS(5000), SceneManager(sceneManager), Actions(0)
{
	if (timer)
		Clock.setTimer(timer);
	// The first interval counts from construction, so the first run comes only after one full
	// interval.
	LastTime = Clock.now();
}

CDravelAnimatorTimer::~CDravelAnimatorTimer()
{
	if (Actions)
		Actions->drop();
}

scene::ISceneNodeAnimator* CDravelAnimatorTimer::create(scene::ISceneManager* sceneManager,
                                                        gui::ICursorControl*, u32)
{
	return new CDravelAnimatorTimer(sceneManager);
}

void CDravelAnimatorTimer::animateNode(scene::ISceneNode* node, u32)
{
	// Nothing runs without a scene manager or node, with an interval of zero or less, or while
	// isEditor reports true for the scene manager.
	if (!SceneManager || isEditor(SceneManager) || IntervalMS <= 0 || !node)
		return;
	const u32 now = Clock.now();
	// More than the interval must pass. With 5000 ms, a frame 5000 ms after the last run waits and
	// one at 5001 runs.
	if ((u32)(now - LastTime) <= (u32)IntervalMS)
		return;
	LastTime = now;
	CActionListSlot::run(this, Actions, node, SceneManager);
}

void CDravelAnimatorTimer::setActionList(ITNActionHandler* list)
{
	// Grabbing before dropping keeps the list alive when the same list is set again.
	if (list)
		list->grab();
	if (Actions)
		Actions->drop();
	Actions = list;
}

scene::ISceneNodeAnimator* CDravelAnimatorTimer::createClone(scene::ISceneNode*,
                                                             scene::ISceneManager* newManager)
{
	CDravelAnimatorTimer* clone =
	    new CDravelAnimatorTimer(newManager ? newManager : SceneManager, Clock.getTimer());
	clone->IntervalMS = IntervalMS;
	clone->Actions = CActionListSlot::clone(Actions);
	return clone;
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorTimer::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorTimer::serializeAttributes(io::IAttributes* out,
                                               io::SAttributeReadWriteOptions*) const
{
	if (!out)
		return;
	out->addInt("IntervalMS", IntervalMS);
	CActionListSlot::writeAttribute(out, "Action", Actions);
}

void CDravelAnimatorTimer::deserializeAttributes(io::IAttributes* in,
                                                 io::SAttributeReadWriteOptions*)
{
	if (!in)
		return;
	if (in->existsAttribute("IntervalMS"))
		IntervalMS = in->getAttributeAsInt("IntervalMS");
	CActionListSlot::readAttribute(in, "Action", SceneManager, Actions);
}

void CDravelAnimatorTimer::writePayload(CDravelSerializer* writer)
{
	writer->writeInt(IntervalMS);
	CActionListSlot::write(writer, Actions);
}

void CDravelAnimatorTimer::readPayload(CDravelDeserializer* reader)
{
	IntervalMS = reader->readInt();
	ITNActionHandler* list = CActionListSlot::read(reader);
	// setActionList takes its own reference, so the reference returned by read is dropped, leaving
	// one owner.
	setActionList(list);
	if (list)
		list->drop();
}
