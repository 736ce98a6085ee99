// The embedding interface declared in tsq.h.
#include "SqCompiler.h"
#include "SqDebugInfo.h"
#include "SqVM.h"

#include <algorithm>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace tsq;

// Any exception thrown by the push is swallowed, so the void entry points that use this never
// throw into host code and report nothing when the push fails.
#define SAFE_PUSH(v, x)                                                                            \
	do                                                                                             \
	{                                                                                              \
		try                                                                                        \
		{                                                                                          \
			(v)->push(x);                                                                          \
		}                                                                                          \
		catch (...)                                                                                \
		{                                                                                          \
		}                                                                                          \
	} while (0)

namespace
{

// Every entry point that can raise converts script errors into TSQ_ERROR.
#define API_BEGIN                                                                                  \
	try                                                                                            \
	{
// Closes the try opened by API_BEGIN. A ScriptError becomes TSQ_ERROR with lastError as the raiser
// left it; std::bad_alloc sets lastError to null before returning TSQ_ERROR. Any other exception
// type propagates to the caller.
#define API_END(v)                                                                                 \
	}                                                                                              \
	catch (ScriptError&)                                                                           \
	{                                                                                              \
		return TSQ_ERROR;                                                                          \
	}                                                                                              \
	catch (std::bad_alloc&)                                                                        \
	{                                                                                              \
		(v)->lastError = Value();                                                                  \
		return TSQ_ERROR;                                                                          \
	}

inline Value toValue(const TsqObject& o)
{
	Value v;
	v.type = o.type;
	v.p = nullptr;
	// Integers and bools travel in the integer field, floats in the float field, null carries
	// nothing, and every other type is passed as its object pointer.
	switch (o.type)
	{
	case TSQ_INTEGER:
	case TSQ_BOOL:
		v.i = o.v.i;
		break;
	case TSQ_FLOAT:
		v.f = o.v.f;
		break;
	case TSQ_NULL:
		break;
	default:
		v.p = o.v.p;
		break;
	}
	return v;
}

inline TsqObject toObject(const Value& v)
{
	TsqObject o;
	o.type = v.type;
	// Clearing the pointer first zeroes the whole union, so an integer, bool or float stored
	// afterwards leaves no stale bytes in the wider pointer member.
	o.v.p = nullptr;
	switch (v.type)
	{
	case TSQ_INTEGER:
	case TSQ_BOOL:
		o.v.i = v.i;
		break;
	case TSQ_FLOAT:
		o.v.f = v.f;
		break;
	case TSQ_NULL:
		break;
	default:
		o.v.p = v.p;
		break;
	}
	return o;
}

// Stores msg as the VM's last error string and returns TSQ_ERROR, so an entry point can write
// `return fail(v, ...)` for an error that leaves the stack untouched.
TsqResult fail(TsqVM* v, const char* msg)
{
	v->lastError = v->strValue(msg);
	return TSQ_ERROR;
}

Value popValue(TsqVM* v)
{
	// With no values above the current frame's base, nothing is popped and null is returned, so
	// callers such as tsq_set_error_handler treat an empty frame as if null had been pushed.
	if (v->top <= v->apiBase)
		return Value();
	Value x = v->stack[v->top - 1];
	v->pop(1);
	return x;
}

struct BufferReader
{
	const char* p;
	const char* end;
};

TsqInteger readBuffer(void* up)
{
	BufferReader* r = (BufferReader*)up;
	if (r->p >= r->end)
		return 0;
	unsigned char c = (unsigned char)*r->p++;
	// Zero tells the lexer the text has ended, so an embedded NUL byte is passed on as a space
	// instead of cutting the source short; bytes are returned unsigned so values above 127 never
	// turn negative.
	return c ? c : ' ';
}

} // namespace

// ---- VM lifetime ---------------------------------------------------------------

TsqVM* tsq_open(TsqInteger initialstack)
{
	// Entry i is interned into ss->metaNames[i], so this list follows the MT_* index order and
	// must hold exactly MT_COUNT names.
	static const char* metaNames[MT_COUNT] = {
	    "_add",    "_sub",  "_mul",    "_div",     "_modulo",    "_unm",
	    "_typeof", "_get",  "_set",    "_newslot", "_delslot",   "_tostring",
	    "_cmp",    "_call", "_cloned", "_nexti",   "_inherited", "_newmember"};
#if defined(__GLIBC__)
	// Scripts free memory in bursts (each collection) and allocate it again at
	// once; growing the heap in large steps keeps the allocator from trimming
	// and re-faulting the same pages after every collection. Untouched
	// padding costs address space, not resident memory.
	static const bool padded = mallopt(M_TOP_PAD, 16 << 20) != 0;
	(void)padded;
#endif
	SharedState* ss = new SharedState();
	TsqVM* v = newVM(ss, nullptr, initialstack);
	// tsq_close accepts only the VM recorded here, so a thread made with tsq_new_thread cannot
	// tear down the shared state.
	ss->mainVM = v;
	for (int i = 0; i < MT_COUNT; ++i)
		ss->metaNames[i] = ss->intern(metaNames[i]);
	ss->constructorName = ss->intern("constructor");
	ss->thisName = ss->intern("this");
	ss->consts = ss->newTable();
	ss->registry = ss->newTable();
	v->root = ss->newTable();
	createDefaultDelegates(v);
	registerBaseLib(v);
	return v;
}

void tsq_close(TsqVM* v)
{
	// A null VM or a thread is ignored.
	if (!v || v->ss->mainVM != v)
		return;
	SharedState* ss = v->ss;
	delete ss;
	delete v;
}

TsqVM* tsq_new_thread(TsqVM* friendvm, TsqInteger initialstack)
{
	// The thread shares the friend's state and starts with the same root table pointer; a later
	// tsq_set_root_table on either VM changes only that VM.
	TsqVM* t = newVM(friendvm->ss, friendvm->root, initialstack);
	friendvm->ss->track(t);
	friendvm->push(Value::object(TSQ_THREAD, t));
	return t;
}

void tsq_set_foreign_ptr(TsqVM* v, void* p)
{
	v->foreignPtr = p;
}
void* tsq_get_foreign_ptr(TsqVM* v)
{
	return v->foreignPtr;
}
void tsq_set_print_func(TsqVM* v, TsqPrintFn f)
{
	v->ss->printFn = f;
}
TsqPrintFn tsq_get_print_func(TsqVM* v)
{
	return v->ss->printFn;
}
void tsq_set_compile_error_handler(TsqVM* v, TsqCompileErrorFn f)
{
	// Kept in the shared state like the print function, so setting it through any thread changes
	// it for the whole family of VMs.
	v->ss->compileErrorFn = f;
}
TsqCompileErrorFn tsq_get_compile_error_handler(TsqVM* v)
{
	return v->ss->compileErrorFn;
}

