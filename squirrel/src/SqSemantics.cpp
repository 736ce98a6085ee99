// Semantics of the value operations: get, set, new slot, delete, arithmetic,
// comparison, conversion to text, cloning, iteration, classes.
#include "SqVM.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

using namespace tsq;

namespace tsq
{

// Limits how many delegate hops getDelegated, setTable and inOp follow, so a chain of delegates
// that loops back ends the lookup instead of recursing without end.
const int MAX_DELEGATE_DEPTH = 256;
// Longest string a script can build; longer results raise "out of memory".
const size_t MAX_STRING_LENGTH = (size_t)1 << 26;

// Script closures, native closures and function prototypes all report "function", and user
// pointers report "userdata" just like full userdata.
const char* typeName(TsqType t)
{
	switch (t)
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
	case TSQ_CLOSURE:
		return "function";
	case TSQ_NATIVECLOSURE:
		return "function";
	case TSQ_GENERATOR:
		return "generator";
	case TSQ_USERPOINTER:
		return "userdata";
	case TSQ_THREAD:
		return "thread";
	case TSQ_FUNCPROTO:
		return "function";
	case TSQ_CLASS:
		return "class";
	case TSQ_INSTANCE:
		return "instance";
	case TSQ_WEAKREF:
		return "weakref";
	}
	return "unknown";
}

const char* typeNameOf(const Value& v)
{
	return typeName(v.type);
}

std::string numberToString(const Value& v)
{
	char buf[64];
	if (v.type == TSQ_INTEGER)
		snprintf(buf, sizeof buf, "%d", v.i);
	else
		snprintf(buf, sizeof buf, "%g", (double)v.f);
	return buf;
}

// The members table maps a key to an integer whose value shifted right by two is a vector index
// and whose low bits say field or method. For example, field 3 is stored as (3 << 2) |
// MEMBER_FIELD, and this reads fields[3]. Fields give the class default, not any instance's value.
bool classGetMember(Class* c, const Value& key, Value& out)
{
	Value idx;
	if (!c->members->get(key, idx))
		return false;
	int i = idx.i >> 2;
	if (idx.i & MEMBER_FIELD)
		out = derefWeak(c->fields[i].val);
	else
		out = derefWeak(c->methods[i].val);
	return true;
}

static bool isFunction(const Value& v)
{
	return v.type == TSQ_CLOSURE || v.type == TSQ_NATIVECLOSURE;
}

// Returns the metamethod slot for a key, or -1. Non-strings, keys shorter than two characters and
// keys not starting with an underscore are rejected first. The rest are compared by pointer
// against metaNames, which works because interned strings with equal text are the same object.
static int metaIndex(SharedState* ss, const Value& key)
{
	if (key.type != TSQ_STRING || key.s->len < 2 || key.s->data[0] != '_')
		return -1;
	for (int i = 0; i < MT_COUNT; ++i)
		if (ss->metaNames[i] == key.s)
			return i;
	return -1;
}

Class* newClass(TsqVM* v, Class* base)
{
	SharedState* ss = v->ss;
	Class* c = ss->track(new Class());
	// Ids come from a counter in the shared state. When it wraps it skips 0, so id 0 is not handed
	// out again.
	c->id = ss->nextClassId++;
	if (ss->nextClassId == 0)
		ss->nextClassId = 1;
	// a derived class starts with a copy of its base's member table: same
	// node count, members inserted in the base's iteration order
	c->members = ss->newTable(base ? base->members->cap : 0);
	if (base)
	{
		c->base = base;
		for (uint32_t i = 0; i < base->members->cap; ++i)
		{
			TNode& n = base->members->nodes[i];
			if (n.key.type != TSQ_NULL)
				c->members->set(n.key, n.val);
		}
		// The copied members table holds indices into these vectors, so both vectors are copied
		// whole to keep every inherited index pointing at the same member.
		c->fields = base->fields;
		c->methods = base->methods;
		for (int i = 0; i < MT_COUNT; ++i)
			c->metamethods[i] = base->metamethods[i];
		c->ctor = base->ctor;
		c->udsize = base->udsize;
		c->hook = base->hook;
	}
	return c;
}

