// Placeholder entry points; each library replaces its own.
#include "tsqstd.h"

void tsqstd_register_mathlib(TsqVM*) {}
void tsqstd_register_bloblib(TsqVM*) {}
void tsqstd_register_systemlib(TsqVM*) {}
void tsqstd_register_stringlib(TsqVM*) {}
void tsqstd_register_iolib(TsqVM*) {}
void tsqstd_register_all(TsqVM*) {}
void tsqstd_set_error_handlers(TsqVM*) {}
