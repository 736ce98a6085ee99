#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>

class CPayloadReader;

//! Describes stored action lists from their raw bytes: each action as {"type": id,
//! ...settings}, the settings under the attribute names the action offers (or a name of
//! their meaning for fields without one), the conditional's nested list nested.
//!
//! An action whose id has no layout, or whose record does not hold its whole layout or
//! holds a float JSON cannot write, is listed as {"type": id, "payload": hex} with the
//! bytes after the id, so that nothing stored is lost.
class CActionListDescriber
{
public:
	//! Reads an action list slot from its presence flag on (the caller reads any word
	//! before it): null when the flag is 0, else the array of the list record that
	//! follows. A flag that is set without a whole list record after it, or a list record
	//! holding anything but whole action records, marks the reader short.
	static nlohmann::json readSlot(CPayloadReader& reader, irr::u32 depth = 1);

	//! The actions of the body of one list record; false when the body holds anything
	//! but whole action records.
	static bool describeList(CPayloadReader list, irr::u32 depth, nlohmann::json& out);

	//! One action from the body of its record (the u32 id first).
	static nlohmann::json describeAction(CPayloadReader action, irr::u32 depth);
};