// Metamethod names with a function value go only into metamethods and never into members. An
// existing field keeps its slot and gets a new default. An existing method is replaced by a
// function or static value, but a plain value under a method's name becomes a new field. Unknown
// keys become methods when static or a function, and fields otherwise.
void classNewMember(TsqVM* v, Class* c, const Value& key, const Value& val, const Value& attrs,
                    bool isStatic)
{
	SharedState* ss = v->ss;
	// instantiate copies field defaults by index, so changing the member layout after a class has
	// instances is refused.
	if (c->locked)
		v->raise("trying to modify a class that has already been instantiated");
	if (key.type == TSQ_NULL)
		v->raise("null cannot be used as index");
	int mm = metaIndex(ss, key);
	if (mm >= 0 && isFunction(val))
	{
		c->metamethods[mm] = val;
		return;
	}
	Value idx;
	if (c->members->get(key, idx))
	{
		int i = idx.i >> 2;
		if (idx.i & MEMBER_FIELD)
		{
			c->fields[i].val = val;
			// A null attrs keeps the attributes already recorded, so declaring a member again
			// without attributes does not erase them.
			if (!attrs.isNull())
				c->fields[i].attrs = attrs;
		}
		else if (isFunction(val) || isStatic)
		{
			c->methods[i].val = val;
			if (!attrs.isNull())
				c->methods[i].attrs = attrs;
		}
		else
		{
			// The old method slot stays in methods, but the key now points at the new field. The
			// field inherits the method's attributes when none are given.
			c->fields.push_back(ClassMember{val, attrs.isNull() ? c->methods[i].attrs : attrs});
			c->members->set(
			    key, Value::integer((TsqInteger)((c->fields.size() - 1) << 2) | MEMBER_FIELD));
		}
	}
	else if (isStatic || isFunction(val))
	{
		c->methods.push_back(ClassMember{val, attrs});
		c->members->set(key,
		                Value::integer((TsqInteger)((c->methods.size() - 1) << 2) | MEMBER_METHOD));
	}
	else
	{
		c->fields.push_back(ClassMember{val, attrs});
		c->members->set(key,
		                Value::integer((TsqInteger)((c->fields.size() - 1) << 2) | MEMBER_FIELD));
	}
	// Any member named like the constructor also becomes ctor. This includes overriding one copied
	// from a base.
	if (key.type == TSQ_STRING && key.s == ss->constructorName)
		c->ctor = val;
}

} // namespace tsq

// ---------------------------------------------------------------------------
// errors

void TsqVM::raise(const Value& err)
{
	// The thrown ScriptError carries nothing; handlers read the error value from lastError.
	lastError = err;
	throw ScriptError{};
}

void TsqVM::raise(const char* fmt, ...)
{
	// Messages longer than the 512-byte buffer are cut short by vsnprintf.
	char buf[512];
	va_list ap;
	va_start(ap, fmt);
	vsnprintf(buf, sizeof buf, fmt, ap);
	va_end(ap);
	raise(strValue(buf));
}

// Builds short text for error messages. Strings and numbers appear as their text, and other types
// as their type name. The result is cut to 50 bytes.
std::string TsqVM::printable(const Value& v)
{
	char buf[64];
	std::string s;
	switch (v.type)
	{
	case TSQ_STRING:
		s.assign(v.s->data, v.s->len);
		break;
	case TSQ_INTEGER:
		snprintf(buf, sizeof buf, "%d", v.i);
		s = buf;
		break;
	case TSQ_FLOAT:
		snprintf(buf, sizeof buf, "%.14g", (double)v.f);
		s = buf;
		break;
	default:
		s = typeNameOf(v);
		break;
	}
	if (s.size() > 50)
		s.resize(50);
	return s;
}

void TsqVM::raiseIndexError(const Value& key)
{
	raise("the index '%s' does not exist", printable(key).c_str());
}

// ---------------------------------------------------------------------------
// metamethods

bool TsqVM::metaOf(Value obj, MetaMethod mm, Value& fn)
{
	// Tables and userdata look a metamethod up in their delegate only, never in their own slots.
	// Instances and classes read their class's metamethods array. A null entry counts as absent in
	// every case.
	switch (obj.type)
	{
	case TSQ_TABLE:
		if (obj.t->delegate)
			return obj.t->delegate->get(Value::object(TSQ_STRING, ss->metaNames[mm]), fn) &&
			       !fn.isNull();
		return false;
	case TSQ_USERDATA:
		if (obj.ud->delegate)
			return obj.ud->delegate->get(Value::object(TSQ_STRING, ss->metaNames[mm]), fn) &&
			       !fn.isNull();
		return false;
	case TSQ_INSTANCE:
		fn = obj.ins->cls->metamethods[mm];
		return !fn.isNull();
	case TSQ_CLASS:
		fn = obj.cls->metamethods[mm];
		return !fn.isNull();
	default:
		return false;
	}
}

// self is pushed first, then the arguments, so the callee sees nargs + 1 arguments. Script errors
// propagate to the caller.
bool TsqVM::callMeta(Value fn, Value self, int nargs, const Value* args, Value& out)
{
	ensure(nargs + 1);
	stack[top++] = self;
	for (int i = 0; i < nargs; ++i)
		stack[top++] = args[i];
	return call(fn, nargs + 1, out, false);
}

// A script error inside the metamethod restores the stack top and yields false. The caller can
// then fall back or raise its own message instead.
bool TsqVM::tryMeta(Value fn, Value self, int nargs, const Value* args, Value& out)
{
	int savedTop = top;
	try
	{
		callMeta(fn, self, nargs, args, out);
		return true;
	}
	catch (ScriptError&)
	{
		top = savedTop;
		return false;
	}
}

// ---------------------------------------------------------------------------
// get

