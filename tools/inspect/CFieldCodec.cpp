/*
 * Binds field names to binary values in either direction. Built with a reader, each field method
 * reads a value and stores it in a JSON object under its key. Built with an object and a writer,
 * it takes the key, checks the value's type and range, and writes it. Callers name fields in byte
 * order, so one sequence of calls both describes and writes. In write mode every key taken goes
 * into Consumed, and warnAboutUnknownKeys lists the rest. Bad values throw CFieldError with a
 * dotted path, and nested objects get a child codec with a longer path that shares the writer and
 * warnings.
 */
#include "CFieldCodec.h"

#include "format/CDravelSerializer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace irr;
using nlohmann::json;

CFieldCodec::CFieldCodec(CPayloadReader& reader, json& object)
    : Reader(&reader), ReadObject(&object)
{
	// A non-object target, such as null, is replaced by an empty object so that keys can be added.
	if (!object.is_object())
		object = json::object();
}

CFieldCodec::CFieldCodec(const json& object, CDravelSerializer& writer, const std::string& path,
                         SFieldWarnings* warnings)
    : Writer(&writer), WriteObject(&object), Path(path), Warnings(warnings)
{
	if (!object.is_object())
		fail(0, "expected an object");
}

std::string CFieldCodec::pathOf(const char* key) const
{
	// A null key stands for the object itself, as the constructor's failure uses it.
	if (!key)
		return Path;
	return Path.empty() ? std::string(key) : Path + "." + key;
}

void CFieldCodec::fail(const char* key, const std::string& expected) const
{
	throw CFieldError(pathOf(key), expected);
}

bool CFieldCodec::has(const char* key) const
{
	if (Reader)
		return ReadObject->contains(key);
	return WriteObject->contains(key);
}

// Every key passed here is recorded as consumed, even one read again later.
const json& CFieldCodec::take(const char* key)
{
	const auto found = WriteObject->find(key);
	if (found == WriteObject->end())
		fail(key, "missing");
	Consumed.emplace_back(key);
	return *found;
}

const json& CFieldCodec::at(const char* key)
{
	return take(key);
}

void CFieldCodec::ignore(const char* key)
{
	Consumed.emplace_back(key);
}

void CFieldCodec::warnAboutUnknownKeys()
{
	if (!Warnings || !WriteObject)
		return;
	for (auto it = WriteObject->begin(); it != WriteObject->end(); ++it)
	{
		if (std::find(Consumed.begin(), Consumed.end(), it.key()) == Consumed.end())
			Warnings->Lines.push_back(pathOf(it.key().c_str()) + ": unknown field, ignored");
	}
}

// An unsigned JSON value is only checked against highest, since it cannot be below zero. Floating
// values pass neither test. Example for a byte: 300 and -1 both fail.
s64 CFieldCodec::integer(const char* key, s64 lowest, s64 highest, const char* expected)
{
	const json& value = take(key);
	if (value.is_number_unsigned())
	{
		const u64 v = value.get<u64>();
		if (v <= (u64)highest)
			return (s64)v;
	}
	else if (value.is_number_integer())
	{
		const s64 v = value.get<s64>();
		if (v >= lowest && v <= highest)
			return v;
	}
	fail(key, expected);
}

f32 CFieldCodec::realValue(const json& value, const char* key)
{
	if (value.is_number())
	{
		const double v = value.get<double>();
		// Values past FLT_MAX would turn into infinity on the cast, so they are refused like NaN.
		if (std::isfinite(v) && std::fabs(v) <= (double)FLT_MAX)
			return (f32)v;
	}
	fail(key, "expected a number");
}

u32 CFieldCodec::uint(const char* key)
{
	if (Reader)
	{
		const u32 v = Reader->readUInt();
		(*ReadObject)[key] = v;
		return v;
	}
	const u32 v = (u32)integer(key, 0, 0xFFFFFFFFll, "expected an unsigned 32-bit integer");
	Writer->writeUInt(v);
	return v;
}

