// The tracing collector: mark and sweep over every heap object of a VM family.
//
// Rooting rule. An object survives a collection when it is reachable from:
// 1. the shared roots: the main VM, the const table, the registry, the error
//    handler, the debug hook, the default delegates, the metamethod and
//    reserved names, and every object the host holds a reference to;
// 2. each reachable VM (thread): its root table, last error, thread function,
//    the extra arguments of its frames and the closure, native closure and
//    generator of every frame;
// 3. the live stack slots of each VM, frame by frame from the host frame up:
//    - a script frame that called the next frame (it waits at a call
//      instruction): its registers up to the call's function and result
//      registers. Registers above belong to the callee or are leftovers of a
//      finished, tail-called or unwound call, and are dead;
//    - any other script frame (the innermost one, or one waiting in a
//      metamethod, a generator or the error handler): its whole register
//      window;
//    - a native frame and the host frame: from its base up to the next
//      frame's base, or up to the stack top for the innermost frame. Its
//      arguments and everything it pushed stay live until it returns;
//    every other slot is dead, and the collector clears the dead slots up to
//    the highest frame window, since a later collection may see them inside a
//    wider window.
// 4. A returning script frame clears its registers inside the caller's window,
//    a tail call clears what the smaller callee window no longer covers, and
//    a native call's arguments are cleared after it returns.
// 5. Collections happen only at safe points: in the interpreter after an
//    allocating instruction has stored its result, at calls and backward
//    jumps, and when a script or the host asks for one. A native function may
//    keep objects in C++ variables while it runs no script code; across a call
//    back into script it must keep them on the stack.
//
// Pacing: a collection starts when the bytes allocated since the last one
// exceed half the live bytes found by it (at least 1 MB), so garbage stays
// within about half the live heap. Table nodes, array storage and stacks are
// charged when they grow.
#pragma once

#include "SqValue.h"

#include <cstddef>
#include <vector>

namespace tsq
{

struct SharedState;

class Collector
{
public:
	// Registers a new heap object.
	template <class T>
	T* track(T* o, size_t bytes = sizeof(T))
	{
		o->gcnext = objects;
		objects = o;
		++objectCount;
		allocated += bytes;
		return o;
	}
	void addDebt(size_t bytes) { allocated += bytes; }
	size_t* debtCounter() { return &allocated; }
#ifdef TSQ_GC_STRESS
	// diagnostic builds collect at every safe point to expose unrooted values
	bool wantsCollect() const
	{
		return true;
	}
#else
	bool wantsCollect() const
	{
		return allocated > threshold;
	}
#endif

	// Marks everything reachable from `ss` and frees the rest (running
	// release hooks); returns the number of objects freed.
	int collect(SharedState& ss);
	// Frees every object (shutdown), running every release hook.
	void freeAll();

	size_t objectCount = 0;
	size_t liveBytes = 0; // found by the last collection

private:
	GCObj* objects = nullptr;
	size_t allocated = 0; // bytes allocated since the last collection
	size_t threshold = 1u << 20;
	bool collecting = false;
};

} // namespace tsq
