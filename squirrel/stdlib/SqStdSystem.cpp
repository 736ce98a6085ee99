// System globals: environment, shell commands, clocks, dates and file
// removal/renaming. Hosts that run untrusted scripts leave this library out.
#include "SqStdUtil.h"

#include "tsqstd.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{

// If the fetch leaves s unset, as for a non-string argument, the caller gets an empty string
// instead of an indeterminate pointer.
const char* stringArg(TsqVM* v, TsqInteger idx)
{
	const char* s = "";
	tsq_get_string(v, idx, &s);
	return s;
}

// Returning 0 pushes nothing, so an unset variable gives the script call no return value.
TsqInteger sys_getenv(TsqVM* v)
{
	const char* value = getenv(stringArg(v, 2));
	if (!value)
		return 0;
	tsq_push_string(v, value, -1);
	return 1;
}

TsqInteger sys_system(TsqVM* v)
{
	// The host's status value from system() is passed back as an integer, unchanged.
	tsq_push_integer(v, system(stringArg(v, 2)));
	return 1;
}

TsqInteger sys_clock(TsqVM* v)
{
	// Dividing the tick count by CLOCKS_PER_SEC gives processor seconds: for example, 2500000
	// ticks at 1000000 per second gives 2.5.
	tsq_push_float(v, (TsqFloat)((double)clock() / CLOCKS_PER_SEC));
	return 1;
}

TsqInteger sys_time(TsqVM* v)
{
	tsq_push_integer(v, (TsqInteger)time(nullptr));
	return 1;
}

TsqInteger sys_remove(TsqVM* v)
{
	// A failure raises a script error. Success returns nothing.
	if (remove(stringArg(v, 2)) != 0)
		return tsq_throw_error(v, "remove() failed");
	return 0;
}

TsqInteger sys_rename(TsqVM* v)
{
	if (rename(stringArg(v, 2), stringArg(v, 3)) != 0)
		return tsq_throw_error(v, "rename() failed");
	return 0;
}

// The table must be on top before the call. Once the key and value are pushed, it sits at -3.
void setIntegerSlot(TsqVM* v, const char* name, int value)
{
	tsq_push_string(v, name, -1);
	tsq_push_integer(v, value);
	tsq_new_slot(v, -3, TSQ_FALSE);
}

// Arguments are an optional time and an optional format, 'u' for UTC or 'l' (the default) for
// local time. For example, date(0, 'u') gives year 1970, month 0, day 1, wday 4, yday 0.
TsqInteger sys_date(TsqVM* v)
{
	time_t t = time(nullptr);
	TsqInteger top = tsq_get_top(v);
	// Index 1 holds the receiver, so a top above 1 means a time was given.
	if (top > 1)
	{
		TsqInteger given = 0;
		tsq_get_integer(v, 2, &given);
		t = (time_t)given;
	}
	TsqInteger format = 'l';
	if (top > 2)
		tsq_get_integer(v, 3, &format);
	struct tm parts;
	bool ok;
	if (format == 'u')
		ok = gmtime_r(&t, &parts) != nullptr;
	else if (format == 'l')
		ok = localtime_r(&t, &parts) != nullptr;
	else
		return tsq_throw_error(v, "invalid format");
	if (!ok)
		return tsq_throw_error(v, "crt api failure");
	tsq_new_table(v);
	setIntegerSlot(v, "sec", parts.tm_sec);
	setIntegerSlot(v, "min", parts.tm_min);
	setIntegerSlot(v, "hour", parts.tm_hour);
	setIntegerSlot(v, "day", parts.tm_mday);
	// Only month keeps the 0-based tm_mon; year is shifted to the calendar year.
	setIntegerSlot(v, "month", parts.tm_mon);
	setIntegerSlot(v, "year", parts.tm_year + 1900);
	setIntegerSlot(v, "wday", parts.tm_wday);
	setIntegerSlot(v, "yday", parts.tm_yday);
	return 1;
}

// Parameter counts include the receiver at index 1, matching stringArg(v, 2) for the first script
// argument. The null row ends the list for addFunctions.
const TsqRegFunction SystemGlobals[] = {
    {"getenv", sys_getenv, 2, ".s"},  {"system", sys_system, 2, ".s"},
    {"clock", sys_clock, 1, nullptr}, {"time", sys_time, 1, nullptr},
    {"date", sys_date, -1, ".nn"},    {"remove", sys_remove, 2, ".s"},
    {"rename", sys_rename, 3, ".ss"}, {nullptr, nullptr, 0, nullptr}};

} // namespace

void tsqstd_register_systemlib(TsqVM* v)
{
	sqstd::addFunctions(v, SystemGlobals);
}
