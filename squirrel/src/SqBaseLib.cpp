// Built-in global functions and the default delegates of every type.
#include "SqDebugInfo.h"
#include "SqVM.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

using namespace tsq;

namespace tsq
{

// ---------------------------------------------------------------------------
// parameter checks

static uint32_t maskLetter(char c)
{
	// Maps one type-mask letter to its runtime type bits. 'n' covers both integer and float, 'c'
	// covers script and native closures, and '.' sets every bit so it accepts any type. An unknown
	// letter gives 0, which parseTypeMask treats as a parse failure.
	switch (c)
	{
	case 'o':
		return TSQ_RT_NULL;
	case 'i':
		return TSQ_RT_INTEGER;
	case 'f':
		return TSQ_RT_FLOAT;
	case 'n':
		return TSQ_RT_INTEGER | TSQ_RT_FLOAT;
	case 's':
		return TSQ_RT_STRING;
	case 't':
		return TSQ_RT_TABLE;
	case 'a':
		return TSQ_RT_ARRAY;
	case 'u':
		return TSQ_RT_USERDATA;
	case 'c':
		return TSQ_RT_CLOSURE | TSQ_RT_NATIVECLOSURE;
	case 'b':
		return TSQ_RT_BOOL;
	case 'g':
		return TSQ_RT_GENERATOR;
	case 'p':
		return TSQ_RT_USERPOINTER;
	case 'v':
		return TSQ_RT_THREAD;
	case 'x':
		return TSQ_RT_INSTANCE;
	case 'y':
		return TSQ_RT_CLASS;
	case 'r':
		return TSQ_RT_WEAKREF;
	case '.':
		return 0xFFFFFFFFu;
	default:
		return 0;
	}
}

// Turns a mask string into one bit set per parameter position. Spaces separate positions, and so
// does a letter that is not followed by '|'. For example, "t t|o" gives [table, table|null], "aa"
// gives [array, array] and "n|b" gives one entry, integer|float|bool. A null mask leaves the
// vector empty and succeeds. An unknown letter returns false with the entries parsed so far left
// in out.
bool parseTypeMask(const char* mask, std::vector<uint32_t>& out)
{
	// The vector is cleared first, so a reused vector never keeps masks from an earlier parse.
	out.clear();
	if (!mask)
		return true;
	const char* s = mask;
	while (*s)
	{
		while (*s == ' ')
			++s;
		if (!*s)
			break;
		// Collects the '|'-joined alternatives for one position; the inner loop ends at the first
		// letter that is not followed by '|'.
		uint32_t m = 0;
		for (;;)
		{
			uint32_t bit = maskLetter(*s);
			if (!bit)
				return false;
			m |= bit;
			++s;
			while (*s == ' ')
				++s;
			if (*s != '|')
				break;
			++s;
			while (*s == ' ')
				++s;
		}
		out.push_back(m);
	}
	return true;
}

// Builds the "expected" text for the type error by joining the names of the set bits with '|'. The
// loop reads only the low 17 bits, so the all-ones mask of '.' lists the 17 names.
static std::string maskNames(uint32_t m)
{
	static const char* names[] = {"null",      "integer",     "float",    "bool",      "string",
	                              "table",     "array",       "userdata", "function",  "function",
	                              "generator", "userpointer", "thread",   "funcproto", "class",
	                              "instance",  "weakref"};
	std::string s;
	for (int b = 0; b < 17; ++b)
	{
		if (m & (1u << b))
		{
			if (!s.empty())
				s += '|';
			s += names[b];
		}
	}
	return s;
}

// Runs before a native function is called. A positive nparamscheck requires exactly that many
// arguments, and a negative one requires at least its absolute value; zero skips the count check.
// The count includes the receiver at stack slot 0.
void checkNativeParams(TsqVM* v, NativeClosure* nc, int nargs)
{
	int n = nc->nparamscheck;
	if (n > 0 && nargs != n)
		v->raise("wrong number of parameters");
	if (n < 0 && nargs < -n)
		v->raise("wrong number of parameters");
	// Only positions that have both a mask and an argument are checked. Extra arguments beyond the
	// mask are accepted as is, and missing optional ones are not checked.
	size_t count = std::min(nc->typecheck.size(), (size_t)nargs);
	// The arguments are the top nargs stack slots, so parameter i sits at top - nargs + i. The
	// parameter number in the message counts the receiver as 0.
	int base = v->top - nargs;
	for (size_t i = 0; i < count; ++i)
	{
		uint32_t m = nc->typecheck[i];
		const Value& a = v->stack[base + (int)i];
		if (!(TSQ_RAW_TYPE(a.type) & m))
			v->raise("parameter %d has an invalid type '%s' ; expected: '%s'", (int)i,
			         typeNameOf(a), maskNames(m).c_str());
	}
}

// Wraps a C function as a collectable native-closure value. The new closure is registered with the
// shared state through track, and its name and parsed type masks are stored for checkNativeParams.
Value nativeValue(TsqVM* v, TsqNativeFn fn, const char* name, int nparams, const char* mask)
{
	NativeClosure* nc = v->ss->track(new NativeClosure());
	nc->fn = fn;
	nc->name = v->str(name);
	nc->nparamscheck = nparams;
	parseTypeMask(mask, nc->typecheck);
	// With TSQ_MATCH_TYPEMASK_STRING the mask string also fixes the count. For example, "ss" makes
	// exactly two arguments required.
	if (nparams == TSQ_MATCH_TYPEMASK_STRING)
		nc->nparamscheck = (int)nc->typecheck.size();
	return Value::object(TSQ_NATIVECLOSURE, nc);
}

} // namespace tsq

// ---------------------------------------------------------------------------
// helpers for natives

