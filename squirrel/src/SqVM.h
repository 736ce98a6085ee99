// The virtual machine: value stack, call frames, the interpreter and the
// semantics of every operation (get, set, new slot, arithmetic, comparison,
// calls, conversion to text).
#pragma once

#include "SqState.h"

#include <string>

namespace tsq
{

// Thrown inside the VM when a script error is raised; the error value is in
// TsqVM::lastError. Never crosses the public interface.
struct ScriptError
{
};

enum CallFlags : uint8_t
{
	CI_ENTRY = 1,     // first frame of an interpreter invocation: returning leaves execute()
	CI_DISCARD = 2,   // result is not stored
	CI_GENERATOR = 4, // frame of a running generator
};

struct CallInfo
{
	Closure* closure = nullptr;      // script frame
	NativeClosure* native = nullptr; // native frame
	const Instr* ip = nullptr;       // next instruction (script frames)
	int base = 0;                    // stack index of `this`
	int top = 0;                     // stack index past the frame's registers
	int target = -1;                 // stack index of the caller's result register
	int vargsBase = 0;               // first extra argument in TsqVM::vargs
	int nvargs = 0;
	int ntraps = 0; // handlers installed by this frame
	Generator* gen = nullptr;
	uint8_t flags = 0;
};

// Script calls nest this deep (frames and registers live on the heap; script
// to script calls never recurse on the C stack). The error handler of an
// overflowing VM gets a few more frames to report it.
constexpr int MAX_SCRIPT_FRAMES = 1 << 20;
constexpr int ERROR_HANDLER_FRAMES = 256;

// Native results: 1 value, 0 values, error, or suspension.
enum
{
	NATIVE_SUSPEND = -666
};

enum ArithOp
{
	OP_ADD_C = '+',
	OP_SUB_C = '-',
	OP_MUL_C = '*',
	OP_DIV_C = '/',
	OP_MOD_C = '%'
};

} // namespace tsq

struct TsqVM : tsq::GCObj
{
	tsq::SharedState* ss = nullptr;
	tsq::Value* stack = nullptr;
	int stackCap = 0;
	int top = 0;
	std::vector<tsq::CallInfo> frames;
	std::vector<tsq::Trap> traps;
	std::vector<tsq::Value> vargs;
	tsq::Table* root = nullptr;
	tsq::Value lastError;
	tsq::Value threadFunc;       // closure a thread was created for
	int apiBase = 0;             // stack index seen as index 1 by the host interface
	int nativeDepth = 0;         // nested interpreter invocations of this VM
	bool suspendPending = false; // suspended; frames wait for a wakeup
	bool throwOnResume = false;  // raise lastError when execution continues
	int suspendEntry = 0;        // entry depth of the suspended interpreter run
	int suspendBase = 0;         // stack top to restore once the suspended call ends
	tsq::Value suspendValue;     // value passed to suspend()
	tsq::Value lastReturn;       // result of the last returning entry frame
	bool errorReported = false;
	bool handlingError = false; // the error handler runs
	bool raiseError = true;     // current host call reports errors to the handler
	int suspendTarget = -1;     // result register of the suspended native call
	uint8_t suspendFlags = 0;
	void* foreignPtr = nullptr;
	std::vector<char> scratch;

	TsqVM() : tsq::GCObj(TSQ_THREAD) {}
	~TsqVM() override { delete[] stack; }

	int frameLimit() const
	{
		return handlingError ? tsq::MAX_SCRIPT_FRAMES + tsq::ERROR_HANDLER_FRAMES
		                     : tsq::MAX_SCRIPT_FRAMES;
	}

	// ---- stack ----
	void growStack(int needed);
	void ensure(int n)
	{
		if (top + n > stackCap)
			growStack(top + n);
	}
	void push(tsq::Value v)
	{
		ensure(1);
		stack[top++] = v;
	}
	void pop(int n);
	tsq::Value& at(int idx);     // host index (1-based or negative)
	int absIndex(int idx) const; // host index to stack index
	bool validIndex(int idx) const;

	// ---- errors ----
	[[noreturn]] void raise(const tsq::Value& err);
	[[noreturn]] void raise(const char* fmt, ...);
	[[noreturn]] void raiseIndexError(const tsq::Value& key);
	std::string printable(const tsq::Value& v); // for error messages

