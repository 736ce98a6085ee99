/*
 * Parses command-line window options into per-option slots and later writes the ones that were set
 * into a trailer. Options, IsSet and Values share one index, so the table's order defines the
 * slots. applyTo calls each set option's Store in that order.
 */
#include "CTrailerOverrides.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

using namespace irr;

namespace
{
struct SNamedValue
{
	const char* Name;
	int Value;
};

const SNamedValue DriverNames[] = {
    {"null", 0}, {"software", 1}, {"burnings", 2}, {"d3d8", 3}, {"d3d9", 4}, {"opengl", 5}, {0, 0},
};

const SNamedValue SwitchNames[] = {
    {"0", 0},   {"1", 1},     {"off", 0},  {"on", 1}, {"no", 0},
    {"yes", 1}, {"false", 0}, {"true", 1}, {0, 0},
};

//! One option: its name, the values it takes (a name table and/or a number range) and
//! the trailer field it sets.
struct SOption
{
	const char* Name;
	const SNamedValue* Names;
	int Minimum;
	int Maximum;
	// Writes the parsed value into its trailer field. The lambdas capture nothing, so they convert
	// to this plain function pointer.
	void (*Store)(SPlayerTrailer& trailer, int value);
};

// Window sides are limited as the publisher limits them: far above any screen, small
// enough that sizes and pixel counts cannot overflow.
const SOption Options[] = {
    {"--width", 0, 1, 16384, [](SPlayerTrailer& t, int v) { t.WindowWidth = v; }},
    {"--height", 0, 1, 16384, [](SPlayerTrailer& t, int v) { t.WindowHeight = v; }},
    {"--fullscreen", SwitchNames, 1, 0, [](SPlayerTrailer& t, int v) { t.Fullscreen = (u8)v; }},
    {"--driver", DriverNames, 0, 5, [](SPlayerTrailer& t, int v) { t.DriverType = (u8)v; }},
    {"--bits", 0, 1, 32, [](SPlayerTrailer& t, int v) { t.Bits = (u8)v; }},
    {"--depth-bits", 0, 0, 32, [](SPlayerTrailer& t, int v) { t.ZBufferBits = (u8)v; }},
    {"--stencil", SwitchNames, 1, 0, [](SPlayerTrailer& t, int v) { t.Stencilbuffer = (u8)v; }},
    {"--vsync", SwitchNames, 1, 0, [](SPlayerTrailer& t, int v) { t.Vsync = (u8)v; }},
    {"--anti-alias", SwitchNames, 1, 0, [](SPlayerTrailer& t, int v) { t.AntiAlias = (u8)v; }},
};

// Exact, case-sensitive match, so "--Width" gives -1.
int findOption(const core::stringc& name)
{
	for (int i = 0; i < (int)(sizeof(Options) / sizeof(Options[0])); ++i)
		if (name == Options[i].Name)
			return i;
	return -1;
}

bool lookUpName(const SNamedValue* names, const core::stringc& text, int& value)
{
	// The value is lowered first, so "ON" or "OpenGL" match the table. Options with a null Names
	// table never match here.
	core::stringc lower = text;
	lower.make_lower();
	for (const SNamedValue* entry = names; entry && entry->Name; ++entry)
		if (lower == entry->Name)
		{
			value = entry->Value;
			return true;
		}
	return false;
}

//! Plain decimal digits within [minimum, maximum]; no sign, no spaces, no suffix.
bool parseNumber(const core::stringc& text, int minimum, int maximum, int& value)
{
	// Switch options carry Minimum 1 and Maximum 0, so any number is refused here and only their
	// named values, "0" and "1" among them, are accepted.
	if (text.empty() || minimum > maximum)
		return false;
	for (u32 i = 0; i < text.size(); ++i)
		if (!isdigit((unsigned char)text[i]))
			return false;
	// strtol reports overflow only through errno, so errno is cleared first.
	// "99999999999999999999" passes the digit check but sets ERANGE and is refused.
	errno = 0;
	const long parsed = strtol(text.c_str(), 0, 10);
	if (errno != 0 || parsed < minimum || parsed > maximum)
		return false;
	value = (int)parsed;
	return true;
}
} // namespace

CTrailerOverrides::CTrailerOverrides()
{
	static_assert(sizeof(Options) / sizeof(Options[0]) == FieldCount, "one value per option");
	for (int i = 0; i < FieldCount; ++i)
	{
		IsSet[i] = false;
		Values[i] = 0;
	}
}

bool CTrailerOverrides::isOption(const core::stringc& name)
{
	return findOption(name) >= 0;
}

bool CTrailerOverrides::set(const core::stringc& name, const core::stringc& value,
                            core::stringc& error)
{
	const int index = findOption(name);
	if (index < 0)
	{
		error = core::stringc("unknown option ") + name;
		return false;
	}
	const SOption& option = Options[index];
	int parsed = 0;
	// Names are tried first: "--driver 5" misses DriverNames, then parses within 0 to 5 to the
	// same value as "opengl".
	if (!lookUpName(option.Names, value, parsed) &&
	    !parseNumber(value, option.Minimum, option.Maximum, parsed))
	{
		error = core::stringc("invalid value for ") + name + ": '" + value + "'";
		return false;
	}
	// A repeated option overwrites its earlier value, so the last one given counts.
	IsSet[index] = true;
	Values[index] = parsed;
	return true;
}

void CTrailerOverrides::applyTo(SPlayerTrailer& trailer) const
{
	for (int i = 0; i < FieldCount; ++i)
		if (IsSet[i])
			Options[i].Store(trailer, Values[i]);
}

const char* CTrailerOverrides::describeOptions()
{
	return "  --width N, --height N   window size in pixels, 1 to 16384\n"
	       "  --fullscreen B          on/off (also 1/0, yes/no, true/false)\n"
	       "  --driver D              0 null, 1 software, 2 burnings, 5 opengl (name or number)\n"
	       "  --bits N                colour bits per pixel, 1 to 32\n"
	       "  --depth-bits N          depth buffer bits, 0 to 32\n"
	       "  --stencil B, --vsync B, --anti-alias B\n";
}