static bool getDelegated(TsqVM* v, const Value& obj, Table* own, Table* delegate, const Value& key,
                         Value& out, int depth);

// Lookup order is the table's own slot, then the delegate chain, where each delegate is searched
// the same way and then its _get is tried. The shared default table delegate comes last.
static bool getTable(TsqVM* v, const Value& obj, const Value& key, Value& out, int depth)
{
	Table* t = obj.t;
	if (t->get(key, out))
	{
		out = derefWeak(out);
		return true;
	}
	if (t->delegate && getDelegated(v, obj, t, t->delegate, key, out, depth))
		return true;
	return v->ss->delegates[DD_TABLE]->get(key, out);
}

// Looks a key up through a delegate, then the delegate's _get.
static bool getDelegated(TsqVM* v, const Value& obj, Table* own, Table* delegate, const Value& key,
                         Value& out, int depth)
{
	// Each hop adds one to depth; past MAX_DELEGATE_DEPTH the key is treated as missing.
	if (depth > MAX_DELEGATE_DEPTH)
		return false;
	if (getTable(v, Value::object(TSQ_TABLE, delegate), key, out, depth + 1))
		return true;
	Value fn;
	// _get is read from the delegate but called with the original object as self.
	if (delegate->get(Value::object(TSQ_STRING, v->ss->metaNames[MT_GET]), fn) && !fn.isNull())
		return v->tryMeta(fn, obj, 1, &key, out);
	(void)own;
	return false;
}

// Returns false when the key is not found; the callers decide whether a miss raises.
bool TsqVM::get(Value obj, Value key, Value& out, bool forCall)
{
	(void)forCall;
	switch (obj.type)
	{
	case TSQ_TABLE:
		return getTable(this, obj, key, out, 0);
	case TSQ_ARRAY:
		// Numeric keys index the array, with floats truncated by toInt. An index out of range
		// misses and does not fall back to the array delegate.
		if (key.isNumeric())
		{
			TsqInteger i = key.toInt();
			if (i < 0 || (size_t)i >= obj.a->v.size())
				return false;
			out = derefWeak(obj.a->v[i]);
			return true;
		}
		return ss->delegates[DD_ARRAY]->get(key, out);
	case TSQ_STRING:
		if (key.isNumeric())
		{
			TsqInteger i = key.toInt();
			if (i < 0 || i >= obj.s->len)
				return false;
			// Indexing a string yields the byte as a signed char, so the byte 0xE9 reads as -23.
			out = Value::integer((signed char)obj.s->data[i]);
			return true;
		}
		return ss->delegates[DD_STRING]->get(key, out);
	case TSQ_INSTANCE:
	{
		Instance* in = obj.ins;
		Value idx;
		// Declared members resolve through the class table. Fields read this instance's values,
		// while methods read the slot shared by the class.
		if (in->cls->members->get(key, idx))
		{
			if (idx.i & MEMBER_FIELD)
				out = derefWeak(in->values[idx.i >> 2]);
			else
				out = derefWeak(in->cls->methods[idx.i >> 2].val);
			return true;
		}
		Value fn = in->cls->metamethods[MT_GET];
		// _get runs only for keys the class does not declare. If _get fails, the lookup falls
		// through to the default instance delegate.
		if (!fn.isNull() && tryMeta(fn, obj, 1, &key, out))
			return true;
		return ss->delegates[DD_INSTANCE]->get(key, out);
	}
	case TSQ_CLASS:
		if (classGetMember(obj.cls, key, out))
			return true;
		return ss->delegates[DD_CLASS]->get(key, out);
	case TSQ_USERDATA:
		if (obj.ud->delegate)
			return getDelegated(this, obj, nullptr, obj.ud->delegate, key, out, 0);
		return false;
	case TSQ_INTEGER:
	case TSQ_FLOAT:
	case TSQ_BOOL:
		return ss->delegates[DD_NUMBER]->get(key, out);
	case TSQ_CLOSURE:
	case TSQ_NATIVECLOSURE:
		return ss->delegates[DD_CLOSURE]->get(key, out);
	case TSQ_GENERATOR:
		return ss->delegates[DD_GENERATOR]->get(key, out);
	case TSQ_THREAD:
		return ss->delegates[DD_THREAD]->get(key, out);
	case TSQ_WEAKREF:
		return ss->delegates[DD_WEAKREF]->get(key, out);
	default:
		return false;
	}
}

// Ignores delegates, metamethods and default delegates. Strings, userdata and every other type
// always miss.
bool TsqVM::rawGet(Value obj, Value key, Value& out)
{
	switch (obj.type)
	{
	case TSQ_TABLE:
		if (obj.t->get(key, out))
		{
			out = derefWeak(out);
			return true;
		}
		return false;
	case TSQ_ARRAY:
		if (!key.isNumeric())
			return false;
		{
			TsqInteger i = key.toInt();
			if (i < 0 || (size_t)i >= obj.a->v.size())
				return false;
			out = derefWeak(obj.a->v[i]);
			return true;
		}
	case TSQ_CLASS:
		return classGetMember(obj.cls, key, out);
	case TSQ_INSTANCE:
	{
		Value idx;
		if (!obj.ins->cls->members->get(key, idx))
			return false;
		if (idx.i & MEMBER_FIELD)
			out = derefWeak(obj.ins->values[idx.i >> 2]);
		else
			out = derefWeak(obj.ins->cls->methods[idx.i >> 2].val);
		return true;
	}
	default:
		return false;
	}
}

