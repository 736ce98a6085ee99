// Marking, sweeping and pacing of the collector.
#include "SqCollector.h"
#include "SqOpcodes.h"
#include "SqVM.h"

namespace tsq
{

namespace
{

// Collections never come closer together than this many allocated bytes.
const size_t MIN_THRESHOLD = 1u << 20;

// Pushes a referenced object onto the gray stack once. Setting its mark bit here stops it being
// pushed again, so each reachable object is traversed once per collection; non-reference and null
// values are ignored.
inline void markValue(std::vector<GCObj*>& gray, const Value& v)
{
	if (v.isRef() && v.o && !v.o->marked)
	{
		v.o->marked = 1;
		gray.push_back(v.o);
	}
}

// The same as markValue for a raw object pointer; a null pointer is ignored.
inline void markObj(std::vector<GCObj*>& gray, GCObj* o)
{
	if (o && !o->marked)
	{
		o->marked = 1;
		gray.push_back(o);
	}
}

void markStack(std::vector<GCObj*>& gray, TsqVM* v);

// Pushes every object that `o` refers to and returns an estimate of its size in bytes. collect
// sums these estimates to pace the next collection.
size_t traverse(std::vector<GCObj*>& gray, GCObj* o)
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
			// A slot with a null key is empty, and its value is not marked.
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
		// A weak reference does not mark its target; collect clears the target if it dies.
		return sizeof(WeakRef);
	case TSQ_THREAD:
	{
		TsqVM* v = (TsqVM*)o;
		// A thread's stack is not marked whole; markStack follows the frame rules.
		markStack(gray, v);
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
		markValue(gray, v->suspendValue);
		return sizeof(TsqVM) + v->stackCap * sizeof(Value);
	}
	default:
		return 16;
	}
}

// Marks the live stack slots of a VM (see the rooting rule in SqCollector.h).
void markStack(std::vector<GCObj*>& gray, TsqVM* v)
{
	// Example: take a host frame at base 0, a script frame at base 2 with top 12 waiting at a call
	// with a=3 and b=1, and an innermost native frame at base 6 with v->top 9. Slots 0..1, 2..5
	// and 6..8 are marked, and slots 9..11, covered only by the script window, are cleared.
	const int nframes = (int)v->frames.size();
	int limit = v->stackCap;
	int covered = 0; // slots below are marked or cleared
	for (int f = 0; f < nframes; ++f)
	{
		const CallInfo& c = v->frames[f];
		int from = c.base, to;
		bool innermost = f + 1 == nframes;
		if (c.closure)
		{
			to = c.top;
			// ip points past the instruction being executed, so the waiting call is at ip - 1. A
			// null ip, or an ip at the start of the code, leaves the whole window live.
			const Instr* at = c.ip ? c.ip - 1 : nullptr;
			const Instr* code = c.closure->proto->code.data();
			if (!innermost && at && at >= code && (at->op == OP_CALL || at->op == OP_TAILCALL))
			{
				// The window ends just above the higher of the call's a and b registers: base 2
				// with a=3 and b=1 gives slots 2..5.
				int last = at->a > at->b ? at->a : at->b;
				to = c.base + last + 1;
			}
		}
		else
		{
			// A native or host frame owns every slot up to the base of the next frame.
			to = innermost ? v->top : v->frames[f + 1].base;
		}
		// Slots that the innermost frame pushed above its window are live too.
		if (innermost && v->top > to)
			to = v->top;
		// Bounds are clamped so that a negative base or a window beyond capacity never indexes
		// outside the stack.
		if (from < 0)
			from = 0;
		if (to > limit)
			to = limit;
		// dead slots below this frame's live part are cleared: a later
		// collection may see them inside a wider window, and what they point
		// to is freed by this one
		for (int i = covered; i < from; ++i)
			v->stack[i] = Value();
		for (int i = from; i < to; ++i)
			markValue(gray, v->stack[i]);
		// covered only grows, so the overlapping windows of consecutive frames are neither cleared
		// nor skipped.
		if (to > covered)
			covered = to;
	}
	// and so are dead slots above the live part that a frame window covers
	int windowTop = v->top;
	for (const CallInfo& c : v->frames)
		if (c.top > windowTop)
			windowTop = c.top;
	if (windowTop > limit)
		windowTop = limit;
	for (int i = covered; i < windowTop; ++i)
		v->stack[i] = Value();
}