s32 CFieldCodec::int32(const char* key)
{
	if (Reader)
	{
		const s32 v = Reader->readInt();
		(*ReadObject)[key] = v;
		return v;
	}
	const s32 v = (s32)integer(key, -2147483648ll, 2147483647ll, "expected a 32-bit integer");
	Writer->writeInt(v);
	return v;
}

u16 CFieldCodec::u16(const char* key)
{
	if (Reader)
	{
		const irr::u16 v = Reader->readU16();
		(*ReadObject)[key] = v;
		return v;
	}
	const irr::u16 v = (irr::u16)integer(key, 0, 0xFFFF, "expected an integer from 0 to 65535");
	Writer->writeU16(v);
	return v;
}

u8 CFieldCodec::byte(const char* key)
{
	if (Reader)
	{
		const u8 v = Reader->readByte();
		(*ReadObject)[key] = v;
		return v;
	}
	const u8 v = (u8)integer(key, 0, 255, "expected an integer from 0 to 255");
	Writer->writeByte(v);
	return v;
}

s32 CFieldCodec::signedByte(const char* key)
{
	if (Reader)
	{
		// The byte is taken as signed before widening: 0xFF reads as -1, and -1 writes as 0xFF.
		const s32 v = (s8)Reader->readByte();
		(*ReadObject)[key] = v;
		return v;
	}
	const s32 v = (s32)integer(key, -128, 127, "expected an integer from -128 to 127");
	Writer->writeByte((u8)(s8)v);
	return v;
}

f32 CFieldCodec::real(const char* key)
{
	if (Reader)
	{
		const f32 v = Reader->readFloat();
		(*ReadObject)[key] = v;
		return v;
	}
	const f32 v = realValue(take(key), key);
	Writer->writeFloat(v);
	return v;
}

bool CFieldCodec::flag(const char* key)
{
	if (Reader)
	{
		const bool v = Reader->readBool();
		(*ReadObject)[key] = v;
		return v;
	}
	const json& value = take(key);
	if (!value.is_boolean())
		fail(key, "expected true or false");
	Writer->writeBool(value.get<bool>());
	return value.get<bool>();
}

bool CFieldCodec::negatedFlag(const char* key)
{
	if (Reader)
	{
		// The stored boolean is inverted in both directions: a JSON true writes false.
		const bool v = !Reader->readBool();
		(*ReadObject)[key] = v;
		return v;
	}
	const json& value = take(key);
	if (!value.is_boolean())
		fail(key, "expected true or false");
	Writer->writeBool(!value.get<bool>());
	return value.get<bool>();
}

bool CFieldCodec::lowBitWord(const char* key)
{
	if (Reader)
	{
		// Only bit 0 counts: a stored 3 reads as true and is written back as 1.
		const bool v = (Reader->readUInt() & 1u) != 0;
		(*ReadObject)[key] = v;
		return v;
	}
	const json& value = take(key);
	if (!value.is_boolean())
		fail(key, "expected true or false");
	Writer->writeUInt(value.get<bool>() ? 1u : 0u);
	return value.get<bool>();
}

void CFieldCodec::reals(const char* key, u32 count)
{
	if (Reader)
	{
		json values = json::array();
		for (u32 i = 0; i < count; ++i)
			values.push_back(Reader->readFloat());
		(*ReadObject)[key] = values;
		return;
	}
	const json& value = take(key);
	if (!value.is_array() || value.size() != count)
		fail(key, "expected " + std::to_string(count) + " numbers");
	for (const json& v : value)
	{
		if (!v.is_number())
			fail(key, "expected " + std::to_string(count) + " numbers");
		Writer->writeFloat(realValue(v, key));
	}
}