namespace
{

// Largest array a script can build; more raises "out of memory".
const size_t MAX_ARRAY = (size_t)1 << 24;

// The argument count of the current native call, taken from the innermost frame. It includes the
// receiver, so a call like a.slice(1) counts 2.
inline int nargs(TsqVM* v)
{
	return v->frames.back().top - v->frames.back().base;
}
// Argument 0 is the receiver, meaning the array, string or other object for a delegate method and
// the environment for a global. Script arguments start at 1.
inline Value& arg(TsqVM* v, int n)
{
	return v->stack[v->apiBase + n];
}
// Pushes the single result; returning 1 tells the caller that one value is on the stack. Natives
// that return 0 push nothing.
inline TsqInteger ret(TsqVM* v, const Value& r)
{
	v->push(r);
	return 1;
}
inline TsqInteger retStr(TsqVM* v, const char* s)
{
	return ret(v, v->strValue(s));
}

// Only reference types get a weak reference object. Numbers, bools and null are returned
// unchanged, since they have no lifetime to track.
Value weakrefOf(TsqVM* v, const Value& x)
{
	if (x.isRef())
		return Value::object(TSQ_WEAKREF, v->ss->weakRefOf(x));
	return x;
}

// ---- globals -----------------------------------------------------------------

TsqInteger base_print(TsqVM* v)
{
	// Any value is printed through its string form. Nothing is printed when the host has set no
	// print callback.
	String* s = v->toString(arg(v, 1));
	if (v->ss->printFn)
		v->ss->printFn(v, "%s", s->data);
	return 0;
}

TsqInteger base_assert(TsqVM* v)
{
	if (!truthy(arg(v, 1)))
		v->raise("assertion failed");
	return 0;
}

TsqInteger base_array(TsqVM* v)
{
	// The size is checked before allocating. Negative sizes and sizes above MAX_ARRAY (1 << 24 =
	// 16777216 elements) both raise.
	TsqInteger n = arg(v, 1).toInt();
	if (n < 0)
		v->raise("negative size");
	if ((size_t)n > MAX_ARRAY)
		v->raise("out of memory");
	Array* a = v->ss->newArray((size_t)n);
	// The fill value is used only when a second script argument was given; otherwise the elements
	// are whatever newArray creates.
	if (nargs(v) > 2)
		std::fill(a->v.begin(), a->v.end(), arg(v, 2));
	return ret(v, Value::object(TSQ_ARRAY, a));
}

TsqInteger base_type(TsqVM* v)
{
	return retStr(v, typeNameOf(arg(v, 1)));
}

// The read cursor for compiling from an in-memory string; p advances until it reaches end.
struct BufferReader
{
	const char* p;
	const char* end;
};

TsqInteger readBuffer(void* up)
{
	BufferReader* r = (BufferReader*)up;
	// Returning 0 marks the end of input for the compiler, which is why a NUL byte inside the text
	// is turned into a space.
	if (r->p >= r->end)
		return 0;
	unsigned char c = (unsigned char)*r->p++;
	return c ? c : ' '; // an embedded NUL must not end the text early
}

TsqInteger base_compilestring(TsqVM* v)
{
	// The type mask ".ss" guarantees that argument 1 is a string. Argument 2 is checked here
	// because it is optional and a non-string falls back to the default buffer name.
	String* src = arg(v, 1).s;
	const char* name =
	    nargs(v) > 2 && arg(v, 2).type == TSQ_STRING ? arg(v, 2).s->data : "unnamedbuffer";
	BufferReader r{src->data, src->data + src->len};
	Value out;
	// Compiling does not run the script; the result is the compiled function value. A failed
	// compile raises with the compiler's error value.
	if (!v->compile(readBuffer, &r, name, false, out))
		v->raise(v->lastError);
	return ret(v, out);
}

TsqInteger base_newthread(TsqVM* v)
{
	Value f = arg(v, 1);
	if (f.type != TSQ_CLOSURE)
		v->raise("parameter 1 has an invalid type '%s' ; expected: 'closure'", typeNameOf(f));
	// The new VM shares the caller's shared state and root table, and it is registered with track
	// like other objects made here. The function is only stored now and runs on the first call().
	TsqVM* t = newVM(v->ss, v->root, 64);
	v->ss->track(t);
	t->threadFunc = f;
	return ret(v, Value::object(TSQ_THREAD, t));
}

TsqInteger base_suspend(TsqVM* v)
{
	// The optional argument becomes the value that the resumed-from side receives. The special
	// return code asks the interpreter to suspend the current VM instead of returning normally.
	v->suspendValue = nargs(v) > 1 ? arg(v, 1) : Value();
	return NATIVE_SUSPEND;
}

TsqInteger base_getroottable(TsqVM* v)
{
	return ret(v, v->root ? Value::object(TSQ_TABLE, v->root) : Value());
}

TsqInteger base_setroottable(TsqVM* v)
{
	Value t = arg(v, 1);
	// Null is allowed and clears the root table; any other non-table raises.
	if (t.type != TSQ_TABLE && t.type != TSQ_NULL)
		v->raise("wrong type");
	v->root = t.type == TSQ_TABLE ? t.t : nullptr;
	return 0;
}

TsqInteger base_getconsttable(TsqVM* v)
{
	return ret(v, Value::object(TSQ_TABLE, v->ss->consts));
}

TsqInteger base_setconsttable(TsqVM* v)
{
	// The ".t" mask on this global makes argument 1 a table, so reading .t is backed by the check.
	v->ss->consts = arg(v, 1).t;
	return 0;
}

TsqInteger base_seterrorhandler(TsqVM* v)
{
	Value f = arg(v, 1);
	// Any value that is not a closure or native closure clears the handler, so passing null
	// removes it.
	v->ss->errorHandler = (f.type == TSQ_CLOSURE || f.type == TSQ_NATIVECLOSURE) ? f : Value();
	return 0;
}

TsqInteger base_setdebughook(TsqVM* v)
{
	Value f = arg(v, 1);
	v->ss->debugHook = (f.type == TSQ_CLOSURE || f.type == TSQ_NATIVECLOSURE) ? f : Value();
	return 0;
}

TsqInteger base_enabledebuginfo(TsqVM* v)
{
	v->ss->debugInfo = truthy(arg(v, 1));
	return 0;
}

// Describes the call frame at the given level. Returns nothing when frameInfo rejects the level,
// otherwise a table with func, src, line and a locals table of name to value.
TsqInteger base_getstackinfos(TsqVM* v)
{
	TsqInteger level = arg(v, 1).toInt();
	FrameInfo fi;
	if (!frameInfo(v, level, fi))
		return 0;
	Table* t = v->ss->newTable();
	Value tv = Value::object(TSQ_TABLE, t);
	// The result table is pushed before it is filled, so it sits on the VM stack where the
	// collector can reach it while the string and table allocations below run. For that reason the
	// function returns 1 without pushing again.
	v->push(tv);
	t->set(v->strValue("func"), v->strValue(fi.funcname));
	t->set(v->strValue("src"), v->strValue(fi.source));
	t->set(v->strValue("line"), Value::integer(fi.line));
	Table* locals = v->ss->newTable();
	t->set(v->strValue("locals"), Value::object(TSQ_TABLE, locals));
	std::vector<std::pair<String*, Value>> vars;
	frameLocals(v, level, vars);
	for (auto& kv : vars)
		locals->set(Value::object(TSQ_STRING, kv.first), kv.second);
	return 1;
}

TsqInteger base_collectgarbage(TsqVM* v)
{
	return ret(v, Value::integer(v->ss->collect()));
}

TsqInteger base_dummy(TsqVM*)
{
	return 0;
}

// ---- numbers ---------------------------------------------------------------------

TsqInteger num_tointeger(TsqVM* v)
{
	// The number delegate's masks are "n|b", so the receiver may also be a bool, which goes
	// through toInt or toFloat like a number.
	return ret(v, Value::integer(arg(v, 0).toInt()));
}
TsqInteger num_tofloat(TsqVM* v)
{
	return ret(v, Value::number(arg(v, 0).toFloat()));
}
TsqInteger any_tostring(TsqVM* v)
{
	return ret(v, Value::object(TSQ_STRING, v->toString(arg(v, 0))));
}
TsqInteger num_tochar(TsqVM* v)
{
	// Only the low byte of the integer is kept; for example, 321 becomes the single character with
	// code 65.
	char c = (char)arg(v, 0).toInt();
	return ret(v, Value::object(TSQ_STRING, v->str(&c, 1)));
}
TsqInteger any_weakref(TsqVM* v)
{
	return ret(v, weakrefOf(v, arg(v, 0)));
}

// ---- tables ------------------------------------------------------------------------

TsqInteger table_len(TsqVM* v)
{
	// The table's entry count; delegate tables are not included.
	return ret(v, Value::integer((TsqInteger)arg(v, 0).t->count));
}

TsqInteger table_rawget(TsqVM* v)
{
	Value out;
	// The lookup skips delegates and metamethods. A missing key raises instead of returning null,
	// and a stored weak reference is returned as its target.
	if (!arg(v, 0).t->get(arg(v, 1), out))
		v->raise("the index doesn't exist");
	return ret(v, derefWeak(out));
}

TsqInteger table_rawset(TsqVM* v)
{
	// Null is rejected as a key; any other value, including null, may be stored.
	if (arg(v, 1).isNull())
		v->raise("null key");
	arg(v, 0).t->set(arg(v, 1), arg(v, 2));
	return 0;
}

TsqInteger table_rawdelete(TsqVM* v)
{
	Table* t = arg(v, 0).t;
	TNode* n = t->find(arg(v, 1));
	if (!n)
		return 0;
	// The old value is copied before remove, since the node it came from is no longer valid once
	// the entry is removed.
	Value old = n->val;
	t->remove(arg(v, 1));
	return ret(v, old);
}

TsqInteger table_rawin(TsqVM* v)
{
	return ret(v, Value::boolean(arg(v, 0).t->find(arg(v, 1)) != nullptr));
}

TsqInteger table_clear(TsqVM* v)
{
	arg(v, 0).t->clear();
	return 0;
}

TsqInteger table_setdelegate(TsqVM* v)
{
	Value d = arg(v, 1);
	Table* t = arg(v, 0).t;
	// Passing null detaches the delegate.
	if (d.isNull())
	{
		t->delegate = nullptr;
	}
	else
	{
		// Walks the proposed delegate chain. It raises if the chain reaches t, which would make a
		// loop, or runs past 200 links. Only after that check passes is the link set.
		int n = 0;
		for (Table* x = d.t; x; x = x->delegate, ++n)
			if (x == t || n > 200)
				v->raise("delegate cycle detected");
		t->delegate = d.t;
	}
	// Returns the table itself, so the call can be chained.
	return ret(v, arg(v, 0));
}

TsqInteger table_getdelegate(TsqVM* v)
{
	Table* d = arg(v, 0).t->delegate;
	return ret(v, d ? Value::object(TSQ_TABLE, d) : Value());
}

// ---- arrays ----------------------------------------------------------------------------

std::vector<Value>& vec(TsqVM* v)
{
	// The receiver's element vector. The delegate masks make argument 0 an array for every caller
	// here.
	return arg(v, 0).a->v;
}

TsqInteger array_extend(TsqVM* v)
{
	// The source elements are copied first, so a.extend(a) appends a snapshot and does not read a
	// vector that is growing. The size is checked against MAX_ARRAY before anything is appended.
	std::vector<Value> add = arg(v, 1).a->v;
	if (vec(v).size() + add.size() > MAX_ARRAY)
		v->raise("out of memory");
	vec(v).insert(vec(v).end(), add.begin(), add.end());
	// New elements are reported to the collector as debt, in the same way as arrayPush and resize.
	v->ss->addDebt(add.size() * sizeof(Value));
	return ret(v, arg(v, 0));
}

TsqInteger array_pop(TsqVM* v)
{
	if (vec(v).empty())
		v->raise("empty array");
	// The element is copied out before pop_back removes it. A weak reference is returned as its
	// target.
	Value x = vec(v).back();
	vec(v).pop_back();
	return ret(v, derefWeak(x));
}

TsqInteger array_top(TsqVM* v)
{
	if (vec(v).empty())
		v->raise("top() on a empty array");
	return ret(v, derefWeak(vec(v).back()));
}

TsqInteger array_insert(TsqVM* v)
{
	TsqInteger i = arg(v, 1).toInt();
	// The index may equal the size, which appends at the end. For example, on [1,2], insert(2, x)
	// gives [1,2,x].
	if (i < 0 || (size_t)i > vec(v).size())
		v->raise("index out of range");
	if (vec(v).size() >= MAX_ARRAY)
		v->raise("out of memory");
	vec(v).insert(vec(v).begin() + i, arg(v, 2));
	return 0;
}

TsqInteger array_remove(TsqVM* v)
{
	// Remove has no number in its mask, so the type is checked here; floats are accepted and
	// truncated by toInt.
	if (!arg(v, 1).isNumeric())
		v->raise("wrong type");
	TsqInteger i = arg(v, 1).toInt();
	if (i < 0 || (size_t)i >= vec(v).size())
		v->raise("idx out of range");
	Value x = vec(v)[i];
	vec(v).erase(vec(v).begin() + i);
	return ret(v, derefWeak(x));
}

TsqInteger array_resize(TsqVM* v)
{
	if (!arg(v, 1).isNumeric())
		v->raise("size must be a number");
	TsqInteger n = arg(v, 1).toInt();
	if (n < 0)
		v->raise("negative size");
	if ((size_t)n > MAX_ARRAY)
		v->raise("out of memory");
	// The new slots get the optional fill value or null; shrinking drops the tail. Debt is charged
	// only for the added slots.
	Value fill = nargs(v) > 2 ? arg(v, 2) : Value();
	size_t old = vec(v).size();
	vec(v).resize((size_t)n, fill);
	if ((size_t)n > old)
		v->ss->addDebt(((size_t)n - old) * sizeof(Value));
	return 0;
}

TsqInteger array_reverse(TsqVM* v)
{
	std::reverse(vec(v).begin(), vec(v).end());
	return 0;
}

TsqInteger array_clear(TsqVM* v)
{
	vec(v).clear();
	return 0;
}

// Resolves slice bounds shared by arrays and strings. A missing start means 0, and a missing or
// null end means len; negative values count back from len. For example, with len 5 and slice(-2),
// s = 3 and e = 5, the last two elements. It raises instead of returning false, so the result is
// always true.
bool sliceRange(TsqVM* v, TsqInteger len, TsqInteger& s, TsqInteger& e)
{
	s = nargs(v) > 1 ? arg(v, 1).toInt() : 0;
	e = nargs(v) > 2 && !arg(v, 2).isNull() ? arg(v, 2).toInt() : len;
	if (s < 0)
		s += len;
	if (e < 0)
		e += len;
	if (s < 0)
		v->raise("slice out of range");
	if (e < s)
		v->raise("wrong indexes");
	if (e > len)
		v->raise("slice out of range");
	return true;
}

TsqInteger array_slice(TsqVM* v)
{
	TsqInteger s, e;
	sliceRange(v, (TsqInteger)vec(v).size(), s, e);
	Array* a = v->ss->newArray(0);
	// The bounds from sliceRange satisfy 0 <= s <= e <= len, so both iterators lie inside the
	// vector.
	a->v.assign(vec(v).begin() + s, vec(v).begin() + e);
	return ret(v, Value::object(TSQ_ARRAY, a));
}

// Compares two elements for sort: the comparator's result truncated to an
// integer, or the ordinary comparison without a comparator.
int sortCompare(TsqVM* v, const Value& cmp, const Value& a, const Value& b)
{
	if (cmp.isNull())
	{
		// Without a comparator, two integers are compared directly; other pairs use the VM's
		// ordinary comparison.
		if (a.type == TSQ_INTEGER && b.type == TSQ_INTEGER)
			return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
		return v->compare(a, b);
	}
	// The comparator is called with the root table as this and the two elements, so n is 3.
	v->ensure(3);
	v->stack[v->top++] = Value::object(TSQ_TABLE, v->root);
	v->stack[v->top++] = a;
	v->stack[v->top++] = b;
	Value out;
	try
	{
		v->call(cmp, 3, out, true);
	}
	catch (ScriptError&)
	{
		// A script error that carried a non-string value is replaced by a fixed message; string
		// errors propagate unchanged.
		if (v->lastError.type != TSQ_STRING)
			v->raise("compare func failed");
		throw;
	}
	if (!out.isNumeric())
		v->raise("numeric value expected as return value of the compare function");
	// Only the sign matters to siftDown. Because toInt truncates, a comparator returning 0.5
	// counts as equal.
	return out.toInt();
}

// Heap sift-down over work[root..bottom]. The children of node r are 2r and
// 2r+1, so node 0 is its own first child; a comparator that calls an element
// less than itself would swap it with itself forever, so that ends the sift.
void siftDown(TsqVM* v, const Value& cmp, std::vector<Value>& work, size_t root, size_t bottom)
{
	while (root * 2 <= bottom)
	{
		size_t child = root * 2;
		// Picks the larger child. When the two children compare equal or the right one is larger,
		// the right one is taken.
		if (child < bottom &&
		    sortCompare(v, cmp, derefWeak(work[child]), derefWeak(work[child + 1])) <= 0)
			++child;
		// The sift stops once the parent is not smaller than the larger child, which keeps a
		// max-heap; repeated extraction of the max then gives ascending order.
		if (sortCompare(v, cmp, derefWeak(work[root]), derefWeak(work[child])) >= 0)
			return;
		if (child == root)
			return;
		std::swap(work[root], work[child]);
		root = child;
	}
}

// Heap sort, which fixes the order equal elements end up in. It works on a
// copy held by the VM, so a comparator that changes the array cannot make it
// read out of bounds; the result replaces the array's contents at the end.
TsqInteger array_sort(TsqVM* v)
{
	Value cmp = nargs(v) > 1 ? arg(v, 1) : Value();
	Value self = arg(v, 0);
	std::vector<Value>& elems = self.a->v;
	size_t n = elems.size();
	// The in-place std::sort path is used only with no comparator and an all-integer array. Any
	// other element type or any comparator goes through the heap sort.
	bool allIntegers = cmp.isNull();
	for (size_t i = 0; allIntegers && i < n; ++i)
		allIntegers = elems[i].type == TSQ_INTEGER;
	if (allIntegers)
	{
		// Equal integers cannot be told apart, so any sort gives the same
		// result; no script runs meanwhile, so it sorts in place.
		std::sort(elems.begin(), elems.end(),
		          [](const Value& a, const Value& b) { return a.i < b.i; });
		return 0;
	}
	Array* work = v->ss->newArray(0);
	work->v = elems;
	// The work array is pushed, so it stays on the VM stack while comparator calls run script
	// code.
	v->push(Value::object(TSQ_ARRAY, work));
	if (n > 1)
	{
		// Heap build from the middle down to node 0. For n = 5 this runs i = 3, 2, 1, 0 with
		// bottom 4. The loop is written as i-- > 0 because size_t cannot go below zero.
		for (size_t i = n / 2 + 1; i-- > 0;)
			siftDown(v, cmp, work->v, i, n - 1);
		// Each pass moves the current maximum to position i and re-heaps 0..i-1. The loop stops
		// after i = 1.
		for (size_t i = n - 1; i >= 1; --i)
		{
			std::swap(work->v[0], work->v[i]);
			siftDown(v, cmp, work->v, 0, i - 1);
		}
	}
	// The whole sorted vector replaces the receiver's contents, whatever length the comparator
	// left the array at.
	self.a->v.swap(work->v);
	return 0;
}

// Pushes self, x and, when given, the extra argument, then calls f with n arguments. The caller
// must pass n = 2 without an extra argument and n = 3 with one. Room for four slots is reserved
// before pushing.
TsqInteger callWith(TsqVM* v, Value f, Value self, Value x, Value& out, int n,
                    const Value* extraArg = nullptr)
{
	Value extra = extraArg ? *extraArg : Value();
	v->ensure(4);
	v->stack[v->top++] = self;
	v->stack[v->top++] = x;
	if (extraArg)
		v->stack[v->top++] = extra;
	v->call(f, n, out, true);
	return 0;
}

TsqInteger array_map(TsqVM* v)
{
	Value f = arg(v, 1);
	Array* res = v->ss->newArray(0);
	// The result array is pushed before any callback runs, so it stays on the stack through the
	// calls and ends up as the single return value.
	v->push(Value::object(TSQ_ARRAY, res));
	res->v.reserve(vec(v).size());
	// The size is read again on each pass because the callback may change the receiver array.
	for (size_t i = 0; i < vec(v).size(); ++i)
	{
		Value out;
		// Callbacks receive the array as this and the element; weak references are passed as their
		// targets.
		callWith(v, f, arg(v, 0), derefWeak(vec(v)[i]), out, 2);
		res->v.push_back(out);
	}
	return 1;
}

TsqInteger array_apply(TsqVM* v)
{
	Value f = arg(v, 1);
	for (size_t i = 0; i < vec(v).size(); ++i)
	{
		Value out;
		callWith(v, f, arg(v, 0), derefWeak(vec(v)[i]), out, 2);
		// A callback that shrank the array may have removed slot i, so the result is written back
		// only if the slot still exists.
		if (i < vec(v).size())
			vec(v)[i] = out;
	}
	return 0;
}

TsqInteger array_filter(TsqVM* v)
{
	Value f = arg(v, 1);
	Array* res = v->ss->newArray(0);
	v->push(Value::object(TSQ_ARRAY, res));
	for (size_t i = 0; i < vec(v).size(); ++i)
	{
		// The callback receives this, the index and the element. The element kept is the value
		// that was passed, so weak references end up in the result as their targets.
		Value out, idx = Value::integer((TsqInteger)i), x = derefWeak(vec(v)[i]);
		callWith(v, f, arg(v, 0), idx, out, 3, &x);
		if (truthy(out))
			res->v.push_back(x);
	}
	return 1;
}

TsqInteger array_reduce(TsqVM* v)
{
	Value f = arg(v, 1);
	// An empty array returns nothing, and a one-element array returns that element without calling
	// f.
	if (vec(v).empty())
		return 0;
	Value acc = derefWeak(vec(v)[0]);
	for (size_t i = 1; i < vec(v).size(); ++i)
	{
		Value out, x = derefWeak(vec(v)[i]);
		// The accumulator is pushed while f runs and popped afterwards. f is called as f(acc, x)
		// with the array as this, and its result becomes the next accumulator.
		v->push(acc);
		callWith(v, f, arg(v, 0), acc, out, 3, &x);
		v->pop(1);
		acc = out;
	}
	return ret(v, acc);
}

TsqInteger array_find(TsqVM* v)
{
	// Returns the index of the first element equal to argument 1, or nothing if none matches.
	for (size_t i = 0; i < vec(v).size(); ++i)
		if (v->equals(derefWeak(vec(v)[i]), arg(v, 1)))
			return ret(v, Value::integer((TsqInteger)i));
	return 0;
}

// ---- strings ---------------------------------------------------------------------------

TsqInteger str_len(TsqVM* v)
{
	return ret(v, Value::integer(arg(v, 0).s->len));
}

// A '.' anywhere in the text selects strtod, and otherwise strtol in base 10. Parsing stops at the
// first character that is not part of a number, so "12abc" gives 12. The call fails only when no
// digits are read at all. Integer results are clamped to the 32-bit range.
bool parseNumber(const String* s, bool wantFloat, Value& out)
{
	const char* p = s->data;
	char* end = nullptr;
	if (memchr(p, '.', (size_t)s->len))
	{
		double d = strtod(p, &end);
		if (end == p)
			return false;
		// For an integer result, a decimal text goes through floatToInt; for example, tointeger on
		// "3.9" converts 3.9.
		out = wantFloat ? Value::number((TsqFloat)d) : Value::integer(floatToInt((TsqFloat)d));
	}
	else
	{
		long l = strtol(p, &end, 10);
		if (end == p)
			return false;
		if (l > INT32_MAX)
			l = INT32_MAX;
		if (l < INT32_MIN)
			l = INT32_MIN;
		out = wantFloat ? Value::number((TsqFloat)l) : Value::integer((TsqInteger)l);
	}
	return true;
}

TsqInteger str_tointeger(TsqVM* v)
{
	Value out;
	if (!parseNumber(arg(v, 0).s, false, out))
		v->raise("cannot convert the string");
	return ret(v, out);
}

TsqInteger str_tofloat(TsqVM* v)
{
	Value out;
	if (!parseNumber(arg(v, 0).s, true, out))
		v->raise("cannot convert the string");
	return ret(v, out);
}

TsqInteger str_slice(TsqVM* v)
{
	// The registered count -1 only sets a minimum of one argument, so the maximum of the receiver
	// plus two bounds is enforced here.
	if (nargs(v) > 3) // 0 to 2 arguments
		v->raise("wrong number of parameters");
	String* s = arg(v, 0).s;
	TsqInteger a, e;
	sliceRange(v, s->len, a, e);
	// The bounds are already within 0..len, so e - a bytes starting at a are inside the string.
	return ret(v, Value::object(TSQ_STRING, v->str(s->data + a, (size_t)(e - a))));
}

TsqInteger str_find(TsqVM* v)
{
	String* s = arg(v, 0).s;
	String* sub = arg(v, 1).s;
	// The optional start position is an offset into s. A start that is negative or at or past the
	// end returns nothing.
	TsqInteger start = nargs(v) > 2 ? arg(v, 2).toInt() : 0;
	if (start < 0 || start >= s->len)
		return 0;
	// An empty substring matches at the start position itself.
	if (sub->len == 0)
		return ret(v, Value::integer(start));
	// Naive scan that tries each offset where the substring still fits and returns the first
	// byte-for-byte match.
	for (TsqInteger i = start; i + sub->len <= s->len; ++i)
		if (memcmp(s->data + i, sub->data, (size_t)sub->len) == 0)
			return ret(v, Value::integer(i));
	return 0;
}

TsqInteger str_case(TsqVM* v, bool upper)
{
	String* s = arg(v, 0).s;
	std::string r(s->data, (size_t)s->len);
	// Converts byte by byte through the C library's case tables, using the unsigned casts.
	// Multi-byte characters are not treated as units.
	for (char& c : r)
		c = (char)(upper ? toupper((unsigned char)c) : tolower((unsigned char)c));
	return ret(v, v->strValue(r));
}
TsqInteger str_tolower(TsqVM* v)
{
	return str_case(v, false);
}
TsqInteger str_toupper(TsqVM* v)
{
	return str_case(v, true);
}

// ---- functions ---------------------------------------------------------------------------

TsqInteger fn_call(TsqVM* v)
{
	// Argument 0 is the function itself. The values after it are already on the stack and become
	// the call's arguments, the first of them acting as this, hence the count nargs - 1.
	Value f = arg(v, 0), out;
	v->call(f, nargs(v) - 1, out, true);
	return ret(v, out);
}

TsqInteger fn_pcall(TsqVM* v)
{
	Value f = arg(v, 0), out;
	// Same as call, except that false is passed as call's final flag.
	v->call(f, nargs(v) - 1, out, false);
	return ret(v, out);
}

TsqInteger fn_acall_impl(TsqVM* v, bool raise)
{
	Value f = arg(v, 0);
	// The array is copied, so its elements can be pushed even if the stack grows while pushing.
	// Its first element becomes this for the call, so an empty array is a count error.
	std::vector<Value> a = arg(v, 1).a->v;
	if (a.empty())
		v->raise("wrong number of parameters");
	v->ensure((int)a.size());
	for (const Value& x : a)
		v->stack[v->top++] = x;
	Value out;
	v->call(f, (int)a.size(), out, raise);
	return ret(v, out);
}
TsqInteger fn_acall(TsqVM* v)
{
	return fn_acall_impl(v, true);
}
TsqInteger fn_pacall(TsqVM* v)
{
	return fn_acall_impl(v, false);
}

TsqInteger fn_bindenv(TsqVM* v)
{
	Value f = arg(v, 0), env = arg(v, 1);
	if (env.type != TSQ_TABLE && env.type != TSQ_CLASS && env.type != TSQ_INSTANCE)
		v->raise("invalid param type");
	// The new environment is held through a weak reference, so binding does not keep the
	// environment alive.
	WeakRef* w = v->ss->weakRefOf(env);
	if (f.type == TSQ_CLOSURE)
	{
		// Builds a new closure over the same prototype, copying its outer and default values; only
		// the environment differs, and the original closure is left unchanged.
		Closure* c = newClosure(v->ss, f.cl->proto);
		c->outers = f.cl->outers;
		c->defaults = f.cl->defaults;
		c->env = w;
		return ret(v, Value::object(TSQ_CLOSURE, c));
	}
	// A native closure is copied field by field. The copy's weak and marked fields are reset, so
	// it does not share the original's weak reference or collector mark, before it is registered
	// with track.
	NativeClosure* n = new NativeClosure(*f.nc);
	n->weak = nullptr;
	n->marked = 0;
	v->ss->track(n);
	n->env = w;
	return ret(v, Value::object(TSQ_NATIVECLOSURE, n));
}

TsqInteger fn_getinfos(TsqVM* v)
{
	Value f = arg(v, 0);
	Table* t = v->ss->newTable();
	v->push(Value::object(TSQ_TABLE, t));
	// Script closures report their name, source and parameter names, plus "..." when they take
	// variable arguments. Natives report their count rule and type masks.
	if (f.type == TSQ_CLOSURE)
	{
		FuncProto* p = f.cl->proto;
		t->set(v->strValue("native"), Value::boolean(false));
		t->set(v->strValue("name"), p->name ? Value::object(TSQ_STRING, p->name) : Value());
		t->set(v->strValue("src"), p->source ? Value::object(TSQ_STRING, p->source) : Value());
		Array* params = v->ss->newArray(0);
		for (String* s : p->params)
			params->v.push_back(Value::object(TSQ_STRING, s));
		if (p->varargs)
			params->v.push_back(v->strValue("..."));
		t->set(v->strValue("parameters"), Value::object(TSQ_ARRAY, params));
		t->set(v->strValue("varargs"), Value::boolean(p->varargs));
	}
	else
	{
		NativeClosure* n = f.nc;
		t->set(v->strValue("native"), Value::boolean(true));
		t->set(v->strValue("name"), n->name ? Value::object(TSQ_STRING, n->name) : Value());
		t->set(v->strValue("paramscheck"), Value::integer(n->nparamscheck));
		Value tc;
		// The type masks are reported as their raw bit sets; a native without masks reports null.
		if (!n->typecheck.empty())
		{
			Array* a = v->ss->newArray(0);
			for (uint32_t m : n->typecheck)
				a->v.push_back(Value::integer((TsqInteger)m));
			tc = Value::object(TSQ_ARRAY, a);
		}
		t->set(v->strValue("typecheck"), tc);
	}
	return 1;
}

// ---- generators and threads -------------------------------------------------------------

TsqInteger gen_getstatus(TsqVM* v)
{
	GenState s = arg(v, 0).gen->state;
	// Any state other than suspended or running is reported as "dead".
	return retStr(v, s == GEN_SUSPENDED ? "suspended" : s == GEN_RUNNING ? "running" : "dead");
}

// Runs or resumes a thread and pushes what it returned or suspended with.
TsqInteger threadRun(TsqVM* v, TsqVM* t, bool wakeup, const Value& wakeValue, bool raiseerror)
{
	Value out;
	try
	{
		if (wakeup)
		{
			// Resume path. The wake value is stored in the stack slot that the suspend call's
			// result goes to, and execution continues from the saved entry point.
			t->suspendPending = false;
			t->stack[t->suspendTarget] = wakeValue;
			t->raiseError = raiseerror;
			int entry = t->suspendEntry;
			t->execute(entry);
			// If the thread ran to the end instead of suspending again, its return value is taken
			// and its stack is cut back to where the first call began.
			if (!t->suspendPending)
			{
				out = t->lastReturn;
				t->top = t->suspendBase;
			}
		}
		else
		{
			// First run path. The current top is saved as suspendBase, then the thread's root
			// table is pushed as this, followed by the caller's arguments 1..n-1, making nargs(v)
			// arguments in all.
			int base = t->top;
			t->ensure(nargs(v));
			t->stack[t->top++] = Value::object(TSQ_TABLE, t->root);
			for (int i = 1; i < nargs(v); ++i)
				t->stack[t->top++] = arg(v, i);
			t->suspendBase = base;
			t->call(t->threadFunc, nargs(v), out, raiseerror);
		}
	}
	catch (ScriptError&)
	{
		// On an error the thread is reset to a single frame, with no traps, no variable arguments
		// and an empty stack. The error value is then raised again in the calling VM.
		Value err = t->lastError;
		t->suspendPending = false;
		t->frames.resize(1);
		t->traps.clear();
		t->vargs.clear();
		t->top = 0;
		v->raise(err);
	}
	// A thread that suspended returns the value it passed to suspend instead of a result.
	if (t->suspendPending)
		out = t->suspendValue;
	return ret(v, out);
}

TsqInteger thread_call(TsqVM* v)
{
	TsqVM* t = arg(v, 0).th;
	// A thread can be started only from idle. A suspended thread must be resumed with wakeup
	// instead.
	if (t->vmState() != TSQ_VMSTATE_IDLE)
		v->raise("cannot call a thread that is not idle");
	if (t->threadFunc.isNull())
		v->raise("the thread has no function");
	return threadRun(v, t, false, Value(), false);
}

TsqInteger thread_wakeup(TsqVM* v)
{
	TsqVM* t = arg(v, 0).th;
	int st = t->vmState();
	// Only a suspended thread can be woken. The optional argument becomes the result of its
	// pending suspend call, and null is used when it is absent.
	if (st == TSQ_VMSTATE_IDLE)
		v->raise("cannot wakeup a idle thread");
	if (st == TSQ_VMSTATE_RUNNING)
		v->raise("cannot wakeup a running thread");
	return threadRun(v, t, true, nargs(v) > 1 ? arg(v, 1) : Value(), true);
}

TsqInteger thread_getstatus(TsqVM* v)
{
	int st = arg(v, 0).th->vmState();
	// Any state other than idle or running is reported as "suspended".
	return retStr(v, st == TSQ_VMSTATE_IDLE      ? "idle"
	                 : st == TSQ_VMSTATE_RUNNING ? "running"
	                                             : "suspended");
}

TsqInteger weakref_ref(TsqVM* v)
{
	// Returns the referenced object as stored, which is null when the weak reference holds null.
	return ret(v, arg(v, 0).wr->target);
}

// ---- classes and instances ----------------------------------------------------------------

TsqInteger class_instance(TsqVM* v)
{
	return ret(v, Value::object(TSQ_INSTANCE, v->instantiate(arg(v, 0).cls)));
}

ClassMember* memberOf(TsqVM* v, Class* c, const Value& key)
{
	// A class member entry holds a member index stored shifted left by two, with flag bits below
	// it. The MEMBER_FIELD flag chooses the field list over the method list; for example, a stored
	// value of 13 gives index 3.
	Value idx;
	if (!c->members->get(key, idx))
		v->raise("wrong index");
	return (idx.i & MEMBER_FIELD) ? &c->fields[idx.i >> 2] : &c->methods[idx.i >> 2];
}

TsqInteger class_getattributes(TsqVM* v)
{
	Class* c = arg(v, 0).cls;
	// A null key refers to the class's own attributes rather than a member's.
	if (arg(v, 1).isNull())
		return ret(v, c->attrs);
	return ret(v, memberOf(v, c, arg(v, 1))->attrs);
}

TsqInteger class_setattributes(TsqVM* v)
{
	Class* c = arg(v, 0).cls;
	Value old;
	// Mirrors getattributes: a null key replaces the class attributes, while any other key must
	// name an existing member or it raises. The previous attributes are returned.
	if (arg(v, 1).isNull())
	{
		old = c->attrs;
		c->attrs = arg(v, 2);
	}
	else
	{
		ClassMember* m = memberOf(v, c, arg(v, 1));
		old = m->attrs;
		m->attrs = arg(v, 2);
	}
	return ret(v, old);
}

TsqInteger class_rawin(TsqVM* v)
{
	// The lookup covers the class's member table only.
	return ret(v, Value::boolean(arg(v, 0).cls->members->find(arg(v, 1)) != nullptr));
}

TsqInteger class_getbase(TsqVM* v)
{
	Class* b = arg(v, 0).cls->base;
	return ret(v, b ? Value::object(TSQ_CLASS, b) : Value());
}

TsqInteger instance_getclass(TsqVM* v)
{
	return ret(v, Value::object(TSQ_CLASS, arg(v, 0).ins->cls));
}

TsqInteger instance_rawin(TsqVM* v)
{
	// Looks up the key in the instance's class member table.
	return ret(v, Value::boolean(arg(v, 0).ins->cls->members->find(arg(v, 1)) != nullptr));
}

// One registration entry: the script name, the C function, the argument-count rule and the type
// mask. Lists of entries end with a null name.
struct Reg
{
	const char* name;
	TsqNativeFn fn;
	int nparams;
	const char* mask;
};

// Builds a table that maps each entry's name to its native closure, stopping at the null-name
// entry.
Table* makeDelegate(TsqVM* v, const Reg* regs)
{
	Table* t = v->ss->newTable();
	for (const Reg* r = regs; r->name; ++r)
		t->set(v->strValue(r->name), nativeValue(v, r->fn, r->name, r->nparams, r->mask));
	return t;
}

} // namespace

