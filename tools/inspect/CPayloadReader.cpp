/*
 * A bounds-checked little-endian cursor over borrowed bytes. Shortness is sticky: once a read does
 * not fit, every later read yields zeroes and leaves the position unchanged. So a decoder can read
 * a whole layout and ask once at the end. readFloat sets a separate non-finite flag. readRecord
 * hands out child readers over the same buffer, each with its own flags.
 */
#include "CPayloadReader.h"

#include <cmath>
#include <cstring>

using namespace irr;

CPayloadReader::CPayloadReader(const std::vector<u8>& bytes)
    : CPayloadReader(bytes.data(), bytes.size())
{
}

CPayloadReader::CPayloadReader(const u8* bytes, size_t size)
    : Bytes(bytes), Size(size), Pos(0), Short(false), NonFinite(false)
{
}

// Written as count > Size - Pos so the sum cannot overflow; Pos never passes Size. For example,
// with Size 6 and Pos 4, a four-byte read sets Short, zeroes the target and leaves Pos at 4.
void CPayloadReader::take(void* target, size_t count)
{
	if (Short || count > Size - Pos)
	{
		Short = true;
		memset(target, 0, count);
		return;
	}
	memcpy(target, Bytes + Pos, count);
	Pos += count;
}

u8 CPayloadReader::readByte()
{
	u8 v;
	take(&v, sizeof(v));
	return v;
}

bool CPayloadReader::readBool()
{
	return readByte() != 0;
}

// Low byte first: stored 34 12 reads 0x1234.
u16 CPayloadReader::readU16()
{
	u8 b[2];
	take(b, sizeof(b));
	return (u16)(b[0] | (b[1] << 8));
}

u32 CPayloadReader::readUInt()
{
	u8 b[4];
	take(b, sizeof(b));
	return (u32)b[0] | ((u32)b[1] << 8) | ((u32)b[2] << 16) | ((u32)b[3] << 24);
}

s32 CPayloadReader::readInt()
{
	return (s32)readUInt();
}

// Copied bit for bit; NaN or infinity is flagged because JSON cannot hold it.
f32 CPayloadReader::readFloat()
{
	const u32 bits = readUInt();
	f32 v;
	memcpy(&v, &bits, sizeof(v));
	if (!std::isfinite(v))
		NonFinite = true;
	return v;
}

core::vector3df CPayloadReader::readVector3()
{
	const f32 x = readFloat();
	const f32 y = readFloat();
	const f32 z = readFloat();
	return core::vector3df(x, y, z);
}

std::string CPayloadReader::readString()
{
	const u32 length = readUInt();
	// A length beyond the bytes left is a short payload, never an allocation.
	if (Short || length > Size - Pos)
	{
		Short = true;
		return std::string();
	}
	std::string text((const char*)Bytes + Pos, length);
	Pos += length;
	return text;
}

CPayloadReader CPayloadReader::readRecord(u16& tag)
{
	tag = readU16();
	const u32 size = readUInt();
	if (Short || size > Size - Pos)
	{
		Short = true;
		return CPayloadReader(Bytes, 0);
	}
	// The child reader starts with its own flags, so a caller must check the body separately from
	// this reader.
	CPayloadReader body(Bytes + Pos, size);
	Pos += size;
	return body;
}

bool CPayloadReader::canHold(u32 count, size_t smallest)
{
	// The u64 product cannot overflow: 0xffffffff * 12 still fits.
	if (!Short && (u64)count * smallest <= Size - Pos)
		return true;
	Short = true;
	return false;
}

std::string CPayloadReader::remainingHex() const
{
	return toHex(Bytes + Pos, Size - Pos);
}

std::string CPayloadReader::toHex(const std::vector<u8>& bytes, size_t from)
{
	if (from >= bytes.size())
		return std::string();
	return toHex(bytes.data() + from, bytes.size() - from);
}

std::string CPayloadReader::toHex(const u8* bytes, size_t size)
{
	static const char Digits[] = "0123456789abcdef";
	std::string out;
	out.reserve(size * 2);
	for (size_t i = 0; i < size; ++i)
	{
		// High nibble first: the byte 0xa7 gives "a7".
		out.push_back(Digits[bytes[i] >> 4]);
		out.push_back(Digits[bytes[i] & 15]);
	}
	return out;
}
