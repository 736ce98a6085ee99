// String globals: format, strip, lstrip, rstrip, split and the `regexp` class.
#include "SqStdUtil.h"

#include "CSqRegexp.h"
#include "tsqstd.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace
{

// Only the address matters: it is the type tag that thisRegexp uses to accept only regexp
// instances.
char RegexpTag;

// Directive limits: at most two digits of width and of precision.
const int MaxFormatDigits = 2;

// The length comes from tsq_get_size, so embedded NULs are counted. The function fails for a
// non-string or a negative size.
bool stringArg(TsqVM* v, TsqInteger idx, const char*& text, TsqInteger& length)
{
	if (TSQ_FAILED(tsq_get_string(v, idx, &text)))
		return false;
	length = tsq_get_size(v, idx);
	return length >= 0;
}

// One parsed %-directive.
struct SDirective
{
	// Each flag character is kept once, in the order it first appears.
	std::string flags;
	// -1 means no width was given; the same holds for precision.
	int width;
	int precision;
	char conversion;
};

// Parses the directive after '%' at fmt[i]; returns the error text or null.
const char* parseDirective(const char* fmt, TsqInteger length, TsqInteger& i, SDirective& d)
{
	d.width = -1;
	d.precision = -1;
	// The fmt[i] != 0 test is needed because strchr would match the terminator for an embedded
	// NUL.
	while (i < length && strchr("-+ #0", fmt[i]) && fmt[i] != 0)
	{
		if (d.flags.find(fmt[i]) == std::string::npos)
			d.flags += fmt[i];
		++i;
	}
	int digits = 0;
	// At most two digits: "%12d" gives a width of 12, and "%123d" raises "width format too long".
	while (i < length && isdigit((unsigned char)fmt[i]))
	{
		if (++digits > MaxFormatDigits)
			return "width format too long";
		d.width = (d.width < 0 ? 0 : d.width * 10) + (fmt[i++] - '0');
	}
	if (i < length && fmt[i] == '.')
	{
		++i;
		// A '.' with no digits after it means precision 0, as in C.
		d.precision = 0;
		digits = 0;
		while (i < length && isdigit((unsigned char)fmt[i]))
		{
			if (++digits > MaxFormatDigits)
				return "precision format too long";
			d.precision = d.precision * 10 + (fmt[i++] - '0');
		}
	}
	// A format that ends before its conversion letter, such as "%5", raises "invalid format".
	if (i >= length)
		return "invalid format";
	d.conversion = fmt[i++];
	return nullptr;
}

// The C format of a numeric directive, e.g. "%-08.3f".
std::string cFormat(const SDirective& d)
{
	// Rebuilds the directive in C syntax. For example flags "-0", width 8, precision 3 and 'f'
	// give "%-08.3f".
	std::string f = "%" + d.flags;
	if (d.width >= 0)
		f += std::to_string(d.width);
	if (d.precision >= 0)
		f += "." + std::to_string(d.precision);
	f += d.conversion;
	return f;
}

void appendPrinted(std::string& out, const std::string& format, int value)
{
	char buffer[256];
	// If the output would not fit, only its first 255 characters are kept. Encoding errors, for
	// which snprintf returns a negative count, append nothing.
	int n = snprintf(buffer, sizeof(buffer), format.c_str(), value);
	if (n > 0)
		out.append(buffer, n < (int)sizeof(buffer) ? (size_t)n : sizeof(buffer) - 1);
}

void appendPrinted(std::string& out, const std::string& format, double value)
{
	// large floats with a long precision need more than a line
	char buffer[512];
	int n = snprintf(buffer, sizeof(buffer), format.c_str(), value);
	if (n > 0)
		out.append(buffer, n < (int)sizeof(buffer) ? (size_t)n : sizeof(buffer) - 1);
}

// Precision cuts the text and width pads it with spaces, on the right when '-' is given. For
// example "%-6.2s" of "hello" gives "he" followed by four spaces.
void appendString(std::string& out, const SDirective& d, const char* text, TsqInteger length)
{
	if (d.precision >= 0 && d.precision < length)
		length = d.precision;
	int padding = d.width > length ? d.width - (int)length : 0;
	bool left = d.flags.find('-') != std::string::npos;
	if (!left)
		out.append((size_t)padding, ' ');
	out.append(text, (size_t)length);
	if (left)
		out.append((size_t)padding, ' ');
}

// Appends one converted argument; returns the error text or null.
const char* appendArgument(TsqVM* v, TsqInteger arg, const SDirective& d, std::string& out)
{
	TsqType type = tsq_get_type(v, arg);
	switch (d.conversion)
	{
	case 'd':
	case 'i':
	case 'c':
	case 'o':
	case 'u':
	case 'x':
	case 'X':
	{
		// A float is accepted here, read through tsq_get_integer, and then narrowed to int for the
		// C conversion.
		if (type != TSQ_INTEGER && type != TSQ_FLOAT)
			return "integer expected for the specified format";
		TsqInteger value = 0;
		tsq_get_integer(v, arg, &value);
		appendPrinted(out, cFormat(d), (int)value);
		return nullptr;
	}
	case 'f':
	case 'e':
	case 'E':
	case 'g':
	case 'G':
	{
		if (type != TSQ_INTEGER && type != TSQ_FLOAT)
			return "float expected for the specified format";
		TsqFloat value = 0;
		tsq_get_float(v, arg, &value);
		appendPrinted(out, cFormat(d), (double)value);
		return nullptr;
	}
	case 's':
	{
		const char* text;
		TsqInteger length;
		// Only real strings are accepted; other types are not converted.
		if (type != TSQ_STRING || !stringArg(v, arg, text, length))
			return "string expected for the specified format";
		appendString(out, d, text, length);
		return nullptr;
	}
	default:
		return "invalid format";
	}
}

// The formatted text is in the VM scratchpad, and pushing it copies it into a script string.
TsqInteger str_format(TsqVM* v)
{
	TsqInteger length = 0;
	char* out = nullptr;
	if (TSQ_FAILED(tsqstd_format(v, 2, &length, &out)))
		return TSQ_ERROR;
	tsq_push_string(v, out, length);
	return 1;
}

bool isSpace(char c)
{
	return isspace((unsigned char)c) != 0;
}

// Whitespace is what isspace accepts in the current C locale. For example "  a b  " becomes "a b",
// and a string of only spaces becomes empty.
TsqInteger stripString(TsqVM* v, bool leading, bool trailing)
{
	const char* text;
	TsqInteger length;
	if (!stringArg(v, 2, text, length))
		return tsq_throw_error(v, "string expected");
	TsqInteger begin = 0, end = length;
	while (leading && begin < end && isSpace(text[begin]))
		++begin;
	while (trailing && end > begin && isSpace(text[end - 1]))
		--end;
	tsq_push_string(v, text + begin, end - begin);
	return 1;
}

TsqInteger str_strip(TsqVM* v)
{
	return stripString(v, true, true);
}
TsqInteger str_lstrip(TsqVM* v)
{
	return stripString(v, true, false);
}
TsqInteger str_rstrip(TsqVM* v)
{
	return stripString(v, false, true);
}

// Splits at every separator character; empty fields are dropped.
TsqInteger str_split(TsqVM* v)
{
	const char* text;
	const char* separators;
	TsqInteger length, separatorCount;
	if (!stringArg(v, 2, text, length) || !stringArg(v, 3, separators, separatorCount))
		return tsq_throw_error(v, "string expected");
	if (separatorCount == 0)
		return tsq_throw_error(v, "empty separators string");
	// A 256-entry lookup table turns each separator test into a single index by byte value.
	bool isSeparator[256] = {};
	for (TsqInteger i = 0; i < separatorCount; ++i)
		isSeparator[(unsigned char)separators[i]] = true;
	tsq_new_array(v, 0);
	TsqInteger start = 0;
	// The pass at i == length closes the last field. For example "a,,b," split on "," gives ["a",
	// "b"].
	for (TsqInteger i = 0; i <= length; ++i)
	{
		if (i < length && !isSeparator[(unsigned char)text[i]])
			continue;
		if (i > start)
		{
			tsq_push_string(v, text + start, i - start);
			tsq_array_append(v, -2);
		}
		start = i + 1;
	}
	return 1;
}

// ---- regexp -------------------------------------------------------------------

CSqRegexp* thisRegexp(TsqVM* v)
{
	// Returns null for a non-regexp value. The user pointer is also null on an instance whose
	// constructor has not run yet.
	void* p = nullptr;
	if (TSQ_FAILED(tsq_get_instance_up(v, 1, &p, &RegexpTag)))
		return nullptr;
	return (CSqRegexp*)p;
}

// Installed as the release hook, so the engine is deleted when the instance is freed.
TsqInteger releaseRegexp(void* p, TsqInteger)
{
	delete (CSqRegexp*)p;
	return 1;
}

TsqInteger rex_constructor(TsqVM* v)
{
	const char* pattern;
	TsqInteger length;
	if (!stringArg(v, 2, pattern, length))
		return tsq_throw_error(v, "string expected");
	CSqRegexp* rex;
	try
	{
		rex = new CSqRegexp(pattern, length);
	}
	catch (const std::bad_alloc&)
	{
		return tsq_throw_error(v, "out of memory");
	}
	if (!rex->isValid())
	{
		const char* message = rex->getError();
		delete rex;
		return tsq_throw_error(v, message);
	}
	// A constructor called again on the same instance frees the earlier engine before storing the
	// new one. On the first call this deletes null, which does nothing.
	delete thisRegexp(v);
	tsq_set_instance_up(v, 1, rex);
	tsq_set_release_hook(v, 1, releaseRegexp);
	return 0;
}

// Leaves a table {begin, end} on top of the stack.
void pushRange(TsqVM* v, int begin, int end)
{
	tsq_new_table(v);
	tsq_push_string(v, "begin", -1);
	tsq_push_integer(v, begin);
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_push_string(v, "end", -1);
	tsq_push_integer(v, end);
	tsq_new_slot(v, -3, TSQ_FALSE);
}

// Runs a search for search() and capture(); returns 1 on a match, 0 when
// there is none, or a negative value after raising an error.
TsqInteger runSearch(TsqVM* v, CSqRegexp*& rex)
{
	// The optional third argument gives the start offset, 0 by default. A return of 0 makes the
	// script call yield null.
	rex = thisRegexp(v);
	if (!rex)
		return tsq_throw_error(v, "invalid regexp");
	const char* subject;
	TsqInteger length;
	if (!stringArg(v, 2, subject, length))
		return tsq_throw_error(v, "string expected");
	TsqInteger start = 0;
	if (tsq_get_top(v) > 2)
		tsq_get_integer(v, 3, &start);
	CSqRegexp::EResult result;
	try
	{
		result = rex->search(subject, length, start);
	}
	catch (const std::bad_alloc&)
	{
		return tsq_throw_error(v, "out of memory");
	}
	if (result == CSqRegexp::ER_TOO_COMPLEX)
		return tsq_throw_error(v, "regexp too complex for this subject");
	return result == CSqRegexp::ER_MATCH ? 1 : 0;
}

TsqInteger rex_search(TsqVM* v)
{
	CSqRegexp* rex;
	TsqInteger found = runSearch(v, rex);
	// No match returns no value, and a negative result passes the raised error on.
	if (found <= 0)
		return found;
	CSqRegexp::SCapture whole = rex->getCapture(0);
	pushRange(v, whole.begin, whole.end);
	return 1;
}

TsqInteger rex_capture(TsqVM* v)
{
	CSqRegexp* rex;
	TsqInteger found = runSearch(v, rex);
	if (found <= 0)
		return found;
	tsq_new_array(v, 0);
	// One range per group, group 0 being the whole match. A group that took no part in the match
	// is reported as {begin = 0, end = 0}.
	for (int i = 0; i < rex->getGroupCount(); ++i)
	{
		CSqRegexp::SCapture c = rex->getCapture(i);
		if (c.begin < 0)
			pushRange(v, 0, 0);
		else
			pushRange(v, c.begin, c.end);
		tsq_array_append(v, -2);
	}
	return 1;
}

TsqInteger rex_match(TsqVM* v)
{
	CSqRegexp* rex = thisRegexp(v);
	if (!rex)
		return tsq_throw_error(v, "invalid regexp");
	const char* subject;
	TsqInteger length;
	if (!stringArg(v, 2, subject, length))
		return tsq_throw_error(v, "string expected");
	CSqRegexp::EResult result;
	try
	{
		result = rex->match(subject, length);
	}
	catch (const std::bad_alloc&)
	{
		return tsq_throw_error(v, "out of memory");
	}
	if (result == CSqRegexp::ER_TOO_COMPLEX)
		return tsq_throw_error(v, "regexp too complex for this subject");
	// Only ER_MATCH gives true; any other result except ER_TOO_COMPLEX gives false.
	tsq_push_bool(v, result == CSqRegexp::ER_MATCH);
	return 1;
}

TsqInteger rex_subexpcount(TsqVM* v)
{
	CSqRegexp* rex = thisRegexp(v);
	if (!rex)
		return tsq_throw_error(v, "invalid regexp");
	tsq_push_integer(v, rex->getGroupCount());
	return 1;
}

TsqInteger rex_typeof(TsqVM* v)
{
	tsq_push_string(v, "regexp", -1);
	return 1;
}

// The -2 counts of search and capture make the start offset optional.
const TsqRegFunction RegexpMethods[] = {{"constructor", rex_constructor, 2, "xs"},
                                        {"match", rex_match, 2, "xs"},
                                        {"search", rex_search, -2, "xsn"},
                                        {"capture", rex_capture, -2, "xsn"},
                                        {"subexpcount", rex_subexpcount, 1, "x"},
                                        {"_typeof", rex_typeof, 1, "x"},
                                        {nullptr, nullptr, 0, nullptr}};

const TsqRegFunction StringGlobals[] = {
    {"format", str_format, -2, ".s"}, {"strip", str_strip, 2, ".s"},
    {"lstrip", str_lstrip, 2, ".s"},  {"rstrip", str_rstrip, 2, ".s"},
    {"split", str_split, 3, ".ss"},   {nullptr, nullptr, 0, nullptr}};

} // namespace

