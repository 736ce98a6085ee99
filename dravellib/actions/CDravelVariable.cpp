#include "CDravelVariable.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

using namespace irr;

namespace
{
bool isDigit(c8 c)
{
	return c >= '0' && c <= '9';
}

bool isBlank(c8 c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}
} // namespace

CDravelVariable::CDravelVariable() : Type(TypeInt), IntValue(0), FloatValue(0.f) {}

void CDravelVariable::copyFrom(ITNVariable* other)
{
	if (!other || other == this)
		return;
	if (CDravelVariable* same = dynamic_cast<CDravelVariable*>(other))
	{
		Type = same->Type;
		StringValue = same->StringValue;
		IntValue = same->IntValue;
		FloatValue = same->FloatValue;
		return;
	}
	// Another implementation shows its values only through the conversions: take the
	// value of its own kind.
	if (other->isString())
		setValueAsString(other->getValueAsString());
	else if (other->isFloat())
		setValueAsFloat(other->getValueAsFloat());
	else
		setValueAsInt(other->getValueAsInt());
}

const c8* CDravelVariable::getValueAsString()
{
	if (Type == TypeInt)
	{
		c8 text[16];
		snprintf(text, sizeof(text), "%d", IntValue);
		StringValue = text;
	}
	else if (Type == TypeFloat)
		StringValue = floatToText(FloatValue);
	return StringValue.c_str();
}

s32 CDravelVariable::getValueAsInt() const
{
	switch (Type)
	{
	case TypeString:
		return textToInt(StringValue.c_str());
	case TypeFloat:
		return floatToInt(FloatValue);
	default:
		return IntValue;
	}
}

f32 CDravelVariable::getValueAsFloat() const
{
	switch (Type)
	{
	case TypeString:
		return textToFloat(StringValue.c_str());
	case TypeFloat:
		return FloatValue;
	default:
		return (f32)IntValue;
	}
}

void CDravelVariable::setValueAsString(const c8* value)
{
	Type = TypeString;
	StringValue = value ? value : "";
}

void CDravelVariable::setValueAsInt(s32 value)
{
	Type = TypeInt;
	IntValue = value;
}

void CDravelVariable::setValueAsFloat(f32 value)
{
	Type = TypeFloat;
	FloatValue = value;
}

void CDravelVariable::setName(const c8* name)
{
	Name = name ? name : "";
}

s32 CDravelVariable::textToInt(const c8* text)
{
	if (!text)
		return 0;
	while (isBlank(*text))
		++text;
	const bool negative = *text == '-';
	if (*text == '-' || *text == '+')
		++text;
	// Digits beyond the s32 range no longer change the result: it saturates.
	s64 value = 0;
	for (; isDigit(*text); ++text)
	{
		if (value <= (s64)INT_MAX + 1)
			value = value * 10 + (*text - '0');
	}
	if (negative)
		value = -value;
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return (s32)value;
}

f32 CDravelVariable::textToFloat(const c8* text)
{
	if (!text)
		return 0.f;
	const bool negative = *text == '-';
	if (negative)
		++text;

	// Up to 18 significant digits are kept exactly; further digits of the whole part
	// only scale, further fraction digits are dropped. The result is rounded once.
	const u64 keepLimit = 100000000000000000ull;
	u64 mantissa = 0;
	s64 exponent = 0;
	for (; isDigit(*text); ++text)
	{
		if (mantissa < keepLimit)
			mantissa = mantissa * 10 + (u64)(*text - '0');
		else
			++exponent;
	}
	if (*text == '.')
	{
		for (++text; isDigit(*text); ++text)
		{
			if (mantissa < keepLimit)
			{
				mantissa = mantissa * 10 + (u64)(*text - '0');
				--exponent;
			}
		}
	}
	if (*text == 'e' || *text == 'E')
	{
		++text;
		const bool negativeExponent = *text == '-';
		if (*text == '-' || *text == '+')
			++text;
		s64 written = 0;
		for (; isDigit(*text); ++text)
		{
			if (written < 100000)
				written = written * 10 + (*text - '0');
		}
		exponent += negativeExponent ? -written : written;
	}

	f32 result = 0.f;
	if (mantissa != 0)
	{
		// Far outside the float range either way: clamp before the power is taken.
		const double power = (double)(exponent < -400 ? -400 : (exponent > 400 ? 400 : exponent));
		const double value = (double)mantissa * std::pow(10.0, power);
		result = value > (double)FLT_MAX ? INFINITY : (f32)value;
	}
	return negative ? -result : result;
}

core::stringc CDravelVariable::floatToText(f32 value)
{
	// Formatted without the C runtime's locale: the player sets the user's locale, whose
	// decimal mark may be a comma, and the text is the same everywhere.
	const f32 fraction = std::fmod(value, 1.f);
	if (fraction >= -0.000001f && fraction <= 0.000001f)
	{
		if (std::fabs(value) < 2147483648.f)
			return core::stringc((s32)value);
		char text[64];
		const std::to_chars_result end = std::to_chars(
		    text, text + sizeof(text), (double)std::trunc(value), std::chars_format::fixed, 0);
		return core::stringc(text, (u32)(end.ptr - text));
	}
	if (std::isnan(value))
		return std::signbit(value) ? "-nan" : "nan";
	if (std::isinf(value))
		return value < 0.f ? "-inf" : "inf";
	// Six digits after the point, rounded like printf's "%f".
	char text[64];
	const std::to_chars_result end =
	    std::to_chars(text, text + sizeof(text), (double)value, std::chars_format::fixed, 6);
	return core::stringc(text, (u32)(end.ptr - text));
}

s32 CDravelVariable::floatToInt(f32 value)
{
	if (std::isnan(value))
		return 0;
	if (value >= 2147483647.f)
		return INT_MAX;
	if (value <= -2147483648.f)
		return INT_MIN;
	return (s32)value;
}