void markRoots(std::vector<GCObj*>& gray, SharedState& ss)
{
	// The main VM is marked and pushed without a check. The sweep does not reset its mark, so that
	// is done after the sweep.
	if (ss.mainVM)
	{
		ss.mainVM->marked = 1;
		gray.push_back(ss.mainVM);
	}
	markObj(gray, ss.consts);
	markObj(gray, ss.registry);
	markValue(gray, ss.errorHandler);
	markValue(gray, ss.debugHook);
	for (Table* t : ss.delegates)
		markObj(gray, t);
	for (String* s : ss.metaNames)
		markObj(gray, s);
	markObj(gray, ss.constructorName);
	markObj(gray, ss.thisName);
	// Only the keys of the host reference map are marked.
	for (auto& kv : ss.hostRefs)
		markObj(gray, kv.first);
}

// Runs the release hook of a native object, then frees it.
void freeObject(GCObj* o)
{
	// Release hooks run before delete, while the native data is still allocated. An instance's
	// hook runs only when it has both a hook and an `up` pointer.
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

} // namespace

int Collector::collect(SharedState& ss)
{
	// A collection requested while one is running does nothing and returns 0; this covers a
	// release hook that asks for a collection.
	if (collecting)
		return 0;
	collecting = true;
	// Marking uses an explicit gray stack instead of recursion, so a deep object graph cannot
	// overflow the C++ stack.
	std::vector<GCObj*> gray;
	gray.reserve(256);
	markRoots(gray, ss);
	size_t live = 0;
	while (!gray.empty())
	{
		GCObj* o = gray.back();
		gray.pop_back();
		// Each reachable object is popped once, so live ends up as the summed size estimate of the
		// reachable heap.
		live += traverse(gray, o);
	}
	// one pass over the heap: unmarked objects are unlinked, weak references
	// to them read null from now on, dead weak references let go of their
	// targets; the dead are freed only once the pass is over
	int freed = 0;
	// pp points at the link that holds the current object, so a dead object is unlinked by
	// overwriting that link, with no previous node to track.
	GCObj** pp = &objects;
	std::vector<GCObj*> dead;
	while (*pp)
	{
		GCObj* o = *pp;
		if (!o->marked)
		{
			if (o->weak)
			{
				// The weak reference to the dying object now reads null, and the object lets go of
				// it.
				o->weak->target = Value();
				o->weak = nullptr;
			}
			if (o->otype == TSQ_STRING)
				ss.strings.remove((String*)o);
			else if (o->otype == TSQ_WEAKREF)
			{
				WeakRef* w = (WeakRef*)o;
				// A dead weak reference clears its target's back link only if the target still
				// points at it, so a link to another reference is kept.
				if (w->target.isRef() && w->target.o && w->target.o->weak == w)
					w->target.o->weak = nullptr;
			}
			*pp = o->gcnext;
			dead.push_back(o);
		}
		else
		{
			// Survivors are unmarked here so that the next collection starts with no marks set.
			o->marked = 0;
			pp = &o->gcnext;
		}
	}
	// The sweep resets marks only on objects in the list, so the main VM's mark is reset here.
	if (ss.mainVM)
		ss.mainVM->marked = 0;
	// Hooks run only after every dead object has been unlinked and its weak links cut.
	for (GCObj* o : dead)
	{
		freeObject(o);
		++freed;
	}
	objectCount -= freed;
	liveBytes = live;
	allocated = 0;
	// Example: 4 MB live gives a 2 MB threshold; 1 MB live gives 512 KB, which is raised to the 1
	// MB floor.
	size_t pace = live / 2;
	threshold = pace > MIN_THRESHOLD ? pace : MIN_THRESHOLD;
	collecting = false;
	return freed;
}

void Collector::freeAll()
{
	// The list is detached first, and each object's next link is read before that object is freed.
	GCObj* o = objects;
	objects = nullptr;
	while (o)
	{
		GCObj* next = o->gcnext;
		freeObject(o);
		o = next;
	}
	objectCount = 0;
}

} // namespace tsq
