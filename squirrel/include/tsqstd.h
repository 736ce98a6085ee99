// Standard libraries of the Tenvara Squirrel implementation: math, blob, system,
// string and io, plus the standard compiler and run-time error handlers.
//
// Each tsqstd_register_* function adds its globals to the table on top of the
// stack of the given VM and leaves the stack as it found it.
// tsqstd_register_all pushes the root table itself and registers every library
// into it in the order math, blob, system, string, io.
#ifndef TSQSTD_H_INCLUDED
#define TSQSTD_H_INCLUDED

struct TsqVM;

void tsqstd_register_mathlib(TsqVM* v);
void tsqstd_register_bloblib(TsqVM* v);
void tsqstd_register_systemlib(TsqVM* v);
void tsqstd_register_stringlib(TsqVM* v);
// Needs the blob library (file streams read into and write from blobs).
void tsqstd_register_iolib(TsqVM* v);

void tsqstd_register_all(TsqVM* v);

// Installs the run-time error handler and the compiler error handler that print
// the error report through the VM's print function.
void tsqstd_set_error_handlers(TsqVM* v);

#endif
