// Standard libraries of the Tenvara Squirrel implementation: math, blob, system,
// string and io, plus the standard compiler and run-time error handlers.
//
// Each tsqstd_register_* function adds its globals to the table on top of the
// stack of the given VM and leaves the stack as it found it.
// tsqstd_register_all pushes the root table itself and registers every library
// into it in the order math, blob, system, string, io.
#ifndef TSQSTD_H_INCLUDED
#define TSQSTD_H_INCLUDED

#include "tsq.h"

#include <stdio.h>

#ifdef __cplusplus
extern "C"
{
#endif

	void tsqstd_register_mathlib(TsqVM* v);
	void tsqstd_register_bloblib(TsqVM* v);
	void tsqstd_register_systemlib(TsqVM* v);
	void tsqstd_register_stringlib(TsqVM* v);
	// Needs the blob library (file streams read into and write from blobs).
	void tsqstd_register_iolib(TsqVM* v);

	void tsqstd_register_all(TsqVM* v);

	// ---- Error reports -----------------------------------------------------------

	// Installs the run-time error handler and the compiler error handler that print
	// the error report through the VM's print function.
	void tsqstd_set_error_handlers(TsqVM* v);
	// Prints the CALLSTACK and LOCALS part of the report for the current stack.
	void tsqstd_print_callstack(TsqVM* v);

	// ---- Interactive sessions ------------------------------------------------------

	// Compiles text typed in an interactive session and pushes its chunk closure. The
	// chunk's top-level locals live in a session table kept by the VM, so that a local
	// declared by one chunk is seen by the chunks compiled after it this way.
	TsqResult tsqstd_compile_session(TsqVM* v, const char* s, TsqInteger size,
	                                 const char* sourcename, TsqBool raiseerror);

	// ---- Strings -----------------------------------------------------------------

	// Formats like the script function `format`: the format string is at stack
	// index `fmtidx`, its arguments follow it. On success *out points at the
	// result in the VM's scratch pad (valid until the scratch pad is used again)
	// and *len is its length. On failure the last error holds the message.
	TsqResult tsqstd_format(TsqVM* v, TsqInteger fmtidx, TsqInteger* len, char** out);

	// Regular expressions of the `regexp` class for host code. A match range is
	// its first character and its length.
	typedef struct TsqRex TsqRex;
	typedef struct TsqRexMatch
	{
		const char* begin;
		TsqInteger len;
	} TsqRexMatch;

	// Compiles a zero-terminated pattern; NULL on failure with *error (if given)
	// pointing at a static message.
	TsqRex* tsqstd_rex_compile(const char* pattern, const char** error);
	void tsqstd_rex_free(TsqRex* rex);
	// Whole-text match.
	TsqBool tsqstd_rex_match(TsqRex* rex, const char* text);
	// First match within [textbegin, textend); *outbegin / *outend delimit it.
	TsqBool tsqstd_rex_search_range(TsqRex* rex, const char* textbegin, const char* textend,
	                                const char** outbegin, const char** outend);
	TsqBool tsqstd_rex_search(TsqRex* rex, const char* text, const char** outbegin,
	                          const char** outend);
	// Groups of the last match, group 0 being the whole match.
	TsqInteger tsqstd_rex_get_subexp_count(TsqRex* rex);
	// A group that took no part gives begin NULL and len 0.
	TsqBool tsqstd_rex_get_subexp(TsqRex* rex, TsqInteger n, TsqRexMatch* match);

	// ---- Blobs -------------------------------------------------------------------

	// Pushes a new blob of `size` zero bytes and returns its buffer (NULL and
	// nothing pushed if it cannot be created).
	void* tsqstd_create_blob(TsqVM* v, TsqInteger size);
	// Buffer of the blob at `idx`.
	TsqResult tsqstd_get_blob(TsqVM* v, TsqInteger idx, void** ptr);
	// Length of the blob at `idx`, or -1 if the value is not a blob.
	TsqInteger tsqstd_get_blob_size(TsqVM* v, TsqInteger idx);

	// ---- Files -------------------------------------------------------------------

	// Pushes a `file` instance over an open C stream; with `own` the stream is
	// closed when the instance dies.
	TsqResult tsqstd_create_file(TsqVM* v, FILE* file, TsqBool own);
	// The C stream of the file instance at `idx`.
	TsqResult tsqstd_get_file(TsqVM* v, TsqInteger idx, FILE** file);

	// Compiles a source file and pushes its chunk closure. Only source text is
	// accepted: a compiled-closure image is refused with an error.
	TsqResult tsqstd_load_file(TsqVM* v, const char* path, TsqBool printerror);
	// Loads the file and calls it with the value on top of the stack as `this`;
	// that value stays where it is and the result is pushed above it if `retval`.
	// On failure the stack is as before and the last error holds the message.
	TsqResult tsqstd_do_file(TsqVM* v, const char* path, TsqBool retval, TsqBool printerror);
	// Compiled closures are not stored: only source text can be loaded back, so
	// this always fails with an error (after checking that the value on top of
	// the stack is a closure).
	TsqResult tsqstd_write_closure_to_file(TsqVM* v, const char* path);

#ifdef __cplusplus
}
#endif

#endif
