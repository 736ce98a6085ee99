// The `file` class, the standard streams and loading of script files.
// Only source text is loaded: a compiled-closure image is refused.
#include "SqStdUtil.h"

#include "CSqFile.h"
#include "tsqstd.h"

#include <cstring>
#include <new>
#include <string>

namespace
{

// Registry key under which pushFileClass caches the class, so each call after the first pushes the
// same class object instead of building a new one.
const char* FileClassKey = "tsqstd.file";

// Scripts are text; anything bigger than this is refused rather than read
// into memory (the path may name a device that never ends).
const size_t MaxScriptFileSize = 64u * 1024u * 1024u;

// Accepts a first character of r, w or a, followed by at most two of b, + and t. For example "rb+"
// passes with length 3, "rbb+" fails on its length of 4, and "x" fails on the first test.
bool isValidMode(const char* mode)
{
	// The empty-string test must come first: strchr also finds the terminator when it searches for
	// 0, so an empty mode would otherwise pass.
	if (!mode[0] || !strchr("rwa", mode[0]))
		return false;
	size_t length = strlen(mode);
	if (length > 3)
		return false;
	for (size_t i = 1; i < length; ++i)
		if (!strchr("b+t", mode[i]))
			return false;
	return true;
}

// Argument 2 is the path and 3 the mode; the "xss" mask in FileMethods has already checked both.
// The stream is attached with true, the same flag that tsqstd_create_file takes as own.
TsqInteger file_constructor(TsqVM* v)
{
	const char* path = "";
	const char* mode = "";
	tsq_get_string(v, 2, &path);
	tsq_get_string(v, 3, &mode);
	// a mode the C library does not know fails like a file that cannot be opened
	FILE* f = isValidMode(mode) ? CSqFile::open(path, mode) : nullptr;
	if (!f)
		return tsq_throw_error(v, "cannot open file");
	sqstd::attachStream(v, 1, new CSqFile(f, true));
	return 0;
}

TsqInteger file_close(TsqVM* v)
{
	// Attaching null leaves the instance without a stream. Stream methods reached through
	// thisStream then raise "invalid stream", and tsqstd_get_file answers "not a file".
	sqstd::attachStream(v, 1, nullptr);
	return 0;
}

TsqInteger file_typeof(TsqVM* v)
{
	tsq_push_string(v, "file", -1);
	return 1;
}

// Each entry gives the script name, the native, the parameter count including `this`, and the type
// mask; the all-null entry ends the table.
const TsqRegFunction FileMethods[] = {{"constructor", file_constructor, 3, "xss"},
                                      {"close", file_close, 1, "x"},
                                      {"_typeof", file_typeof, 1, "x"},
                                      {nullptr, nullptr, 0, nullptr}};

// On first use this builds the class on top of the stream class and stores it. The duplicate
// pushed before storeInRegistry is the copy that gets stored, so one copy is still on the stack
// for the caller.
void pushFileClass(TsqVM* v)
{
	if (sqstd::pushFromRegistry(v, FileClassKey))
		return;
	sqstd::pushStreamClass(v);
	// TSQ_TRUE makes the stream class just pushed the base, so file instances inherit readn, seek,
	// flush and the other stream methods.
	tsq_new_class(v, TSQ_TRUE);
	tsq_set_type_tag(v, -1, &sqstd::FileTag);
	sqstd::addFunctions(v, FileMethods);
	tsq_push(v, -1);
	sqstd::storeInRegistry(v, FileClassKey);
}

// An omitted argument reads as false. This is why loadfile and dofile can be called with only a
// path.
bool optionalBool(TsqVM* v, TsqInteger idx)
{
	TsqBool b = TSQ_FALSE;
	if (tsq_get_top(v) >= idx)
		tsq_get_bool(v, idx, &b);
	return b != TSQ_FALSE;
}

// On success tsqstd_load_file has left the compiled closure on the stack, and returning 1 hands it
// to the script.
TsqInteger io_loadfile(TsqVM* v)
{
	const char* path = "";
	tsq_get_string(v, 2, &path);
	if (TSQ_FAILED(tsqstd_load_file(v, path, optionalBool(v, 3))))
		return TSQ_ERROR;
	return 1;
}

TsqInteger io_dofile(TsqVM* v)
{
	const char* path = "";
	tsq_get_string(v, 2, &path);
	if (TSQ_FAILED(tsqstd_load_file(v, path, optionalBool(v, 3))))
		return TSQ_ERROR;
	// run with the caller's `this`; a run-time error propagates to the caller,
	// whose own boundary reports it
	tsq_push(v, 1);
	// One parameter, the pushed `this`. TSQ_TRUE keeps the return value on top, and the final
	// return 1 passes it back as dofile's result.
	if (TSQ_FAILED(tsq_call(v, 1, TSQ_TRUE, TSQ_FALSE)))
		return TSQ_ERROR;
	return 1;
}

TsqInteger io_writeclosuretofile(TsqVM* v)
{
	// tsqstd_write_closure_to_file checks the value on top, so the closure at index 3 is copied
	// there first. The copy is popped before its result is returned.
	tsq_push(v, 3);
	TsqResult r = tsqstd_write_closure_to_file(v, "");
	tsq_pop(v, 1);
	return r;
}

const TsqRegFunction IoGlobals[] = {{"loadfile", io_loadfile, -2, ".sb"},
                                    {"dofile", io_dofile, -2, ".sb"},
                                    {"writeclosuretofile", io_writeclosuretofile, 3, ".sc"},
                                    {nullptr, nullptr, 0, nullptr}};

// Expects the target table on top. The key and the file instance are pushed above it, and
// tsq_new_slot at -3 stores them in it. TSQ_FALSE is passed as own for the process streams.
void addStandardStream(TsqVM* v, const char* name, FILE* stream)
{
	tsq_push_string(v, name, -1);
	tsqstd_create_file(v, stream, TSQ_FALSE);
	tsq_new_slot(v, -3, TSQ_FALSE);
}

// Stops at the first fread that returns 0, which covers both end of file and a read error. Fails
// as soon as one more chunk would pass the limit: exactly 64 MiB is accepted, one byte more is
// not.
bool readWholeFile(FILE* f, std::string& text)
{
	char chunk[65536];
	size_t got;
	while ((got = fread(chunk, 1, sizeof(chunk), f)) > 0)
	{
		if (text.size() + got > MaxScriptFileSize)
			return false;
		text.append(chunk, got);
	}
	return true;
}

// Encodes a 16-bit code in one to three bytes. For example 0xE9 becomes C3 A9 and 0x20AC becomes
// E2 82 AC.
void appendUtf8(std::string& out, unsigned code)
{
	if (code < 0x80)
	{
		out += (char)code;
	}
	else if (code < 0x800)
	{
		out += (char)(0xC0 | (code >> 6));
		out += (char)(0x80 | (code & 0x3F));
	}
	else
	{
		out += (char)(0xE0 | (code >> 12));
		out += (char)(0x80 | ((code >> 6) & 0x3F));
		out += (char)(0x80 | (code & 0x3F));
	}
}

// UCS-2 text (after its byte-order mark) re-encoded as UTF-8, the encoding
// every other script file is read in.
std::string decodeUcs2(const std::string& bytes, bool bigEndian)
{
	std::string out;
	// Starts at 2 to skip the byte-order mark. A trailing odd byte is dropped because i + 1 no
	// longer fits.
	for (size_t i = 2; i + 1 < bytes.size(); i += 2)
	{
		unsigned char a = (unsigned char)bytes[i], b = (unsigned char)bytes[i + 1];
		// In big-endian text the first byte of each pair is the high byte, so 0x00 0x41 gives
		// 0x41; little-endian swaps the roles.
		appendUtf8(out, bigEndian ? (unsigned)(a << 8 | b) : (unsigned)(b << 8 | a));
	}
	return out;
}

} // namespace

