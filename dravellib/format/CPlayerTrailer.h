#pragma once

#include "SPlayerTrailer.h"

//! Conversions around SPlayerTrailer shared by the player and the publisher.
class CPlayerTrailer
{
public:
	static const irr::u32 MagicValue = 0x12349876u;
	static const irr::u32 ByteSize = 48;

	//! Sets every field except Magic and Reserved1 to the values of a player without a
	//! document: 640x480 windowed, driver 4, 16 colour and depth bits, nothing else.
	static void setDefaults(SPlayerTrailer& trailer);

	//! A trailer as the publisher writes it for a bare document: magic set, defaults,
	//! Reserved1 zero and the given driver.
	static SPlayerTrailer makePublished(irr::u8 driverType);

	//! Reads the little-endian byte image into a record (no check of the magic).
	static SPlayerTrailer decode(const irr::u8 bytes[ByteSize]);
	//! Writes the record as its little-endian byte image.
	static void encode(const SPlayerTrailer& trailer, irr::u8 bytes[ByteSize]);

	static bool hasMagic(const SPlayerTrailer& trailer) { return trailer.Magic == MagicValue; }
	//! True when the magic's four bytes stand anywhere in bytes at or after from (where
	//! a trailer cut short still shows it).
	static bool containsMagic(const irr::u8* bytes, irr::u32 count, irr::u32 from);
	//! The driver byte sign-extended, as the device creation sees it.
	static irr::s32 getDriverType(const SPlayerTrailer& trailer)
	{
		return (irr::s32)(irr::s8)trailer.DriverType;
	}
};
