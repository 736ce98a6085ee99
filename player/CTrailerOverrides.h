#pragma once

#include "format/SPlayerTrailer.h"

#include <irrString.h>

//! Window settings given on the player's command line for a document file it plays
//! ("--width 800", "--driver=software", ...): the publisher's option names, values and
//! ranges. A setting that is not given keeps the document's own (its trailer's, or the
//! default a publisher gives a bare document).
class CTrailerOverrides
{
public:
	CTrailerOverrides();

	//! True when name is one of the options ("--width", "--height", "--fullscreen",
	//! "--driver", "--bits", "--depth-bits", "--stencil", "--vsync", "--anti-alias").
	static bool isOption(const irr::core::stringc& name);
	//! Records the value of an option; false with a one-line reason when the option is
	//! unknown or its value invalid (the setting then stays as it was).
	bool set(const irr::core::stringc& name, const irr::core::stringc& value,
	         irr::core::stringc& error);
	//! Writes the recorded settings into the trailer.
	void applyTo(SPlayerTrailer& trailer) const;

	//! The option names with their values, for the usage text.
	static const char* describeOptions();

private:
	static const int FieldCount = 9;

	bool IsSet[FieldCount];
	int Values[FieldCount];
};
