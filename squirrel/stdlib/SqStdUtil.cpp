/*
 * Registers native functions on the table or class on top of the VM stack, keeps values in the
 * registry table by key, and links CSqStream objects to script instances through type-tag
 * addresses and a release hook. It also formats values for error messages. Instances get their
 * stream through attachStream, and getStream and getBlob read it back only when the instance's tag
 * matches.
 */
#include "SqStdUtil.h"

#include "CSqBlob.h"
#include "CSqStream.h"

#include <cstdio>

namespace sqstd
{

// Only the addresses of these tags are used, as identities passed to tsq_get_instance_up. Their
// contents are never read.
char StreamTag;
char BlobTag;
char FileTag;

void addFunction(TsqVM* v, const char* name, TsqNativeFn fn, TsqInteger nparamscheck,
                 const char* typemask)
{
	tsq_push_string(v, name, -1);
	tsq_new_closure(v, fn, 0);
	// A zero count with a null mask leaves the closure's arguments unchecked.
	if (nparamscheck != 0 || typemask)
		tsq_set_params_check(v, nparamscheck, typemask);
	tsq_set_native_closure_name(v, -1, name);
	// With the key and closure pushed, the target table or class sits at -3.
	tsq_new_slot(v, -3, TSQ_FALSE);
}

void addFunctions(TsqVM* v, const TsqRegFunction* functions)
{
	for (const TsqRegFunction* f = functions; f->name; ++f)
		addFunction(v, f->name, f->fn, f->nparamscheck, f->typemask);
}

// Trace with the value on top: pushing registry, key and a copy gives [value, registry, key,
// copy]. raw_set stores the copy under the key in the registry, and pop(2) then removes the
// registry and the original value.
void storeInRegistry(TsqVM* v, const char* key)
{
	tsq_push_registry_table(v);
	tsq_push_string(v, key, -1);
	tsq_push(v, -3);
	tsq_raw_set(v, -3);
	tsq_pop(v, 2);
}

bool pushFromRegistry(TsqVM* v, const char* key)
{
	tsq_push_registry_table(v);
	tsq_push_string(v, key, -1);
	if (TSQ_FAILED(tsq_raw_get(v, -2)))
	{
		tsq_pop(v, 1);
		return false;
	}
	// On success the fetched value stands above the registry. Removing -2 drops the registry, so
	// only the value stays pushed.
	tsq_remove(v, -2);
	return true;
}

// Runs when the instance is released, so the attached stream is deleted with it.
static TsqInteger releaseStream(void* p, TsqInteger)
{
	delete (CSqStream*)p;
	return 1;
}

CSqStream* getStream(TsqVM* v, TsqInteger idx)
{
	void* p = nullptr;
	if (TSQ_FAILED(tsq_get_instance_up(v, idx, &p, &StreamTag)))
		return nullptr;
	return (CSqStream*)p;
}

CSqBlob* getBlob(TsqVM* v, TsqInteger idx)
{
	void* p = nullptr;
	if (TSQ_FAILED(tsq_get_instance_up(v, idx, &p, &BlobTag)))
		return nullptr;
	// The pointer was stored as a CSqStream*, so it must become that type first. The cast down to
	// CSqBlob then adjusts it correctly.
	return (CSqBlob*)(CSqStream*)p;
}

void attachStream(TsqVM* v, TsqInteger idx, CSqStream* stream)
{
	// An instance with no stream yields null here, and deleting null does nothing.
	delete getStream(v, idx);
	tsq_set_instance_up(v, idx, stream);
	tsq_set_release_hook(v, idx, releaseStream);
}

void describeValue(TsqVM* v, TsqInteger idx, char* out, int size)
{
	switch (tsq_get_type(v, idx))
	{
	case TSQ_STRING:
	{
		const char* s = "";
		tsq_get_string(v, idx, &s);
		// %.50s caps a quoted string at 50 characters.
		snprintf(out, (size_t)size, "%.50s", s);
		break;
	}
	case TSQ_INTEGER:
	{
		TsqInteger i = 0;
		tsq_get_integer(v, idx, &i);
		snprintf(out, (size_t)size, "%d", (int)i);
		break;
	}
	case TSQ_FLOAT:
	{
		TsqFloat f = 0;
		tsq_get_float(v, idx, &f);
		// %.14g gives short text for round values: 0.1 prints as "0.1" and 1e20 as "1e+20".
		snprintf(out, (size_t)size, "%.14g", (double)f);
		break;
	}
	default:
		snprintf(out, (size_t)size, "%s", typeName(tsq_get_type(v, idx)));
		break;
	}
}

const char* typeName(TsqType type)
{
	switch (type)
	{
	case TSQ_NULL:
		return "null";
	case TSQ_INTEGER:
		return "integer";
	case TSQ_FLOAT:
		return "float";
	case TSQ_BOOL:
		return "bool";
	case TSQ_STRING:
		return "string";
	case TSQ_TABLE:
		return "table";
	case TSQ_ARRAY:
		return "array";
	case TSQ_USERDATA:
		return "userdata";
	// Script and native closures both report as "function".
	case TSQ_CLOSURE:
	case TSQ_NATIVECLOSURE:
		return "function";
	case TSQ_GENERATOR:
		return "generator";
	case TSQ_USERPOINTER:
		return "userpointer";
	case TSQ_THREAD:
		return "thread";
	case TSQ_FUNCPROTO:
		return "funcproto";
	case TSQ_CLASS:
		return "class";
	case TSQ_INSTANCE:
		return "instance";
	case TSQ_WEAKREF:
		return "weakref";
	}
	// Any value outside the listed types falls through to "unknown".
	return "unknown";
}

} // namespace sqstd