void tsq_set_error_handler(TsqVM* v)
{
	Value f = popValue(v);
	// Anything other than a script or native closure, including the null that popValue returns for
	// an empty frame, clears the handler; the popped value is consumed either way.
	v->ss->errorHandler = (f.type == TSQ_CLOSURE || f.type == TSQ_NATIVECLOSURE) ? f : Value();
}

void tsq_get_error_handler(TsqVM* v)
{
	SAFE_PUSH(v, v->ss->errorHandler);
}

void tsq_set_debug_hook(TsqVM* v)
{
	Value f = popValue(v);
	// Same rule as the error handler: a value that is not a closure clears the hook.
	v->ss->debugHook = (f.type == TSQ_CLOSURE || f.type == TSQ_NATIVECLOSURE) ? f : Value();
}

void tsq_enable_debug_info(TsqVM* v, TsqBool enable)
{
	v->ss->debugInfo = enable != 0;
}
void tsq_notify_all_exceptions(TsqVM* v, TsqBool enable)
{
	v->ss->notifyAll = enable != 0;
}
TsqInteger tsq_collect_garbage(TsqVM* v)
{
	return v->ss->collect();
}
TsqInteger tsq_get_vm_state(TsqVM* v)
{
	return v->vmState();
}
TsqInteger tsq_suspend_vm(TsqVM* v)
{
	// The pending suspend value starts as null; tsq_wakeup_vm pushes it when resumed code suspends
	// again and a result is asked for. NATIVE_SUSPEND is the code the native must return
	// unchanged.
	v->suspendValue = Value();
	return NATIVE_SUSPEND;
}

TsqResult tsq_wakeup_vm(TsqVM* v, TsqBool resumedret, TsqBool retval, TsqBool raiseerror,
                        TsqBool throwerror)
{
	// Only a VM with a suspension pending can be woken; in this case the resumed value is left on
	// the stack.
	if (!v->suspendPending)
		return fail(v, "cannot resume a vm that is not running any code");
	// The resumed value is popped before the try block, so it is consumed even if execution then
	// fails.
	Value rv = resumedret ? popValue(v) : Value();
	API_BEGIN
	v->suspendPending = false;
	// The popped value becomes the result of the suspended native call by being written into the
	// slot recorded as suspendTarget, and the top returns to the innermost frame's top before
	// execution continues from suspendEntry.
	v->stack[v->suspendTarget] = rv;
	v->top = v->frames.back().top;
	bool saved = v->raiseError;
	// raiseerror applies only to this resumed run; the previous setting is restored on both the
	// normal and the exceptional path.
	v->raiseError = raiseerror != 0;
	try
	{
		if (throwerror)
		{
			v->throwOnResume = true;
		}
		v->execute(v->suspendEntry);
	}
	catch (...)
	{
		v->raiseError = saved;
		// On failure the stack is cut back to suspendBase, recorded by tsq_call, and the exception
		// is rethrown so API_END turns it into TSQ_ERROR.
		v->top = v->suspendBase;
		throw;
	}
	v->raiseError = saved;
	// Suspended again: the stack stays as execution left it and only the suspend value is pushed
	// when retval is set.
	if (v->suspendPending)
	{
		if (retval)
			v->push(v->suspendValue);
		return TSQ_OK;
	}
	// Finished: everything from suspendBase up is dropped and the code's return value is pushed
	// when asked for.
	v->top = v->suspendBase;
	if (retval)
		v->push(v->lastReturn);
	return TSQ_OK;
	API_END(v)
}

// ---- stack ---------------------------------------------------------------------

TsqInteger tsq_get_top(TsqVM* v)
{
	// Measured from apiBase, the base of the frame the host is working in, so nothing of the
	// caller's values is counted.
	return v->top - v->apiBase;
}

void tsq_set_top(TsqVM* v, TsqInteger n)
{
	int cur = v->top - v->apiBase;
	// A negative target counts as 0. Example with 3 values: n = 5 reserves two slots and fills
	// them with null, n = 1 pops two values.
	if (n < 0)
		n = 0;
	if (n > cur)
	{
		try
		{
			v->ensure(n - cur);
		}
		catch (...)
		{
			// If the stack cannot grow, the call returns with nothing changed.
			return;
		}
		while (v->top - v->apiBase < n)
			v->stack[v->top++] = Value();
	}
	else
	{
		v->pop(cur - n);
	}
}

void tsq_push(TsqVM* v, TsqInteger idx)
{
	Value x = v->at(idx);
	try
	{
		v->push(x);
	}
	catch (...)
	{
	}
}

void tsq_pop(TsqVM* v, TsqInteger n)
{
	v->pop(n);
}
void tsq_pop_top(TsqVM* v)
{
	v->pop(1);
}

void tsq_remove(TsqVM* v, TsqInteger idx)
{
	// An invalid index is ignored. Example: with a, b, c at 1..3, removing 1 shifts b and c down
	// to 1 and 2.
	if (!v->validIndex(idx))
		return;
	int a = v->absIndex(idx);
	for (int i = a; i < v->top - 1; ++i)
		v->stack[i] = v->stack[i + 1];
	// The vacated top slot is reset to null so it no longer holds the moved value.
	v->stack[--v->top] = Value();
}

TsqResult tsq_reserve_stack(TsqVM* v, TsqInteger n)
{
	API_BEGIN
	v->ensure(n);
	return TSQ_OK;
	API_END(v)
}

void tsq_move(TsqVM* dest, TsqVM* src, TsqInteger idx)
{
	// src and dest may be different VMs of the same family; a failed push on dest is swallowed.
	Value x = src->at(idx);
	try
	{
		dest->push(x);
	}
	catch (...)
	{
	}
}

TsqInteger tsq_cmp(TsqVM* v)
{
	try
	{
		return v->compare(v->at(-1), v->at(-2));
	}
	catch (...)
	{
		// Any exception during the comparison reads as 0, the same result as equal values.
		return 0;
	}
}

// ---- pushing and reading -----------------------------------------------------

