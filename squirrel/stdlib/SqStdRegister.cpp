// Registration of every standard library into the root table.
#include "tsqstd.h"

void tsqstd_register_all(TsqVM* v)
{
	tsq_push_root_table(v);
	tsqstd_register_mathlib(v);
	tsqstd_register_bloblib(v);
	tsqstd_register_systemlib(v);
	tsqstd_register_stringlib(v);
	tsqstd_register_iolib(v);
	tsq_pop(v, 1);
}
