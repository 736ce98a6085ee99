// Any source text compiles to a function or to an error message; nothing it
// contains may crash the compiler, read out of bounds or leak.
#include "tsq.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// A virtual machine of its own for every input: nothing an input leaves behind
	// (constants, enums, interned strings) changes how the next one compiles, a failing
	// input fails again on its own, and every run frees all it allocated, so the fuzzer's
	// leak check never has to run an input twice because memory was kept on purpose.
	TsqVM* vm = tsq_open(256);
	tsq_compile_buffer(vm, (const char*)data, (TsqInteger)size, "fuzz", TSQ_FALSE);
	tsq_close(vm);
	return 0;
}