void tsq_push_null(TsqVM* v)
{
	SAFE_PUSH(v, Value());
}
void tsq_push_integer(TsqVM* v, TsqInteger n)
{
	SAFE_PUSH(v, Value::integer(n));
}
void tsq_push_float(TsqVM* v, TsqFloat f)
{
	SAFE_PUSH(v, Value::number(f));
}
void tsq_push_bool(TsqVM* v, TsqBool b)
{
	SAFE_PUSH(v, Value::boolean(b != 0));
}

void tsq_push_string(TsqVM* v, const char* s, TsqInteger len)
{
	try
	{
		// NULL text pushes null rather than an empty string.
		if (!s)
		{
			v->push(Value());
			return;
		}
		// A negative length measures up to the first NUL; an explicit length copies exactly that
		// many bytes, embedded NULs included.
		size_t n = len < 0 ? strlen(s) : (size_t)len;
		v->push(Value::object(TSQ_STRING, v->str(s, n)));
	}
	catch (...)
	{
	}
}

void tsq_push_user_pointer(TsqVM* v, void* p)
{
	SAFE_PUSH(v, Value::userPointer(p));
}
void tsq_push_root_table(TsqVM* v)
{
	// Root may be null after tsq_set_root_table received null, and then null is pushed.
	SAFE_PUSH(v, v->root ? Value::object(TSQ_TABLE, v->root) : Value());
}
void tsq_push_registry_table(TsqVM* v)
{
	SAFE_PUSH(v, Value::object(TSQ_TABLE, v->ss->registry));
}
void tsq_push_const_table(TsqVM* v)
{
	SAFE_PUSH(v, Value::object(TSQ_TABLE, v->ss->consts));
}

TsqResult tsq_set_root_table(TsqVM* v)
{
	Value t = v->at(-1);
	// On a wrong type the value stays on the stack; only success pops it. Root belongs to this VM
	// alone, while the const table below is shared.
	if (t.type != TSQ_TABLE && t.type != TSQ_NULL)
		return fail(v, "ivalid type");
	v->root = t.type == TSQ_TABLE ? t.t : nullptr;
	v->pop(1);
	return TSQ_OK;
}

TsqResult tsq_set_const_table(TsqVM* v)
{
	Value t = v->at(-1);
	if (t.type != TSQ_TABLE)
		return fail(v, "ivalid type, expected table");
	// Stored in the shared state, so the new const table applies to every thread.
	v->ss->consts = t.t;
	v->pop(1);
	return TSQ_OK;
}

void tsq_push_object(TsqVM* v, TsqObject obj)
{
	SAFE_PUSH(v, toValue(obj));
}

TsqType tsq_get_type(TsqVM* v, TsqInteger idx)
{
	return v->at(idx).type;
}

TsqInteger tsq_get_size(TsqVM* v, TsqInteger idx)
{
	const Value& x = v->at(idx);
	switch (x.type)
	{
	case TSQ_STRING:
		return x.s->len;
	case TSQ_TABLE:
		return (TsqInteger)x.t->count;
	case TSQ_ARRAY:
		return (TsqInteger)x.a->v.size();
	case TSQ_USERDATA:
		return (TsqInteger)x.ud->size;
	case TSQ_CLASS:
		return x.cls->udsize;
	case TSQ_INSTANCE:
		return x.ins->udsize;
	default:
		// Other types set the last error and return TSQ_ERROR, which reads as size -1.
		return fail(v, "type not supported");
	}
}

TsqResult tsq_get_integer(TsqVM* v, TsqInteger idx, TsqInteger* i)
{
	const Value& x = v->at(idx);
	// Fails without setting the last error, unlike tsq_get_string.
	if (!x.isNumeric())
		return TSQ_ERROR;
	*i = x.toInt();
	return TSQ_OK;
}

TsqResult tsq_get_float(TsqVM* v, TsqInteger idx, TsqFloat* f)
{
	const Value& x = v->at(idx);
	if (!x.isNumeric())
		return TSQ_ERROR;
	*f = x.toFloat();
	return TSQ_OK;
}

TsqResult tsq_get_bool(TsqVM* v, TsqInteger idx, TsqBool* b)
{
	const Value& x = v->at(idx);
	// Only real bools are read; integers are not converted, while tsq_to_bool gives truthiness.
	if (x.type != TSQ_BOOL)
		return TSQ_ERROR;
	*b = x.i ? TSQ_TRUE : TSQ_FALSE;
	return TSQ_OK;
}

TsqResult tsq_get_string(TsqVM* v, TsqInteger idx, const char** s)
{
	const Value& x = v->at(idx);
	if (x.type != TSQ_STRING)
	{
		// The type name is cut at 50 characters, so the message always fits the 160-byte buffer.
		char buf[160];
		snprintf(buf, sizeof buf, "wrong argument type, expected 'string' got '%.50s'",
		         typeNameOf(x));
		return fail(v, buf);
	}
	*s = x.s->data;
	return TSQ_OK;
}

TsqResult tsq_get_user_pointer(TsqVM* v, TsqInteger idx, void** p)
{
	const Value& x = v->at(idx);
	if (x.type != TSQ_USERPOINTER)
		return TSQ_ERROR;
	*p = x.p;
	return TSQ_OK;
}

TsqResult tsq_get_userdata(TsqVM* v, TsqInteger idx, void** p, void** typetag)
{
	const Value& x = v->at(idx);
	if (x.type != TSQ_USERDATA)
		return TSQ_ERROR;
	*p = x.ud->data;
	if (typetag)
		*typetag = x.ud->typetag;
	return TSQ_OK;
}

TsqResult tsq_get_thread(TsqVM* v, TsqInteger idx, TsqVM** thread)
{
	const Value& x = v->at(idx);
	if (x.type != TSQ_THREAD)
		return TSQ_ERROR;
	*thread = x.th;
	return TSQ_OK;
}

TsqResult tsq_to_string(TsqVM* v, TsqInteger idx)
{
	Value x = v->at(idx);
	API_BEGIN
	String* s = v->toString(x);
	v->push(Value::object(TSQ_STRING, s));
	return TSQ_OK;
	API_END(v)
}

void tsq_to_bool(TsqVM* v, TsqInteger idx, TsqBool* b)
{
	*b = truthy(v->at(idx)) ? TSQ_TRUE : TSQ_FALSE;
}

char* tsq_get_scratchpad(TsqVM* v, TsqInteger minsize)
{
	// Negative sizes count as 0.
	if (minsize < 0)
		minsize = 0;
	try
	{
		// One byte more than asked keeps room for a terminator, so minsize 10 gives at least 11
		// bytes; the buffer only grows, a resize may move it and invalidate earlier pointers, and
		// an allocation failure returns null.
		if (v->scratch.size() < (size_t)minsize + 1)
			v->scratch.resize((size_t)minsize + 1);
	}
	catch (...)
	{
		return nullptr;
	}
	return v->scratch.data();
}

