// Heap, string interning, tables and the mark-and-sweep collector.
#include "SqVM.h"

#include <cstdlib>

namespace tsq
{

// ---------------------------------------------------------------------------
// Tables: open addressing with linear probing. An empty slot has a null key
// and a null value; a removed slot (tombstone) has a null key and a bool value.

static inline uint32_t mixBits(uint64_t x)
{
	x ^= x >> 33;
	x *= 0xff51afd7ed558ccdULL;
	x ^= x >> 33;
	return (uint32_t)x;
}

uint32_t Table::hashOf(const Value& key)
{
	switch (key.type)
	{
	case TSQ_STRING:
		return key.s->hash;
	case TSQ_INTEGER:
		return (uint32_t)key.i * 2654435761u;
	case TSQ_FLOAT:
		return mixBits((uint32_t)key.i + 0x9e3779b9u);
	case TSQ_BOOL:
		return (uint32_t)key.i + 7;
	default:
		return mixBits((uint64_t)(uintptr_t)key.p);
	}
}

static inline bool keyEquals(const Value& a, const Value& b)
{
	return a.type == b.type &&
	       (a.type == TSQ_INTEGER || a.type == TSQ_FLOAT || a.type == TSQ_BOOL ? a.i == b.i
	                                                                           : a.p == b.p);
}

TNode* Table::find(const Value& key) const
{
	if (!cap)
		return nullptr;
	uint32_t mask = cap - 1;
	uint32_t i = hashOf(key) & mask;
	for (;;)
	{
		TNode* n = &nodes[i];
		if (n->key.type == TSQ_NULL)
		{
			if (n->val.type == TSQ_NULL)
				return nullptr;
		}
		else if (keyEquals(n->key, key))
		{
			return n;
		}
		i = (i + 1) & mask;
	}
}

bool Table::get(const Value& key, Value& out) const
{
	TNode* n = find(key);
	if (!n)
		return false;
	out = n->val;
	return true;
}

void Table::resize(uint32_t newcap)
{
	TNode* old = nodes;
	uint32_t oldcap = cap;
	nodes = new TNode[newcap];
	cap = newcap;
	count = 0;
	used = 0;
	uint32_t mask = cap - 1;
	for (uint32_t j = 0; j < oldcap; ++j)
	{
		if (old[j].key.type == TSQ_NULL)
			continue;
		uint32_t i = hashOf(old[j].key) & mask;
		while (nodes[i].key.type != TSQ_NULL)
			i = (i + 1) & mask;
		nodes[i] = old[j];
		++count;
		++used;
	}
	delete[] old;
}

void Table::set(const Value& key, const Value& val)
{
	TNode* n = find(key);
	if (n)
	{
		n->val = val;
		return;
	}
	if ((used + 1) * 4 > cap * 3)
	{
		// rehash to twice the live count: drops tombstones, so tables with
		// constant churn do not grow
		uint32_t want = 4;
		while ((count + 1) * 2 > want)
			want *= 2;
		resize(want);
	}
	uint32_t mask = cap - 1;
	uint32_t i = hashOf(key) & mask;
	while (nodes[i].key.type != TSQ_NULL)
		i = (i + 1) & mask;
	if (nodes[i].val.type == TSQ_NULL)
		++used;
	nodes[i].key = key;
	nodes[i].val = val;
	++count;
}

bool Table::remove(const Value& key)
{
	TNode* n = find(key);
	if (!n)
		return false;
	n->key = Value();
	n->val = Value::boolean(true);
	--count;
	return true;
}

void Table::clear()
{
	for (uint32_t i = 0; i < cap; ++i)
		nodes[i] = TNode();
	count = 0;
	used = 0;
}

int Table::nextSlot(int pos) const
{
	if (pos < 0)
		pos = 0;
	for (uint32_t i = (uint32_t)pos; i < cap; ++i)
		if (nodes[i].key.type != TSQ_NULL)
			return (int)i;
	return -1;
}

// ---------------------------------------------------------------------------

SharedState::SharedState()
{
	threshold = 1 << 20;
	resizeStrings(256);
}

SharedState::~SharedState()
{
	freeAll();
	delete[] strings;
}

// Hashes 8 bytes per step; the tail is mixed in byte by byte.
static uint32_t hashBytes(const char* s, size_t len)
{
	uint64_t h = 0x9E3779B97F4A7C15ULL ^ (uint64_t)len;
	size_t i = 0;
	for (; i + 8 <= len; i += 8)
	{
		uint64_t w;
		memcpy(&w, s + i, 8);
		h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
		h ^= h >> 32;
	}
	for (; i < len; ++i)
		h = (h ^ (unsigned char)s[i]) * 0x100000001B3ULL;
	h ^= h >> 29;
	h *= 0xC4CEB9FE1A85EC53ULL;
	h ^= h >> 32;
	return (uint32_t)h;
}

void SharedState::resizeStrings(uint32_t cap)
{
	String** fresh = new String*[cap]();
	for (uint32_t i = 0; i < stringCap; ++i)
	{
		String* s = strings[i];
		while (s)
		{
			String* next = s->hnext;
			uint32_t b = s->hash & (cap - 1);
			s->hnext = fresh[b];
			fresh[b] = s;
			s = next;
		}
	}
	delete[] strings;
	strings = fresh;
	stringCap = cap;
}

String* SharedState::intern(const char* s, size_t len)
{
	uint32_t h = hashBytes(s, len);
	for (String* p = strings[h & (stringCap - 1)]; p; p = p->hnext)
		if (p->hash == h && (size_t)p->len == len && memcmp(p->data, s, len) == 0)
			return p;
	if (len > 0x7fffffffu)
		throw std::bad_alloc();
	String* str = new String();
	str->data = new char[len + 1];
	memcpy(str->data, s, len);
	str->data[len] = 0;
	str->len = (int32_t)len;
	str->hash = h;
	track(str, sizeof(String) + len);
	if (stringCount >= stringCap)
		resizeStrings(stringCap * 2);
	uint32_t b = h & (stringCap - 1);
	str->hnext = strings[b];
	strings[b] = str;
	++stringCount;
	return str;
}

Table* SharedState::newTable(uint32_t hint)
{
	Table* t = track(new Table());
	(void)hint;
	return t;
}

Array* SharedState::newArray(size_t n)
{
	Array* a = new Array();
	track(a);
	a->v.resize(n);
	addDebt(n * sizeof(Value));
	return a;
}

WeakRef* SharedState::weakRefOf(const Value& v)
{
	GCObj* o = v.o;
	if (o->weak)
		return o->weak;
	WeakRef* w = track(new WeakRef());
	w->target = v;
	o->weak = w;
	return w;
}

// ---------------------------------------------------------------------------
// Collector

static inline void markValue(std::vector<GCObj*>& gray, const Value& v)
{
	if (v.isRef() && v.o && !v.o->marked)
	{
		v.o->marked = 1;
		gray.push_back(v.o);
	}
}

static inline void markObj(std::vector<GCObj*>& gray, GCObj* o)
{
	if (o && !o->marked)
	{
		o->marked = 1;
		gray.push_back(o);
	}
}

static size_t traverse(std::vector<GCObj*>& gray, GCObj* o)
{
	switch (o->otype)
	{
	case TSQ_STRING:
		return sizeof(String) + ((String*)o)->len;
	case TSQ_TABLE:
	{
		Table* t = (Table*)o;
		for (uint32_t i = 0; i < t->cap; ++i)
		{
			if (t->nodes[i].key.type == TSQ_NULL)
				continue;
			markValue(gray, t->nodes[i].key);
			markValue(gray, t->nodes[i].val);
		}
		markObj(gray, t->delegate);
		return sizeof(Table) + t->cap * sizeof(TNode);
	}
	case TSQ_ARRAY:
	{
		Array* a = (Array*)o;
		for (const Value& v : a->v)
			markValue(gray, v);
		return sizeof(Array) + a->v.capacity() * sizeof(Value);
	}
	case TSQ_FUNCPROTO:
	{
		FuncProto* p = (FuncProto*)o;
		for (const Value& v : p->consts)
			markValue(gray, v);
		for (FuncProto* c : p->protos)
			markObj(gray, c);
		for (const LocalVarInfo& l : p->locals)
			markObj(gray, l.name);
		for (const OuterInfo& l : p->outers)
			markObj(gray, l.name);
		for (String* s : p->params)
			markObj(gray, s);
		markObj(gray, p->name);
		markObj(gray, p->source);
		return sizeof(FuncProto) + p->code.size() * 12 + p->consts.size() * 16;
	}
	case TSQ_CLOSURE:
	{
		Closure* c = (Closure*)o;
		markObj(gray, c->proto);
		markObj(gray, c->env);
		for (const Value& v : c->outers)
			markValue(gray, v);
		for (const Value& v : c->defaults)
			markValue(gray, v);
		return sizeof(Closure) + (c->outers.size() + c->defaults.size()) * sizeof(Value);
	}
	case TSQ_NATIVECLOSURE:
	{
		NativeClosure* c = (NativeClosure*)o;
		markObj(gray, c->name);
		markObj(gray, c->env);
		for (const Value& v : c->outers)
			markValue(gray, v);
		return sizeof(NativeClosure);
	}
	case TSQ_CLASS:
	{
		Class* c = (Class*)o;
		markObj(gray, c->base);
		markObj(gray, c->members);
		for (const ClassMember& m : c->fields)
		{
			markValue(gray, m.val);
			markValue(gray, m.attrs);
		}
		for (const ClassMember& m : c->methods)
		{
			markValue(gray, m.val);
			markValue(gray, m.attrs);
		}
		for (const Value& v : c->metamethods)
			markValue(gray, v);
		markValue(gray, c->attrs);
		markValue(gray, c->ctor);
		return sizeof(Class) + (c->fields.size() + c->methods.size()) * sizeof(ClassMember);
	}
	case TSQ_INSTANCE:
	{
		Instance* in = (Instance*)o;
		markObj(gray, in->cls);
		for (const Value& v : in->values)
			markValue(gray, v);
		return sizeof(Instance) + in->values.size() * sizeof(Value) + in->udsize;
	}
	case TSQ_GENERATOR:
	{
		Generator* g = (Generator*)o;
		markObj(gray, g->closure);
		for (const Value& v : g->stack)
			markValue(gray, v);
		for (const Value& v : g->vargs)
			markValue(gray, v);
		return sizeof(Generator) + g->stack.size() * sizeof(Value);
	}
	case TSQ_USERDATA:
	{
		UserData* u = (UserData*)o;
		markObj(gray, u->delegate);
		return sizeof(UserData) + u->size;
	}
	case TSQ_WEAKREF:
		return sizeof(WeakRef);
	case TSQ_THREAD:
	{
		TsqVM* v = (TsqVM*)o;
		// whole frame windows are marked: a native call lowers `top` below its
		// caller's registers, which must stay valid for when it returns
		int markTop = v->top;
		for (const CallInfo& c : v->frames)
			if (c.top > markTop)
				markTop = c.top;
		if (markTop > v->stackCap)
			markTop = v->stackCap;
		for (int i = 0; i < markTop; ++i)
			markValue(gray, v->stack[i]);
		for (const Value& x : v->vargs)
			markValue(gray, x);
		for (const CallInfo& c : v->frames)
		{
			markObj(gray, c.closure);
			markObj(gray, c.native);
			markObj(gray, c.gen);
		}
		markObj(gray, v->root);
		markValue(gray, v->lastError);
		markValue(gray, v->threadFunc);
		return sizeof(TsqVM) + v->stackCap * sizeof(Value);
	}
	default:
		return 16;
	}
}

void SharedState::markRoots(std::vector<GCObj*>& gray)
{
	if (mainVM)
	{
		mainVM->marked = 1;
		gray.push_back(mainVM);
	}
	markObj(gray, consts);
	markObj(gray, registry);
	markValue(gray, errorHandler);
	markValue(gray, debugHook);
	for (Table* t : delegates)
		markObj(gray, t);
	for (String* s : metaNames)
		markObj(gray, s);
	markObj(gray, constructorName);
	markObj(gray, thisName);
	for (auto& kv : hostRefs)
		markObj(gray, kv.first);
}

void SharedState::freeObject(GCObj* o)
{
	if (o->otype == TSQ_USERDATA)
	{
		UserData* u = (UserData*)o;
		if (u->hook)
			u->hook(u->data, (TsqInteger)u->size);
	}
	else if (o->otype == TSQ_INSTANCE)
	{
		Instance* in = (Instance*)o;
		if (in->hook && in->up)
			in->hook(in->up, in->udsize);
	}
	else if (o->otype == TSQ_CLASS)
	{
		Class* c = (Class*)o;
		if (c->hook)
			c->hook(c->typetag, 0);
	}
	delete o;
}

int SharedState::collect()
{
	if (collecting)
		return 0;
	collecting = true;
	std::vector<GCObj*> gray;
	gray.reserve(256);
	markRoots(gray);
	size_t live = 0;
	while (!gray.empty())
	{
		GCObj* o = gray.back();
		gray.pop_back();
		live += traverse(gray, o);
	}
	// weak references to dying objects read as null from now on
	for (GCObj* o = objects; o; o = o->gcnext)
	{
		if (!o->marked && o->weak)
		{
			if (o->weak->marked)
				o->weak->target = Value();
			o->weak = nullptr;
		}
		if (!o->marked && o->otype == TSQ_WEAKREF)
		{
			WeakRef* w = (WeakRef*)o;
			if (w->target.isRef() && w->target.o && w->target.o->weak == w)
				w->target.o->weak = nullptr;
		}
	}
	// drop dead strings from the intern table
	for (uint32_t i = 0; i < stringCap; ++i)
	{
		String** pp = &strings[i];
		while (*pp)
		{
			if (!(*pp)->marked)
			{
				*pp = (*pp)->hnext;
				--stringCount;
			}
			else
			{
				pp = &(*pp)->hnext;
			}
		}
	}
	int freed = 0;
	GCObj** pp = &objects;
	std::vector<GCObj*> dead;
	while (*pp)
	{
		GCObj* o = *pp;
		if (!o->marked)
		{
			*pp = o->gcnext;
			dead.push_back(o);
		}
		else
		{
			o->marked = 0;
			pp = &o->gcnext;
		}
	}
	if (mainVM)
		mainVM->marked = 0;
	for (GCObj* o : dead)
	{
		freeObject(o);
		++freed;
	}
	objectCount -= freed;
	liveEstimate = live;
	allocated = 0;
	threshold = live > (size_t)(1 << 20) ? live : (size_t)(1 << 20);
	collecting = false;
	return freed;
}

void SharedState::freeAll()
{
	GCObj* o = objects;
	objects = nullptr;
	while (o)
	{
		GCObj* next = o->gcnext;
		freeObject(o);
		o = next;
	}
	objectCount = 0;
	for (uint32_t i = 0; i < stringCap; ++i)
		strings[i] = nullptr;
	stringCount = 0;
}

} // namespace tsq
