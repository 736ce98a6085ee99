#pragma once

#include <irrTypes.h>

//! The 48 bytes at the very end of a published player: where the document lies inside
//! the executable and how the window and device are to be set up. Little-endian, no
//! padding; CPlayerTrailer converts between this record and its bytes.
struct SPlayerTrailer
{
	irr::u32 Magic;
	irr::u32 DocumentOffset;
	irr::u32 DocumentSize;
	irr::s32 WindowWidth;
	irr::s32 WindowHeight;
	irr::u32 Reserved1;
	irr::u8 Fullscreen;
	//! Engine driver type; the player reads it as a signed byte.
	irr::u8 DriverType;
	irr::u8 Stencilbuffer;
	irr::u8 Vsync;
	irr::u8 ZBufferBits;
	irr::u8 Bits;
	irr::u8 AntiAlias;
	irr::u8 Reserved2;
	irr::u8 Reserved3[16];
};

static_assert(sizeof(SPlayerTrailer) == 48, "the trailer record is exactly 48 bytes");
