// Entry point of the compiler: source text to a function prototype, or an error with
// the position where the lexer stopped.
#include "SqCompiler.h"
#include "SqParser.h"
#include "SqVM.h"

#include <memory>

namespace tsq
{

CompileResult compileChunk(TsqVM* v, TsqLexReadFn readfn, void* up, const char* source,
                           Table* session)
{
	CompileResult res;
	std::unique_ptr<Parser> parser;
	try
	{
		parser.reset(new Parser(v->ss, readfn, up, source, session));
		res.proto = parser->compileChunk();
	}
	catch (CompileError& e)
	{
		res.proto = nullptr;
		res.error = e.msg;
		if (parser)
		{
			// where the lexer stopped: the last character read
			res.line = parser->lex.line;
			res.column = parser->lex.column - 1;
		}
	}
	catch (std::bad_alloc&)
	{
		res.proto = nullptr;
		res.error = "out of memory";
	}
	return res;
}

} // namespace tsq
