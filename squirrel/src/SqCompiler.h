// Single-pass compiler from source text to register bytecode (parser and code emitter).
#pragma once

#include "SqObjects.h"

#include <string>

namespace tsq
{

struct CompileResult
{
	FuncProto* proto = nullptr;
	std::string error;
	int line = 0;
	int column = 0;
};

// Compiles a whole chunk; constants and enums go to the VM's const table.
CompileResult compileChunk(TsqVM* v, TsqLexReadFn readfn, void* up, const char* source);

} // namespace tsq
