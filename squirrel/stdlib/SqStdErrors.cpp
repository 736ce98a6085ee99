// The standard error reports: the run-time handler prints the error, the call
// stack and the locals of the innermost script frames; the compiler handler
// prints one line. Everything goes through the VM's print function, one call
// per line, so hosts that log line by line get one entry per line.
#include "SqStdUtil.h"

#include "tsqstd.h"

#include <cstdio>

namespace
{

// Locals are listed for this many script frames, innermost first.
const int MaxLocalFrames = 9;

const char* upperTypeWord(TsqType type)
{
	switch (type)
	{
	case TSQ_TABLE:
		return "TABLE";
	case TSQ_ARRAY:
		return "ARRAY";
	case TSQ_CLOSURE:
		return "CLOSURE";
	case TSQ_NATIVECLOSURE:
		return "NATIVECLOSURE";
	case TSQ_GENERATOR:
		return "GENERATOR";
	case TSQ_USERDATA:
		return "USERDATA";
	case TSQ_USERPOINTER:
		return "USERPOINTER";
	case TSQ_THREAD:
		return "THREAD";
	case TSQ_CLASS:
		return "CLASS";
	case TSQ_INSTANCE:
		return "INSTANCE";
	case TSQ_WEAKREF:
		return "WEAKREF";
	default:
		return "UNKNOWN";
	}
}

// Prints "[name] value" for the value on top of the stack.
void printLocal(TsqVM* v, TsqPrintFn print, const char* name)
{
	TsqType type = tsq_get_type(v, -1);
	switch (type)
	{
	case TSQ_NULL:
		print(v, "[%s] NULL\n", name);
		break;
	case TSQ_INTEGER:
	{
		TsqInteger i = 0;
		tsq_get_integer(v, -1, &i);
		print(v, "[%s] %d\n", name, (int)i);
		break;
	}
	case TSQ_FLOAT:
	{
		TsqFloat f = 0;
		tsq_get_float(v, -1, &f);
		print(v, "[%s] %.14g\n", name, (double)f);
		break;
	}
	case TSQ_STRING:
	{
		const char* s = "";
		tsq_get_string(v, -1, &s);
		print(v, "[%s] \"%s\"\n", name, s);
		break;
	}
	case TSQ_BOOL:
	{
		TsqBool b = TSQ_FALSE;
		tsq_get_bool(v, -1, &b);
		print(v, "[%s] %s\n", name, b ? "true" : "false");
		break;
	}
	default:
		print(v, "[%s] %s\n", name, upperTypeWord(type));
		break;
	}
}

TsqInteger runtimeErrorHandler(TsqVM* v)
{
	TsqPrintFn print = tsq_get_print_func(v);
	if (!print)
		return 0;
	const char* message = "unknown";
	if (tsq_get_top(v) >= 2 && tsq_get_type(v, 2) == TSQ_STRING)
		tsq_get_string(v, 2, &message);
	print(v, "\nAN ERROR HAS OCCURED [%s]\n", message);
	tsqstd_print_callstack(v);
	return 0;
}

void compileErrorHandler(TsqVM* v, const char* desc, const char* source, TsqInteger line,
                         TsqInteger column)
{
	TsqPrintFn print = tsq_get_print_func(v);
	if (print)
		print(v, "%s line = (%d) column = (%d) : error %s\n", source ? source : "", (int)line,
		      (int)column, desc ? desc : "");
}

} // namespace

// Level 0 is the native that asks for the report (the error handler itself),
// so the listing starts with its caller. A native function that raised the
// error is not listed: the VM drops its frame before the error is reported.
void tsqstd_print_callstack(TsqVM* v)
{
	TsqPrintFn print = tsq_get_print_func(v);
	if (!print)
		return;
	print(v, "\nCALLSTACK\n");
	TsqStackInfo info;
	for (TsqInteger level = 1; TSQ_SUCCEEDED(tsq_stack_infos(v, level, &info)); ++level)
	{
		print(v, "*FUNCTION [%s()] %s line [%d]\n", info.funcname ? info.funcname : "unknown",
		      info.source ? info.source : "unknown", (int)info.line);
	}
	print(v, "\nLOCALS\n");
	int scriptFrames = 0;
	for (TsqInteger level = 1;
	     scriptFrames < MaxLocalFrames && TSQ_SUCCEEDED(tsq_stack_infos(v, level, &info)); ++level)
	{
		if (info.line < 0)
			continue;
		++scriptFrames;
		const char* name;
		for (TsqUnsigned n = 0; (name = tsq_get_local(v, (TsqUnsigned)level, n)) != nullptr; ++n)
		{
			printLocal(v, print, name);
			tsq_pop(v, 1);
		}
	}
}

void tsqstd_set_error_handlers(TsqVM* v)
{
	tsq_set_compile_error_handler(v, compileErrorHandler);
	tsq_new_closure(v, runtimeErrorHandler, 0);
	tsq_set_native_closure_name(v, -1, "errorhandler");
	tsq_set_error_handler(v);
}
