// Compiling the text of an interactive session: the chunk's top-level locals are slots
// of a session table kept in the registry, so they outlive the chunk that declared them.
#include "SqCompiler.h"
#include "SqObjects.h"
#include "SqVM.h"
#include "tsqstd.h"

#include <cstring>

namespace
{

const char* SessionKey = "tsqstd.session";

struct TextReader
{
	const char* p;
	const char* end;
};

TsqInteger readText(void* up)
{
	TextReader* r = (TextReader*)up;
	if (r->p >= r->end)
		return 0;
	unsigned char c = (unsigned char)*r->p++;
	return c ? c : ' ';
}

// Pushes the session table, creating it on first use.
void pushSessionTable(TsqVM* v)
{
	tsq_push_registry_table(v);
	tsq_push_string(v, SessionKey, -1);
	if (TSQ_SUCCEEDED(tsq_raw_get(v, -2)))
	{
		if (tsq_get_type(v, -1) == TSQ_TABLE)
		{
			tsq_remove(v, -2);
			return;
		}
		tsq_pop(v, 1);
	}
	{
		tsq_push_string(v, SessionKey, -1);
		tsq_new_table(v);
		tsq_raw_set(v, -3);
		tsq_push_string(v, SessionKey, -1);
		tsq_raw_get(v, -2);
	}
	tsq_remove(v, -2);
}

} // namespace

TsqResult tsqstd_compile_session(TsqVM* v, const char* s, TsqInteger size, const char* sourcename,
                                 TsqBool raiseerror)
{
	if (!s)
		size = 0;
	if (size < 0)
		size = s ? (TsqInteger)strlen(s) : 0;
	pushSessionTable(v);
	tsq::Table* session = v->at(-1).t;
	TextReader r{s, s + size};
	tsq::CompileResult res = tsq::compileChunk(v, readText, &r, sourcename, session);
	tsq_pop(v, 1);
	if (!res.proto)
	{
		v->lastError = v->strValue(res.error);
		if (raiseerror && v->ss->compileErrorFn)
			v->ss->compileErrorFn(v, res.error.c_str(), sourcename ? sourcename : "unnamedbuffer",
			                      res.line, res.column);
		return TSQ_ERROR;
	}
	v->push(tsq::Value::object(TSQ_CLOSURE, tsq::newClosure(v->ss, res.proto)));
	return TSQ_OK;
}