// ---- creating objects ------------------------------------------------------------

void tsq_new_table(TsqVM* v)
{
	try
	{
		v->push(Value::object(TSQ_TABLE, v->ss->newTable()));
	}
	catch (...)
	{
	}
}

void tsq_new_array(TsqVM* v, TsqInteger size)
{
	try
	{
		v->push(Value::object(TSQ_ARRAY, v->ss->newArray(size < 0 ? 0 : (size_t)size)));
	}
	catch (...)
	{
	}
}

void* tsq_new_userdata(TsqVM* v, TsqUnsigned size)
{
	try
	{
		UserData* u = new UserData();
		// The block is zero-initialised, and a size of 0 still allocates one byte so the returned
		// pointer is not null on success.
		u->data = new char[size ? size : 1]();
		u->size = size;
		// The shared state accounts for the header plus the requested size.
		v->ss->track(u, sizeof(UserData) + size);
		v->push(Value::object(TSQ_USERDATA, u));
		return u->data;
	}
	catch (...)
	{
		return nullptr;
	}
}

void tsq_new_closure(TsqVM* v, TsqNativeFn fn, TsqUnsigned nfree)
{
	try
	{
		NativeClosure* nc = v->ss->track(new NativeClosure());
		nc->fn = fn;
		for (TsqUnsigned i = 0; i < nfree; ++i)
			nc->outers.push_back(popValue(v));
		v->push(Value::object(TSQ_NATIVECLOSURE, nc));
	}
	catch (...)
	{
	}
}

TsqResult tsq_set_params_check(TsqVM* v, TsqInteger nparamscheck, const char* typemask)
{
	Value& x = v->at(-1);
	if (x.type != TSQ_NATIVECLOSURE)
		return fail(v, "native closure expected");
	NativeClosure* nc = x.nc;
	// The mask is parsed before anything else changes, so a bad mask leaves the closure's count
	// check as it was.
	if (!parseTypeMask(typemask, nc->typecheck))
		return fail(v, "invalid typemask");
	// TSQ_MATCH_TYPEMASK_STRING is replaced by the number of entries the mask produced; any other
	// value is stored as given.
	nc->nparamscheck =
	    nparamscheck == TSQ_MATCH_TYPEMASK_STRING ? (int)nc->typecheck.size() : nparamscheck;
	return TSQ_OK;
}

