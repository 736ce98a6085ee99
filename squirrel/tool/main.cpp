// tenvara-sq: runs a script file with the standard libraries, or reads
// statements interactively when no file is given. The arguments after the file are the
// script's varargs and the global array ARGS. "--help" and "--version" as the first
// argument print the usage or the version; "--" before the file lets a file whose name
// begins with "-" be run.
//
// `print` writes its text and a newline to standard output. Compile and
// run-time error reports go to standard error; a failing script makes the
// process exit with status 1.
#include "tsq.h"
#include "tsqstd.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TENVARA_VERSION
#define TENVARA_VERSION "unknown"
#endif

namespace
{

const char Usage[] =
    "Usage: tenvara-sq [FILE [ARGUMENT...]]\n"
    "Runs the script FILE with the standard libraries; the arguments are its varargs and\n"
    "the global array ARGS. Without FILE, reads statements from standard input.\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "  --          the next argument is FILE, even when it begins with \"-\"\n";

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

// A compile error found at the end of the text means the statement goes on in the next
// line. Compiling probes with reports held back; they are printed only for real errors.
struct SProbe
{
	bool active = false;
	bool failed = false;
	std::string desc, source;
	TsqInteger line = 0, column = 0;
} g_probe;

void compileErrorHandler(TsqVM* v, const char* desc, const char* source, TsqInteger line,
                         TsqInteger column)
{
	if (g_probe.active)
	{
		g_probe.failed = true;
		g_probe.desc = desc;
		g_probe.source = source;
		g_probe.line = line;
		g_probe.column = column;
		return;
	}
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

// Reads a script file whole. A directory is refused (it opens for reading, but every
// read from it fails); FIFOs and devices are read until they end.
bool readFile(const char* path, std::string& out, std::string& why)
{
	FILE* f = fopen(path, "rb");
	if (!f)
	{
		why = strerror(errno);
		return false;
	}
	struct stat st;
	if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode))
	{
		fclose(f);
		why = "it is a directory";
		return false;
	}
	char buf[65536];
	size_t n;
	while ((n = fread(buf, 1, sizeof buf, f)) > 0)
		out.append(buf, n);
	bool failed = ferror(f) != 0;
	fclose(f);
	if (failed)
	{
		why = "read error";
		return false;
	}
	// a UTF-8 byte-order mark is skipped; the bytes after it pass through
	if (out.size() >= 3 && (unsigned char)out[0] == 0xEF && (unsigned char)out[1] == 0xBB &&
	    (unsigned char)out[2] == 0xBF)
		out.erase(0, 3);
	return true;
}

// The global array ARGS: the arguments after the script name.
void setArgs(TsqVM* v, int argc, char** argv, int first)
{
	tsq_push_root_table(v);
	tsq_push_string(v, "ARGS", -1);
	tsq_new_array(v, 0);
	for (int i = first; i < argc; ++i)
	{
		tsq_push_string(v, argv[i], -1);
		tsq_array_append(v, -2);
	}
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_pop(v, 1);
}

// Runs a script file with the root table as `this` and the arguments as its varargs.
bool runFile(TsqVM* v, const std::string& text, const char* source, int argc, char** argv,
             int first)
{
	TsqInteger top = tsq_get_top(v);
	bool ok = false;
	if (TSQ_SUCCEEDED(
	        tsq_compile_buffer(v, text.data(), (TsqInteger)text.size(), source, TSQ_TRUE)))
	{
		tsq_push_root_table(v);
		for (int i = first; i < argc; ++i)
			tsq_push_string(v, argv[i], -1);
		ok = TSQ_SUCCEEDED(tsq_call(v, 1 + (argc - first), TSQ_FALSE, TSQ_TRUE));
	}
	tsq_set_top(v, top);
	return ok;
}

enum EChunk
{
	ECH_RAN,
	ECH_FAILED,
	ECH_INCOMPLETE
};

