#pragma once

#include <irrlicht.h>

class ITNAction;

namespace irr
{
namespace sound
{
class ISoundEngine;
}
} // namespace irr

//! Creates actions from their type ids through one table row per action class.
//!
//! An action class joins the table with one row {TypeId, name, create}; its class gives
//! the static members
//!   static const irr::u32 TypeId = <id>;
//!   static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);
//! where create returns a new action with default settings and one reference for the
//! caller. The sound engine and the device may be null; classes that need neither ignore
//! them.
class CTNActionFactory
{
public:
	//! What a row calls to make a new action of its class.
	typedef ITNAction* (*ActionCreator)(irr::sound::ISoundEngine* soundEngine,
	                                    irr::IrrlichtDevice* device);

	//! A new action of that type with default settings, or null for an id without a row.
	static ITNAction* createAction(irr::u32 type, irr::sound::ISoundEngine* soundEngine,
	                               irr::IrrlichtDevice* device);

	//! The short name of the class of that type, or null for an id without a row.
	static const irr::c8* getName(irr::u32 type);

	//! Number of action classes and their type ids in table order.
	static irr::u32 getTypeCount();
	//! The type id of the index-th class; ~0u past the end.
	static irr::u32 getType(irr::u32 index);
};
