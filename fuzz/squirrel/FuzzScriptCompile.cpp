// Any source text compiles to a function or to an error message; nothing it
// contains may crash the compiler, read out of bounds or leak.
#include "tsq.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static TsqVM* vm = tsq_open(256);
	TsqInteger top = tsq_get_top(vm);
	tsq_compile_buffer(vm, (const char*)data, (TsqInteger)size, "fuzz", TSQ_FALSE);
	tsq_set_top(vm, top);
	// constants and enums accumulate in the VM; start afresh now and then
	static int runs = 0;
	if (++runs % 1000 == 0)
	{
		tsq_close(vm);
		vm = tsq_open(256);
	}
	return 0;
}
