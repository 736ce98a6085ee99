// State shared by a VM and all its threads: the collector, the string intern
// table, the const table, the registry, handlers and the default
// delegates of every type.
#pragma once

#include "SqCollector.h"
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
	Collector gc;
	StringTable strings;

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

	String* intern(const char* s, size_t len) { return strings.intern(gc, s, len); }
	String* intern(const char* s) { return intern(s, strlen(s)); }

	// Registers a new heap object with the collector.
	template <class T>
	T* track(T* o, size_t bytes = sizeof(T))
	{
		return gc.track(o, bytes);
	}
	void addDebt(size_t bytes) { gc.addDebt(bytes); }
	bool wantsCollect() const { return gc.wantsCollect(); }

	Table* newTable(uint32_t hint = 0);
	Array* newArray(size_t n);
	WeakRef* weakRefOf(const Value& v);

	// Marks everything reachable and frees the rest; returns the count freed.
	int collect() { return gc.collect(*this); }
	// Frees every object (VM shutdown), running every release hook.
	void freeAll();
};

} // namespace tsq
