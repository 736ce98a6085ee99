// Stack, calls, the interpreter loop, generators, suspension and error
// propagation.
#include "SqVM.h"
#include "SqCompiler.h"
#include "SqOpcodes.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

using namespace tsq;

namespace
{

// Looks a member of an instance's class up through an inline cache. Only
// locked classes reach here (they have instances), so member indices are stable.
inline bool cachedMember(Instance* in, const Value& key, MemberCache& mc, TsqInteger& enc)
{
	Class* c = in->cls;
	// A cached hit needs a matching class id and a non-negative member; a negative member is the
	// no-member mark left by GETENV, so it falls through to a real lookup, and that lookup
	// overwrites the mark when the key is found.
	if (mc.classId == c->id && mc.member >= 0)
	{
		enc = mc.member;
		return true;
	}
	Value idx;
	if (!c->members->get(key, idx))
		return false;
	mc.classId = c->id;
	mc.member = idx.i;
	enc = idx.i;
	return true;
}

inline Value memberValue(Instance* in, TsqInteger enc)
{
	// The MEMBER_FIELD bit picks a per-instance field over a class method, and enc >> 2 is the
	// slot index in either array.
	return derefWeak((enc & MEMBER_FIELD) ? in->values[enc >> 2] : in->cls->methods[enc >> 2].val);
}

// Through the error-handler allowance in growStack, the real stack cap can exceed this by
// ERROR_HANDLER_FRAMES * 16 + 64 slots.
const int MAX_STACK = 1 << 25;      // value slots per VM
const int MAX_NATIVE_NESTING = 100; // script -> native -> script levels per VM
const int MAX_C_NESTING = 120;      // interpreter invocations across all threads

} // namespace

// ---------------------------------------------------------------------------
// stack

void TsqVM::growStack(int needed)
{
	// While the error handler runs, the limit is relaxed, so a handler can still run after a stack
	// overflow was reported.
	if (needed > MAX_STACK + (handlingError ? ERROR_HANDLER_FRAMES * 16 : 0))
		raise("stack overflow");
	// Growth doubles but always leaves 64 spare slots: with 64 slots and 200 needed, 128 is too
	// small, so the new size is 264.
	int ncap = stackCap * 2;
	if (ncap < needed + 64)
		ncap = needed + 64;
	if (ncap > MAX_STACK + ERROR_HANDLER_FRAMES * 16 + 64)
		ncap = MAX_STACK + ERROR_HANDLER_FRAMES * 16 + 64;
	Value* ns = new Value[ncap];
	for (int i = 0; i < stackCap; ++i)
		ns[i] = stack[i];
	delete[] stack;
	stack = ns;
	// Only the added slots are charged to the collector's debt.
	ss->addDebt((size_t)(ncap - stackCap) * sizeof(Value));
	stackCap = ncap;
}

void TsqVM::pop(int n)
{
	// Pops never go below apiBase, so a native cannot remove its caller's values; popped slots are
	// nulled so their objects can be collected.
	if (n > top - apiBase)
		n = top - apiBase;
	for (int i = 0; i < n; ++i)
		stack[--top] = Value();
}

int TsqVM::absIndex(int idx) const
{
	// Positive indices count from apiBase starting at 1, and negative ones count back from top:
	// with apiBase 10 and top 14, index 1 is slot 10 and -1 is slot 13.
	return idx > 0 ? apiBase + idx - 1 : top + idx;
}

bool TsqVM::validIndex(int idx) const
{
	if (idx == 0)
		return false;
	int a = absIndex(idx);
	return a >= apiBase && a < top;
}

Value& TsqVM::at(int idx)
{
	// An invalid index yields a shared null slot, which is reset on every such call because a
	// caller may have written into it.
	static Value nullValue;
	if (!validIndex(idx))
	{
		nullValue = Value();
		return nullValue;
	}
	return stack[absIndex(idx)];
}

// ---------------------------------------------------------------------------
// frames

namespace
{

// Restores apiBase on every exit from a native call, including exceptions thrown through it.
struct ApiBaseGuard
{
	TsqVM* v;
	int saved;
	explicit ApiBaseGuard(TsqVM* v) : v(v), saved(v->apiBase) {}
	~ApiBaseGuard() { v->apiBase = saved; }
};

} // namespace

namespace tsq
{

// Sets up a script frame for `cl` whose `this` is at stack[base].
static inline __attribute__((always_inline)) void enterScript(TsqVM* v, Closure* cl, int base,
                                                              int nargs, int target, uint8_t flags)
{
	FuncProto* p = cl->proto;
	// All checks that can raise run before the frame is pushed, so a failure leaves frames
	// unchanged.
	if ((int)v->frames.size() >= v->frameLimit())
		v->raise("stack overflow");
	int np = p->nparams;
	if (nargs != np)
	{
		if (nargs < np)
		{
			int missing = np - nargs;
			// Missing parameters may come only from defaults, and `this` must always be present:
			// with 3 parameters and 1 default, 2 arguments pass, but 1 argument raises.
			if (missing > p->ndefaults || nargs < 1)
				v->raise("wrong number of parameters");
		}
		else if (!p->varargs)
		{
			v->raise("wrong number of parameters");
		}
	}
	int ftop = base + p->stacksize;
	// The 8 extra slots are headroom above the frame window; the stack pointer is loaded only
	// afterwards because growStack reallocates it.
	if (ftop + 8 > v->stackCap)
		v->growStack(ftop + 8);
	Value* s = v->stack;
	int vb = (int)v->vargs.size();
	int nv = 0;
	// Arguments past the declared parameters move to the shared vargs vector: with 2 parameters
	// and 5 arguments, slots base+2 to base+4 become 3 varargs.
	if (nargs > np)
	{
		nv = nargs - np;
		v->vargs.insert(v->vargs.end(), s + base + np, s + base + nargs);
	}
	if (nargs < np)
	{
		// Defaults cover the last ndefaults parameters: with 3 parameters, 2 defaults and 2
		// arguments, firstDefault is 1 and register 2 takes defaults[1].
		int firstDefault = np - p->ndefaults;
		for (int r = nargs; r < np; ++r)
			s[base + r] = cl->defaults[r - firstDefault];
	}
	// This also clears the slots that held extra arguments, now copied to vargs.
	for (int r = base + np; r < ftop; ++r)
		s[r] = Value();
	if (cl->env)
		s[base] = cl->env->target;
	v->frames.emplace_back();
	CallInfo& ci = v->frames.back();
	ci.closure = cl;
	ci.ip = p->code.data();
	ci.base = base;
	ci.top = ftop;
	ci.target = target;
	ci.vargsBase = vb;
	ci.nvargs = nv;
	ci.flags = flags;
	v->top = ftop;
}

} // namespace tsq

Generator* TsqVM::newGenerator(Closure* cl, int base, int nargs)
{
	// bind arguments exactly as a call would, then move the frame into the generator
	int depth = (int)frames.size();
	// Running enterScript gives a generator the same parameter checks, defaults and varargs as a
	// normal call; the temporary frame gets no target and no flags.
	enterScript(this, cl, base, nargs, -1, 0);
	CallInfo& c = frames.back();
	Generator* g = ss->track(new Generator());
	g->closure = cl;
	g->stack.assign(stack + c.base, stack + c.top);
	// The generator takes its varargs with it, and the VM's vector is trimmed back to where the
	// frame's varargs began.
	g->vargs.assign(vargs.begin() + c.vargsBase, vargs.end());
	vargs.resize(c.vargsBase);
	g->pc = 0;
	// The temporary frame is dropped, and top falls to base, so nothing of the call stays live on
	// the VM stack.
	frames.resize(depth);
	top = base;
	return g;
}

