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

// Compiles a whole chunk; constants and enums go to the VM's const table. With a
// session table, the chunk's top-level locals are slots of that table, so that they
// reach the chunks compiled after it with the same table (an interactive session).
CompileResult compileChunk(TsqVM* v, TsqLexReadFn readfn, void* up, const char* source,
                           Table* session = nullptr);

} // namespace tsq