namespace tsq
{

// The single path used for one-element appends. It enforces the MAX_ARRAY cap and reports one
// Value of debt to the collector.
void arrayPush(TsqVM* v, Array* a, const Value& x)
{
	if (a->v.size() >= MAX_ARRAY)
		v->raise("out of memory");
	a->v.push_back(x);
	v->ss->addDebt(sizeof(Value));
}

TsqInteger arrayLenNative(TsqVM* v)
{
	// Reads the receiver directly from the api base slot, which is the same slot arg(v, 0) uses.
	return ret(v, Value::integer((TsqInteger)v->stack[v->apiBase].a->v.size()));
}

TsqInteger arrayAppendNative(TsqVM* v)
{
	arrayPush(v, v->stack[v->apiBase].a, v->stack[v->apiBase + 1]);
	return 0;
}

void createDefaultDelegates(TsqVM* v)
{
	// In every table below, the count includes the receiver. For example, "resize" with -2 and
	// "an" requires at least the array and a number, and allows a third fill argument. A null mask
	// leaves the types unchecked.
	static const Reg number[] = {
	    {"tointeger", num_tointeger, 1, "n|b"}, {"tofloat", num_tofloat, 1, "n|b"},
	    {"tostring", any_tostring, 1, "."},     {"tochar", num_tochar, 1, "n|b"},
	    {"weakref", any_weakref, 1, nullptr},   {nullptr, nullptr, 0, nullptr}};
	static const Reg table[] = {{"len", table_len, 1, "t"},
	                            {"rawget", table_rawget, 2, "t"},
	                            {"rawset", table_rawset, 3, "t"},
	                            {"rawdelete", table_rawdelete, 2, "t"},
	                            {"rawin", table_rawin, 2, "t"},
	                            {"clear", table_clear, 1, "t"},
	                            {"tostring", any_tostring, 1, "."},
	                            {"weakref", any_weakref, 1, nullptr},
	                            {"setdelegate", table_setdelegate, 2, "t t|o"},
	                            {"getdelegate", table_getdelegate, 1, "t"},
	                            {nullptr, nullptr, 0, nullptr}};
	static const Reg array[] = {
	    {"len", arrayLenNative, 1, "a"},      {"append", arrayAppendNative, 2, "a"},
	    {"push", arrayAppendNative, 2, "a"},  {"extend", array_extend, 2, "aa"},
	    {"pop", array_pop, 1, "a"},           {"top", array_top, 1, "a"},
	    {"insert", array_insert, 3, "an"},    {"remove", array_remove, 2, "a"},
	    {"resize", array_resize, -2, "an"},   {"reverse", array_reverse, 1, "a"},
	    {"sort", array_sort, -1, "ac"},       {"slice", array_slice, -2, "ann|o"},
	    {"clear", array_clear, 1, "a"},       {"tostring", any_tostring, 1, "."},
	    {"weakref", any_weakref, 1, nullptr}, {"map", array_map, 2, "ac"},
	    {"apply", array_apply, 2, "ac"},      {"filter", array_filter, 2, "ac"},
	    {"reduce", array_reduce, 2, "ac"},    {"find", array_find, 2, "a."},
	    {nullptr, nullptr, 0, nullptr}};
	static const Reg string[] = {{"len", str_len, 1, "s"},
	                             {"tointeger", str_tointeger, 1, "s"},
	                             {"tofloat", str_tofloat, 1, "s"},
	                             {"tostring", any_tostring, 1, "."},
	                             {"slice", str_slice, -1, "s n n|o"},
	                             {"find", str_find, -2, "s s n"},
	                             {"tolower", str_tolower, 1, "s"},
	                             {"toupper", str_toupper, 1, "s"},
	                             {"weakref", any_weakref, 1, nullptr},
	                             {nullptr, nullptr, 0, nullptr}};
	static const Reg closure[] = {{"call", fn_call, -2, "c"},
	                              {"pcall", fn_pcall, -2, "c"},
	                              {"acall", fn_acall, 2, "ca"},
	                              {"pacall", fn_pacall, 2, "ca"},
	                              {"bindenv", fn_bindenv, 2, "c x|y|t"},
	                              {"getinfos", fn_getinfos, 1, "c"},
	                              {"tostring", any_tostring, 1, "."},
	                              {"weakref", any_weakref, 1, nullptr},
	                              {nullptr, nullptr, 0, nullptr}};
	static const Reg generator[] = {{"getstatus", gen_getstatus, 1, "g"},
	                                {"tostring", any_tostring, 1, "."},
	                                {"weakref", any_weakref, 1, nullptr},
	                                {nullptr, nullptr, 0, nullptr}};
	static const Reg thread[] = {
	    {"call", thread_call, -1, "v"},          {"wakeup", thread_wakeup, -1, "v"},
	    {"getstatus", thread_getstatus, 1, "v"}, {"tostring", any_tostring, 1, "."},
	    {"weakref", any_weakref, 1, nullptr},    {nullptr, nullptr, 0, nullptr}};
	static const Reg cls[] = {{"instance", class_instance, 1, "y"},
	                          {"getattributes", class_getattributes, 2, "y"},
	                          {"setattributes", class_setattributes, 3, "y"},
	                          {"rawin", class_rawin, 2, "y"},
	                          {"getbase", class_getbase, 1, "y"},
	                          {"tostring", any_tostring, 1, "."},
	                          {"weakref", any_weakref, 1, nullptr},
	                          {nullptr, nullptr, 0, nullptr}};
	static const Reg instance[] = {{"getclass", instance_getclass, 1, "x"},
	                               {"rawin", instance_rawin, 2, "x"},
	                               {"tostring", any_tostring, 1, "."},
	                               {"weakref", any_weakref, 1, nullptr},
	                               {nullptr, nullptr, 0, nullptr}};
	static const Reg weakref[] = {{"ref", weakref_ref, 1, "r"},
	                              {"weakref", any_weakref, 1, nullptr},
	                              {"tostring", any_tostring, 1, "."},
	                              {nullptr, nullptr, 0, nullptr}};
	// Each delegate table is stored in the shared state under its type's slot, so it is shared by
	// all VMs on that state.
	SharedState* ss = v->ss;
	ss->delegates[DD_NUMBER] = makeDelegate(v, number);
	ss->delegates[DD_TABLE] = makeDelegate(v, table);
	ss->delegates[DD_ARRAY] = makeDelegate(v, array);
	ss->delegates[DD_STRING] = makeDelegate(v, string);
	ss->delegates[DD_CLOSURE] = makeDelegate(v, closure);
	ss->delegates[DD_GENERATOR] = makeDelegate(v, generator);
	ss->delegates[DD_THREAD] = makeDelegate(v, thread);
	ss->delegates[DD_CLASS] = makeDelegate(v, cls);
	ss->delegates[DD_INSTANCE] = makeDelegate(v, instance);
	ss->delegates[DD_WEAKREF] = makeDelegate(v, weakref);
}

void registerBaseLib(TsqVM* v)
{
	// The global count also includes the environment passed as this. For example, print's 2 means
	// the environment plus one value, and masks such as ".n" start with '.' so any environment
	// type is accepted.
	static const Reg globals[] = {{"print", base_print, 2, nullptr},
	                              {"assert", base_assert, 2, nullptr},
	                              {"array", base_array, -2, ".n"},
	                              {"type", base_type, 2, nullptr},
	                              {"compilestring", base_compilestring, -2, ".ss"},
	                              {"newthread", base_newthread, 2, ".c"},
	                              {"suspend", base_suspend, -1, nullptr},
	                              {"getroottable", base_getroottable, 1, nullptr},
	                              {"setroottable", base_setroottable, 2, nullptr},
	                              {"getconsttable", base_getconsttable, 1, nullptr},
	                              {"setconsttable", base_setconsttable, 2, ".t"},
	                              {"seterrorhandler", base_seterrorhandler, 2, nullptr},
	                              {"setdebughook", base_setdebughook, 2, nullptr},
	                              {"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
	                              {"getstackinfos", base_getstackinfos, 2, ".n"},
	                              {"collectgarbage", base_collectgarbage, 1, nullptr},
	                              {"dummy", base_dummy, 0, nullptr},
	                              {nullptr, nullptr, 0, nullptr}};
	// Writes into the caller's current root table, which must be set when this runs.
	Table* root = v->root;
	for (const Reg* r = globals; r->name; ++r)
		root->set(v->strValue(r->name), nativeValue(v, r->fn, r->name, r->nparams, r->mask));
	root->set(v->strValue("_version_"), v->strValue("Squirrel 2.2.5 stable"));
	// Size constants published to scripts as fixed integers.
	root->set(v->strValue("_charsize_"), Value::integer(1));
	root->set(v->strValue("_intsize_"), Value::integer(4));
	root->set(v->strValue("_floatsize_"), Value::integer(4));
}

} // namespace tsq
