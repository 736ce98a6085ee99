// Creation of the shared state and of tables, arrays and weak references.
#include "SqVM.h"

namespace tsq
{

SharedState::SharedState() {}

SharedState::~SharedState()
{
	freeAll();
}

void SharedState::freeAll()
{
	gc.freeAll();
	strings.clear();
}

Table* SharedState::newTable(uint32_t hint)
{
	return track(new Table(hint, gc.debtCounter()));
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

} // namespace tsq
