#pragma once

#include <irrlicht.h>

class CDravelDeserializer;
class CDravelSerializer;
class ITNActionHandler;

//! How event behaviours store, exchange and run their action lists.
//!
//! In a payload a list sits in a slot: a u32 that is written as 0 and ignored on
//! reading, a u32 presence flag and, when the flag is non-zero, the list itself. As an
//! attribute a list is a binary value holding the same list record (empty for none).
class CActionListSlot
{
public:
	//! Reads a slot; leadingZero false reads a slot without its leading u32. Returns a
	//! new list with one reference for the caller, or null when the slot holds none.
	static ITNActionHandler* read(CDravelDeserializer* reader, bool leadingZero = true);
	static void write(CDravelSerializer* writer, ITNActionHandler* list, bool leadingZero = true);

	static void writeAttribute(irr::io::IAttributes* out, const irr::c8* name,
	                           ITNActionHandler* list);
	//! False when the attribute does not exist (list untouched). Otherwise list becomes
	//! the list the attribute holds (a new reference, or null for an empty value), and
	//! the reference list held before is released.
	static bool readAttribute(irr::io::IAttributes* in, const irr::c8* name,
	                          irr::scene::ISceneManager* sceneManager, ITNActionHandler*& list);

	//! A clone of the list with one reference for the caller, or null for none.
	static ITNActionHandler* clone(const ITNActionHandler* list);

	//! Runs the list with the node; the owner of the list stays alive meanwhile, even
	//! when an action removes it from its node.
	static void run(irr::IReferenceCounted* owner, ITNActionHandler* list,
	                irr::scene::ISceneNode* node, irr::scene::ISceneManager* sceneManager);
};