// A negative fmtidx is made absolute: with 4 values on the stack, -1 becomes 4. Arguments are
// consumed in order after the format, and any extra ones are ignored.
TsqResult tsqstd_format(TsqVM* v, TsqInteger fmtidx, TsqInteger* len, char** out)
{
	const char* fmt;
	TsqInteger length;
	TsqInteger top = tsq_get_top(v);
	if (fmtidx < 0)
		fmtidx += top + 1;
	if (!stringArg(v, fmtidx, fmt, length))
		return tsq_throw_error(v, "string expected for the format");
	TsqInteger arg = fmtidx + 1;
	std::string result;
	TsqInteger i = 0;
	while (i < length)
	{
		if (fmt[i] != '%')
		{
			result += fmt[i++];
			continue;
		}
		// "%%" gives a literal percent sign. A lone '%' at the end goes to parseDirective, which
		// raises "invalid format".
		if (i + 1 < length && fmt[i + 1] == '%')
		{
			result += '%';
			i += 2;
			continue;
		}
		++i;
		SDirective d;
		const char* error = parseDirective(fmt, length, i, d);
		if (error)
			return tsq_throw_error(v, error);
		// Every directive needs its own argument on the stack.
		if (arg > top)
			return tsq_throw_error(v, "not enough paramters for the given format string");
		error = appendArgument(v, arg, d, result);
		if (error)
			return tsq_throw_error(v, error);
		++arg;
	}
	// One byte more than the text is requested for the terminator. The returned length excludes
	// it.
	char* pad = tsq_get_scratchpad(v, (TsqInteger)result.size() + 1);
	if (!pad)
		return tsq_throw_error(v, "out of memory");
	memcpy(pad, result.data(), result.size());
	pad[result.size()] = 0;
	*len = (TsqInteger)result.size();
	*out = pad;
	return TSQ_OK;
}

// Adds the globals and the regexp class to the table on top of the stack. The tag set here is what
// thisRegexp checks.
void tsqstd_register_stringlib(TsqVM* v)
{
	sqstd::addFunctions(v, StringGlobals);
	tsq_push_string(v, "regexp", -1);
	tsq_new_class(v, TSQ_FALSE);
	tsq_set_type_tag(v, -1, &RegexpTag);
	sqstd::addFunctions(v, RegexpMethods);
	tsq_new_slot(v, -3, TSQ_FALSE);
}