// ---------------------------------------------------------------------------
// set

static bool setTable(TsqVM* v, const Value& obj, const Value& key, const Value& val, int depth)
{
	// Only updates a key that already exists. A missing key is searched along the delegate chain
	// and then handed to the delegate's _set. No slot is ever created here; that is newSlot's job.
	Table* t = obj.t;
	TNode* n = t->find(key);
	if (n)
	{
		n->val = val;
		return true;
	}
	if (!t->delegate || depth > MAX_DELEGATE_DEPTH)
		return false;
	if (setTable(v, Value::object(TSQ_TABLE, t->delegate), key, val, depth + 1))
		return true;
	Value fn, out;
	if (t->delegate->get(Value::object(TSQ_STRING, v->ss->metaNames[MT_SET]), fn) && !fn.isNull())
	{
		Value args[2] = {key, val};
		return v->tryMeta(fn, obj, 2, args, out);
	}
	return false;
}

// Returns false when nothing took the value. Arrays never grow here. On instances only fields can
// be assigned; anything else goes to _set.
bool TsqVM::set(Value obj, Value key, Value val)
{
	switch (obj.type)
	{
	case TSQ_TABLE:
		return setTable(this, obj, key, val, 0);
	case TSQ_ARRAY:
		if (key.isNumeric())
		{
			TsqInteger i = key.toInt();
			if (i < 0 || (size_t)i >= obj.a->v.size())
				return false;
			obj.a->v[i] = val;
			return true;
		}
		return false;
	case TSQ_INSTANCE:
	{
		Value idx;
		if (obj.ins->cls->members->get(key, idx) && (idx.i & MEMBER_FIELD))
		{
			obj.ins->values[idx.i >> 2] = val;
			return true;
		}
		Value fn = obj.ins->cls->metamethods[MT_SET], out;
		if (!fn.isNull())
		{
			Value args[2] = {key, val};
			return tryMeta(fn, obj, 2, args, out);
		}
		return false;
	}
	case TSQ_USERDATA:
	{
		Value fn, out;
		if (metaOf(obj, MT_SET, fn))
		{
			Value args[2] = {key, val};
			return tryMeta(fn, obj, 2, args, out);
		}
		return false;
	}
	default:
		return false;
	}
}

// Unlike set, a missing table key is inserted, while a null key is refused. Class members are
// overwritten directly, without the lock check classNewMember applies.
bool TsqVM::rawSet(Value obj, Value key, Value val)
{
	switch (obj.type)
	{
	case TSQ_TABLE:
		if (key.isNull())
			return false;
		obj.t->set(key, val);
		return true;
	case TSQ_ARRAY:
		return set(obj, key, val);
	case TSQ_INSTANCE:
	{
		Value idx;
		if (obj.ins->cls->members->get(key, idx) && (idx.i & MEMBER_FIELD))
		{
			obj.ins->values[idx.i >> 2] = val;
			return true;
		}
		return false;
	}
	case TSQ_CLASS:
	{
		Value idx;
		if (!obj.cls->members->get(key, idx))
			return false;
		if (idx.i & MEMBER_FIELD)
			obj.cls->fields[idx.i >> 2].val = val;
		else
			obj.cls->methods[idx.i >> 2].val = val;
		return true;
	}
	default:
		return false;
	}
}

void TsqVM::newSlot(Value obj, Value key, Value val, bool isStatic)
{
	if (key.isNull())
		raise("null cannot be used as index");
	switch (obj.type)
	{
	case TSQ_TABLE:
	{
		Value fn, out;
		// _newslot is consulted only when a delegate exists and the table lacks the key; keys
		// already present are updated directly.
		if (obj.t->delegate && !obj.t->find(key) && metaOf(obj, MT_NEWSLOT, fn))
		{
			Value args[2] = {key, val};
			callMeta(fn, obj, 2, args, out);
			return;
		}
		obj.t->set(key, val);
		// The limit is checked after the insert, so the entry that crosses 0x4000000 is already
		// stored when the error is raised.
		if (obj.t->count > 0x4000000)
			raise("out of memory");
		return;
	}
	case TSQ_CLASS:
		classNewMember(this, obj.cls, key, val, Value(), isStatic);
		return;
	case TSQ_INSTANCE:
	{
		Value fn = obj.ins->cls->metamethods[MT_NEWSLOT], out;
		if (!fn.isNull())
		{
			Value args[2] = {key, val};
			callMeta(fn, obj, 2, args, out);
			return;
		}
		raise("class instances do not support the new slot operator");
	}
	case TSQ_USERDATA:
	{
		Value fn, out;
		if (metaOf(obj, MT_NEWSLOT, fn))
		{
			Value args[2] = {key, val};
			callMeta(fn, obj, 2, args, out);
			return;
		}
		raise("indexing %s with %s", typeNameOf(obj), typeNameOf(key));
	}
	default:
		raise("indexing %s with %s", typeNameOf(obj), typeNameOf(key));
	}
}

