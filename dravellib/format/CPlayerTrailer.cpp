/*
 * Converts the 48-byte player trailer to and from its byte image field by field, using explicit
 * little-endian shifts. The result therefore depends neither on host byte order nor on struct
 * layout. setDefaults and makePublished fill a record the way the publisher writes one.
 * containsMagic scans a byte range for the magic value at any offset.
 */
#include "CPlayerTrailer.h"

#include <cstring>

namespace
{
irr::u32 readU32(const irr::u8* p)
{
	// Byte 0 is the lowest, so bytes 01 02 03 04 read as 0x04030201.
	return (irr::u32)p[0] | ((irr::u32)p[1] << 8) | ((irr::u32)p[2] << 16) | ((irr::u32)p[3] << 24);
}

void writeU32(irr::u8* p, irr::u32 v)
{
	p[0] = (irr::u8)(v & 0xFF);
	p[1] = (irr::u8)((v >> 8) & 0xFF);
	p[2] = (irr::u8)((v >> 16) & 0xFF);
	p[3] = (irr::u8)((v >> 24) & 0xFF);
}
} // namespace

void CPlayerTrailer::setDefaults(SPlayerTrailer& trailer)
{
	trailer.DocumentOffset = 0;
	trailer.DocumentSize = 0;
	trailer.WindowWidth = 640;
	trailer.WindowHeight = 480;
	trailer.Fullscreen = 0;
	trailer.DriverType = 4;
	trailer.Stencilbuffer = 0;
	trailer.Vsync = 0;
	trailer.ZBufferBits = 16;
	trailer.Bits = 16;
	trailer.AntiAlias = 0;
	// Reserved2 is set to 0xFF while Reserved3 is zeroed.
	trailer.Reserved2 = 0xFF;
	memset(trailer.Reserved3, 0, sizeof(trailer.Reserved3));
}

SPlayerTrailer CPlayerTrailer::makePublished(irr::u8 driverType)
{
	SPlayerTrailer trailer;
	// Magic and Reserved1 are set here because setDefaults leaves them untouched.
	trailer.Magic = MagicValue;
	trailer.Reserved1 = 0;
	setDefaults(trailer);
	trailer.DriverType = driverType;
	return trailer;
}

SPlayerTrailer CPlayerTrailer::decode(const irr::u8 bytes[ByteSize])
{
	SPlayerTrailer t;
	// Layout: six u32 fields at 0..23, eight single bytes at 24..31 and 16 reserved bytes at
	// 32..47.
	t.Magic = readU32(bytes + 0);
	t.DocumentOffset = readU32(bytes + 4);
	t.DocumentSize = readU32(bytes + 8);
	// The casts to s32 turn values above 0x7FFFFFFF into negative widths and heights.
	t.WindowWidth = (irr::s32)readU32(bytes + 12);
	t.WindowHeight = (irr::s32)readU32(bytes + 16);
	t.Reserved1 = readU32(bytes + 20);
	t.Fullscreen = bytes[24];
	t.DriverType = bytes[25];
	t.Stencilbuffer = bytes[26];
	t.Vsync = bytes[27];
	t.ZBufferBits = bytes[28];
	t.Bits = bytes[29];
	t.AntiAlias = bytes[30];
	t.Reserved2 = bytes[31];
	memcpy(t.Reserved3, bytes + 32, sizeof(t.Reserved3));
	return t;
}

void CPlayerTrailer::encode(const SPlayerTrailer& t, irr::u8 bytes[ByteSize])
{
	writeU32(bytes + 0, t.Magic);
	writeU32(bytes + 4, t.DocumentOffset);
	writeU32(bytes + 8, t.DocumentSize);
	// Negative sizes are stored as their two's-complement bit patterns, so decode gives them back
	// unchanged.
	writeU32(bytes + 12, (irr::u32)t.WindowWidth);
	writeU32(bytes + 16, (irr::u32)t.WindowHeight);
	writeU32(bytes + 20, t.Reserved1);
	bytes[24] = t.Fullscreen;
	bytes[25] = t.DriverType;
	bytes[26] = t.Stencilbuffer;
	bytes[27] = t.Vsync;
	bytes[28] = t.ZBufferBits;
	bytes[29] = t.Bits;
	bytes[30] = t.AntiAlias;
	bytes[31] = t.Reserved2;
	memcpy(bytes + 32, t.Reserved3, sizeof(t.Reserved3));
}

bool CPlayerTrailer::containsMagic(const irr::u8* bytes, irr::u32 count, irr::u32 from)
{
	// The bound p + 4 <= count keeps each four-byte read in range; if count is under 4, or from is
	// past count - 4, the loop never runs and the result is false. Every byte offset is tried, not
	// only aligned ones.
	for (irr::u32 p = from; p + 4 <= count; ++p)
	{
		const irr::u32 value = (irr::u32)bytes[p] | ((irr::u32)bytes[p + 1] << 8) |
		                       ((irr::u32)bytes[p + 2] << 16) | ((irr::u32)bytes[p + 3] << 24);
		if (value == MagicValue)
			return true;
	}
	return false;
}