core::vector3df CFieldCodec::vector3(const char* key)
{
	if (Reader)
	{
		const core::vector3df v = Reader->readVector3();
		(*ReadObject)[key] = json::array({v.X, v.Y, v.Z});
		return v;
	}
	// The key is taken again inside reals; the duplicate in Consumed does no harm. reals has
	// checked all three numbers before they are read here.
	const json& value = take(key);
	reals(key, 3);
	return core::vector3df(value[0].get<f32>(), value[1].get<f32>(), value[2].get<f32>());
}

void CFieldCodec::colorf(const char* key)
{
	reals(key, 4);
}

void CFieldCodec::box(const char* key)
{
	if (Reader)
	{
		const core::vector3df minEdge = Reader->readVector3();
		const core::vector3df maxEdge = Reader->readVector3();
		(*ReadObject)[key] = {{"min", json::array({minEdge.X, minEdge.Y, minEdge.Z})},
		                      {"max", json::array({maxEdge.X, maxEdge.Y, maxEdge.Z})}};
		return;
	}
	// The corners are a nested object with their own codec, whose path is this key, so errors read
	// like "box.min".
	CFieldCodec corners(take(key), *Writer, pathOf(key), Warnings);
	corners.vector3("min");
	corners.vector3("max");
	corners.warnAboutUnknownKeys();
}

std::string CFieldCodec::text(const char* key)
{
	if (Reader)
	{
		const std::string bytes = Reader->readString();
		(*ReadObject)[key] = widen(bytes);
		return bytes;
	}
	std::string bytes;
	if (!narrow(take(key), bytes))
		fail(key, "expected text of characters U+0000 to U+00FF");
	Writer->writeUInt((u32)bytes.size());
	Writer->writeBytes(bytes.data(), bytes.size());
	return bytes;
}

void CFieldCodec::textList(const char* key)
{
	if (Reader)
	{
		const u32 count = Reader->readUInt();
		json values = json::array();
		// Every text is at least its 4-byte length.
		if (Reader->canHold(count, 4))
		{
			for (u32 i = 0; i < count && !Reader->isShort(); ++i)
				values.push_back(widen(Reader->readString()));
		}
		(*ReadObject)[key] = values;
		return;
	}
	const json& value = take(key);
	if (!value.is_array())
		fail(key, "expected an array of texts");
	Writer->writeUInt((u32)value.size());
	for (size_t i = 0; i < value.size(); ++i)
	{
		std::string bytes;
		if (!narrow(value[i], bytes))
			fail(key, "expected text of characters U+0000 to U+00FF at index " + std::to_string(i));
		Writer->writeUInt((u32)bytes.size());
		Writer->writeBytes(bytes.data(), bytes.size());
	}
}

void CFieldCodec::vectorList(const char* key)
{
	if (Reader)
	{
		const u32 count = Reader->readUInt();
		json values = json::array();
		if (Reader->canHold(count, 12))
		{
			for (u32 i = 0; i < count; ++i)
			{
				const core::vector3df v = Reader->readVector3();
				values.push_back(json::array({v.X, v.Y, v.Z}));
			}
		}
		(*ReadObject)[key] = values;
		return;
	}
	const json& value = take(key);
	if (!value.is_array())
		fail(key, "expected an array of [x, y, z]");
	Writer->writeUInt((u32)value.size());
	for (size_t i = 0; i < value.size(); ++i)
	{
		const json& v = value[i];
		const std::string at = std::string(key) + "[" + std::to_string(i) + "]";
		if (!v.is_array() || v.size() != 3)
			fail(at.c_str(), "expected 3 numbers");
		for (const json& n : v)
			Writer->writeFloat(realValue(n, at.c_str()));
	}
}

void CFieldCodec::restAsHex(const char* key)
{
	// Reading adds the key only when bytes remain; writing writes them only when the key is
	// present, so an empty rest round-trips as no key.
	if (Reader)
	{
		if (Reader->getRemaining() > 0)
			(*ReadObject)[key] = Reader->remainingHex();
		return;
	}
	if (WriteObject->contains(key))
		writeHex(key);
}