// _delslot takes priority for tables, instances and userdata. Without it, only tables can drop a
// slot. The removed value comes back through out, and a missing key raises.
void TsqVM::deleteSlot(Value obj, Value key, Value& out)
{
	switch (obj.type)
	{
	case TSQ_TABLE:
	case TSQ_INSTANCE:
	case TSQ_USERDATA:
	{
		Value fn;
		if (metaOf(obj, MT_DELSLOT, fn))
		{
			callMeta(fn, obj, 1, &key, out);
			return;
		}
		if (obj.type != TSQ_TABLE)
			raise("cannot delete a slot from %s", typeNameOf(obj));
		TNode* n = obj.t->find(key);
		if (!n)
			raiseIndexError(key);
		out = n->val;
		obj.t->remove(key);
		return;
	}
	default:
		raise("attempt to delete a slot from a %s", typeNameOf(obj));
	}
}

// ---------------------------------------------------------------------------
// arithmetic

// Text of a scalar without creating a string object; false for other types.
static bool scalarText(const Value& v, char* buf, size_t size, const char*& text, size_t& len)
{
	switch (v.type)
	{
	case TSQ_STRING:
		text = v.s->data;
		len = (size_t)v.s->len;
		return true;
	case TSQ_INTEGER:
		len = (size_t)snprintf(buf, size, "%d", v.i);
		text = buf;
		return true;
	case TSQ_FLOAT:
		len = (size_t)snprintf(buf, size, "%g", (double)v.f);
		text = buf;
		return true;
	case TSQ_BOOL:
		text = v.i ? "true" : "false";
		len = strlen(text);
		return true;
	default:
		return false;
	}
}

String* TsqVM::concat(Value a, Value b)
{
	char bufA[64], bufB[64];
	const char* ta;
	const char* tb;
	size_t la, lb;
	Value keepA, keepB;
	// Scalars are formatted into stack buffers; only other types need a String object from
	// toString.
	if (!scalarText(a, bufA, sizeof bufA, ta, la))
	{
		keepA = Value::object(TSQ_STRING, toString(a));
		push(keepA); // keeps the first text alive while the second is made
		ta = keepA.s->data;
		la = (size_t)keepA.s->len;
	}
	if (!scalarText(b, bufB, sizeof bufB, tb, lb))
	{
		keepB = Value::object(TSQ_STRING, toString(b));
		tb = keepB.s->data;
		lb = (size_t)keepB.s->len;
	}
	if (!keepA.isNull())
	{
		pop(1);
		ta = keepA.s->data; // still alive: no collection runs while strings are joined
	}
	// Example: joining 200 and 100 bytes gives n = 300, which is over the 256-byte stack buffer,
	// so the std::string path is taken.
	size_t n = la + lb;
	if (n > MAX_STRING_LENGTH)
		raise("out of memory");
	char small[256];
	if (n <= sizeof small)
	{
		memcpy(small, ta, la);
		memcpy(small + la, tb, lb);
		return ss->intern(small, n);
	}
	std::string buf;
	buf.reserve(n);
	buf.append(ta, la);
	buf.append(tb, lb);
	return ss->intern(buf.data(), buf.size());
}

