/*
 * Watches the distance between the animated node and a target (the active camera, or the node with
 * TargetNodeId) in every frame and runs the shared action list on the frame the target crosses the
 * Distance radius in the chosen direction. Settings travel two ways: as editor attributes that
 * store the enumerations by their literal names, and as a binary payload in a fixed order. The
 * list is reference counted: setActionList grabs the new list before dropping the old one, and
 * readPayload gives back the reader's own reference once the behaviour holds the list.
 */
#include "CDravelAnimatorOnCollide.h"
#include "CActionListSlot.h"
#include "actions/ITNActionHandler.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

#include <cmath>

using namespace irr;

namespace
{
// Null-terminated, and indexed by the E_TRIGGER and E_NEAR_TO values.
const c8* const TriggerNames[] = {"Enters Radius", "Leaves Radius", 0};
const c8* const NearToNames[] = {"The current active camera", "A scene node", 0};

const c8* literal(const c8* const* names, u32 value)
{
	// Only 0 and 1 have a name; any other stored value, such as 5 read from a payload, is written
	// as the empty text.
	return value < 2 ? names[value] : "";
}

//! The index of the attribute's literal, or the current value for any other text.
u32 readLiteral(io::IAttributes* in, const c8* name, const c8* const* names, u32 current)
{
	if (!in->existsAttribute(name))
		return current;
	const s32 index = in->getAttributeAsEnumeration(name, names);
	// A negative index means the text matched no literal, so the current setting stays.
	return index >= 0 ? (u32)index : current;
}
} // namespace

CDravelAnimatorOnCollide::CDravelAnimatorOnCollide(scene::ISceneManager* sceneManager)
    : TriggeredWhen(ET_ENTERS_RADIUS), NearToWhat(ENT_ACTIVE_CAMERA), Distance(10.f),
      TargetNodeId(-1), Actions(0), WasNear(false), SceneManager(sceneManager)
{
}

CDravelAnimatorOnCollide::~CDravelAnimatorOnCollide()
{
	if (Actions)
		Actions->drop();
}

scene::ISceneNodeAnimator* CDravelAnimatorOnCollide::create(scene::ISceneManager* sceneManager,
                                                            gui::ICursorControl*, u32)
{
	return new CDravelAnimatorOnCollide(sceneManager);
}

void CDravelAnimatorOnCollide::animateNode(scene::ISceneNode* node, u32)
{
	// Editor scenes skip the whole test, so WasNear is not updated there.
	if (!node || !SceneManager || isEditor(SceneManager))
		return;
	scene::ISceneNode* target = 0;
	if (NearToWhat != ENT_ACTIVE_CAMERA)
	{
		// Any NearToWhat other than 0 watches a node by id; -1 means none, so nothing runs and
		// WasNear keeps its value.
		if (TargetNodeId == -1)
			return;
		target = SceneManager->getSceneNodeFromId(TargetNodeId);
	}
	else
		target = SceneManager->getActiveCamera();
	// A node watching itself would always be at distance 0, so it is skipped.
	if (!target || target == node)
		return;

	// NaN never counts as near.
	const bool isNear =
	    target->getAbsolutePosition().getDistanceFrom(node->getAbsolutePosition()) < Distance;
	// With Distance 10: WasNear false and a distance of 4 fires on enter; the next frame at 4 has
	// WasNear true and does not fire. A TriggeredWhen other than 0 or 1 never fires but still
	// tracks WasNear.
	const bool fires = TriggeredWhen == ET_ENTERS_RADIUS   ? isNear && !WasNear
	                   : TriggeredWhen == ET_LEAVES_RADIUS ? !isNear && WasNear
	                                                       : false;
	// Updated whether or not the list runs, so each crossing fires only once.
	WasNear = isNear;
	if (fires)
		CActionListSlot::run(this, Actions, target, SceneManager);
}

void CDravelAnimatorOnCollide::setActionList(ITNActionHandler* list)
{
	if (list)
		list->grab();
	if (Actions)
		Actions->drop();
	Actions = list;
}

scene::ISceneNodeAnimator* CDravelAnimatorOnCollide::createClone(scene::ISceneNode*,
                                                                 scene::ISceneManager* newManager)
{
	// Only the list is copied: the clone starts from the default settings.
	CDravelAnimatorOnCollide* clone =
	    new CDravelAnimatorOnCollide(newManager ? newManager : SceneManager);
	clone->Actions = CActionListSlot::clone(Actions);
	return clone;
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorOnCollide::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorOnCollide::serializeAttributes(io::IAttributes* out,
                                                   io::SAttributeReadWriteOptions*) const
{
	if (!out)
		return;
	out->addFloat("Distance", Distance);
	out->addEnum("Near to what", literal(NearToNames, NearToWhat), NearToNames);
	out->addInt("Near to which SceneNode", TargetNodeId);
	out->addEnum("Triggered when", literal(TriggerNames, TriggeredWhen), TriggerNames);
	CActionListSlot::writeAttribute(out, "Action", Actions);
}

void CDravelAnimatorOnCollide::deserializeAttributes(io::IAttributes* in,
                                                     io::SAttributeReadWriteOptions*)
{
	if (!in)
		return;
	if (in->existsAttribute("Distance"))
		Distance = std::fabs(in->getAttributeAsFloat("Distance"));
	NearToWhat = readLiteral(in, "Near to what", NearToNames, NearToWhat);
	if (in->existsAttribute("Near to which SceneNode"))
		TargetNodeId = in->getAttributeAsInt("Near to which SceneNode");
	TriggeredWhen = readLiteral(in, "Triggered when", TriggerNames, TriggeredWhen);
	CActionListSlot::readAttribute(in, "Action", SceneManager, Actions);
}

void CDravelAnimatorOnCollide::writePayload(CDravelSerializer* writer)
{
	// The order must match readPayload field by field.
	writer->writeUInt(TriggeredWhen);
	writer->writeUInt(NearToWhat);
	writer->writeFloat(Distance);
	writer->writeInt(TargetNodeId);
	CActionListSlot::write(writer, Actions);
}

void CDravelAnimatorOnCollide::readPayload(CDravelDeserializer* reader)
{
	TriggeredWhen = reader->readUInt();
	NearToWhat = reader->readUInt();
	Distance = reader->readFloat();
	TargetNodeId = reader->readInt();
	ITNActionHandler* list = CActionListSlot::read(reader);
	// read returns a reference the caller owns; setActionList takes its own, so the drop leaves
	// only the behaviour's reference.
	setActionList(list);
	if (list)
		list->drop();
}
