#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <string>

class CDravelSerializer;
class CFieldCodec;
class CPayloadReader;
struct SFieldWarnings;

//! Stored action lists both ways: each action as {"type": id, ...settings}, the settings
//! under the attribute names the action offers (or a name of their meaning for fields
//! without one), the conditional's nested list nested. One coding function per action
//! layout serves reading and writing.
//!
//! An action whose id has no layout, or whose record does not hold its whole layout or
//! holds a float JSON cannot write, is listed as {"type": id, "payload": hex} with the
//! bytes after the id, so that nothing stored is lost; writing puts those bytes back.
class CActionListCodec
{
public:
	//! An action list slot under key, in the codec's direction: its presence word (0 for
	//! none, written as 1 for a list), then the list record. Any word before the presence
	//! word is the caller's. Lists are numbered from depth 1 (a behaviour's own lists).
	static void slot(CFieldCodec& codec, const char* key, irr::u32 depth = 1);

	//! Reads an action list slot from its presence word on: null when the word is 0, else
	//! the array of the list record that follows. A word that is set without a whole
	//! list record after it, or a list record holding anything but whole action records,
	//! marks the reader short.
	static nlohmann::json readSlot(CPayloadReader& reader, irr::u32 depth = 1);

	//! Writes the presence word and, for an array, the list record of its actions; path
	//! names the slot in messages. Throws CFieldError for anything else than null or an
	//! array, and for an action it cannot write.
	static void writeSlot(const nlohmann::json& list, CDravelSerializer& writer,
	                      const std::string& path, SFieldWarnings* warnings, irr::u32 depth = 1);

	//! One action from the body of its record (the u32 id first), in a list of depth.
	static nlohmann::json describeAction(CPayloadReader action, irr::u32 depth);

	//! One whole action record (tag, id, settings or "payload", "trailing").
	static void writeAction(const nlohmann::json& action, CDravelSerializer& writer,
	                        const std::string& path, SFieldWarnings* warnings, irr::u32 depth);

private:
	//! The actions of the body of one list record; false when the body holds anything
	//! but whole action records.
	static bool describeList(CPayloadReader list, irr::u32 depth, nlohmann::json& out);
};