EChunk runInteractive(TsqVM* v, const std::string& text, bool atEnd)
{
	TsqInteger top = tsq_get_top(v);
	g_probe = SProbe();
	g_probe.active = true;
	TsqResult compiled =
	    tsqstd_compile_session(v, text.data(), (TsqInteger)text.size(), "interactive", TSQ_TRUE);
	g_probe.active = false;
	if (TSQ_FAILED(compiled))
	{
		TsqInteger lines = (TsqInteger)std::count(text.begin(), text.end(), '\n');
		if (!atEnd && g_probe.failed && g_probe.line > lines)
			return ECH_INCOMPLETE;
		if (g_probe.failed)
			compileErrorHandler(v, g_probe.desc.c_str(), g_probe.source.c_str(), g_probe.line,
			                    g_probe.column);
		tsq_set_top(v, top);
		return ECH_FAILED;
	}
	tsq_push_root_table(v);
	bool ok = TSQ_SUCCEEDED(tsq_call(v, 1, TSQ_FALSE, TSQ_TRUE));
	tsq_set_top(v, top);
	return ok ? ECH_RAN : ECH_FAILED;
}

// Reads statements from standard input until it ends (or `quit`/`exit`). A statement
// may span lines: input is gathered until it compiles or fails before its end. Locals
// declared at the top level stay visible for the rest of the session. With a terminal,
// errors are reported and the session goes on; piped input stops at the first error
// with status 1, as a script file does.
int interactive(TsqVM* v)
{
	bool tty = isatty(0);
	std::string pending;
	for (;;)
	{
		if (tty)
		{
			fputs(pending.empty() ? "sq> " : "... ", stdout);
			fflush(stdout);
		}
		std::string line;
		int c;
		while ((c = fgetc(stdin)) != EOF && c != '\n')
			line.push_back((char)c);
		bool atEnd = c == EOF;
		if (atEnd && line.empty() && pending.find_first_not_of(" \t\r\n") == std::string::npos)
		{
			if (tty)
				fputc('\n', stdout); // the prompt's line ends before the shell's prompt
			return 0;
		}
		if (pending.empty() && (line == "quit" || line == "exit"))
			return 0;
		pending += line;
		pending += '\n';
		EChunk result = runInteractive(v, pending, atEnd);
		fflush(stdout);
		if (result == ECH_INCOMPLETE)
			continue;
		pending.clear();
		if (result == ECH_FAILED && !tty)
			return 1;
		if (atEnd)
		{
			if (tty)
				fputc('\n', stdout);
			return 0;
		}
	}
}

// "--help" and "--version" in place of the file: true when one of them was answered.
bool answerInformationRequest(int argc, char** argv)
{
	if (argc < 2)
		return false;
	if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)
	{
		fputs(Usage, stdout);
		return true;
	}
	if (strcmp(argv[1], "--version") == 0)
	{
		fputs("tenvara-sq " TENVARA_VERSION "\n", stdout);
		return true;
	}
	return false;
}

} // namespace

int run(int argc, char** argv)
{
	if (answerInformationRequest(argc, argv))
		return 0;
	// "--" only marks where the file name comes: the rest shifts down by one.
	if (argc >= 2 && strcmp(argv[1], "--") == 0)
	{
		argv[1] = argv[0];
		++argv;
		--argc;
	}
	TsqVM* v = tsq_open(1024);
	tsq_set_print_func(v, printFunc);
	tsqstd_register_all(v);
	installHandlers(v);
	setArgs(v, argc, argv, 2);
	int status = 0;
	if (argc < 2)
	{
		status = interactive(v);
	}
	else
	{
		std::string text, why;
		if (!readFile(argv[1], text, why))
		{
			fprintf(stderr, "tenvara-sq: cannot open '%s': %s\n", argv[1], why.c_str());
			status = 1;
		}
		else if (!runFile(v, text, argv[1], argc, argv, 2))
		{
			status = 1;
		}
	}
	fflush(stdout);
	tsq_close(v);
	return status;
}

int main(int argc, char** argv)
{
	try
	{
		return run(argc, argv);
	}
	catch (const std::bad_alloc&)
	{
		fprintf(stderr, "tenvara-sq: out of memory\n");
	}
	catch (const std::exception& e)
	{
		fprintf(stderr, "tenvara-sq: %s\n", e.what());
	}
	return 1;
}
