// Values and heap objects of the VM.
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

struct String : GCObj
{
	String* hnext = nullptr;
	uint32_t hash = 0;
	int32_t len = 0;
	char* data = nullptr; // zero-terminated copy of the bytes
	String() : GCObj(TSQ_STRING) {}
	~String() override { delete[] data; }
};

struct TNode
{
	Value key;
	Value val;
};

struct Table : GCObj
{
	TNode* nodes = nullptr;
	uint32_t cap = 0;   // power of two or zero
	uint32_t count = 0; // live slots
	uint32_t used = 0;  // live slots plus tombstones
	Table* delegate = nullptr;
	Table() : GCObj(TSQ_TABLE) {}
	~Table() override { delete[] nodes; }

	// Finds the slot of `key`, or null.
	TNode* find(const Value& key) const;
	bool get(const Value& key, Value& out) const;
	// Creates or overwrites. The key must not be null.
	void set(const Value& key, const Value& val);
	bool remove(const Value& key);
	void clear();
	// Iteration by slot position: returns the next live position at or
	// after `pos`, or -1.
	int nextSlot(int pos) const;
	static uint32_t hashOf(const Value& key);

private:
	void resize(uint32_t newcap);
};

struct Array : GCObj
{
	std::vector<Value> v;
	Array() : GCObj(TSQ_ARRAY) {}
};

struct Instr
{
	uint8_t op;
	uint8_t flags;
	uint16_t a;
	union
	{
		struct
		{
			uint16_t b;
			uint16_t c;
		};
		int32_t sbx;
		uint32_t bx;
	};
};

struct LocalVarInfo
{
	String* name;
	int reg;
	int startpc;
	int endpc;
};

enum OuterKind : uint8_t
{
	OUTER_LOCAL,
	OUTER_OUTER,
	OUTER_SYMBOL
};

struct OuterInfo
{
	String* name;
	OuterKind kind;
	int idx;
};

// Per-instruction cache of the last class seen by a member access.
struct MemberCache
{
	uint32_t classId = 0;
	TsqInteger member = 0;
};

struct FuncProto : GCObj
{
	std::vector<Instr> code;
	std::vector<MemberCache> ic; // one entry per instruction
	std::vector<int> lines;
	std::vector<Value> consts;
	std::vector<FuncProto*> protos;
	std::vector<LocalVarInfo> locals;
	std::vector<OuterInfo> outers;
	std::vector<String*> params; // "this" first
	int nparams = 1;             // including this
	int ndefaults = 0;
	bool varargs = false;
	bool generator = false;
	int stacksize = 1;
	String* name = nullptr;
	String* source = nullptr;
	FuncProto() : GCObj(TSQ_FUNCPROTO) {}
};

struct Closure : GCObj
{
	FuncProto* proto = nullptr;
	WeakRef* env = nullptr; // bound environment, held weakly
	std::vector<Value> outers;
	std::vector<Value> defaults;
	Closure() : GCObj(TSQ_CLOSURE) {}
};

struct NativeClosure : GCObj
{
	TsqNativeFn fn = nullptr;
	String* name = nullptr;
	int nparamscheck = 0;
	std::vector<uint32_t> typecheck;
	std::vector<Value> outers;
	WeakRef* env = nullptr;
	NativeClosure() : GCObj(TSQ_NATIVECLOSURE) {}
};

enum MetaMethod
{
	MT_ADD,
	MT_SUB,
	MT_MUL,
	MT_DIV,
	MT_MODULO,
	MT_UNM,
	MT_TYPEOF,
	MT_GET,
	MT_SET,
	MT_NEWSLOT,
	MT_DELSLOT,
	MT_TOSTRING,
	MT_CMP,
	MT_CALL,
	MT_CLONED,
	MT_NEXTI,
	MT_INHERITED,
	MT_NEWMEMBER,
	MT_COUNT
};

struct ClassMember
{
	Value val;
	Value attrs;
};

// Member index values kept in Class::members: (index << 2) | kind.
enum
{
	MEMBER_FIELD = 1,
	MEMBER_METHOD = 2
};

struct Class : GCObj
{
	uint32_t id = 0; // unique per class, keys the member caches
	Class* base = nullptr;
	Table* members = nullptr;
	std::vector<ClassMember> fields;
	std::vector<ClassMember> methods;
	Value metamethods[MT_COUNT];
	Value attrs;
	Value ctor; // cached constructor, or null
	bool locked = false;
	void* typetag = nullptr;
	TsqReleaseHook hook = nullptr;
	int udsize = 0;
	Class() : GCObj(TSQ_CLASS) {}
};

struct Instance : GCObj
{
	Class* cls = nullptr;
	std::vector<Value> values;
	void* up = nullptr;
	TsqReleaseHook hook = nullptr;
	char* udmem = nullptr;
	int udsize = 0;
	Instance() : GCObj(TSQ_INSTANCE) {}
	~Instance() override { delete[] udmem; }
};

struct Trap
{
	int cidepth; // call frame that owns the handler
	int catchpc; // instruction index of the handler
	int target;  // register (frame relative) receiving the error
	int top;     // stack top (frame relative) to restore
};

enum GenState
{
	GEN_SUSPENDED,
	GEN_RUNNING,
	GEN_DEAD
};

struct Generator : GCObj
{
	Closure* closure = nullptr;
	std::vector<Value> stack; // saved registers of the frame
	std::vector<Value> vargs; // saved extra arguments
	std::vector<Trap> traps;  // saved handlers, frame relative
	int pc = 0;
	GenState state = GEN_SUSPENDED;
	Generator() : GCObj(TSQ_GENERATOR) {}
};

struct UserData : GCObj
{
	Table* delegate = nullptr;
	void* typetag = nullptr;
	TsqReleaseHook hook = nullptr;
	TsqUnsigned size = 0;
	char* data = nullptr;
	UserData() : GCObj(TSQ_USERDATA) {}
	~UserData() override { delete[] data; }
};

struct WeakRef : GCObj
{
	Value target;
	WeakRef() : GCObj(TSQ_WEAKREF) {}
};

// A weak reference read from a container yields its target.
inline Value derefWeak(const Value& v)
{
	return v.type == TSQ_WEAKREF ? v.wr->target : v;
}

} // namespace tsq