// Two integers use 32-bit unsigned arithmetic, so overflow wraps: 2147483647 + 1 gives
// -2147483648. Mixed numbers go to float (1 + 2.5 gives 3.5), and '+' with a string concatenates
// ("a" + 1 gives "a1"). Only the left operand's metamethod is tried.
void TsqVM::arith(int op, Value a, Value b, Value& out)
{
	if (a.type == TSQ_INTEGER && b.type == TSQ_INTEGER)
	{
		uint32_t x = (uint32_t)a.i, y = (uint32_t)b.i;
		switch (op)
		{
		case '+':
			out = Value::integer((TsqInteger)(x + y));
			return;
		case '-':
			out = Value::integer((TsqInteger)(x - y));
			return;
		case '*':
			out = Value::integer((TsqInteger)(x * y));
			return;
		case '/':
			if (b.i == 0)
				raise("division by zero");
			// The smallest integer divided by -1 overflows in C++, so that case is computed as a
			// wrapping negation; any value modulo -1 is 0 for the same reason.
			out = Value::integer(b.i == -1 ? (TsqInteger)(0u - x) : a.i / b.i);
			return;
		case '%':
			if (b.i == 0)
				raise("modulo by zero");
			out = Value::integer(b.i == -1 ? 0 : a.i % b.i);
			return;
		}
	}
	if (a.isNumeric() && b.isNumeric())
	{
		TsqFloat x = a.toFloat(), y = b.toFloat();
		switch (op)
		{
		case '+':
			out = Value::number(x + y);
			return;
		case '-':
			out = Value::number(x - y);
			return;
		case '*':
			out = Value::number(x * y);
			return;
		case '/':
			out = Value::number(x / y);
			return;
		case '%':
			out = Value::number(fmodf(x, y));
			return;
		}
	}
	if (op == '+' && (a.type == TSQ_STRING || b.type == TSQ_STRING))
	{
		out = Value::object(TSQ_STRING, concat(a, b));
		return;
	}
	if (a.type == TSQ_TABLE || a.type == TSQ_USERDATA || a.type == TSQ_INSTANCE)
	{
		MetaMethod mm = op == '+'   ? MT_ADD
		                : op == '-' ? MT_SUB
		                : op == '*' ? MT_MUL
		                : op == '/' ? MT_DIV
		                            : MT_MODULO;
		Value fn;
		if (metaOf(a, mm, fn) && tryMeta(fn, a, 1, &b, out))
			return;
	}
	raise("arith op %c on between '%s' and '%s'", op, typeNameOf(a), typeNameOf(b));
}

// Shift counts keep only their low five bits, so 1 << 33 gives 2. '>' shifts the signed value, so
// -8 gives -4; the default case shifts the unsigned bits, so -8 gives 2147483644.
void TsqVM::bitwise(int op, Value a, Value b, Value& out)
{
	if (a.type != TSQ_INTEGER || b.type != TSQ_INTEGER)
		raise("bitwise op between '%s' and '%s'", typeNameOf(a), typeNameOf(b));
	uint32_t x = (uint32_t)a.i, y = (uint32_t)b.i;
	switch (op)
	{
	case '&':
		out = Value::integer((TsqInteger)(x & y));
		break;
	case '|':
		out = Value::integer((TsqInteger)(x | y));
		break;
	case '^':
		out = Value::integer((TsqInteger)(x ^ y));
		break;
	case '<':
		out = Value::integer((TsqInteger)(x << (y & 31)));
		break;
	case '>':
		out = Value::integer(a.i >> (y & 31));
		break;
	default:
		out = Value::integer((TsqInteger)(x >> (y & 31)));
		break;
	}
}

void TsqVM::negate(Value a, Value& out)
{
	switch (a.type)
	{
	case TSQ_INTEGER:
		// Negating through unsigned arithmetic wraps, so the smallest integer negates to itself.
		out = Value::integer((TsqInteger)(0u - (uint32_t)a.i));
		return;
	case TSQ_FLOAT:
		out = Value::number(-a.f);
		return;
	case TSQ_TABLE:
	case TSQ_USERDATA:
	case TSQ_INSTANCE:
	{
		Value fn;
		if (metaOf(a, MT_UNM, fn) && tryMeta(fn, a, 0, nullptr, out))
			return;
		break;
	}
	default:
		break;
	}
	raise("attempt to negate a %s", typeNameOf(a));
}

// ---------------------------------------------------------------------------
// comparison

bool TsqVM::equals(Value a, Value b)
{
	// Values of the same type compare their raw payload or object identity. Different numeric
	// types compare as floats, so 1 equals 1.0.
	if (a.type == b.type)
	{
		switch (a.type)
		{
		case TSQ_NULL:
			return true;
		case TSQ_INTEGER:
		case TSQ_BOOL:
		case TSQ_FLOAT:
			return a.i == b.i;
		default:
			return a.p == b.p;
		}
	}
	if (a.isNumeric() && b.isNumeric())
		return a.toFloat() == b.toFloat();
	return false;
}

// Result is always -1, 0 or 1. Strings compare bytewise, then by length, so "ab" < "abc" < "abd".
// Objects with _cmp use the sign of its integer result, and other same-typed objects are ordered
// by address. null sorts below any other type, and remaining mixes raise.
int TsqVM::compare(Value a, Value b)
{
	if (a.type == TSQ_INTEGER && b.type == TSQ_INTEGER)
		return a.i < b.i ? -1 : (a.i == b.i ? 0 : 1);
	if (a.isNumeric() && b.isNumeric())
	{
		TsqFloat x = a.toFloat(), y = b.toFloat();
		return x < y ? -1 : (x == y ? 0 : 1);
	}
	if (a.type == b.type)
	{
		switch (a.type)
		{
		case TSQ_NULL:
			return 0;
		case TSQ_STRING:
		{
			int n = a.s->len < b.s->len ? a.s->len : b.s->len;
			int r = memcmp(a.s->data, b.s->data, (size_t)n);
			if (r)
				return r < 0 ? -1 : 1;
			return a.s->len < b.s->len ? -1 : (a.s->len == b.s->len ? 0 : 1);
		}
		case TSQ_BOOL:
			return a.i < b.i ? -1 : (a.i == b.i ? 0 : 1);
		case TSQ_TABLE:
		case TSQ_USERDATA:
		case TSQ_INSTANCE:
		{
			Value fn, out;
			if (metaOf(a, MT_CMP, fn))
			{
				if (tryMeta(fn, a, 1, &b, out))
				{
					// A _cmp that returns a non-integer raises. A _cmp that fails falls back to
					// address order.
					if (out.type == TSQ_INTEGER)
						return out.i < 0 ? -1 : (out.i == 0 ? 0 : 1);
					raise("comparsion between '%s' and '%s'", printable(a).c_str(),
					      printable(b).c_str());
				}
			}
			break;
		}
		default:
			break;
		}
		return a.p < b.p ? -1 : (a.p == b.p ? 0 : 1);
	}
	if (a.type == TSQ_NULL)
		return -1;
	if (b.type == TSQ_NULL)
		return 1;
	raise("comparsion between '%s' and '%s'", printable(a).c_str(), printable(b).c_str());
}

