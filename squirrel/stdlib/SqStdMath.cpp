// Math globals. Floating-point functions compute at the VM's float precision
// and always return floats; abs returns an integer.
#include "SqStdUtil.h"

#include "tsqstd.h"

#include <cmath>

namespace
{

// Deterministic generator with a 15-bit range, seeded by srand; shared by
// every VM of the process like the C library's generator.
const TsqInteger RandMax = 32767;
// State shared process-wide. It starts at 1, so rand without srand always repeats the same
// sequence.
uint32_t RandState = 1;

TsqFloat floatArg(TsqVM* v, TsqInteger idx)
{
	TsqFloat f = 0;
	tsq_get_float(v, idx, &f);
	return f;
}

// Takes a float, so every result is narrowed to single precision before it is pushed. For example
// sqrt(2) yields 1.41421354.
TsqInteger pushFloat(TsqVM* v, float f)
{
	tsq_push_float(v, f);
	return 1;
}

// Defines math_<name>, which reads argument 2 as a float and returns the expression's value.
#define TSQSTD_UNARY_FLOAT(name, expression)                                                       \
	TsqInteger math_##name(TsqVM* v)                                                               \
	{                                                                                              \
		float x = floatArg(v, 2);                                                                  \
		return pushFloat(v, expression);                                                           \
	}

TSQSTD_UNARY_FLOAT(sqrt, sqrtf(x))
TSQSTD_UNARY_FLOAT(fabs, fabsf(x))
TSQSTD_UNARY_FLOAT(sin, sinf(x))
TSQSTD_UNARY_FLOAT(cos, cosf(x))
TSQSTD_UNARY_FLOAT(tan, tanf(x))
TSQSTD_UNARY_FLOAT(asin, asinf(x))
TSQSTD_UNARY_FLOAT(acos, acosf(x))
TSQSTD_UNARY_FLOAT(atan, atanf(x))
TSQSTD_UNARY_FLOAT(log, logf(x))
TSQSTD_UNARY_FLOAT(log10, log10f(x))
TSQSTD_UNARY_FLOAT(exp, expf(x))
TSQSTD_UNARY_FLOAT(floor, floorf(x))
TSQSTD_UNARY_FLOAT(ceil, ceilf(x))

#undef TSQSTD_UNARY_FLOAT

TsqInteger math_atan2(TsqVM* v)
{
	return pushFloat(v, atan2f(floatArg(v, 2), floatArg(v, 3)));
}

TsqInteger math_pow(TsqVM* v)
{
	return pushFloat(v, powf(floatArg(v, 2), floatArg(v, 3)));
}

// Reads the argument through tsq_get_integer, which the ".n" mask lets be an integer or a float.
TsqInteger math_abs(TsqVM* v)
{
	TsqInteger i = 0;
	tsq_get_integer(v, 2, &i);
	// negate through unsigned arithmetic: the smallest integer maps to itself
	uint32_t magnitude = i < 0 ? 0u - (uint32_t)i : (uint32_t)i;
	tsq_push_integer(v, (TsqInteger)magnitude);
	return 1;
}

TsqInteger math_srand(TsqVM* v)
{
	TsqInteger seed = 0;
	tsq_get_integer(v, 2, &seed);
	RandState = (uint32_t)seed;
	return 0;
}

TsqInteger math_rand(TsqVM* v)
{
	// Linear congruential step modulo 2^32. The result is bits 16 to 30: from the initial state 1
	// the state becomes 2745024, and the first rand() returns 41.
	RandState = RandState * 214013u + 2531011u;
	tsq_push_integer(v, (TsqInteger)((RandState >> 16) & (uint32_t)RandMax));
	return 1;
}

// Registered parameter counts include `this`, so the ".n" entries take one script argument and
// atan2 and pow take two.
const TsqRegFunction MathGlobals[] = {
    {"sqrt", math_sqrt, 2, ".n"},   {"abs", math_abs, 2, ".n"},
    {"fabs", math_fabs, 2, ".n"},   {"sin", math_sin, 2, ".n"},
    {"cos", math_cos, 2, ".n"},     {"tan", math_tan, 2, ".n"},
    {"asin", math_asin, 2, ".n"},   {"acos", math_acos, 2, ".n"},
    {"atan", math_atan, 2, ".n"},   {"atan2", math_atan2, 3, ".nn"},
    {"pow", math_pow, 3, ".nn"},    {"log", math_log, 2, ".n"},
    {"log10", math_log10, 2, ".n"}, {"exp", math_exp, 2, ".n"},
    {"floor", math_floor, 2, ".n"}, {"ceil", math_ceil, 2, ".n"},
    {"srand", math_srand, 2, ".n"}, {"rand", math_rand, 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};

} // namespace

// Adds the globals, then RAND_MAX and PI, to the table on top of the stack.
void tsqstd_register_mathlib(TsqVM* v)
{
	sqstd::addFunctions(v, MathGlobals);
	tsq_push_string(v, "RAND_MAX", -1);
	tsq_push_integer(v, RandMax);
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_push_string(v, "PI", -1);
	// The f suffix stores PI at float precision, the same precision the functions above compute
	// at.
	tsq_push_float(v, 3.14159265358979323846f);
	tsq_new_slot(v, -3, TSQ_FALSE);
}