// Slots go into the table on top of the stack, which tsqstd_register_all pushes as the root table.
void tsqstd_register_iolib(TsqVM* v)
{
	tsq_push_string(v, "file", -1);
	pushFileClass(v);
	tsq_new_slot(v, -3, TSQ_FALSE);
	sqstd::addFunctions(v, IoGlobals);
	addStandardStream(v, "stdin", stdin);
	addStandardStream(v, "stdout", stdout);
	addStandardStream(v, "stderr", stderr);
}

// On success the new instance is left on the stack in place of the class. On failure the class is
// popped, so the stack is as before.
TsqResult tsqstd_create_file(TsqVM* v, FILE* file, TsqBool own)
{
	pushFileClass(v);
	if (TSQ_FAILED(tsq_create_instance(v, -1)))
	{
		tsq_pop(v, 1);
		return TSQ_ERROR;
	}
	tsq_remove(v, -2);
	sqstd::attachStream(v, -1, new CSqFile(file, own != TSQ_FALSE));
	return TSQ_OK;
}

TsqResult tsqstd_get_file(TsqVM* v, TsqInteger idx, FILE** file)
{
	void* p = nullptr;
	// The type-tag check rejects anything that is not a file instance. A null user pointer, which
	// a closed file has, is rejected the same way.
	if (TSQ_FAILED(tsq_get_instance_up(v, idx, &p, &sqstd::FileTag)) || !p)
		return tsq_throw_error(v, "not a file");
	*file = ((CSqFile*)(CSqStream*)p)->getFile();
	return TSQ_OK;
}