bool TsqVM::resumeGenerator(Generator* g, int target, uint8_t flags)
{
	if (g->state == GEN_DEAD)
		raise("resuming dead generator");
	if (g->state == GEN_RUNNING)
		raise("resuming active generator");
	if ((int)frames.size() >= frameLimit())
		raise("stack overflow");
	// The generator's saved registers are copied to the current top, which becomes the new frame's
	// base.
	int nb = top;
	int n = (int)g->stack.size();
	if (nb + n + 8 > stackCap)
		growStack(nb + n + 8);
	for (int i = 0; i < n; ++i)
		stack[nb + i] = g->stack[i];
	CallInfo ci;
	ci.closure = g->closure;
	ci.ip = g->closure->proto->code.data() + g->pc;
	ci.base = nb;
	ci.top = nb + n;
	ci.target = target;
	// With CI_GENERATOR set, TAILCALL will not replace this frame; ci.gen lets RETURN and YIELD
	// find the generator.
	ci.flags = flags | CI_GENERATOR;
	ci.gen = g;
	ci.vargsBase = (int)vargs.size();
	ci.nvargs = (int)g->vargs.size();
	vargs.insert(vargs.end(), g->vargs.begin(), g->vargs.end());
	int depth = (int)frames.size();
	// Saved traps are rebased onto the index the resumed frame will have, which equals the frame
	// count before the push.
	for (const Trap& t : g->traps)
	{
		Trap x = t;
		x.cidepth = depth;
		traps.push_back(x);
	}
	ci.ntraps = (int)g->traps.size();
	// While running, the generator's state lives only on the VM, and YIELD copies it back.
	g->traps.clear();
	g->stack.clear();
	g->vargs.clear();
	frames.push_back(ci);
	top = nb + n;
	g->state = GEN_RUNNING;
	return true;
}

// Pops the innermost frame during error unwinding.
void TsqVM::unwindFrame()
{
	CallInfo& c = frames.back();
	if (c.ntraps)
	{
		// The traps of a frame are the last ntraps entries, so truncating removes exactly this
		// frame's handlers.
		traps.resize(traps.size() - (size_t)c.ntraps);
	}
	// Native frames have no closure and own no varargs.
	if (c.closure)
	{
		if ((int)vargs.size() > c.vargsBase)
			vargs.resize(c.vargsBase);
		if (c.gen)
		{
			// A generator whose frame is unwound by an error cannot be resumed again.
			c.gen->state = GEN_DEAD;
			c.gen->stack.clear();
			c.gen->traps.clear();
		}
	}
	frames.pop_back();
}

void TsqVM::callErrorHandler()
{
	Value h = ss->errorHandler;
	// Only a callable handler is invoked; any other value disables reporting.
	if (h.type != TSQ_CLOSURE && h.type != TSQ_NATIVECLOSURE)
		return;
	Value err = lastError;
	// The handler is detached while it runs so an error inside it cannot call it again; it is
	// restored afterwards.
	ss->errorHandler = Value(); // no re-entry while it runs
	// a stack overflow is reported too: the handler may go past the limits
	bool savedHandling = handlingError;
	handlingError = true;
	int savedTop = top;
	// Raising top to the frame's top keeps the handler's arguments from overwriting live registers
	// of the failing frame.
	if (top < frames.back().top)
		top = frames.back().top;
	try
	{
		ensure(2);
		// The handler receives the root table as `this` and the error value as its argument.
		stack[top++] = Value::object(TSQ_TABLE, root);
		stack[top++] = err;
		Value out;
		call(h, 2, out, false);
	}
	catch (ScriptError&)
	{
	}
	catch (std::bad_alloc&)
	{
	}
	// Errors and allocation failures inside the handler are discarded, and lastError is restored
	// in case the handler's own calls overwrote it.
	handlingError = savedHandling;
	top = savedTop;
	ss->errorHandler = h;
	lastError = err;
}

bool TsqVM::handleError(int entryDepth)
{
	// Traps whose frame lies below entryDepth belong to an outer execute, so they do not catch
	// here; that invocation's rethrow reaches them.
	bool caught = !traps.empty() && traps.back().cidepth >= entryDepth;
	// The handler runs once per error, only when reporting is enabled and no trap exists at any
	// depth, unless notifyAll asks for every error.
	if ((!errorReported && raiseError && traps.empty()) || ss->notifyAll)
	{
		errorReported = true;
		callErrorHandler();
	}
	if (!caught)
	{
		// Uncaught errors unwind only to entryDepth; execute then rethrows to its own caller.
		while ((int)frames.size() > entryDepth)
			unwindFrame();
		return false;
	}
	Trap t = traps.back();
	// The trap's frame is at index cidepth, so frames above it are popped until cidepth + 1
	// remain.
	while ((int)frames.size() > t.cidepth + 1)
		unwindFrame();
	traps.pop_back();
	CallInfo& c = frames.back();
	c.ntraps--;
	// catchpc is an offset into the frame's code, recorded by PUSHTRAP.
	c.ip = c.closure->proto->code.data() + t.catchpc;
	top = c.top;
	// The error value goes into the catch variable's register, and the next error is reported
	// again.
	stack[c.base + t.target] = lastError;
	errorReported = false;
	return true;
}

// ---------------------------------------------------------------------------
// native calls

namespace tsq
{

enum CallStatus
{
	CALL_DONE,
	CALL_SUSPENDED
};

static CallStatus callNative(TsqVM* v, NativeClosure* nc, int base, int nargs, Value& out,
                             int target)
{
	if ((int)v->frames.size() >= v->frameLimit())
		v->raise("stack overflow");
	// The frame limit and parameter checks run before anything is pushed.
	checkNativeParams(v, nc, nargs);
	if (nc->env)
		v->stack[base] = nc->env->target;
	CallInfo ci;
	ci.native = nc;
	ci.base = base;
	// The native's frame window covers exactly its arguments, and it records the target register
	// for the caller's later use.
	ci.top = base + nargs;
	ci.target = target;
	size_t depth = v->frames.size();
	v->frames.push_back(ci);
	v->top = base + nargs;
	// The closure's outer values are pushed above the arguments, and 20 extra slots are reserved
	// for the native's own pushes.
	size_t nouter = nc->outers.size();
	v->ensure((int)nouter + 20);
	for (size_t i = 0; i < nouter; ++i)
		v->stack[v->top++] = nc->outers[i];
	ApiBaseGuard guard(v);
	// With apiBase at the call's base, index 1 of the stack API is the native's `this`.
	v->apiBase = base;
	TsqInteger r;
	try
	{
		r = nc->fn(v);
	}
	catch (...)
	{
		// The native's frame is gone before the caller handles the error, so
		// a report lists the script that called it, not the native itself.
		// For that caller this is a new error even when a script run inside
		// the native (a callback) has already reported it: the caller
		// reports it again, with its own frames.
		while (v->frames.size() > depth)
			v->unwindFrame();
		v->errorReported = false;
		throw;
	}
	// On suspension, only the native's frame is popped, and the caller decides whether suspending
	// is allowed at this point.
	if (r == NATIVE_SUSPEND)
	{
		v->frames.pop_back();
		return CALL_SUSPENDED;
	}
	// A negative result means the native set lastError; it is raised again as a fresh error for
	// the calling script.
	if (r < 0)
	{
		while (v->frames.size() > depth)
			v->unwindFrame();
		v->errorReported = false;
		v->raise(v->lastError);
	}
	// A positive result returns the topmost value above base; zero, or an empty stack, gives null.
	if (r > 0 && v->top > base)
		out = v->stack[v->top - 1];
	else
		out = Value();
	v->frames.pop_back();
	return CALL_DONE;
}

} // namespace tsq