	// ---- semantics ----
	bool get(tsq::Value obj, tsq::Value key, tsq::Value& out, bool forCall = false);
	bool rawGet(tsq::Value obj, tsq::Value key, tsq::Value& out);
	bool set(tsq::Value obj, tsq::Value key, tsq::Value val);
	bool rawSet(tsq::Value obj, tsq::Value key, tsq::Value val);
	void newSlot(tsq::Value obj, tsq::Value key, tsq::Value val, bool isStatic);
	void deleteSlot(tsq::Value obj, tsq::Value key, tsq::Value& out);
	void arith(int op, tsq::Value a, tsq::Value b, tsq::Value& out);
	void bitwise(int op, tsq::Value a, tsq::Value b, tsq::Value& out);
	void negate(tsq::Value a, tsq::Value& out);
	int compare(tsq::Value a, tsq::Value b);
	bool equals(tsq::Value a, tsq::Value b);
	tsq::String* toString(tsq::Value v);
	tsq::String* typeOf(tsq::Value v);
	void clone(tsq::Value v, tsq::Value& out);
	bool instanceOf(tsq::Value inst, tsq::Value cls);
	bool inOp(tsq::Value key, tsq::Value container);
	tsq::String* concat(tsq::Value a, tsq::Value b);
	// foreach step; returns false when done
	bool iterate(tsq::Value obj, tsq::Value& iter, tsq::Value& key, tsq::Value& val);

	// ---- calls ----
	// Calls `fn` with the `nargs` values at stack[top-nargs..top) (first is
	// `this`); pops them and stores the result in `out`. Errors propagate as
	// ScriptError. Returns false if the VM got suspended.
	bool call(tsq::Value fn, int nargs, tsq::Value& out, bool raiseerror);
	// Calls a metamethod with `this` = self and the given arguments.
	bool callMeta(tsq::Value fn, tsq::Value self, int nargs, const tsq::Value* args,
	              tsq::Value& out);
	// Like callMeta but swallows errors (returns false).
	bool tryMeta(tsq::Value fn, tsq::Value self, int nargs, const tsq::Value* args,
	             tsq::Value& out);
	bool metaOf(tsq::Value obj, tsq::MetaMethod mm, tsq::Value& fn);
	tsq::Instance* instantiate(tsq::Class* c);
	tsq::Generator* newGenerator(tsq::Closure* cl, int base, int nargs);

	// Runs script frames from frames[entry] until it returns; used by call().
	void execute(int entryDepth);
	void run(int entryDepth);
	int vmState() const
	{
		return suspendPending ? TSQ_VMSTATE_SUSPENDED
		                      : (nativeDepth > 0 ? TSQ_VMSTATE_RUNNING : TSQ_VMSTATE_IDLE);
	}
	bool resumeGenerator(tsq::Generator* g, int target, uint8_t flags);

	// Handles an error inside execute(); returns true when a handler in this
	// invocation caught it (execution continues there).
	bool handleError(int entryDepth);
	void callErrorHandler();
	void unwindFrame();
	void callDebugHook(int event, int line);

	// ---- compiling ----
	bool compile(TsqLexReadFn readfn, void* up, const char* source, bool raiseerror,
	             tsq::Value& out);

	// ---- helpers for natives ----
	tsq::CallInfo& ci() { return frames.back(); }
	tsq::String* str(const char* s) { return ss->intern(s); }
	tsq::String* str(const char* s, size_t n) { return ss->intern(s, n); }
	tsq::Value strValue(const char* s) { return tsq::Value::object(TSQ_STRING, ss->intern(s)); }
	tsq::Value strValue(const std::string& s)
	{
		return tsq::Value::object(TSQ_STRING, ss->intern(s.data(), s.size()));
	}
	void maybeCollect()
	{
		if (ss->wantsCollect())
			ss->collect();
	}
};

namespace tsq
{

TsqVM* newVM(SharedState* ss, Table* root, int stacksize);
void registerBaseLib(TsqVM* v);
void createDefaultDelegates(TsqVM* v);
const char* typeName(TsqType t);
const char* typeNameOf(const Value& v);
std::string numberToString(const Value& v);
// Checks the parameters of a native call; raises on failure.
void checkNativeParams(TsqVM* v, NativeClosure* nc, int nargs);
bool parseTypeMask(const char* mask, std::vector<uint32_t>& out);
// Appends x to array a; raises "out of memory" at the array size limit.
void arrayPush(TsqVM* v, Array* a, const Value& x);
// The natives behind array `append`/`push` and `len`; the interpreter
// recognises them and does their work without setting up a native call.
TsqInteger arrayAppendNative(TsqVM* v);
TsqInteger arrayLenNative(TsqVM* v);
Closure* newClosure(SharedState* ss, FuncProto* p);
Class* newClass(TsqVM* v, Class* base);
void classNewMember(TsqVM* v, Class* c, const Value& key, const Value& val, const Value& attrs,
                    bool isStatic);
bool classGetMember(Class* c, const Value& key, Value& out);
Value nativeValue(TsqVM* v, TsqNativeFn fn, const char* name, int nparams, const char* mask);

} // namespace tsq