TsqResult tsq_set_native_closure_name(TsqVM* v, TsqInteger idx, const char* name)
{
	Value& x = v->at(idx);
	if (x.type != TSQ_NATIVECLOSURE)
		return fail(v, "the object is not a nativeclosure");
	API_BEGIN
	x.nc->name = v->str(name ? name : "unknown");
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_bind_env(TsqVM* v, TsqInteger idx)
{
	Value f = v->at(idx);
	Value env = v->at(-1);
	// Both checks run before anything is popped, so on failure the environment stays on the stack.
	if (f.type != TSQ_CLOSURE && f.type != TSQ_NATIVECLOSURE)
		return fail(v, "the target is not a closure");
	if (env.type != TSQ_TABLE && env.type != TSQ_CLASS && env.type != TSQ_INSTANCE)
		return fail(v, "invalid environment");
	API_BEGIN
	WeakRef* w = v->ss->weakRefOf(env);
	Value out;
	if (f.type == TSQ_CLOSURE)
	{
		// A script closure gets a fresh closure over the same prototype with copies of the free
		// variables and defaults; the original keeps its own environment.
		Closure* c = newClosure(v->ss, f.cl->proto);
		c->outers = f.cl->outers;
		c->defaults = f.cl->defaults;
		c->env = w;
		out = Value::object(TSQ_CLOSURE, c);
	}
	else
	{
		NativeClosure* n = new NativeClosure(*f.nc);
		// The copy-constructed native starts with no weak reference and no collector mark of its
		// own before being tracked.
		n->weak = nullptr;
		n->marked = 0;
		v->ss->track(n);
		n->env = w;
		out = Value::object(TSQ_NATIVECLOSURE, n);
	}
	// Net effect: the environment at the top is replaced by the bound closure.
	v->pop(1);
	v->push(out);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_new_class(TsqVM* v, TsqBool hasbase)
{
	Class* base = nullptr;
	if (hasbase)
	{
		Value b = v->at(-1);
		// The base is checked before anything changes; on failure it stays on the stack, and it is
		// popped only after the class exists.
		if (b.type != TSQ_CLASS)
			return fail(v, "invalid base type");
		base = b.cls;
	}
	API_BEGIN
	Class* c = newClass(v, base);
	if (hasbase)
		v->pop(1);
	v->push(Value::object(TSQ_CLASS, c));
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_create_instance(TsqVM* v, TsqInteger idx)
{
	Value c = v->at(idx);
	if (c.type != TSQ_CLASS)
		return fail(v, "the object is not a class");
	API_BEGIN
	v->push(Value::object(TSQ_INSTANCE, v->instantiate(c.cls)));
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_set_instance_up(TsqVM* v, TsqInteger idx, void* p)
{
	Value x = v->at(idx);
	if (x.type != TSQ_INSTANCE)
		return fail(v, "the object is not a class instance");
	x.ins->up = p;
	return TSQ_OK;
}

TsqResult tsq_get_instance_up(TsqVM* v, TsqInteger idx, void** p, void* typetag)
{
	Value x = v->at(idx);
	if (x.type != TSQ_INSTANCE)
		return fail(v, "the object is not a class instance");
	if (typetag)
	{
		bool found = false;
		// Walks from the instance's class through its bases. Example: with tag T set on a base
		// class only, asking for T on an instance of a derived class succeeds. A null typetag
		// skips the check.
		for (Class* c = x.ins->cls; c && !found; c = c->base)
			found = c->typetag == typetag;
		if (!found)
			return fail(v, "invalid type tag");
	}
	*p = x.ins->up;
	return TSQ_OK;
}

TsqResult tsq_set_type_tag(TsqVM* v, TsqInteger idx, void* typetag)
{
	Value x = v->at(idx);
	if (x.type == TSQ_USERDATA)
		x.ud->typetag = typetag;
	else if (x.type == TSQ_CLASS)
		x.cls->typetag = typetag;
	else
		return fail(v, "invalid object type");
	return TSQ_OK;
}

TsqResult tsq_get_type_tag(TsqVM* v, TsqInteger idx, void** typetag)
{
	// Converted to a TsqObject so the stack and object paths share tsq_get_obj_type_tag.
	TsqObject o = toObject(v->at(idx));
	if (TSQ_FAILED(tsq_get_obj_type_tag(&o, typetag)))
		return fail(v, "invalid object type");
	return TSQ_OK;
}

TsqResult tsq_set_class_ud_size(TsqVM* v, TsqInteger idx, TsqInteger size)
{
	Value x = v->at(idx);
	if (x.type != TSQ_CLASS)
		return fail(v, "the object is not a class");
	if (x.cls->locked)
		return fail(v, "the class is locked");
	// Sizes range from 0 to 1 << 24, that is 16777216 bytes; a locked class keeps its size.
	if (size < 0 || size > (1 << 24))
		return fail(v, "invalid size");
	x.cls->udsize = size;
	return TSQ_OK;
}

TsqResult tsq_set_release_hook(TsqVM* v, TsqInteger idx, TsqReleaseHook hook)
{
	Value x = v->at(idx);
	switch (x.type)
	{
	case TSQ_USERDATA:
		x.ud->hook = hook;
		return TSQ_OK;
	case TSQ_INSTANCE:
		x.ins->hook = hook;
		return TSQ_OK;
	case TSQ_CLASS:
		x.cls->hook = hook;
		return TSQ_OK;
	default:
		return fail(v, "invalid object type");
	}
}

TsqResult tsq_get_class(TsqVM* v, TsqInteger idx)
{
	Value x = v->at(idx);
	if (x.type != TSQ_INSTANCE)
		return fail(v, "the object is not a class instance");
	API_BEGIN
	v->push(Value::object(TSQ_CLASS, x.ins->cls));
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_get_base(TsqVM* v, TsqInteger idx)
{
	Value x = v->at(idx);
	if (x.type != TSQ_CLASS)
		return fail(v, "the object is not a class");
	API_BEGIN
	v->push(x.cls->base ? Value::object(TSQ_CLASS, x.cls->base) : Value());
	return TSQ_OK;
	API_END(v)
}

TsqBool tsq_instance_of(TsqVM* v)
{
	Value inst = v->at(-1), cls = v->at(-2);
	if (inst.type != TSQ_INSTANCE || cls.type != TSQ_CLASS)
		return TSQ_FALSE;
	for (Class* c = inst.ins->cls; c; c = c->base)
		if (c == cls.cls)
			return TSQ_TRUE;
	return TSQ_FALSE;
}

static ClassMember* apiMember(TsqVM* v, Class* c, const Value& key)
{
	Value idx;
	if (!c->members->get(key, idx))
		return nullptr;
	// The member table maps a key to a packed index: the MEMBER_FIELD bit picks fields or methods,
	// and shifting right by two drops the low flag bits, so a stored 12 or 13 both name entry 3 of
	// the chosen array.
	return (idx.i & MEMBER_FIELD) ? &c->fields[idx.i >> 2] : &c->methods[idx.i >> 2];
}

TsqResult tsq_set_attributes(TsqVM* v, TsqInteger idx)
{
	Value c = v->at(idx);
	if (c.type != TSQ_CLASS)
		return fail(v, "the object is not a class");
	Value val = v->at(-1), key = v->at(-2);
	Value old;
	// A null key addresses the class's own attributes rather than a member's.
	if (key.isNull())
	{
		old = c.cls->attrs;
		c.cls->attrs = val;
	}
	else
	{
		ClassMember* m = apiMember(v, c.cls, key);
		if (!m)
			return fail(v, "wrong index");
		old = m->attrs;
		m->attrs = val;
	}
	v->pop(2);
	SAFE_PUSH(v, old);
	return TSQ_OK;
}

TsqResult tsq_get_attributes(TsqVM* v, TsqInteger idx)
{
	Value c = v->at(idx);
	if (c.type != TSQ_CLASS)
		return fail(v, "the object is not a class");
	Value key = v->at(-1);
	Value out;
	if (key.isNull())
	{
		out = c.cls->attrs;
	}
	else
	{
		ClassMember* m = apiMember(v, c.cls, key);
		if (!m)
		{
			// Unlike tsq_set_attributes, an unknown member pops the key before failing.
			v->pop(1);
			return fail(v, "wrong index");
		}
		out = m->attrs;
	}
	v->pop(1);
	SAFE_PUSH(v, out);
	return TSQ_OK;
}

void tsq_weak_ref(TsqVM* v, TsqInteger idx)
{
	Value x = v->at(idx);
	try
	{
		// Values that are not reference types have nothing to refer to weakly and are pushed as
		// they are.
		v->push(x.isRef() ? Value::object(TSQ_WEAKREF, v->ss->weakRefOf(x)) : x);
	}
	catch (...)
	{
	}
}

TsqResult tsq_get_weak_ref_val(TsqVM* v, TsqInteger idx)
{
	Value x = v->at(idx);
	if (x.type != TSQ_WEAKREF)
		return fail(v, "the object must be a weakref");
	SAFE_PUSH(v, x.wr->target);
	return TSQ_OK;
}

TsqResult tsq_get_default_delegate(TsqVM* v, TsqType type)
{
	DefaultDelegate d;
	switch (type)
	{
	case TSQ_TABLE:
		d = DD_TABLE;
		break;
	case TSQ_ARRAY:
		d = DD_ARRAY;
		break;
	case TSQ_STRING:
		d = DD_STRING;
		break;
	case TSQ_INTEGER:
	case TSQ_FLOAT:
	case TSQ_BOOL:
		// Integers, floats and bools share the number delegate, and script and native closures
		// share one delegate.
		d = DD_NUMBER;
		break;
	case TSQ_CLOSURE:
	case TSQ_NATIVECLOSURE:
		d = DD_CLOSURE;
		break;
	case TSQ_GENERATOR:
		d = DD_GENERATOR;
		break;
	case TSQ_THREAD:
		d = DD_THREAD;
		break;
	case TSQ_CLASS:
		d = DD_CLASS;
		break;
	case TSQ_INSTANCE:
		d = DD_INSTANCE;
		break;
	case TSQ_WEAKREF:
		d = DD_WEAKREF;
		break;
	default:
		return fail(v, "the type doesn't have a default delegate");
	}
	SAFE_PUSH(v, Value::object(TSQ_TABLE, v->ss->delegates[d]));
	return TSQ_OK;
}

TsqResult tsq_clone(TsqVM* v, TsqInteger idx)
{
	Value x = v->at(idx);
	API_BEGIN
	Value out;
	v->clone(x, out);
	v->push(out);
	return TSQ_OK;
	API_END(v)
}

// ---- tables, arrays, classes -----------------------------------------------------

TsqResult tsq_new_slot(TsqVM* v, TsqInteger idx, TsqBool bstatic)
{
	// At least a key and a value must lie above the frame base; each check here leaves them in
	// place when it fails.
	if (v->top - v->apiBase < 2)
		return fail(v, "not enough values on the stack");
	Value obj = v->at(idx);
	Value key = v->at(-2), val = v->at(-1);
	if (key.isNull())
		return fail(v, "null is not a valid key");
	if (obj.type != TSQ_TABLE && obj.type != TSQ_CLASS)
		return fail(v, "invalid type");
	API_BEGIN
	v->newSlot(obj, key, val, bstatic != 0);
	v->pop(2);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_set(TsqVM* v, TsqInteger idx)
{
	Value obj = v->at(idx);
	Value key = v->at(-2), val = v->at(-1);
	API_BEGIN
	bool ok = v->set(obj, key, val);
	// Both values are popped before the index error is raised, so a failed set still consumes key
	// and value.
	v->pop(2);
	if (!ok)
		v->raiseIndexError(key);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_get(TsqVM* v, TsqInteger idx)
{
	Value obj = v->at(idx);
	Value key = v->at(-1);
	API_BEGIN
	Value out;
	bool ok = v->get(obj, key, out);
	// The key is popped whether or not the lookup succeeds; nothing is pushed on failure.
	v->pop(1);
	if (!ok)
		return fail(v, "the index doesn't exist");
	v->push(out);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_raw_get(TsqVM* v, TsqInteger idx)
{
	Value obj = v->at(idx);
	Value key = v->at(-1);
	Value out;
	bool ok = v->rawGet(obj, key, out);
	v->pop(1);
	if (!ok)
		return fail(v, "the index doesn't exist");
	SAFE_PUSH(v, out);
	return TSQ_OK;
}

TsqResult tsq_raw_set(TsqVM* v, TsqInteger idx)
{
	Value obj = v->at(idx);
	Value key = v->at(-2), val = v->at(-1);
	API_BEGIN
	if (key.isNull())
	{
		// A null key consumes both values before failing.
		v->pop(2);
		return fail(v, "null key");
	}
	// A key that is not yet a member of a class adds a new member through classNewMember; existing
	// members and other objects go through rawSet.
	bool ok = obj.type == TSQ_CLASS && !obj.cls->members->find(key)
	              ? (classNewMember(v, obj.cls, key, val, Value(), false), true)
	              : v->rawSet(obj, key, val);
	v->pop(2);
	if (!ok)
		v->raiseIndexError(key);
	return TSQ_OK;
	API_END(v)
}

static TsqResult deleteSlotImpl(TsqVM* v, TsqInteger idx, TsqBool pushval, bool raw)
{
	Value obj = v->at(idx);
	Value key = v->at(-1);
	if (obj.type != TSQ_TABLE)
		return fail(v, "delete works only on tables");
	API_BEGIN
	Value out;
	if (raw)
	{
		TNode* n = obj.t->find(key);
		// An absent key leaves out null, so with pushval the raw path pushes null rather than
		// failing.
		if (n)
		{
			out = n->val;
			obj.t->remove(key);
		}
	}
	else
	{
		v->deleteSlot(obj, key, out);
	}
	v->pop(1);
	if (pushval)
		v->push(out);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_delete_slot(TsqVM* v, TsqInteger idx, TsqBool pushval)
{
	return deleteSlotImpl(v, idx, pushval, false);
}
TsqResult tsq_raw_delete_slot(TsqVM* v, TsqInteger idx, TsqBool pushval)
{
	return deleteSlotImpl(v, idx, pushval, true);
}

TsqResult tsq_set_delegate(TsqVM* v, TsqInteger idx)
{
	Value obj = v->at(idx);
	Value d = v->at(-1);
	if (d.type != TSQ_TABLE && d.type != TSQ_NULL)
		return fail(v, "invalid delegate");
	Table* dt = d.type == TSQ_TABLE ? d.t : nullptr;
	if (obj.type == TSQ_TABLE)
	{
		int n = 0;
		// Walks the chain from the new delegate; reaching the table itself or passing 200 links
		// counts as a cycle. Example: if a's delegate is b, giving b the delegate a visits a, then
		// b, which is obj, so it fails. On failure the delegate stays on the stack.
		for (Table* x = dt; x; x = x->delegate, ++n)
			if (x == obj.t || n > 200)
				return fail(v, "delegate cycle detected");
		obj.t->delegate = dt;
	}
	else if (obj.type == TSQ_USERDATA)
	{
		obj.ud->delegate = dt;
	}
	else
	{
		return fail(v, "invalid type");
	}
	v->pop(1);
	return TSQ_OK;
}

TsqResult tsq_get_delegate(TsqVM* v, TsqInteger idx)
{
	Value obj = v->at(idx);
	Table* d;
	if (obj.type == TSQ_TABLE)
		d = obj.t->delegate;
	else if (obj.type == TSQ_USERDATA)
		d = obj.ud->delegate;
	else
		return fail(v, "wrong type");
	SAFE_PUSH(v, d ? Value::object(TSQ_TABLE, d) : Value());
	return TSQ_OK;
}

TsqResult tsq_next(TsqVM* v, TsqInteger idx)
{
	Value obj = v->at(idx);
	Value iter = v->at(-1);
	if (obj.type == TSQ_GENERATOR)
		return fail(v, "cannot iterate a generator");
	API_BEGIN
	Value k, val;
	// At the end the iterator is left unchanged and TSQ_ERROR returns without a new last error.
	if (!v->iterate(obj, iter, k, val))
		return TSQ_ERROR;
	// The iterator slot is updated in place before key and value are pushed above it.
	v->at(-1) = iter;
	v->push(k);
	v->push(val);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_clear(TsqVM* v, TsqInteger idx)
{
	Value x = v->at(idx);
	if (x.type == TSQ_TABLE)
		x.t->clear();
	else if (x.type == TSQ_ARRAY)
		x.a->v.clear();
	else
		return fail(v, "clear only works on table and array");
	return TSQ_OK;
}

TsqResult tsq_array_append(TsqVM* v, TsqInteger idx)
{
	Value a = v->at(idx);
	if (a.type != TSQ_ARRAY)
		return fail(v, "the object is not an array");
	API_BEGIN
	a.a->v.push_back(v->at(-1));
	v->pop(1);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_array_pop(TsqVM* v, TsqInteger idx, TsqBool pushval)
{
	Value a = v->at(idx);
	if (a.type != TSQ_ARRAY)
		return fail(v, "the object is not an array");
	if (a.a->v.empty())
		return fail(v, "empty array");
	Value x = a.a->v.back();
	a.a->v.pop_back();
	if (pushval)
		SAFE_PUSH(v, x);
	return TSQ_OK;
}

TsqResult tsq_array_resize(TsqVM* v, TsqInteger idx, TsqInteger newsize)
{
	Value a = v->at(idx);
	if (a.type != TSQ_ARRAY)
		return fail(v, "the object is not an array");
	// Accepted sizes are 0 through 1 << 26, that is 67108864 entries.
	if (newsize < 0 || newsize > (1 << 26))
		return fail(v, "negative size");
	API_BEGIN
	a.a->v.resize((size_t)newsize);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_array_reverse(TsqVM* v, TsqInteger idx)
{
	Value a = v->at(idx);
	if (a.type != TSQ_ARRAY)
		return fail(v, "the object is not an array");
	std::reverse(a.a->v.begin(), a.a->v.end());
	return TSQ_OK;
}

TsqResult tsq_array_remove(TsqVM* v, TsqInteger idx, TsqInteger itemidx)
{
	Value a = v->at(idx);
	if (a.type != TSQ_ARRAY)
		return fail(v, "the object is not an array");
	// Positions run from 0 to size - 1; insert below also accepts size itself, which appends.
	if (itemidx < 0 || (size_t)itemidx >= a.a->v.size())
		return fail(v, "index out of range");
	a.a->v.erase(a.a->v.begin() + itemidx);
	return TSQ_OK;
}

TsqResult tsq_array_insert(TsqVM* v, TsqInteger idx, TsqInteger destpos)
{
	Value a = v->at(idx);
	if (a.type != TSQ_ARRAY)
		return fail(v, "the object is not an array");
	if (destpos < 0 || (size_t)destpos > a.a->v.size())
		return fail(v, "index out of range");
	API_BEGIN
	a.a->v.insert(a.a->v.begin() + destpos, v->at(-1));
	v->pop(1);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_get_closure_info(TsqVM* v, TsqInteger idx, TsqUnsigned* nparams,
                               TsqUnsigned* nfreevars)
{
	Value f = v->at(idx);
	if (f.type == TSQ_CLOSURE)
	{
		*nparams = (TsqUnsigned)f.cl->proto->nparams;
		*nfreevars = (TsqUnsigned)f.cl->outers.size();
		return TSQ_OK;
	}
	if (f.type == TSQ_NATIVECLOSURE)
	{
		*nparams = (TsqUnsigned)f.nc->nparamscheck;
		*nfreevars = (TsqUnsigned)f.nc->outers.size();
		return TSQ_OK;
	}
	return fail(v, "the object is not a closure");
}

const char* tsq_get_free_variable(TsqVM* v, TsqInteger idx, TsqUnsigned nval)
{
	Value f = v->at(idx);
	if (f.type == TSQ_CLOSURE && nval < f.cl->outers.size())
	{
		SAFE_PUSH(v, f.cl->outers[nval]);
		// Script free variables are named from the prototype; an out-of-range index pushes nothing
		// and returns null.
		return f.cl->proto->outers[nval].name->data;
	}
	if (f.type == TSQ_NATIVECLOSURE && nval < f.nc->outers.size())
	{
		SAFE_PUSH(v, f.nc->outers[nval]);
		return "@NATIVE";
	}
	return nullptr;
}

TsqResult tsq_set_free_variable(TsqVM* v, TsqInteger idx, TsqUnsigned nval)
{
	Value f = v->at(idx);
	Value x = v->at(-1);
	if (f.type == TSQ_CLOSURE && nval < f.cl->outers.size())
		f.cl->outers[nval] = x;
	else if (f.type == TSQ_NATIVECLOSURE && nval < f.nc->outers.size())
		f.nc->outers[nval] = x;
	else
		return fail(v, "invalid free variable index");
	// The value is popped only on success.
	v->pop(1);
	return TSQ_OK;
}

void tsq_register_functions(TsqVM* v, const TsqRegFunction* fns)
{
	Value t = v->at(-1);
	// Does nothing unless a table is on top and a list is given; the table stays on the stack.
	if (t.type != TSQ_TABLE || !fns)
		return;
	try
	{
		for (const TsqRegFunction* r = fns; r->name; ++r)
		{
			Value nc = nativeValue(v, r->fn, r->name, r->nparamscheck, r->typemask);
			// Each name is stored with a direct table set; an exception stops registration and
			// keeps the entries already added.
			t.t->set(v->strValue(r->name), nc);
		}
	}
	catch (...)
	{
	}
}

// ---- compiling and calling -----------------------------------------------------

TsqResult tsq_compile(TsqVM* v, TsqLexReadFn readfn, void* up, const char* sourcename,
                      TsqBool raiseerror)
{
	API_BEGIN
	Value out;
	// A compile failure returns TSQ_ERROR directly, with the last error as the compiler left it,
	// and pushes nothing.
	if (!v->compile(readfn, up, sourcename, raiseerror != 0, out))
		return TSQ_ERROR;
	v->push(out);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_compile_buffer(TsqVM* v, const char* s, TsqInteger size, const char* sourcename,
                             TsqBool raiseerror)
{
	// A NULL buffer compiles as empty text; a negative size measures up to the first NUL.
	if (!s)
		size = 0;
	if (size < 0)
		size = s ? (TsqInteger)strlen(s) : 0;
	// a UTF-8 byte-order mark at the start is skipped; the text after it is compiled as is
	if (size >= 3 && (unsigned char)s[0] == 0xEF && (unsigned char)s[1] == 0xBB &&
	    (unsigned char)s[2] == 0xBF)
	{
		s += 3;
		size -= 3;
	}
	BufferReader r{s, s + size};
	return tsq_compile(v, readBuffer, &r, sourcename, raiseerror);
}

TsqResult tsq_call(TsqVM* v, TsqInteger nparams, TsqBool retval, TsqBool raiseerror)
{
	// The function plus nparams values, `this` being the first, must lie above the frame base.
	// Example: f, this, x needs nparams 2 and at least 3 values.
	if (nparams < 0 || v->top - v->apiBase < nparams + 1)
		return fail(v, "not enough values on the stack");
	Value fn = v->stack[v->top - nparams - 1];
	// Only an outermost call clears errorReported; calls made from inside a native keep the flag.
	if (v->nativeDepth == 0)
		v->errorReported = false;
	API_BEGIN
	Value out;
	// suspendBase marks where the parameters start, so tsq_wakeup_vm can cut the stack back to it
	// later.
	v->suspendBase = v->top - nparams;
	if (!v->call(fn, nparams, out, raiseerror != 0))
		return TSQ_OK; // suspended
	if (retval)
		v->push(out);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_resume(TsqVM* v, TsqBool retval, TsqBool raiseerror)
{
	Value g = v->at(-1);
	if (g.type != TSQ_GENERATOR)
		return fail(v, "only generators can be resumed");
	API_BEGIN
	int depth = (int)v->frames.size();
	int savedTop = v->top;
	bool saved = v->raiseError;
	v->raiseError = raiseerror != 0;
	try
	{
		v->resumeGenerator(g.gen, -1, CI_ENTRY);
		v->execute(depth);
	}
	catch (...)
	{
		v->raiseError = saved;
		while ((int)v->frames.size() > depth)
			v->unwindFrame();
		v->top = savedTop;
		throw;
	}
	v->raiseError = saved;
	v->top = savedTop;
	if (retval)
		v->push(v->lastReturn);
	return TSQ_OK;
	API_END(v)
}

TsqResult tsq_throw_error(TsqVM* v, const char* msg)
{
	try
	{
		// NULL gives a null last error, and so does a string that cannot be made; the result is
		// TSQ_ERROR in every case.
		v->lastError = msg ? v->strValue(msg) : Value();
	}
	catch (...)
	{
		v->lastError = Value();
	}
	return TSQ_ERROR;
}

TsqResult tsq_throw_object(TsqVM* v)
{
	// On an empty frame the last error becomes null.
	v->lastError = popValue(v);
	return TSQ_ERROR;
}

void tsq_get_last_error(TsqVM* v)
{
	SAFE_PUSH(v, v->lastError);
}
void tsq_reset_error(TsqVM* v)
{
	v->lastError = Value();
}

// ---- debugging ------------------------------------------------------------------------

TsqResult tsq_stack_infos(TsqVM* v, TsqInteger level, TsqStackInfo* si)
{
	FrameInfo fi;
	if (!frameInfo(v, level, fi))
		return fail(v, "the level doesn't exist");
	si->funcname = fi.funcname;
	si->source = fi.source;
	si->line = fi.line;
	return TSQ_OK;
}

const char* tsq_get_local(TsqVM* v, TsqUnsigned level, TsqUnsigned nseq)
{
	std::vector<std::pair<String*, Value>> vars;
	try
	{
		// The variables are gathered anew on each call, and the returned name points at the
		// variable name string's own text.
		frameLocals(v, (int)level, vars);
		if (nseq >= vars.size())
			return nullptr;
		v->push(vars[nseq].second);
	}
	catch (...)
	{
		return nullptr;
	}
	return vars[nseq].first->data;
}

TsqResult tsq_get_function_info(TsqVM* v, TsqInteger level, TsqFunctionInfo* fi)
{
	FrameInfo f;
	if (!frameInfo(v, level, f))
		return fail(v, "the level doesn't exist");
	fi->funcid = f.funcid;
	fi->name = f.funcname;
	fi->source = f.source;
	return TSQ_OK;
}

// ---- host references -------------------------------------------------------------

TsqResult tsq_get_stack_obj(TsqVM* v, TsqInteger idx, TsqObject* po)
{
	if (!v->validIndex(idx))
		return fail(v, "invalid stack index");
	*po = toObject(v->at(idx));
	return TSQ_OK;
}

void tsq_add_ref(TsqVM* v, TsqObject* po)
{
	Value x = toValue(*po);
	if (!x.isRef() || !x.o)
		return;
	// Counts per object in the shared state; scalars and null pointers are ignored.
	v->ss->hostRefs[x.o]++;
}

TsqBool tsq_release(TsqVM* v, TsqObject* po)
{
	Value x = toValue(*po);
	if (!x.isRef() || !x.o)
		return TSQ_FALSE;
	auto it = v->ss->hostRefs.find(x.o);
	if (it == v->ss->hostRefs.end())
		return TSQ_FALSE;
	// Example: after two tsq_add_ref calls the first release gives TSQ_FALSE and the second
	// TSQ_TRUE as the entry is erased. An object never added gives TSQ_FALSE.
	if (--it->second > 0)
		return TSQ_FALSE;
	v->ss->hostRefs.erase(it);
	return TSQ_TRUE;
}

void tsq_reset_object(TsqObject* po)
{
	po->type = TSQ_NULL;
	po->v.p = nullptr;
}

const char* tsq_obj_to_string(const TsqObject* o)
{
	return o->type == TSQ_STRING ? ((String*)o->v.p)->data : nullptr;
}

TsqInteger tsq_obj_to_integer(const TsqObject* o)
{
	if (o->type == TSQ_INTEGER)
		return o->v.i;
	// Floats go through floatToInt; other types give 0.
	if (o->type == TSQ_FLOAT)
		return floatToInt(o->v.f);
	return 0;
}

TsqFloat tsq_obj_to_float(const TsqObject* o)
{
	if (o->type == TSQ_FLOAT)
		return o->v.f;
	if (o->type == TSQ_INTEGER)
		return (TsqFloat)o->v.i;
	return 0;
}

TsqBool tsq_obj_to_bool(const TsqObject* o)
{
	// Only a bool true gives TSQ_TRUE; any integer, even 1, gives TSQ_FALSE.
	return o->type == TSQ_BOOL && o->v.i ? TSQ_TRUE : TSQ_FALSE;
}

TsqResult tsq_get_obj_type_tag(const TsqObject* o, void** typetag)
{
	switch (o->type)
	{
	case TSQ_USERDATA:
		*typetag = ((UserData*)o->v.p)->typetag;
		return TSQ_OK;
	case TSQ_CLASS:
		*typetag = ((Class*)o->v.p)->typetag;
		return TSQ_OK;
	case TSQ_INSTANCE:
		*typetag = ((Instance*)o->v.p)->cls->typetag;
		return TSQ_OK;
	default:
		return TSQ_ERROR;
	}
}
