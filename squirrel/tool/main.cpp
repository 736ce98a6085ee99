// tenvara-sq: runs a script file with the standard libraries, or reads
// statements interactively when no file is given.
//
// `print` writes its text and a newline to standard output. Compile and
// run-time error reports go to standard error; a failing script makes the
// process exit with status 1.
#include "tsq.h"
#include "tsqstd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

bool g_reportingError = false;
TsqCompileErrorFn g_stdCompileHandler = nullptr;

void printFunc(TsqVM*, const char* fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	if (g_reportingError)
	{
		vfprintf(stderr, fmt, ap);
	}
	else
	{
		vfprintf(stdout, fmt, ap);
		fputc('\n', stdout);
	}
	va_end(ap);
}

// The standard report, written to stderr.
TsqInteger errorHandler(TsqVM* v)
{
	fflush(stdout);
	g_reportingError = true;
	const char* message = "unknown";
	if (tsq_get_top(v) >= 2 && tsq_get_type(v, 2) == TSQ_STRING)
		tsq_get_string(v, 2, &message);
	printFunc(v, "\nAN ERROR HAS OCCURED [%s]\n", message);
	tsqstd_print_callstack(v);
	g_reportingError = false;
	return 0;
}

void compileErrorHandler(TsqVM* v, const char* desc, const char* source, TsqInteger line,
                         TsqInteger column)
{
	fflush(stdout);
	g_reportingError = true;
	if (g_stdCompileHandler)
		g_stdCompileHandler(v, desc, source, line, column);
	else
		fprintf(stderr, "%s line = (%d) column = (%d) : error %s\n", source, line, column, desc);
	g_reportingError = false;
}

void installHandlers(TsqVM* v)
{
	tsqstd_set_error_handlers(v);
	g_stdCompileHandler = tsq_get_compile_error_handler(v);
	tsq_set_compile_error_handler(v, compileErrorHandler);
	tsq_new_closure(v, errorHandler, 0);
	tsq_set_native_closure_name(v, -1, "errorhandler");
	tsq_set_error_handler(v);
}

bool readFile(const char* path, std::string& out)
{
	FILE* f = fopen(path, "rb");
	if (!f)
		return false;
	char buf[65536];
	size_t n;
	while ((n = fread(buf, 1, sizeof buf, f)) > 0)
		out.append(buf, n);
	fclose(f);
	// a UTF-8 byte-order mark is skipped; the bytes after it pass through
	if (out.size() >= 3 && (unsigned char)out[0] == 0xEF && (unsigned char)out[1] == 0xBB &&
	    (unsigned char)out[2] == 0xBF)
		out.erase(0, 3);
	return true;
}

bool runText(TsqVM* v, const std::string& text, const char* source)
{
	TsqInteger top = tsq_get_top(v);
	bool ok = false;
	if (TSQ_SUCCEEDED(
	        tsq_compile_buffer(v, text.data(), (TsqInteger)text.size(), source, TSQ_TRUE)))
	{
		tsq_push_root_table(v);
		ok = TSQ_SUCCEEDED(tsq_call(v, 1, TSQ_FALSE, TSQ_TRUE));
	}
	tsq_set_top(v, top);
	return ok;
}

int interactive(TsqVM* v)
{
	bool tty = isatty(0);
	std::string line;
	for (;;)
	{
		if (tty)
		{
			fputs("sq> ", stdout);
			fflush(stdout);
		}
		line.clear();
		int c;
		while ((c = fgetc(stdin)) != EOF && c != '\n')
			line.push_back((char)c);
		if (c == EOF && line.empty())
			break;
		if (line == "quit" || line == "exit")
			break;
		runText(v, line, "interactive");
		fflush(stdout);
	}
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	TsqVM* v = tsq_open(1024);
	tsq_set_print_func(v, printFunc);
	tsqstd_register_all(v);
	installHandlers(v);
	int status = 0;
	if (argc < 2)
	{
		status = interactive(v);
	}
	else
	{
		std::string text;
		if (!readFile(argv[1], text))
		{
			fprintf(stderr, "tenvara-sq: cannot open '%s'\n", argv[1]);
			status = 1;
		}
		else if (!runText(v, text, argv[1]))
		{
			status = 1;
		}
	}
	fflush(stdout);
	tsq_close(v);
	return status;
}
