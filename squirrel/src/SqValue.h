// Values and the base of every heap object.
//
// A Value is a 16-byte tagged union. Scalars (null, integer, float, bool,
// user pointer) live inside it; every other type points at a heap object
// derived from GCObj. Heap objects are owned by the tracing collector of the
// SharedState: nothing is freed while it is reachable from a VM stack, a root
// table, the registry, a host reference or another reachable object.
#pragma once

#include "tsq.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tsq
{

struct GCObj;
struct String;
struct Table;
struct Array;
struct FuncProto;
struct Closure;
struct NativeClosure;
struct Class;
struct Instance;
struct Generator;
struct UserData;
struct WeakRef;
struct SharedState;

struct Value
{
	TsqType type;
	union
	{
		TsqInteger i;
		TsqFloat f;
		void* p;
		GCObj* o;
		String* s;
		Table* t;
		Array* a;
		FuncProto* fp;
		Closure* cl;
		NativeClosure* nc;
		Class* cls;
		Instance* ins;
		Generator* gen;
		UserData* ud;
		WeakRef* wr;
		TsqVM* th;
	};

	Value() : type(TSQ_NULL), p(nullptr) {}
	static Value integer(TsqInteger v)
	{
		Value r;
		r.type = TSQ_INTEGER;
		r.p = nullptr;
		r.i = v;
		return r;
	}
	static Value number(TsqFloat v)
	{
		Value r;
		r.type = TSQ_FLOAT;
		r.p = nullptr;
		r.f = v;
		return r;
	}
	static Value boolean(bool v)
	{
		Value r;
		r.type = TSQ_BOOL;
		r.p = nullptr;
		r.i = v ? 1 : 0;
		return r;
	}
	static Value userPointer(void* v)
	{
		Value r;
		r.type = TSQ_USERPOINTER;
		r.p = v;
		return r;
	}
	static Value object(TsqType t, GCObj* o)
	{
		Value r;
		r.type = t;
		r.o = o;
		return r;
	}

	bool isNull() const { return type == TSQ_NULL; }
	bool isRef() const { return (type & TSQ_OBJ_REF_COUNTED) != 0; }
	bool isNumeric() const { return (type & TSQ_OBJ_NUMERIC) != 0; }
	TsqFloat toFloat() const
	{
		return type == TSQ_INTEGER ? (TsqFloat)i : (type == TSQ_FLOAT ? f : (TsqFloat)i);
	}
	TsqInteger toInt() const;
	// Raw identity: same type and same payload bits.
	bool rawEquals(const Value& o) const;
};

inline bool truthy(const Value& v)
{
	switch (v.type)
	{
	case TSQ_NULL:
		return false;
	case TSQ_INTEGER:
	case TSQ_BOOL:
		return v.i != 0;
	case TSQ_FLOAT:
		return v.f != 0.0f;
	default:
		return true;
	}
}

// Float to integer conversion with x86 semantics for out-of-range values.
inline TsqInteger floatToInt(TsqFloat f)
{
	if (!(f >= -2147483648.0f && f < 2147483648.0f))
		return INT32_MIN;
	return (TsqInteger)f;
}

inline TsqInteger Value::toInt() const
{
	if (type == TSQ_FLOAT)
		return floatToInt(f);
	return i;
}

inline bool Value::rawEquals(const Value& o) const
{
	if (type != o.type)
		return false;
	if (type == TSQ_INTEGER || type == TSQ_BOOL || type == TSQ_FLOAT)
		return i == o.i;
	return p == o.p;
}

struct GCObj
{
	GCObj* gcnext = nullptr;
	WeakRef* weak = nullptr;
	TsqType otype;
	uint8_t marked = 0;
	explicit GCObj(TsqType t) : otype(t) {}
	virtual ~GCObj() {}
};

} // namespace tsq