void CFieldCodec::writeHex(const char* key)
{
	std::vector<u8> bytes;
	if (!fromHex(take(key), bytes))
		fail(key, "expected hexadecimal bytes (an even number of digits 0-9, a-f)");
	Writer->writeBytes(bytes.data(), bytes.size());
}

void CFieldCodec::writeRecordList(const char* key)
{
	// An absent list writes no records.
	if (!WriteObject->contains(key))
		return;
	const json& list = take(key);
	if (!list.is_array())
		fail(key, "expected an array of {tag, payload}");
	for (size_t i = 0; i < list.size(); ++i)
	{
		// Each element gets its own codec, so its unknown keys and errors are reported under a
		// path such as "key[2]".
		CFieldCodec record(list[i], *Writer, pathOf(key) + "[" + std::to_string(i) + "]", Warnings);
		const json& tag = record.at("tag");
		if (!tag.is_number_unsigned() || tag.get<u64>() > 0xFFFF)
			record.fail("tag", "expected an integer from 0 to 65535");
		// The payload is written between beginRecord and endRecord, so the record's framing
		// encloses exactly those bytes.
		Writer->beginRecord((irr::u16)tag.get<u64>());
		record.writeHex("payload");
		Writer->endRecord();
		record.warnAboutUnknownKeys();
	}
}

json CFieldCodec::describeRecord(irr::u16 tag, const CPayloadReader& body)
{
	return {{"tag", tag}, {"payload", body.remainingHex()}};
}

// Example: byte 0xE9 becomes the two bytes C3 A9.
std::string CFieldCodec::widen(const std::string& bytes)
{
	// Each byte is the code point of the same value (U+0000 to U+00FF), in UTF-8.
	std::string out;
	out.reserve(bytes.size());
	for (const char ch : bytes)
	{
		const unsigned char c = (unsigned char)ch;
		if (c < 0x80)
			out.push_back((char)c);
		else
		{
			out.push_back((char)(0xC0 | (c >> 6)));
			out.push_back((char)(0x80 | (c & 0x3F)));
		}
	}
	return out;
}

// Only lead bytes C2 and C3 are accepted, covering U+0080 to U+00FF. Example: C3 A9 gives ((0xC3 &
// 3) << 6) | 0x29 = 0xE9. Any other non-ASCII byte makes the whole text fail.
bool CFieldCodec::narrow(const json& value, std::string& out)
{
	if (!value.is_string())
		return false;
	const std::string& s = value.get_ref<const std::string&>();
	out.clear();
	out.reserve(s.size());
	for (size_t i = 0; i < s.size(); ++i)
	{
		const unsigned char c = (unsigned char)s[i];
		if (c < 0x80)
			out.push_back((char)c);
		else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() &&
		         ((unsigned char)s[i + 1] & 0xC0) == 0x80)
		{
			out.push_back((char)(((c & 0x03) << 6) | ((unsigned char)s[i + 1] & 0x3F)));
			++i;
		}
		else
			return false;
	}
	return true;
}

// Upper and lower case digits are both accepted. An odd length fails, and an empty string gives no
// bytes.
bool CFieldCodec::fromHex(const json& value, std::vector<u8>& out)
{
	if (!value.is_string())
		return false;
	const std::string& s = value.get_ref<const std::string&>();
	if (s.size() % 2 != 0)
		return false;
	out.clear();
	out.reserve(s.size() / 2);
	for (size_t i = 0; i < s.size(); i += 2)
	{
		int digits[2];
		for (int d = 0; d < 2; ++d)
		{
			const char c = s[i + (size_t)d];
			if (c >= '0' && c <= '9')
				digits[d] = c - '0';
			else if (c >= 'a' && c <= 'f')
				digits[d] = c - 'a' + 10;
			else if (c >= 'A' && c <= 'F')
				digits[d] = c - 'A' + 10;
			else
				return false;
		}
		out.push_back((u8)(digits[0] * 16 + digits[1]));
	}
	return true;
}
