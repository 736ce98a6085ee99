#pragma once

#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

namespace irr
{
namespace sound
{
class ISoundEngine;
}
} // namespace irr

//! One step an action list performs when its owner's trigger fires. An action holds only
//! its settings; execute may run any number of times.
class ITNAction : public virtual irr::IReferenceCounted, public IDravelSerializationSupport
{
public:
	//! The action type id stored in documents (0..18).
	virtual irr::u32 getType() const = 0;

	//! A new action with a copy of every setting; the caller owns the one reference.
	virtual ITNAction* clone() const = 0;

	//! Performs the action for the node whose behaviour fired, in the scene manager that
	//! node lives in. Most actions do nothing when either is null.
	virtual void execute(irr::scene::ISceneNode* currentNode,
	                     irr::scene::ISceneManager* sceneManager) = 0;

	//! Settings as engine attributes, for property editing; the player never calls these.
	virtual void serializeAttributes(irr::io::IAttributes* out,
	                                 irr::io::SAttributeReadWriteOptions* options) const = 0;
	virtual void deserializeAttributes(irr::io::IAttributes* in,
	                                   irr::io::SAttributeReadWriteOptions* options) = 0;
};