// ---------------------------------------------------------------------------
// calls from native code

namespace tsq
{

// Calls any callable with its arguments at stack[base .. base+nargs).
// Returns false when the VM got suspended.
static bool callValue(TsqVM* v, Value fn, int base, int nargs, Value& out)
{
	// Every call passes at least `this` as its first argument.
	if (nargs < 1)
		v->raise("wrong number of parameters");
	switch (fn.type)
	{
	case TSQ_CLOSURE:
	{
		Closure* cl = fn.cl;
		// Calling a generator function only binds its arguments and returns a new generator; its
		// body runs later through resume.
		if (cl->proto->generator)
		{
			out = Value::object(TSQ_GENERATOR, v->newGenerator(cl, base, nargs));
			return true;
		}
		int depth = (int)v->frames.size();
		// A suspension already pending before the call does not count as a suspension by this
		// call.
		bool suspendedBefore = v->suspendPending;
		// CI_ENTRY makes the callee's RETURN leave run, so execute returns here with the result in
		// lastReturn.
		enterScript(v, cl, base, nargs, -1, CI_ENTRY);
		v->execute(depth);
		if (v->suspendPending && !suspendedBefore)
			return false;
		out = v->lastReturn;
		return true;
	}
	case TSQ_NATIVECLOSURE:
	{
		if (callNative(v, fn.nc, base, nargs, out, -1) == CALL_SUSPENDED)
		{
			// A native may suspend only when the interpreter calls it directly, never when it is
			// reached through this path.
			v->raise("cannot suspend through native calls/metamethods");
		}
		return true;
	}
	case TSQ_CLASS:
	{
		Instance* in = v->instantiate(fn.cls);
		Value iv = Value::object(TSQ_INSTANCE, in);
		v->stack[base] = iv;
		Value ctor = fn.cls->ctor;
		if (ctor.type == TSQ_CLOSURE || ctor.type == TSQ_NATIVECLOSURE)
		{
			Value ignored;
			v->ensure(1);
			// keep the instance alive below the constructor's frame
			for (int i = v->top; i > base; --i)
				v->stack[i] = v->stack[i - 1];
			v->stack[base] = iv;
			v->top++;
			// The constructor's result is ignored, and the call's value is always the instance.
			callValue(v, ctor, base + 1, nargs, ignored);
		}
		out = iv;
		return true;
	}
	case TSQ_TABLE:
	case TSQ_INSTANCE:
	case TSQ_USERDATA:
	{
		Value mfn;
		if (v->metaOf(fn, MT_CALL, mfn))
		{
			v->ensure(1);
			// The object moves into the `this` slot, and the original arguments, including the old
			// `this`, follow it, hence nargs + 1 below.
			for (int i = v->top; i > base; --i)
				v->stack[i] = v->stack[i - 1];
			v->stack[base] = fn;
			v->top++;
			// like every metamethod, a failing _call reports the generic error
			bool savedRaise = v->raiseError;
			int depth = (int)v->frames.size();
			// With raiseError cleared, errors inside _call are not reported through the error
			// handler.
			v->raiseError = false;
			try
			{
				bool done = callValue(v, mfn, base, nargs + 1, out);
				v->raiseError = savedRaise;
				return done;
			}
			catch (ScriptError&)
			{
				v->raiseError = savedRaise;
				// A script error in _call is dropped after unwinding its frames and ends in the
				// raise below, so a failing _call and a value without _call give the same message.
				while ((int)v->frames.size() > depth)
					v->unwindFrame();
			}
			break;
		}
		break;
	}
	default:
		break;
	}
	// This raise also ends every type without its own case above.
	v->raise("attempt to call '%s'", typeNameOf(fn));
}

} // namespace tsq

bool TsqVM::call(Value fn, int nargs, Value& out, bool raiseerror)
{
	// The callee and its arguments are the last nargs values pushed, starting with `this`.
	int base = top - nargs;
	int depth = (int)frames.size();
	bool savedRaise = raiseError;
	int savedApi = apiBase;
	raiseError = raiseerror;
	try
	{
		bool done = callValue(this, fn, base, nargs, out);
		raiseError = savedRaise;
		apiBase = savedApi;
		// When the VM suspended, the arguments stay on the stack because the suspended frames
		// still use them.
		if (!done)
			return false;
		for (int i = base; i < top; ++i)
			stack[i] = Value();
		top = base;
		return true;
	}
	catch (...)
	{
		// On any exception, frames pushed by this call are unwound and top drops back to the
		// arguments' start before the exception is rethrown.
		while ((int)frames.size() > depth)
			unwindFrame();
		raiseError = savedRaise;
		apiBase = savedApi;
		if (base >= 0 && base <= top)
			top = base;
		throw;
	}
}

// ---------------------------------------------------------------------------
// debug hook

void TsqVM::callDebugHook(int event, int line)
{
	Value h = ss->debugHook;
	// With no hook set, the call returns at once; native frames have no closure, so the source and
	// name stay null.
	if (h.isNull())
		return;
	CallInfo& c = frames.back();
	Value src, name;
	if (c.closure)
	{
		src = c.closure->proto->source ? Value::object(TSQ_STRING, c.closure->proto->source)
		                               : Value();
		name = c.closure->proto->name ? Value::object(TSQ_STRING, c.closure->proto->name) : Value();
	}
	// Detaching the hook while it runs keeps its own lines and calls from firing it again.
	ss->debugHook = Value();
	int savedTop = top;
	try
	{
		ensure(5);
		// The hook receives root as `this`, followed by the event character, the source, the line
		// and the function name.
		stack[top++] = Value::object(TSQ_TABLE, root);
		stack[top++] = Value::integer(event);
		stack[top++] = src;
		stack[top++] = Value::integer(line);
		stack[top++] = name;
		Value out;
		call(h, 5, out, false);
	}
	catch (ScriptError&)
	{
	}
	// Script errors raised by the hook are ignored, and top returns to where it was.
	top = savedTop;
	ss->debugHook = h;
}

// ---------------------------------------------------------------------------
// the interpreter

