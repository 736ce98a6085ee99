#pragma once

#include <irrlicht.h>

//! The node an action works on: a node identifier (-1 for none) or the node whose
//! behaviour fired the action list (the current node).
//!
//! For property editing the choice is one enumeration attribute whose literals are
//! "<select>", "[the current scene node]" (when the choice offers it) and, for a chosen
//! identifier, "#" followed by the identifier in decimal.
class CTNNodeSelection
{
public:
	static const irr::c8* const SelectLiteral;
	static const irr::c8* const CurrentNodeLiteral;

	explicit CTNNodeSelection(bool offersCurrentNode = true)
	    : NodeId(-1), UseCurrentNode(false), OffersCurrentNode(offersCurrentNode)
	{
	}

	//! The current node when it is chosen; otherwise the first node with the identifier
	//! in the scene manager's whole tree. Null for identifier -1, a node not found, or a
	//! null scene manager.
	irr::scene::ISceneNode* find(irr::scene::ISceneNode* currentNode,
	                             irr::scene::ISceneManager* sceneManager) const;

	//! True when the selection names a node at all.
	bool isSet() const { return UseCurrentNode || NodeId != -1; }

	void serializeAttribute(irr::io::IAttributes* out, const irr::c8* name) const;
	//! Takes the choice from the attribute when it exists; unknown literals change nothing.
	void deserializeAttribute(irr::io::IAttributes* in, const irr::c8* name);

	irr::s32 NodeId;
	bool UseCurrentNode;

private:
	bool OffersCurrentNode;
};
