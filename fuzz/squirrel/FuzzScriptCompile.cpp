// Any source text compiles to a function or to an error message; nothing it
// contains may crash the compiler, read out of bounds or leak.
#include "tsq.h"

#include <cstddef>
#include <cstdint>

namespace
{
//! Inputs compiled by one virtual machine before it is replaced: opening one costs more
//! than compiling most inputs, and what a machine keeps (interned names, garbage the
//! collector has not reached yet) must not grow without end.
const int RunsPerMachine = 1000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static TsqVM* vm = nullptr;
	static int runs = 0;
	if (!vm || ++runs % RunsPerMachine == 0)
	{
		if (vm)
			tsq_close(vm);
		vm = tsq_open(256);
	}
	const TsqInteger top = tsq_get_top(vm);
	// An empty constant table for every input: the constants and enums an earlier input
	// declared never change how this one compiles.
	tsq_new_table(vm);
	tsq_set_const_table(vm);
	tsq_compile_buffer(vm, (const char*)data, (TsqInteger)size, "fuzz", TSQ_FALSE);
	tsq_set_top(vm, top);
	return 0;
}
