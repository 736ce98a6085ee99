/*
 * Turns key and mouse-button events into a pending, time-stamped trigger in OnEvent, and runs the
 * action list in the node's next frame when the trigger is recent enough. Registration with the
 * scene's input registry goes through CInputRegistration and depends only on whether a node is
 * known; setNode, setSceneHost and animateNode all re-evaluate it. Key codes are saved as literal
 * names through two parallel tables in the editor attributes, and as raw numbers in the payload.
 */
#include "CDravelAnimatorOnKeyPress.h"
#include "CActionListSlot.h"
#include "IBehaviourSceneHost.h"
#include "actions/ITNActionHandler.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"

#include <cstring>

using namespace irr;

namespace
{
// Key codes that also match mouse button events in OnEvent.
const u32 LeftMouseButton = 1;
const u32 RightMouseButton = 2;

//! The key names offered for "Key", in their order, and their key codes.
const c8* const KeyNames[] = {"Left Mouse Button",
                              "Right Mouse Button",
                              "Escape",
                              "Enter",
                              "Tab",
                              "Shift",
                              "Control",
                              "Space",
                              "Left",
                              "Up",
                              "Right",
                              "Down",
                              "Delete",
                              "A",
                              "B",
                              "C",
                              "D",
                              "E",
                              "F",
                              "G",
                              "H",
                              "I",
                              "J",
                              "K",
                              "L",
                              "M",
                              "N",
                              "O",
                              "P",
                              "Q",
                              "R",
                              "S",
                              "T",
                              "U",
                              "V",
                              "W",
                              "X",
                              "Y",
                              "Z",
                              "0",
                              "1",
                              "2",
                              "3",
                              "4",
                              "5",
                              "6",
                              "7",
                              "8",
                              "9",
                              0};
// Parallel to KeyNames index by index; the static_assert checks that the name table has exactly
// one more entry, its null terminator.
const u32 NamedKeyCodes[] = {1,  2,  27, 13, 9,  16, 17, 32, 37, 38, 39, 40, 46, 65, 66, 67, 68,
                             69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85,
                             86, 87, 88, 89, 90, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57};
const u32 NamedKeyCount = sizeof(NamedKeyCodes) / sizeof(NamedKeyCodes[0]);
static_assert(sizeof(KeyNames) / sizeof(KeyNames[0]) == NamedKeyCount + 1, "one name per key code");

// Indexed by E_KEY_EVENT.
const c8* const KeyEventNames[] = {"Key Pressed Down", "Key Left Up", 0};

bool isCamera(const scene::ISceneNode* node)
{
	// Both the engine's camera type and the document's own camera node type count.
	return node &&
	       (node->getType() == scene::ESNT_CAMERA || node->getType() == DravelNodeType::Camera);
}
} // namespace

// Defaults: trigger on press, key code 65, which the tables name "A". A node given here registers
// at once through setNode.
CDravelAnimatorOnKeyPress::CDravelAnimatorOnKeyPress(scene::ISceneManager* sceneManager,
                                                     scene::ISceneNode* node)
    : KeyEvent(EKE_PRESSED_DOWN), OnlyIfCameraActive(true), KeyCode(65), Node(0),
      SceneManager(sceneManager), TriggerPending(false), TriggerTime(0), Actions(0)
{
	if (node)
		setNode(node);
}

CDravelAnimatorOnKeyPress::~CDravelAnimatorOnKeyPress()
{
	// While registered the registry holds a reference, so nothing is registered here.
	if (Actions)
		Actions->drop();
}

scene::ISceneNodeAnimator* CDravelAnimatorOnKeyPress::create(scene::ISceneManager* sceneManager,
                                                             gui::ICursorControl*, u32)
{
	return new CDravelAnimatorOnKeyPress(sceneManager);
}

// Linear search through the tables; a code with no entry gets the empty text.
const c8* CDravelAnimatorOnKeyPress::getKeyName(u32 keyCode)
{
	for (u32 i = 0; i < NamedKeyCount; ++i)
	{
		if (NamedKeyCodes[i] == keyCode)
			return KeyNames[i];
	}
	return "";
}

void CDravelAnimatorOnKeyPress::setNode(scene::ISceneNode* node)
{
	Node = node;
	updateRegistration();
}

void CDravelAnimatorOnKeyPress::setSceneHost(IBehaviourSceneHost* host)
{
	// A null host leaves the registry; any other host re-evaluates registration against the
	// current node.
	if (host)
		updateRegistration();
	else
		Registration.leave(this, SceneManager);
}

void CDravelAnimatorOnKeyPress::updateRegistration()
{
	// Registered exactly when a node is known.
	Registration.update(this, SceneManager, Node != 0);
}

bool CDravelAnimatorOnKeyPress::OnEvent(const SEvent& event)
{
	// Without a node nothing is recorded.
	if (!Node)
		return false;
	bool triggers = false;
	if (event.EventType == EET_KEY_INPUT_EVENT)
	{
		// For EKE_LEFT_UP (1) the left side is false, so only a release matches; key codes 1 and 2
		// are compared against key events too.
		triggers = (KeyEvent == EKE_PRESSED_DOWN) == event.KeyInput.PressedDown &&
		           (u32)event.KeyInput.Key == KeyCode;
	}
	else if (event.EventType == EET_MOUSE_INPUT_EVENT &&
	         (KeyCode == LeftMouseButton || KeyCode == RightMouseButton))
	{
		const bool left = KeyCode == LeftMouseButton;
		// Any KeyEvent value other than 0 or 1 gives EMIE_COUNT as the wanted event.
		const EMOUSE_INPUT_EVENT wanted =
		    KeyEvent == EKE_PRESSED_DOWN
		        ? (left ? EMIE_LMOUSE_PRESSED_DOWN : EMIE_RMOUSE_PRESSED_DOWN)
		    : KeyEvent == EKE_LEFT_UP ? (left ? EMIE_LMOUSE_LEFT_UP : EMIE_RMOUSE_LEFT_UP)
		                              : EMIE_COUNT;
		triggers = event.MouseInput.Event == wanted;
	}
	if (triggers)
	{
		TriggerPending = true;
		// A second matching event before the next frame only refreshes the time, so the list still
		// runs once.
		TriggerTime = Clock.now();
	}
	// The event is never reported as handled, so it goes on to the other receivers.
	return false;
}

