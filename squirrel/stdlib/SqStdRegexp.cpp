// C entry points over the regular expression engine, for hosts.
#include "CSqRegexp.h"
#include "tsqstd.h"

#include <cstring>
#include <new>

// The engine plus the subject of its last match, so groups can be returned as
// pointers into the caller's text.
struct TsqRex
{
	// The pattern length comes from strlen, so a pattern ends at its first NUL. Subject stays null
	// until the first match or search.
	explicit TsqRex(const char* pattern) : Engine(pattern, (int)strlen(pattern)), Subject(nullptr)
	{
	}

	CSqRegexp Engine;
	const char* Subject;
};

TsqRex* tsqstd_rex_compile(const char* pattern, const char** error)
{
	// Allocation uses nothrow, so an out-of-memory failure is returned through error instead of
	// throwing past the C interface.
	TsqRex* rex = new (std::nothrow) TsqRex(pattern ? pattern : "");
	if (!rex)
	{
		if (error)
			*error = "out of memory";
		return nullptr;
	}
	if (!rex->Engine.isValid())
	{
		if (error)
			*error = rex->Engine.getError();
		delete rex;
		return nullptr;
	}
	return rex;
}

void tsqstd_rex_free(TsqRex* rex)
{
	delete rex;
}

TsqBool tsqstd_rex_match(TsqRex* rex, const char* text)
{
	// Subject is recorded so that tsqstd_rex_get_subexp can turn the engine's offsets into
	// pointers into this text.
	rex->Subject = text;
	return rex->Engine.match(text, (int)strlen(text)) == CSqRegexp::ER_MATCH;
}

TsqBool tsqstd_rex_search_range(TsqRex* rex, const char* textbegin, const char* textend,
                                const char** outbegin, const char** outend)
{
	rex->Subject = textbegin;
	// Searches from offset 0 of the range. Capture 0 is the whole match, and its offsets are
	// relative to textbegin.
	if (rex->Engine.search(textbegin, (int)(textend - textbegin), 0) != CSqRegexp::ER_MATCH)
		return TSQ_FALSE;
	CSqRegexp::SCapture whole = rex->Engine.getCapture(0);
	if (outbegin)
		*outbegin = textbegin + whole.begin;
	if (outend)
		*outend = textbegin + whole.end;
	return TSQ_TRUE;
}

TsqBool tsqstd_rex_search(TsqRex* rex, const char* text, const char** outbegin, const char** outend)
{
	return tsqstd_rex_search_range(rex, text, text + strlen(text), outbegin, outend);
}

TsqInteger tsqstd_rex_get_subexp_count(TsqRex* rex)
{
	return rex->Engine.getGroupCount();
}

TsqBool tsqstd_rex_get_subexp(TsqRex* rex, TsqInteger n, TsqRexMatch* match)
{
	// Rejects a group index out of range and any call made before a match or search. An unmatched
	// group gives a null begin and a length of 0.
	if (n < 0 || n >= rex->Engine.getGroupCount() || !rex->Subject)
		return TSQ_FALSE;
	CSqRegexp::SCapture c = rex->Engine.getCapture(n);
	match->begin = c.begin < 0 ? nullptr : rex->Subject + c.begin;
	match->len = c.begin < 0 ? 0 : c.end - c.begin;
	return TSQ_TRUE;
}
