// Heap objects of the VM other than strings and tables (SqStringTable.h,
// SqTable.h): arrays, functions, classes, instances, generators, userdata and
// weak references, and the instruction format.
#pragma once

#include "SqStringTable.h"
#include "SqTable.h"

#include <vector>

namespace tsq
{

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

// A fixed number of values stored elsewhere (in the owner's allocation).
// Assignment copies the values of a span of the same length.
struct ValueSpan
{
	Value* data = nullptr;
	uint32_t n = 0;
	size_t size() const { return n; }
	bool empty() const { return n == 0; }
	Value& operator[](size_t i) { return data[i]; }
	const Value& operator[](size_t i) const { return data[i]; }
	Value* begin() { return data; }
	Value* end() { return data + n; }
	const Value* begin() const { return data; }
	const Value* end() const { return data + n; }
	ValueSpan& operator=(const ValueSpan& o)
	{
		for (uint32_t i = 0; i < n && i < o.n; ++i)
			data[i] = o.data[i];
		return *this;
	}
};

// Free variables and default parameter values live in the same allocation as
// the closure: creating one is a single allocation (see newClosure).
struct Closure : GCObj
{
	FuncProto* proto = nullptr;
	WeakRef* env = nullptr; // bound environment, held weakly
	ValueSpan outers;
	ValueSpan defaults;
	Closure() : GCObj(TSQ_CLOSURE) {}
	~Closure() override
	{
		for (Value& x : outers)
			x.~Value();
		for (Value& x : defaults)
			x.~Value();
	}

	static void* operator new(size_t size, size_t values)
	{
		return ::operator new(size + values * sizeof(Value));
	}
	static void operator delete(void* p) { ::operator delete(p); }
	static void operator delete(void* p, size_t) { ::operator delete(p); }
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