void CDravelAnimatorOnKeyPress::animateNode(scene::ISceneNode* node, u32)
{
	// A changed node re-registers; while a node is known but not registered, every frame retries.
	if (node != Node)
		setNode(node);
	else if (Node && !Registration.isRegistered())
		updateRegistration();
	// In editor scenes the pending trigger is kept but not run.
	if (!SceneManager || isEditor(SceneManager) || !TriggerPending)
		return;
	// A stale trigger is kept but never acted on; a new event replaces it.
	if ((u32)(Clock.now() - TriggerTime) >= TriggerTimeout)
		return;
	// Cleared before the list runs, so each trigger runs it once. With a trigger at 5000, a frame
	// at 5999 (999 ms) runs it and a frame at 6000 does not; the unsigned difference also holds
	// across timer wraparound.
	TriggerPending = false;
	CActionListSlot::run(this, Actions, node, SceneManager);
}

void CDravelAnimatorOnKeyPress::setActionList(ITNActionHandler* list)
{
	if (list)
		list->grab();
	if (Actions)
		Actions->drop();
	Actions = list;
}

scene::ISceneNodeAnimator* CDravelAnimatorOnKeyPress::createClone(scene::ISceneNode*,
                                                                  scene::ISceneManager* newManager)
{
	// The clone registers in its first frame on a node.
	CDravelAnimatorOnKeyPress* clone =
	    new CDravelAnimatorOnKeyPress(newManager ? newManager : SceneManager);
	// Node and any pending trigger are not copied, only the settings.
	clone->KeyEvent = KeyEvent;
	clone->OnlyIfCameraActive = OnlyIfCameraActive;
	clone->KeyCode = KeyCode;
	clone->Actions = CActionListSlot::clone(Actions);
	// The clone is stamped by the same timer as this behaviour.
	clone->Clock.setTimer(Clock.getTimer());
	return clone;
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorOnKeyPress::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorOnKeyPress::serializeAttributes(io::IAttributes* out,
                                                    io::SAttributeReadWriteOptions*) const
{
	if (!out)
		return;
	// A code without a name is written as the empty literal.
	out->addEnum("Key", getKeyName(KeyCode), KeyNames);
	out->addEnum("KeyEvent", KeyEvent < 2 ? KeyEventNames[KeyEvent] : "", KeyEventNames);
	// The flag is only offered while the node is a camera.
	if (isCamera(Node))
		out->addBool("OnlyIfCameraActive", OnlyIfCameraActive);
	CActionListSlot::writeAttribute(out, "Action", Actions);
}

void CDravelAnimatorOnKeyPress::deserializeAttributes(io::IAttributes* in,
                                                      io::SAttributeReadWriteOptions*)
{
	if (!in)
		return;
	// A name that is not offered (such as the empty name of an unnamed code) keeps the
	// current setting.
	if (in->existsAttribute("Key"))
	{
		// Without a literal table the call returns the stored text, which is matched by name
		// below.
		const c8* name = in->getAttributeAsEnumeration("Key");
		for (u32 i = 0; name && i < NamedKeyCount; ++i)
		{
			if (strcmp(name, KeyNames[i]) == 0)
				KeyCode = NamedKeyCodes[i];
		}
	}
	if (in->existsAttribute("KeyEvent"))
	{
		const c8* name = in->getAttributeAsEnumeration("KeyEvent");
		// The loop stops at the table's null terminator; the matched index becomes the E_KEY_EVENT
		// value.
		for (u32 i = 0; name && KeyEventNames[i]; ++i)
		{
			if (strcmp(name, KeyEventNames[i]) == 0)
				KeyEvent = i;
		}
	}
	if (in->existsAttribute("OnlyIfCameraActive"))
		OnlyIfCameraActive = in->getAttributeAsBool("OnlyIfCameraActive");
	CActionListSlot::readAttribute(in, "Action", SceneManager, Actions);
}

void CDravelAnimatorOnKeyPress::writePayload(CDravelSerializer* writer)
{
	// The order must match readPayload field by field.
	writer->writeUInt(KeyEvent);
	writer->writeUInt(KeyCode);
	writer->writeBool(OnlyIfCameraActive);
	CActionListSlot::write(writer, Actions);
}

void CDravelAnimatorOnKeyPress::readPayload(CDravelDeserializer* reader)
{
	// Raw values, not checked against the tables: an unnamed key code is kept as it is.
	KeyEvent = reader->readUInt();
	KeyCode = reader->readUInt();
	OnlyIfCameraActive = reader->readBool();
	ITNActionHandler* list = CActionListSlot::read(reader);
	// read returns a reference the caller owns; setActionList takes its own before this one is
	// dropped.
	setActionList(list);
	if (list)
		list->drop();
}
