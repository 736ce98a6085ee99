/*
 * Implements the visibility action. execute resolves Target against the current node and scene
 * manager, then hides, shows or toggles that node by Mode. Editors see the mode as an enum
 * attribute and the node as a selection attribute. The payload holds the mode, the selection and a
 * trailing zero.
 */
#include "CTNActionMakeSceneNodeInvisible.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

namespace
{
// Null-terminated for the enum calls; the order matches EMode, so an index is the mode value.
const c8* const ModeLiterals[] = {"Make Invisible", "Make Visible", "Toggle Visibility", 0};
} // namespace

ITNAction* CTNActionMakeSceneNodeInvisible::create(sound::ISoundEngine* /*soundEngine*/,
                                                   IrrlichtDevice* /*device*/)
{
	return new CTNActionMakeSceneNodeInvisible();
}

// A new action toggles visibility.
CTNActionMakeSceneNodeInvisible::CTNActionMakeSceneNodeInvisible() : Mode(ToggleVisibility) {}

ITNAction* CTNActionMakeSceneNodeInvisible::clone() const
{
	CTNActionMakeSceneNodeInvisible* copy = new CTNActionMakeSceneNodeInvisible();
	copy->Mode = Mode;
	copy->Target = Target;
	return copy;
}

void CTNActionMakeSceneNodeInvisible::execute(scene::ISceneNode* currentNode,
                                              scene::ISceneManager* sceneManager)
{
	// Target.find resolves against both of these, so without either there is no node to change.
	if (!currentNode || !sceneManager)
		return;
	scene::ISceneNode* node = Target.find(currentNode, sceneManager);
	if (!node)
		return;
	if (Mode == MakeInvisible)
		node->setVisible(false);
	else if (Mode == MakeVisible)
		node->setVisible(true);
	else if (Mode == ToggleVisibility)
		node->setVisible(!node->isVisible());
}

void CTNActionMakeSceneNodeInvisible::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	// Modes above ToggleVisibility write empty text instead of indexing past the table.
	out->addEnum("Visibility change type", Mode <= ToggleVisibility ? ModeLiterals[Mode] : "",
	             ModeLiterals);
	Target.serializeAttribute(out, "Change which SceneNode");
}

void CTNActionMakeSceneNodeInvisible::deserializeAttributes(
    io::IAttributes* in, io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	if (in->existsAttribute("Visibility change type"))
	{
		const s32 mode = in->getAttributeAsEnumeration("Visibility change type", ModeLiterals);
		// Text that matches no literal gives a negative result and keeps the current mode.
		if (mode >= 0)
			Mode = (u32)mode;
	}
	Target.deserializeAttribute(in, "Change which SceneNode");
}

void CTNActionMakeSceneNodeInvisible::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// The order is mode, node id, current-node flag, then a zero; readPayload reads the same order
	// and discards the zero.
	writer->writeUInt(Mode);
	writer->writeInt(Target.NodeId);
	writer->writeBool(Target.UseCurrentNode);
	writer->writeUInt(0);
}

void CTNActionMakeSceneNodeInvisible::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Mode = reader->readUInt();
	Target.NodeId = reader->readInt();
	Target.UseCurrentNode = reader->readBool();
	reader->readUInt();
}
