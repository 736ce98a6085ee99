// State shared by a VM and all its threads: the heap and its collector, the
// string intern table, the const table, the registry, handlers and the default
// delegates of every type.
#pragma once

#include "SqObjects.h"

#include <string>
#include <unordered_map>

namespace tsq
{

enum DefaultDelegate
{
	DD_TABLE,
	DD_ARRAY,
	DD_STRING,
	DD_NUMBER,
	DD_CLOSURE,
	DD_GENERATOR,
	DD_THREAD,
	DD_CLASS,
	DD_INSTANCE,
	DD_WEAKREF,
	DD_COUNT
};

struct SharedState
{
	// heap
	GCObj* objects = nullptr;
	size_t objectCount = 0;
	size_t allocated = 0; // rough bytes allocated since the last collection
	size_t threshold = 0; // collect when `allocated` exceeds it
	size_t liveEstimate = 0;
	bool collecting = false;

	// strings
	String** strings = nullptr;
	uint32_t stringCap = 0;
	uint32_t stringCount = 0;

	TsqVM* mainVM = nullptr;
	Table* consts = nullptr;
	Table* registry = nullptr;
	Value errorHandler;
	Value debugHook;
	TsqPrintFn printFn = nullptr;
	TsqCompileErrorFn compileErrorFn = nullptr;
	bool debugInfo = false;
	bool notifyAll = false;
	int cdepth = 0;
	uint32_t nextClassId = 1; // nested interpreter invocations across all threads

	Table* delegates[DD_COUNT] = {};
	String* metaNames[MT_COUNT] = {};
	String* constructorName = nullptr;
	String* thisName = nullptr;

	// host references: object -> count
	std::unordered_map<GCObj*, int> hostRefs;

	SharedState();
	~SharedState();

	String* intern(const char* s, size_t len);
	String* intern(const char* s) { return intern(s, strlen(s)); }

	// Registers a new heap object with the collector.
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

	Table* newTable(uint32_t hint = 0);
	Array* newArray(size_t n);
	WeakRef* weakRefOf(const Value& v);

	// Marks everything reachable and frees the rest; returns the count freed.
	int collect();
	// Frees every object (VM shutdown).
	void freeAll();

private:
	void markRoots(std::vector<GCObj*>& gray);
	void resizeStrings(uint32_t cap);
	void freeObject(GCObj* o);
};

} // namespace tsq
