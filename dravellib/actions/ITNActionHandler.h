#pragma once

#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

class ITNAction;

//! An ordered list of actions owned by a behaviour or a conditional action. The list
//! holds one reference to each action and releases them when it goes.
class ITNActionHandler : public virtual irr::IReferenceCounted, public IDravelSerializationSupport
{
public:
	//! A new list holding a clone of every action, in order; the caller owns it.
	virtual ITNActionHandler* clone() const = 0;

	//! Executes every action first to last with the same arguments; no early exit.
	virtual void runActions(irr::scene::ISceneNode* currentNode,
	                        irr::scene::ISceneManager* sceneManager) = 0;

	virtual irr::s32 getActionCount() const = 0;
	//! Null for an index outside [0, count).
	virtual ITNAction* getAction(irr::s32 index) const = 0;
	//! Appends and takes a reference; null is ignored.
	virtual void addAction(ITNAction* action) = 0;
	//! Removes the first occurrence by identity; absent actions are ignored.
	virtual void removeAction(ITNAction* action) = 0;
	//! An index outside [0, count) is ignored.
	virtual void removeActionAt(irr::s32 index) = 0;
	//! The first action of that type, or null.
	virtual ITNAction* findActionByType(irr::u32 type) const = 0;
	//! A new action of that type with default settings, not added; null for an unknown
	//! type. The caller owns the reference.
	virtual ITNAction* createAction(irr::u32 type) = 0;
};
