#pragma once

#include "CPayloadReader.h"

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

class CDravelSerializer;

//! A JSON value the builder cannot write: where it is and what was expected there.
class CFieldError : public std::runtime_error
{
public:
	CFieldError(const std::string& path, const std::string& expected)
	    : std::runtime_error(path + ": " + expected)
	{
	}
};

//! Collects what the builder reports without stopping: unknown fields.
struct SFieldWarnings
{
	std::vector<std::string> Lines;
};

//! Moves the fields of one stored layout between its bytes and a JSON object, in either
//! direction, so that each layout is described once and serves both the inspector (bytes
//! to JSON) and the builder (JSON to bytes):
//!
//!     c.vector3("Start"); c.uint("TimeForWay"); if (c.flag("Animated")) c.uint("Time");
//!
//! Reading takes each field from a CPayloadReader and sets it in the object; a field that
//! does not fit reads as zero and marks the reader (the caller then lists the bytes in
//! hexadecimal instead). Writing takes each field from the object, checks its JSON type
//! and range, and appends it to a serializer; a missing or wrong value throws CFieldError
//! naming the field's path. Both directions return the field's value, so a layout can
//! branch on a stored flag the same way in both.
//!
//! Text is 8-bit: reading widens each byte to the code point of its value, writing takes
//! code points up to U+00FF back to bytes.
class CFieldCodec
{
public:
	//! Reading: fields from reader into object.
	CFieldCodec(CPayloadReader& reader, nlohmann::json& object);
	//! Writing: fields from object (at path, for messages) to writer.
	CFieldCodec(const nlohmann::json& object, CDravelSerializer& writer, const std::string& path,
	            SFieldWarnings* warnings = 0);

	bool isReading() const { return Reader != 0; }
	bool isWriting() const { return Writer != 0; }

	// --- fields: one stored value under one key ------------------------------------------
	irr::u32 uint(const char* key);
	irr::s32 int32(const char* key);
	irr::u16 u16(const char* key);
	irr::u8 byte(const char* key);
	//! A byte read as a signed number (-128 to 127).
	irr::s32 signedByte(const char* key);
	irr::f32 real(const char* key);
	//! A byte flag: non-zero reads as true; true is written as 1.
	bool flag(const char* key);
	//! A byte storing the negation of the flag.
	bool negatedFlag(const char* key);
	//! A 32-bit word of which only the lowest bit is the flag.
	bool lowBitWord(const char* key);
	//! Three floats as [x, y, z].
	irr::core::vector3df vector3(const char* key);
	//! Four floats as [r, g, b, a].
	void colorf(const char* key);
	//! Six floats as {"min": [..], "max": [..]}, corner by corner as stored.
	void box(const char* key);
	//! A u32 length and that many bytes.
	std::string text(const char* key);
	//! count floats as an array.
	void reals(const char* key, irr::u32 count);
	//! A u32 count, then that many texts.
	void textList(const char* key);
	//! A u32 count, then that many vectors.
	void vectorList(const char* key);

	// --- whole byte runs ---------------------------------------------------------------
	//! Reading: the bytes still unread, as lowercase hexadecimal, under key (only when some
	//! are left). Writing: the hexadecimal bytes under key, when the key is there.
	void restAsHex(const char* key);
	//! Writing only: appends the hexadecimal bytes of a string at key (required).
	void writeHex(const char* key);
	//! Writing only: the array at key (when there) of records kept as stored,
	//! [{"tag", "payload" (hexadecimal)}], each written as a whole record.
	void writeRecordList(const char* key);
	//! Reading: a record kept as stored, as {"tag", "payload"}.
	static nlohmann::json describeRecord(irr::u16 tag, const CPayloadReader& body);

	// --- the object itself --------------------------------------------------------------
	nlohmann::json& object() { return *ReadObject; }
	const nlohmann::json& source() const { return *WriteObject; }
	bool has(const char* key) const;
	//! The value at key when writing (throws when missing), for layouts that look ahead.
	const nlohmann::json& at(const char* key);
	const std::string& getPath() const { return Path; }
	std::string pathOf(const char* key) const;
	CPayloadReader* getReader() { return Reader; }
	CDravelSerializer* getWriter() { return Writer; }
	SFieldWarnings* getWarnings() { return Warnings; }

	//! Writing: marks keys as known although no field codes them (derived values the
	//! inspector prints, such as a texture's load result).
	void ignore(const char* key);
	//! Writing: one warning per key of the object that no field consumed.
	void warnAboutUnknownKeys();

	//! Throws CFieldError at path.key (or at path when key is null).
	[[noreturn]] void fail(const char* key, const std::string& expected) const;

	// --- helpers shared with the document codec -----------------------------------------
	static std::string widen(const std::string& bytes);
	//! The bytes of a JSON string of code points up to U+00FF; false for anything else.
	static bool narrow(const nlohmann::json& value, std::string& out);
	static bool fromHex(const nlohmann::json& value, std::vector<irr::u8>& out);

private:
	const nlohmann::json& take(const char* key);
	irr::s64 integer(const char* key, irr::s64 lowest, irr::s64 highest, const char* expected);
	irr::f32 realValue(const nlohmann::json& value, const char* key);

	CPayloadReader* Reader = 0;
	nlohmann::json* ReadObject = 0;
	CDravelSerializer* Writer = 0;
	const nlohmann::json* WriteObject = 0;
	std::string Path;
	SFieldWarnings* Warnings = 0;
	std::vector<std::string> Consumed;
};
