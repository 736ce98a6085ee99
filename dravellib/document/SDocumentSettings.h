#pragma once

#include <irrlicht.h>

//! The document's settings record. The player shows the caption as the window caption;
//! every other value is kept only so that a document keeps what its author set. Those
//! values are named after the sub-record that carries them.
struct SDocumentSettings
{
	irr::s32 FirstWord = 1;
	irr::core::stringc Caption;

	//! Sub-record 21: seven integers and four flags.
	irr::s32 Ints21[7] = {640, 480, 4, 16, 0, 16, 0};
	bool Flags21[4] = {false, false, false, false};

	//! Sub-record 22: five integers; when the last one has any of its three lowest bits
	//! set, a texture reference follows, kept as the name of the texture it resolved to.
	irr::s32 Ints22[5] = {512, 420, 40, 1, 0};
	irr::core::stringc TextureName22;

	//! Sub-record 35: five integers, a text and one more integer.
	irr::s32 Ints35[5] = {640, 480, 40, 1, 0};
	irr::core::stringc Text35;
	irr::s32 LastInt35 = 0;

	//! Sub-record 36: seven integers and four flags.
	irr::s32 Ints36[7] = {640, 480, 5, 16, 0, 16, 0};
	bool Flags36[4] = {false, false, false, false};

	//! True when sub-record 22 carries a texture reference.
	bool hasTexture22() const { return (Ints22[4] & 7) != 0; }
};
