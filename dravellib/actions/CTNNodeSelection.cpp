/*
 * Implements the node choice and its enumeration attribute. serializeAttribute lists only the
 * literals that apply and picks the one matching the choice. deserializeAttribute maps a picked
 * literal back to the current-node flag or an identifier.
 */
#include "CTNNodeSelection.h"

#include <cerrno>
#include <cstdlib>

using namespace irr;

const c8* const CTNNodeSelection::SelectLiteral = "<select>";
const c8* const CTNNodeSelection::CurrentNodeLiteral = "[the current scene node]";

scene::ISceneNode* CTNNodeSelection::find(scene::ISceneNode* currentNode,
                                          scene::ISceneManager* sceneManager) const
{
	if (UseCurrentNode)
		return currentNode;
	if (NodeId == -1 || !sceneManager)
		return 0;
	return sceneManager->getSceneNodeFromId(NodeId, sceneManager->getRootSceneNode());
}

void CTNNodeSelection::serializeAttribute(io::IAttributes* out, const c8* name) const
{
	if (!out || !name)
		return;
	const core::stringc idLiteral = core::stringc("#") + core::stringc(NodeId);
	// At most three literals are filled, leaving the fourth slot null as the list's end.
	const c8* literals[4] = {SelectLiteral, 0, 0, 0};
	u32 count = 1;
	if (OffersCurrentNode)
		literals[count++] = CurrentNodeLiteral;
	if (NodeId != -1)
		literals[count++] = idLiteral.c_str();

	const c8* value = SelectLiteral;
	// A current-node choice that is not offered falls back to the identifier, or to "<select>"
	// when there is none.
	if (UseCurrentNode && OffersCurrentNode)
		value = CurrentNodeLiteral;
	else if (NodeId != -1)
		value = idLiteral.c_str();
	out->addEnum(name, value, literals);
}

void CTNNodeSelection::deserializeAttribute(io::IAttributes* in, const c8* name)
{
	if (!in || !name || !in->existsAttribute(name))
		return;
	const core::stringc value = in->getAttributeAsString(name);
	if (value == SelectLiteral)
	{
		UseCurrentNode = false;
		NodeId = -1;
	}
	else if (OffersCurrentNode && value == CurrentNodeLiteral)
	{
		UseCurrentNode = true;
	}
	else if (value.size() > 1 && value[0] == '#')
	{
		errno = 0;
		char* end = 0;
		const long id = std::strtol(value.c_str() + 1, &end, 10);
		// Only a whole decimal that fits s32 is taken: "#42" gives 42 and "#-5" gives -5, while
		// "#42x" or an overflowing number leaves the choice unchanged.
		if (errno == 0 && end && *end == 0 && id >= -2147483647L - 1 && id <= 2147483647L)
		{
			UseCurrentNode = false;
			NodeId = (s32)id;
		}
	}
}