void TsqVM::execute(int entryDepth)
{
	// Frames the caller pushed for this invocation are unwound before the raise, so nothing is
	// left above entryDepth.
	if (nativeDepth >= MAX_NATIVE_NESTING || ss->cdepth >= MAX_C_NESTING)
	{
		while ((int)frames.size() > entryDepth)
			unwindFrame();
		raise("Native stack overflow");
	}
	struct DepthGuard
	{
		TsqVM* v;
		explicit DepthGuard(TsqVM* v) : v(v)
		{
			++v->nativeDepth;
			++v->ss->cdepth;
		}
		~DepthGuard()
		{
			--v->nativeDepth;
			--v->ss->cdepth;
		}
	} guard(this);
	// When handleError catches an error, it repositions the frame at the catch code and the loop
	// runs the interpreter again from there.
	for (;;)
	{
		try
		{
			// A flag set before resuming makes the first pass throw, so that error goes through
			// the normal trap handling.
			if (throwOnResume)
			{
				throwOnResume = false;
				throw ScriptError{};
			}
			run(entryDepth);
			return;
		}
		catch (ScriptError&)
		{
			if (!handleError(entryDepth))
				throw;
		}
		catch (std::bad_alloc&)
		{
			// lastError is nulled first so it stays defined even if building the message string
			// also runs out of memory.
			lastError = Value();
			try
			{
				lastError = strValue("out of memory");
			}
			catch (...)
			{
			}
			// An uncaught allocation failure leaves this function as a ScriptError.
			if (!handleError(entryDepth))
				throw ScriptError{};
		}
	}
}

#define TSQ_LABEL(n) &&L_##n,