TsqResult tsqstd_load_file(TsqVM* v, const char* path, TsqBool printerror)
{
	// Binary mode keeps the bytes unchanged, so the marker and byte-order checks below see the
	// real first bytes.
	FILE* f = CSqFile::open(path, "rb");
	if (!f)
		return tsq_throw_error(v, "cannot open the file");
	std::string bytes;
	bool complete;
	// An allocation failure while the string grows is reported with the same error as an oversized
	// file. The file is closed on every path that gets past the open.
	try
	{
		complete = readWholeFile(f, bytes);
	}
	catch (const std::bad_alloc&)
	{
		complete = false;
	}
	fclose(f);
	if (!complete)
		return tsq_throw_error(v, "the file is too large to load");
	const unsigned char* b = (const unsigned char*)bytes.data();
	size_t size = bytes.size();
	// The two-byte marker tested here identifies a compiled image, which is refused, as the error
	// text says.
	if (size >= 2 && b[0] == 0xFA && b[1] == 0xFA)
		return tsq_throw_error(v, "compiled scripts cannot be loaded, only source text");
	// FF FE is little-endian and FE FF big-endian UCS-2; both are converted to UTF-8. A UTF-8 mark
	// is only removed.
	if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
		bytes = decodeUcs2(bytes, b[0] == 0xFE);
	else if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
		bytes.erase(0, 3);
	return tsq_compile_buffer(v, bytes.data(), (TsqInteger)bytes.size(), path, printerror);
}

// The loaded closure is called with the value that was on top before the load as its `this`.
// Afterwards the closure is removed in every case, so a successful call leaves only the return
// value, and only when retval is set.
TsqResult tsqstd_do_file(TsqVM* v, const char* path, TsqBool retval, TsqBool printerror)
{
	if (TSQ_FAILED(tsqstd_load_file(v, path, printerror)))
		return TSQ_ERROR;
	tsq_push(v, -2);
	if (TSQ_FAILED(tsq_call(v, 1, retval, printerror)))
	{
		tsq_pop(v, 1);
		return TSQ_ERROR;
	}
	if (retval)
		tsq_remove(v, -2);
	else
		tsq_pop(v, 1);
	return TSQ_OK;
}

TsqResult tsqstd_write_closure_to_file(TsqVM* v, const char* path)
{
	TsqType type = tsq_get_type(v, -1);
	if (type != TSQ_CLOSURE && type != TSQ_NATIVECLOSURE)
		return tsq_throw_error(v, "closure expected");
	return tsq_throw_error(v, "closures cannot be written to files: only source text is loadable");
}