// ---------------------------------------------------------------------------
// conversions

String* TsqVM::toString(Value v)
{
	// Numbers, bools and null become interned text. Tables, userdata and instances use _tostring
	// only when it returns a string. Everything else prints as "(type : 0x...)" with its address
	// cut to 32 bits.
	char buf[64];
	switch (v.type)
	{
	case TSQ_STRING:
		return v.s;
	case TSQ_INTEGER:
	case TSQ_FLOAT:
	{
		std::string s = numberToString(v);
		return str(s.data(), s.size());
	}
	case TSQ_BOOL:
		return str(v.i ? "true" : "false");
	case TSQ_NULL:
		return str("(null : 0x00000000)");
	case TSQ_TABLE:
	case TSQ_USERDATA:
	case TSQ_INSTANCE:
	{
		Value fn, out;
		if (metaOf(v, MT_TOSTRING, fn) && tryMeta(fn, v, 0, nullptr, out) && out.type == TSQ_STRING)
			return out.s;
		break;
	}
	default:
		break;
	}
	snprintf(buf, sizeof buf, "(%s : 0x%08X)", typeNameOf(v), (unsigned)(uintptr_t)v.p);
	return str(buf);
}

String* TsqVM::typeOf(Value v)
{
	// A _typeof metamethod overrides the type name only when it succeeds and returns a string.
	if (v.type == TSQ_TABLE || v.type == TSQ_USERDATA || v.type == TSQ_INSTANCE)
	{
		Value fn, out;
		if (metaOf(v, MT_TYPEOF, fn) && tryMeta(fn, v, 0, nullptr, out) && out.type == TSQ_STRING)
			return out.s;
	}
	return str(typeNameOf(v));
}

Instance* TsqVM::instantiate(Class* c)
{
	Instance* in = ss->track(new Instance());
	in->cls = c;
	// Locks the class and its bases, stopping at the first one already locked.
	for (Class* k = c; k && !k->locked; k = k->base)
		k->locked = true;
	in->values.reserve(c->fields.size());
	// Values start as copies of the field defaults in field-index order, so the class's member
	// indices address instance values directly.
	for (const ClassMember& m : c->fields)
		in->values.push_back(m.val);
	in->hook = c->hook;
	if (c->udsize > 0)
	{
		in->udmem = new char[c->udsize]();
		in->udsize = c->udsize;
		in->up = in->udmem;
	}
	// Only the field values are charged to the collector's debt.
	ss->addDebt(c->fields.size() * sizeof(Value));
	return in;
}

void TsqVM::clone(Value v, Value& out)
{
	switch (v.type)
	{
	case TSQ_TABLE:
	{
		// The copy is shallow: entries are copied in slot order and the delegate is shared.
		// _cloned gets the copy as self and the original as its argument. The copy is pushed so it
		// stays reachable during the call, and the call's result is ignored.
		Table* t = ss->newTable(v.t->cap);
		for (uint32_t i = 0; i < v.t->cap; ++i)
			if (v.t->nodes[i].key.type != TSQ_NULL)
				t->set(v.t->nodes[i].key, v.t->nodes[i].val);
		t->delegate = v.t->delegate;
		out = Value::object(TSQ_TABLE, t);
		Value fn, res;
		if (metaOf(out, MT_CLONED, fn))
		{
			push(out);
			Value keep = out;
			callMeta(fn, keep, 1, &v, res);
			pop(1);
			out = keep;
		}
		return;
	}
	case TSQ_ARRAY:
	{
		Array* a = ss->newArray(0);
		// Element values are copied, so nested containers are shared by both arrays.
		a->v = v.a->v;
		ss->addDebt(a->v.size() * sizeof(Value));
		out = Value::object(TSQ_ARRAY, a);
		return;
	}
	case TSQ_INSTANCE:
	{
		// Going through instantiate locks the class and allocates user memory; the field values
		// and user-data bytes are then copied over the defaults.
		Instance* in = instantiate(v.ins->cls);
		in->values = v.ins->values;
		if (v.ins->udsize > 0 && in->udmem)
			memcpy(in->udmem, v.ins->udmem, (size_t)v.ins->udsize);
		out = Value::object(TSQ_INSTANCE, in);
		Value fn = in->cls->metamethods[MT_CLONED], res;
		if (!fn.isNull())
		{
			push(out);
			Value keep = out;
			callMeta(fn, keep, 1, &v, res);
			pop(1);
			out = keep;
		}
		return;
	}
	default:
		raise("cloning a %s", typeNameOf(v));
	}
}