void TsqVM::run(int entryDepth)
{
	// The label table follows the opcode list order, so an opcode number indexes its label
	// directly.
	static void* const labels[] = {TSQ_OPCODES(TSQ_LABEL)};
	CallInfo* ci;
	FuncProto* p;
	const Value* K;
	const Instr* ip;
	Value* base;
	MemberCache* ics;
	const Instr* code;
	Instr i;

// LOADFRAME caches everything that depends on the current frame and must run after any frame is
// pushed or popped.
#define LOADFRAME()                                                                                \
	do                                                                                             \
	{                                                                                              \
		ci = &frames.back();                                                                       \
		p = ci->closure->proto;                                                                    \
		K = p->consts.data();                                                                      \
		ics = p->ic.data();                                                                        \
		code = p->code.data();                                                                     \
		ip = ci->ip;                                                                               \
		base = stack + ci->base;                                                                   \
	} while (0)
// RELOAD recomputes ci and base after a call that may have grown the stack or the frame vector,
// which would leave the old pointers dangling.
#define RELOAD()                                                                                   \
	do                                                                                             \
	{                                                                                              \
		ci = &frames.back();                                                                       \
		base = stack + ci->base;                                                                   \
	} while (0)
// The advanced ip is stored before each instruction runs, so errors, yields and hooks always see
// where execution is.
#define DISPATCH()                                                                                 \
	do                                                                                             \
	{                                                                                              \
		i = *ip++;                                                                                 \
		ci->ip = ip;                                                                               \
		goto* labels[i.op];                                                                        \
	} while (0)
#define RA (base[i.a])
#define RB (base[i.b])
// An operand with RK_CONST set reads the constant whose index is its low 15 bits; otherwise it
// reads a register.
#define RKB ((i.b & RK_CONST) ? K[i.b & 0x7FFF] : base[i.b])
#define RKC ((i.c & RK_CONST) ? K[i.c & 0x7FFF] : base[i.c])
#define JUMP(off) (ip += (off))
// Each instruction owns one cache entry, found by its index, which is one less than ip because ip
// has already advanced.
#define IC() (ics[ip - code - 1])

	LOADFRAME();
	DISPATCH();

L_LOADK:
	RA = K[i.b];
	DISPATCH();
L_LOADINT:
	RA = Value::integer(i.sbx);
	DISPATCH();
L_LOADFLOAT:
{
	Value f;
	f.type = TSQ_FLOAT;
	// The payload is cleared before the 4 float bytes go in so no bytes left from earlier remain
	// beside them.
	f.p = nullptr;
	memcpy(&f.f, &i.bx, 4);
	RA = f;
	DISPATCH();
}
L_LOADNULL:
	// B consecutive registers starting at A are set to null.
	for (int k = 0; k < i.b; ++k)
		base[i.a + k] = Value();
	DISPATCH();
L_LOADBOOL:
	RA = Value::boolean(i.b != 0);
	DISPATCH();
L_LOADROOT:
	RA = root ? Value::object(TSQ_TABLE, root) : Value();
	DISPATCH();
L_MOVE:
	RA = RB;
	DISPATCH();
L_GETOUTER:
	RA = ci->closure->outers[i.b];
	DISPATCH();
L_VARGC:
	RA = Value::integer(ci->nvargs);
	DISPATCH();
L_GETVARGV:
{
	Value k = RKB;
	if (ci->closure->proto->varargs == false)
		raise("the function doesn't have var args");
	if (!k.isNumeric())
		raise("indexing 'vargv' with %s", typeNameOf(k));
	TsqInteger n = k.toInt();
	// The index must be in the frame's own varargs: with 3 varargs, only 0 to 2 are valid.
	if (n < 0 || n >= ci->nvargs)
		raise("vargv index out of range");
	RA = vargs[ci->vargsBase + n];
	DISPATCH();
}
L_NEWTABLE:
	RA = Value::object(TSQ_TABLE, ss->newTable());
	// The collector runs only after the new object is in a register, where it counts as reachable.
	maybeCollect();
	DISPATCH();
L_NEWARRAY:
{
	Array* a = ss->newArray(0);
	a->v.reserve(i.b);
	RA = Value::object(TSQ_ARRAY, a);
	maybeCollect();
	DISPATCH();
}
L_APPEND:
	RA.a->v.push_back(RKB);
	DISPATCH();
L_GET:
{
	Value obj = RB, key = RKC;
	// The fast paths handle a direct table hit, an in-range array index and a cached instance
	// member; anything else, including delegates and metamethods, goes through get.
	if (obj.type == TSQ_TABLE)
	{
		TNode* n = obj.t->find(key);
		if (n)
		{
			RA = derefWeak(n->val);
			DISPATCH();
		}
	}
	else if (obj.type == TSQ_ARRAY && key.type == TSQ_INTEGER && key.i >= 0 &&
	         (size_t)key.i < obj.a->v.size())
	{
		RA = derefWeak(obj.a->v[key.i]);
		DISPATCH();
	}
	else if (obj.type == TSQ_INSTANCE)
	{
		TsqInteger enc;
		if (cachedMember(obj.ins, key, IC(), enc))
		{
			RA = memberValue(obj.ins, enc);
			DISPATCH();
		}
	}
	Value out;
	if (!get(obj, key, out))
		raiseIndexError(key);
	// get may run script code, so the frame pointers are reloaded before writing the result.
	RELOAD();
	RA = out;
	DISPATCH();
}
// GETENV resolves a name against `this` first and then against the root table.
L_GETENV:
{
	Value self = base[0];
	Value key = K[i.b];
	if (self.type == TSQ_TABLE)
	{
		TNode* n = self.t->find(key);
		if (n)
		{
			RA = derefWeak(n->val);
			DISPATCH();
		}
	}
	else if (self.type == TSQ_INSTANCE)
	{
		MemberCache& mc = IC();
		Instance* in = self.ins;
		// The negative mark means this class has the name in neither its members nor the instance
		// delegate, and has no _get, so the lookup goes straight to root.
		if (mc.classId == in->cls->id && mc.member < 0)
		{
			// known to be no member and no _get: a global
			TNode* n = root ? root->find(key) : nullptr;
			if (n)
			{
				RA = derefWeak(n->val);
				DISPATCH();
			}
		}
		else
		{
			TsqInteger enc;
			if (cachedMember(in, key, mc, enc))
			{
				RA = memberValue(in, enc);
				DISPATCH();
			}
			// A miss is cached only when nothing else could answer it: no _get metamethod and no
			// entry in the default instance delegate.
			if (in->cls->metamethods[MT_GET].isNull() && !ss->delegates[DD_INSTANCE]->find(key))
			{
				mc.classId = in->cls->id;
				mc.member = -1;
			}
		}
	}
	Value out;
	if (get(self, key, out))
	{
		RELOAD();
		RA = out;
		DISPATCH();
	}
	// When `this` lacks the key, the root table is tried before an index error is raised.
	if (root && root->get(key, out))
	{
		RELOAD();
		RA = derefWeak(out);
		DISPATCH();
	}
	raiseIndexError(key);
}
// PREPCALL loads the callee into register A and its `this` into register A + 1, ready for CALL.
L_PREPCALL:
{
	Value obj = RB, key = RKC;
	Value out;
	if (obj.type == TSQ_TABLE)
	{
		TNode* n = obj.t->find(key);
		if (n)
		{
			RA = derefWeak(n->val);
			base[i.a + 1] = obj;
			DISPATCH();
		}
	}
	else if (obj.type == TSQ_INSTANCE)
	{
		TsqInteger enc;
		if (cachedMember(obj.ins, key, IC(), enc))
		{
			RA = memberValue(obj.ins, enc);
			base[i.a + 1] = obj;
			DISPATCH();
		}
	}
	if (!get(obj, key, out, true))
		raiseIndexError(key);
	RELOAD();
	RA = out;
	// A method taken from a class through its members is called with the current frame's `this`,
	// as when calling a base-class method, instead of with the class itself.
	if (obj.type == TSQ_CLASS && obj.cls->members->find(key))
		base[i.a + 1] = base[0];
	else
		base[i.a + 1] = obj;
	DISPATCH();
}
L_SET:
{
	Value obj = RA, key = RKB, val = RKC;
	// The fast paths overwrite only existing table keys, in-range array slots and instance fields;
	// methods and new keys go through set.
	if (obj.type == TSQ_TABLE)
	{
		TNode* n = obj.t->find(key);
		if (n)
		{
			n->val = val;
			DISPATCH();
		}
	}
	else if (obj.type == TSQ_ARRAY && key.type == TSQ_INTEGER && key.i >= 0 &&
	         (size_t)key.i < obj.a->v.size())
	{
		obj.a->v[key.i] = val;
		DISPATCH();
	}
	else if (obj.type == TSQ_INSTANCE)
	{
		TsqInteger enc;
		if (cachedMember(obj.ins, key, IC(), enc) && (enc & MEMBER_FIELD))
		{
			obj.ins->values[enc >> 2] = val;
			DISPATCH();
		}
	}
	if (!set(obj, key, val))
		raiseIndexError(key);
	RELOAD();
	DISPATCH();
}
L_SETENV:
{
	// SETENV takes its key from constant C and its value from operand B.
	Value self = base[0], key = K[i.c], val = RKB;
	if (self.type == TSQ_TABLE)
	{
		TNode* n = self.t->find(key);
		if (n)
		{
			n->val = val;
			DISPATCH();
		}
	}
	else if (self.type == TSQ_INSTANCE)
	{
		TsqInteger enc;
		if (cachedMember(self.ins, key, IC(), enc) && (enc & MEMBER_FIELD))
		{
			self.ins->values[enc >> 2] = val;
			DISPATCH();
		}
	}
	// When `this` rejects the write, only an existing global is updated; SETENV never creates a
	// global.
	if (!set(self, key, val))
	{
		TNode* n = root ? root->find(key) : nullptr;
		if (!n)
			raiseIndexError(key);
		n->val = val;
	}
	RELOAD();
	DISPATCH();
}
L_NEWSLOT:
{
	Value obj = RA, key = RKB, val = RKC;
	newSlot(obj, key, val, false);
	RELOAD();
	DISPATCH();
}
L_NEWMEMBER:
{
	// The member's key is in register B, followed by its value in B + 1 and its attributes in B +
	// 2.
	Value cls = RA, key = RB, val = base[i.b + 1], attrs = base[i.b + 2];
	bool isStatic = (i.flags & 1) != 0;
	Value fn = cls.cls->metamethods[MT_NEWMEMBER];
	// A _newmember metamethod intercepts every new member except one named _newmember itself,
	// which goes directly to classNewMember.
	if (!fn.isNull() && !(key.type == TSQ_STRING && key.s == ss->metaNames[MT_NEWMEMBER]))
	{
		Value args[4] = {key, val, attrs, Value::boolean(isStatic)};
		Value out;
		callMeta(fn, cls, 4, args, out);
	}
	else
	{
		classNewMember(this, cls.cls, key, val, attrs, isStatic);
	}
	RELOAD();
	DISPATCH();
}
L_DELETE:
{
	Value obj = RB, key = RKC, out;
	deleteSlot(obj, key, out);
	RELOAD();
	RA = out;
	DISPATCH();
}

#define ARITH(op, ch)                                                                              \
	{                                                                                              \
		const Value& x = RKB;                                                                      \
		const Value& y = RKC;                                                                      \
		if (x.type == TSQ_INTEGER && y.type == TSQ_INTEGER)                                        \
		{                                                                                          \
			RA = Value::integer((TsqInteger)((uint32_t)x.i op(uint32_t) y.i));                     \
			DISPATCH();                                                                            \
		}                                                                                          \
		if (x.type == TSQ_FLOAT && y.type == TSQ_FLOAT)                                            \
		{                                                                                          \
			RA = Value::number(x.f op y.f);                                                        \
			DISPATCH();                                                                            \
		}                                                                                          \
		Value a = x, b = y, out;                                                                   \
		arith(ch, a, b, out);                                                                      \
		RELOAD();                                                                                  \
		RA = out;                                                                                  \
		maybeCollect();                                                                            \
		DISPATCH();                                                                                \
	}

L_ADD:
	ARITH(+, '+')
L_SUB:
	ARITH(-, '-')
L_MUL:
	ARITH(*, '*')
L_DIV:
{
	Value a = RKB, b = RKC, out;
	// Division has only a float fast path; every integer case, including division by zero, goes
	// through arith.
	if (a.type == TSQ_FLOAT && b.type == TSQ_FLOAT)
	{
		RA = Value::number(a.f / b.f);
		DISPATCH();
	}
	arith('/', a, b, out);
	RELOAD();
	RA = out;
	DISPATCH();
}
L_MOD:
{
	Value a = RKB, b = RKC, out;
	// The fast path requires a positive divisor; it follows C++ truncation, so -7 % 2 gives -1,
	// while zero and negative divisors go to arith.
	if (a.type == TSQ_INTEGER && b.type == TSQ_INTEGER && b.i > 0)
	{
		RA = Value::integer(a.i % b.i);
		DISPATCH();
	}
	arith('%', a, b, out);
	RELOAD();
	RA = out;
	DISPATCH();
}

#define BITOP(ch)                                                                                  \
	{                                                                                              \
		Value a = RKB, b = RKC, out;                                                               \
		if (a.type == TSQ_INTEGER && b.type == TSQ_INTEGER && ch != '<' && ch != '>' && ch != 'U') \
		{                                                                                          \
			uint32_t x = (uint32_t)a.i, y = (uint32_t)b.i;                                         \
			RA = Value::integer((TsqInteger)(ch == '&'   ? (x & y)                                 \
			                                 : ch == '|' ? (x | y)                                 \
			                                             : (x ^ y)));                              \
			DISPATCH();                                                                            \
		}                                                                                          \
		bitwise(ch, a, b, out);                                                                    \
		RA = out;                                                                                  \
		DISPATCH();                                                                                \
	}
L_BAND:
	BITOP('&')
L_BOR:
	BITOP('|')
L_BXOR:
	BITOP('^')
L_SHL:
	BITOP('<')
L_SHR:
	BITOP('>')
L_USHR:
	BITOP('U')

#define COMPARE(test)                                                                              \
	{                                                                                              \
		const Value& x = RKB;                                                                      \
		const Value& y = RKC;                                                                      \
		bool r;                                                                                    \
		if (x.type == TSQ_INTEGER && y.type == TSQ_INTEGER)                                        \
		{                                                                                          \
			r = x.i test y.i;                                                                      \
		}                                                                                          \
		else                                                                                       \
		{                                                                                          \
			Value a = x, b = y;                                                                    \
			int c = compare(a, b);                                                                 \
			RELOAD();                                                                              \
			r = c test 0;                                                                          \
		}                                                                                          \
		RA = Value::boolean(r);                                                                    \
		DISPATCH();                                                                                \
	}
L_LT:
	COMPARE(<)
L_LE:
	COMPARE(<=)
L_GT:
	COMPARE(>)
L_GE:
	COMPARE(>=)
L_EQ:
{
	Value a = RKB, b = RKC;
	RA = Value::boolean(equals(a, b));
	DISPATCH();
}
L_NE:
{
	Value a = RKB, b = RKC;
	RA = Value::boolean(!equals(a, b));
	DISPATCH();
}
L_CMP3:
{
	Value a = RKB, b = RKC;
	int c = compare(a, b);
	RELOAD();
	RA = Value::integer(c);
	DISPATCH();
}

#define CMPJUMP(test)                                                                              \
	{                                                                                              \
		const Value& x = RKB;                                                                      \
		const Value& y = RKC;                                                                      \
		bool r;                                                                                    \
		if (x.type == TSQ_INTEGER && y.type == TSQ_INTEGER)                                        \
		{                                                                                          \
			r = x.i test y.i;                                                                      \
		}                                                                                          \
		else                                                                                       \
		{                                                                                          \
			Value a = x, b = y;                                                                    \
			int c = compare(a, b);                                                                 \
			RELOAD();                                                                              \
			r = c test 0;                                                                          \
		}                                                                                          \
		if (r)                                                                                     \
			++ip;                                                                                  \
		DISPATCH();                                                                                \
	}
L_JLT:
	CMPJUMP(<)
L_JLE:
	CMPJUMP(<=)
L_JGT:
	CMPJUMP(>)
L_JGE:
	CMPJUMP(>=)
L_JEQ:
{
	Value a = RKB, b = RKC;
	if (equals(a, b))
		++ip;
	DISPATCH();
}
L_JNE:
{
	Value a = RKB, b = RKC;
	if (!equals(a, b))
		++ip;
	DISPATCH();
}

L_NOT:
	RA = Value::boolean(!truthy(RB));
	DISPATCH();
L_NEG:
{
	Value a = RB, out;
	if (a.type == TSQ_INTEGER)
	{
		// Negation in uint32_t avoids overflow on the most negative integer.
		RA = Value::integer((TsqInteger)(0u - (uint32_t)a.i));
		DISPATCH();
	}
	negate(a, out);
	RELOAD();
	RA = out;
	DISPATCH();
}
L_BNOT:
{
	Value a = RB;
	if (a.type != TSQ_INTEGER)
		raise("attempt to perform a bitwise op on a %s", typeNameOf(a));
	RA = Value::integer(~a.i);
	DISPATCH();
}
L_TYPEOF:
{
	Value a = RB;
	String* s = typeOf(a);
	RELOAD();
	RA = Value::object(TSQ_STRING, s);
	DISPATCH();
}
L_CLONE:
{
	Value a = RB, out;
	clone(a, out);
	RELOAD();
	RA = out;
	maybeCollect();
	DISPATCH();
}
L_RESUME:
{
	Value g = RB;
	if (g.type != TSQ_GENERATOR)
		raise("trying to resume a '%s',only genenerator can be resumed", typeNameOf(g));
	// The generator's frame is pushed on top of this one, and its next yield or return writes
	// register A of the current frame.
	resumeGenerator(g.gen, ci->base + i.a, 0);
	LOADFRAME();
	DISPATCH();
}
L_INSTANCEOF:
{
	Value a = RKB, b = RKC;
	RA = Value::boolean(instanceOf(a, b));
	DISPATCH();
}
L_IN:
{
	Value a = RKB, b = RKC;
	RA = Value::boolean(inOp(a, b));
	DISPATCH();
}
L_JMP:
	JUMP(i.sbx);
	// A backward jump closes a loop iteration, which makes it a point where the collector may run.
	if (i.sbx < 0)
		maybeCollect(); // every loop passes here: a safe point for the collector
	DISPATCH();
L_JZ:
	if (!truthy(RA))
		JUMP(i.sbx);
	DISPATCH();
L_JNZ:
	if (truthy(RA))
	{
		JUMP(i.sbx);
		if (i.sbx < 0)
			maybeCollect();
	}
	DISPATCH();

L_CALL:
{
	Value fn = base[i.b];
	// The callee is in register B, and its nargs arguments start at B + 1 with `this`; target is
	// an absolute stack slot.
	int nb = ci->base + i.b + 1;
	int nargs = i.c;
	int target = ci->base + i.a;
	if (fn.type == TSQ_CLOSURE && !fn.cl->proto->generator)
	{
		enterScript(this, fn.cl, nb, nargs, target, 0);
		maybeCollect();
		if (!ss->debugHook.isNull())
		{
			const FuncProto* callee = fn.cl->proto;
			// The call event reports the callee's first line, or 0 when it has no line table.
			callDebugHook('c', callee->lines.empty() ? 0 : callee->lines[0]);
		}
		LOADFRAME();
		DISPATCH();
	}
	if (fn.type == TSQ_NATIVECLOSURE && nargs >= 1 && !fn.nc->env &&
	    base[i.b + 1].type == TSQ_ARRAY)
	{
		// a.append(x), a.push(x) and a.len(): the result and the checks of
		// the full native call, without its frame
		if (fn.nc->fn == arrayAppendNative && nargs == 2)
		{
			// The inline array path clears the argument slots and leaves null in the target,
			// giving the same result as the native call.
			arrayPush(this, base[i.b + 1].a, base[i.b + 2]);
			top = ci->top;
			base[i.b + 1] = Value();
			base[i.b + 2] = Value();
			stack[target] = Value();
			maybeCollect();
			DISPATCH();
		}
		if (fn.nc->fn == arrayLenNative && nargs == 1)
		{
			Value len = Value::integer((TsqInteger)base[i.b + 1].a->v.size());
			top = ci->top;
			base[i.b + 1] = Value();
			stack[target] = len;
			DISPATCH();
		}
	}
	// top marks the end of the arguments so the callee sees only them.
	top = nb + nargs;
	Value out;
	if (fn.type == TSQ_NATIVECLOSURE)
	{
		if (callNative(this, fn.nc, nb, nargs, out, target) == CALL_SUSPENDED)
		{
			// Suspension is accepted only at the outermost interpreter level and only when no
			// suspension is already pending.
			if (nativeDepth > 1)
			{
				top = frames.back().top;
				raise("cannot suspend through native calls/metamethods");
			}
			if (suspendPending)
				raise("cannot suspend an already suspended vm");
			RELOAD();
			top = ci->top;
			// The frames stay in place, and the target and entry depth are recorded so the value
			// passed on resume can be stored and execution continued.
			suspendTarget = target;
			suspendEntry = entryDepth;
			suspendPending = true;
			return;
		}
	}
	else if (fn.type == TSQ_CLASS)
	{
		Value ctor = fn.cls->ctor;
		Instance* in = instantiate(fn.cls);
		Value iv = Value::object(TSQ_INSTANCE, in);
		stack[nb] = iv;
		// The instance goes to both the `this` slot and the target, so the constructor's return
		// value is not needed.
		stack[target] = iv;
		if (ctor.type == TSQ_CLOSURE && !ctor.cl->proto->generator)
		{
			// CI_DISCARD keeps the constructor's return from overwriting the instance in the
			// target.
			enterScript(this, ctor.cl, nb, nargs, -1, CI_DISCARD);
			LOADFRAME();
			DISPATCH();
		}
		if (!ctor.isNull())
			callValue(this, ctor, nb, nargs, out);
		out = iv;
	}
	else
	{
		callValue(this, fn, nb, nargs, out);
	}
	// The callee may have grown the stack or the frames, so the frame pointers are reloaded.
	RELOAD();
	top = ci->top;
	// the arguments are dead now; clearing them lets their values be collected
	for (int k = nb; k < nb + nargs; ++k)
		stack[k] = Value();
	stack[target] = out;
	maybeCollect();
	DISPATCH();
}
L_TAILCALL:
{
	Value fn = base[i.b];
	// Only script closures are tail-called, and only from frames with no active traps and no
	// generator, since those keep state tied to this frame.
	if (fn.type == TSQ_CLOSURE && !fn.cl->proto->generator && ci->ntraps == 0 &&
	    !(ci->flags & CI_GENERATOR))
	{
		int nargs = i.c;
		int src = ci->base + i.b + 1;
		int dst = ci->base;
		// Reusing the caller's target and flags makes the callee return straight to this frame's
		// caller, including an entry boundary.
		int target = ci->target;
		uint8_t flags = ci->flags;
		if ((int)vargs.size() > ci->vargsBase)
			vargs.resize(ci->vargsBase);
		// The arguments move down to the replaced frame's base, which becomes the callee's `this`
		// slot.
		for (int k = 0; k < nargs; ++k)
			stack[dst + k] = stack[src + k];
		int oldTop = ci->top;
		frames.pop_back();
		enterScript(this, fn.cl, dst, nargs, target, flags);
		// registers of the replaced frame above the new window are dead
		for (int k = top; k < oldTop; ++k)
			stack[k] = Value();
		LOADFRAME();
		DISPATCH();
	}
	// not a script function: an ordinary call, the next RETURN hands the result on
	i.a = i.b;
	goto L_CALL;
}
L_RETURN:
{
	// The flags field tells whether the return carries a value; without one, the result is null.
	Value rv = i.flags ? RA : Value();
	if (ci->ntraps)
		traps.resize(traps.size() - (size_t)ci->ntraps);
	// A generator that returns is dead and can no longer be resumed.
	if (ci->gen)
	{
		ci->gen->state = GEN_DEAD;
		ci->gen->stack.clear();
	}
	if ((int)vargs.size() > ci->vargsBase)
		vargs.resize(ci->vargsBase);
	// The return event reports the line of the RETURN instruction itself.
	if (!ss->debugHook.isNull())
		callDebugHook('r', p->lines[ip - code - 1]);
	// The hook may have grown the frame vector, so ci is fetched again before the frame is read.
	ci = &frames.back();
	int target = ci->target;
	uint8_t flags = ci->flags;
	int fbase = ci->base;
	int ftop = ci->top;
	frames.pop_back();
	// An entry frame returns to the native caller that started this run, handing over the value
	// through lastReturn.
	if (flags & CI_ENTRY)
	{
		lastReturn = rv;
		top = fbase;
		return;
	}
	LOADFRAME();
	top = ci->top;
	// registers of the finished frame that the caller's window still covers are
	// cleared so their values can be collected; the rest lies above `top`
	for (int k = fbase, end = ftop < top ? ftop : top; k < end; ++k)
		stack[k] = Value();
	if (!(flags & CI_DISCARD))
		stack[target] = rv;
	DISPATCH();
}
L_CLOSURE:
{
	FuncProto* fp = p->protos[i.b];
	Closure* cl = newClosure(ss, fp);
	Value clv = Value::object(TSQ_CLOSURE, cl);
	for (size_t k = 0; k < fp->outers.size(); ++k)
	{
		const OuterInfo& o = fp->outers[k];
		// An outer is copied from a local register of this frame, from one of this closure's own
		// outers, or looked up by name when the closure is created.
		if (o.kind == OUTER_LOCAL)
		{
			cl->outers[k] = base[o.idx];
		}
		else if (o.kind == OUTER_OUTER)
		{
			cl->outers[k] = ci->closure->outers[o.idx];
		}
		else
		{
			Value key = K[o.idx], out, self = base[0];
			// The new closure is pushed while get runs, because get may run script code and the
			// collector could reach it there.
			push(clv);
			bool ok = get(self, key, out) || (root && root->get(key, out));
			pop(1);
			RELOAD();
			if (!ok)
				raiseIndexError(key);
			cl->outers[k] = out;
		}
	}
	for (int k = 0; k < fp->ndefaults; ++k)
		cl->defaults[k] = base[i.c + k];
	RA = clv;
	maybeCollect();
	DISPATCH();
}
L_NEWCLASS:
{
	Class* b = nullptr;
	// NO_REG in B means there is no base class, and NO_REG in C means there are no attributes.
	if (i.b != NO_REG)
	{
		Value bv = RB;
		if (bv.type != TSQ_CLASS)
			raise("trying to inherit from a %s", typeNameOf(bv));
		b = bv.cls;
	}
	Class* c = newClass(this, b);
	Value cv = Value::object(TSQ_CLASS, c);
	if (i.c != NO_REG)
		c->attrs = RKC;
	RA = cv;
	if (b && !b->metamethods[MT_INHERITED].isNull())
	{
		Value out, attrs = c->attrs;
		// The base class's _inherited metamethod runs with the new class as `this` and its
		// attributes as the argument.
		callMeta(b->metamethods[MT_INHERITED], cv, 1, &attrs, out);
		RELOAD();
	}
	maybeCollect();
	DISPATCH();
}
L_YIELD:
{
	Generator* g = ci->gen;
	if (!g)
		raise("internal error: yield outside a generator");
	Value rv = i.flags ? RA : Value();
	g->stack.assign(stack + ci->base, stack + ci->top);
	// ip already points past YIELD, so a resume continues with the next instruction.
	g->pc = (int)(ip - p->code.data());
	// The frame's traps and varargs move into the generator, which resumeGenerator copies back
	// later.
	g->traps.assign(traps.end() - ci->ntraps, traps.end());
	traps.resize(traps.size() - (size_t)ci->ntraps);
	g->vargs.assign(vargs.begin() + ci->vargsBase, vargs.end());
	vargs.resize(ci->vargsBase);
	g->state = GEN_SUSPENDED;
	int target = ci->target;
	uint8_t flags = ci->flags;
	int fbase = ci->base;
	int ftop = ci->top;
	frames.pop_back();
	// After saving its state, the frame leaves exactly as RETURN does, handing the yielded value
	// to the resumer's target.
	if (flags & CI_ENTRY)
	{
		lastReturn = rv;
		top = fbase;
		return;
	}
	LOADFRAME();
	top = ci->top;
	// registers of the finished frame that the caller's window still covers are
	// cleared so their values can be collected; the rest lies above `top`
	for (int k = fbase, end = ftop < top ? ftop : top; k < end; ++k)
		stack[k] = Value();
	if (!(flags & CI_DISCARD))
		stack[target] = rv;
	DISPATCH();
}
L_FOREACH:
{
	Value cont = RA;
	if (cont.type == TSQ_GENERATOR)
	{
		Generator* g = cont.gen;
		if (g->state == GEN_DEAD)
		{
			JUMP(i.sbx);
			DISPATCH();
		}
		// For a generator, register A + 1 counts iterations with wrap-around, and A + 2 takes the
		// count before the increment: the first pass gives key 0.
		TsqInteger n = base[i.a + 1].type == TSQ_INTEGER ? base[i.a + 1].i : 0;
		base[i.a + 1] = Value::integer((TsqInteger)((uint32_t)n + 1u));
		base[i.a + 2] = Value::integer(n);
		// The yielded value lands in A + 3, and execution continues at the next instruction,
		// POSTFOREACH, which leaves the loop if the generator has died.
		resumeGenerator(g, ci->base + i.a + 3, 0);
		LOADFRAME();
		DISPATCH();
	}
	Value it = base[i.a + 1], k, v;
	bool more = iterate(cont, it, k, v);
	RELOAD();
	if (!more)
	{
		JUMP(i.sbx);
		DISPATCH();
	}
	// Other containers keep their iterator state in A + 1, with the key in A + 2 and the value in
	// A + 3.
	base[i.a + 1] = it;
	base[i.a + 2] = k;
	base[i.a + 3] = v;
	++ip; // skip POSTFOREACH
	DISPATCH();
}
L_POSTFOREACH:
	if (RA.type == TSQ_GENERATOR && RA.gen->state == GEN_DEAD)
		JUMP(i.sbx);
	DISPATCH();
L_PUSHTRAP:
{
	Trap t;
	// The trap records the current frame's index and an absolute catch offset; the sbx offset is
	// relative to the instruction after PUSHTRAP.
	t.cidepth = (int)frames.size() - 1;
	t.catchpc = (int)(ip - p->code.data()) + i.sbx;
	t.target = i.a;
	t.top = 0;
	traps.push_back(t);
	ci->ntraps++;
	DISPATCH();
}
L_POPTRAP:
	// A traps are dropped at once, always this frame's most recent ones.
	traps.resize(traps.size() - i.a);
	ci->ntraps -= i.a;
	DISPATCH();
L_THROW:
	raise(RA);
L_DELEGATE:
{
	Value d = RB, t = base[i.c];
	if (t.type != TSQ_TABLE)
		raise("delegating a '%s'", typeNameOf(t));
	// A null delegate detaches the current one.
	if (d.type == TSQ_NULL)
	{
		t.t->delegate = nullptr;
	}
	else if (d.type == TSQ_TABLE)
	{
		int n = 0;
		// The walk starts at the new delegate and raises if it reaches the table itself or passes
		// more than 200 links.
		for (Table* x = d.t; x; x = x->delegate, ++n)
		{
			if (x == t.t)
				raise("delegate cycle detected");
			if (n > 200)
				raise("delegate chain too long");
		}
		t.t->delegate = d.t;
	}
	else
	{
		raise("using '%s' as delegate", typeNameOf(d));
	}
	RA = t;
	DISPATCH();
}
L_PARENT:
{
	Value o = RB;
	if (o.type == TSQ_TABLE)
		RA = o.t->delegate ? Value::object(TSQ_TABLE, o.t->delegate) : Value();
	else if (o.type == TSQ_CLASS)
		RA = o.cls->base ? Value::object(TSQ_CLASS, o.cls->base) : Value();
	else
		raise("the %s type doesn't have a parent slot", typeNameOf(o));
	DISPATCH();
}
L_LINE:
	if (!ss->debugHook.isNull())
	{
		// The line event passes the line number stored in the instruction.
		callDebugHook('l', i.sbx);
		RELOAD();
	}
	DISPATCH();
}