bool TsqVM::instanceOf(Value inst, Value cls)
{
	if (inst.type != TSQ_INSTANCE || cls.type != TSQ_CLASS)
		raise("cannot apply instanceof between a %s and a %s", typeNameOf(cls), typeNameOf(inst));
	// Walks the base chain, so an instance counts as an instance of every ancestor class.
	for (Class* c = inst.ins->cls; c; c = c->base)
		if (c == cls.cls)
			return true;
	return false;
}

// Tables and userdata check their delegate chain up to the depth limit. Arrays and strings test
// the index range. Classes and instances check declared members only, without _get or default
// delegates.
bool TsqVM::inOp(Value key, Value container)
{
	switch (container.type)
	{
	case TSQ_TABLE:
	{
		Table* t = container.t;
		for (int d = 0; t && d <= MAX_DELEGATE_DEPTH; t = t->delegate, ++d)
			if (t->find(key))
				return true;
		return false;
	}
	case TSQ_ARRAY:
		if (!key.isNumeric())
			return false;
		return key.toInt() >= 0 && (size_t)key.toInt() < container.a->v.size();
	case TSQ_STRING:
		if (!key.isNumeric())
			return false;
		return key.toInt() >= 0 && key.toInt() < container.s->len;
	case TSQ_INSTANCE:
		return container.ins->cls->members->find(key) != nullptr;
	case TSQ_CLASS:
		return container.cls->members->find(key) != nullptr;
	case TSQ_USERDATA:
	{
		Table* t = container.ud->delegate;
		for (int d = 0; t && d <= MAX_DELEGATE_DEPTH; t = t->delegate, ++d)
			if (t->find(key))
				return true;
		return false;
	}
	default:
		return false;
	}
}

// iter is null on the first call and afterwards holds the next position; false means the end. For
// a two-element array: null gives key 0 and iter 1, then key 1 and iter 2, then false.
bool TsqVM::iterate(Value obj, Value& iter, Value& key, Value& val)
{
	switch (obj.type)
	{
	case TSQ_ARRAY:
	{
		TsqInteger i = iter.isNull() ? 0 : iter.i;
		if (i < 0 || (size_t)i >= obj.a->v.size())
			return false;
		key = Value::integer(i);
		val = derefWeak(obj.a->v[i]);
		iter = Value::integer(i + 1);
		return true;
	}
	case TSQ_TABLE:
	{
		// Searching resumes at pos + 1, so each occupied slot is visited once; a negative pos
		// means no slots remain.
		int pos = obj.t->nextSlot(iter.isNull() ? 0 : iter.i);
		if (pos < 0)
			return false;
		key = obj.t->nodes[pos].key;
		val = derefWeak(obj.t->nodes[pos].val);
		iter = Value::integer(pos + 1);
		return true;
	}
	case TSQ_STRING:
	{
		TsqInteger i = iter.isNull() ? 0 : iter.i;
		if (i < 0 || i >= obj.s->len)
			return false;
		key = Value::integer(i);
		val = Value::integer((signed char)obj.s->data[i]);
		iter = Value::integer(i + 1);
		return true;
	}
	case TSQ_CLASS:
	{
		Table* m = obj.cls->members;
		int pos = m->nextSlot(iter.isNull() ? 0 : iter.i);
		if (pos < 0)
			return false;
		key = m->nodes[pos].key;
		// Iterating a class yields the class defaults and method values.
		classGetMember(obj.cls, key, val);
		iter = Value::integer(pos + 1);
		return true;
	}
	case TSQ_INSTANCE:
	case TSQ_USERDATA:
	{
		Value fn;
		// _nexti gets the previous iterator, null on the first call, and returns the next key or
		// null to stop. The value is then read through get, with the key pushed so it stays
		// reachable.
		if (!metaOf(obj, MT_NEXTI, fn))
		{
			if (obj.type == TSQ_USERDATA && !obj.ud->delegate)
				raise("cannot iterate userdata");
			raise("_nexti failed");
		}
		Value next;
		if (!tryMeta(fn, obj, 1, &iter, next))
			raise("_nexti failed");
		if (next.isNull())
			return false;
		iter = next;
		key = next;
		push(next);
		bool ok = get(obj, next, val);
		pop(1);
		if (!ok)
			raise("_nexti returned an invalid idx");
		return true;
	}
	default:
		raise("cannot iterate %s", typeNameOf(obj));
	}
}