// ---------------------------------------------------------------------------
// compiling

namespace tsq
{

Closure* newClosure(SharedState* ss, FuncProto* p)
{
	uint32_t nouters = (uint32_t)p->outers.size(), ndefaults = (uint32_t)p->ndefaults;
	Closure* cl = new (nouters + ndefaults) Closure();
	// The outers and defaults sit in one block directly after the closure object, with outers
	// first and defaults after them.
	Value* values = reinterpret_cast<Value*>(cl + 1);
	for (uint32_t k = 0; k < nouters + ndefaults; ++k)
		new (&values[k]) Value();
	cl->outers.data = values;
	cl->outers.n = nouters;
	cl->defaults.data = values + nouters;
	cl->defaults.n = ndefaults;
	cl->proto = p;
	// The collector is charged for the object together with its trailing values.
	return ss->track(cl, sizeof(Closure) + (nouters + ndefaults) * sizeof(Value));
}

} // namespace tsq

bool TsqVM::compile(TsqLexReadFn readfn, void* up, const char* source, bool raiseerror, Value& out)
{
	CompileResult r = compileChunk(this, readfn, up, source);
	if (!r.proto)
	{
		// A failed compile leaves the message in lastError, and the compile error callback runs
		// only when raiseerror is set.
		lastError = strValue(r.error);
		if (raiseerror && ss->compileErrorFn)
			ss->compileErrorFn(this, r.error.c_str(), source ? source : "unnamedbuffer", r.line,
			                   r.column);
		return false;
	}
	out = Value::object(TSQ_CLOSURE, newClosure(ss, r.proto));
	return true;
}

// ---------------------------------------------------------------------------
// creation

namespace tsq
{

TsqVM* newVM(SharedState* ss, Table* root, int stacksize)
{
	TsqVM* v = new TsqVM();
	v->ss = ss;
	v->root = root;
	// The initial stack size is clamped to between 64 and 65536 slots.
	if (stacksize < 64)
		stacksize = 64;
	if (stacksize > 1 << 16)
		stacksize = 1 << 16;
	v->stack = new Value[stacksize];
	v->stackCap = stacksize;
	v->frames.reserve(16);
	// A base frame with no closure is present from the start, so frames.back() is valid before any
	// call.
	v->frames.push_back(CallInfo());
	return v;
}

} // namespace tsq
