// Strings and their intern table. Every string of a VM family exists once:
// equal strings are the same object, so string keys compare by address.
#pragma once

#include "SqValue.h"

#include <cstddef>
#include <new>

namespace tsq
{

struct String : GCObj
{
	String* hnext = nullptr; // next string of the same intern bucket
	uint32_t hash = 0;       // intern hash over every byte
	uint32_t keyHash = 0;    // hash used by tables; decides iteration order
	int32_t len = 0;
	char* data = nullptr; // zero-terminated bytes, stored right after the object
	String() : GCObj(TSQ_STRING) {}

	// The bytes live in the same allocation as the object.
	static void* operator new(size_t size, size_t bytes) { return ::operator new(size + bytes); }
	static void operator delete(void* p) { ::operator delete(p); }
	static void operator delete(void* p, size_t) { ::operator delete(p); }
};

// Table hash of a byte string: h = length; then once per step (length / 32,
// odd) while the remaining length is at least the step, one byte from the
// front, read as a signed char, is mixed in. Only about 32 bytes of a long
// string take part, which keeps hashing long keys cheap.
uint32_t keyHashOf(const char* s, size_t len);

class Collector;

class StringTable
{
public:
	StringTable();
	~StringTable();
	StringTable(const StringTable&) = delete;
	StringTable& operator=(const StringTable&) = delete;

	// Returns the string with these bytes, creating it (tracked by `gc`)
	// when it does not exist yet.
	String* intern(Collector& gc, const char* s, size_t len);
	// Unlinks a string the collector is about to free.
	void remove(String* str);
	// Forgets every string (their objects are freed by the collector).
	void clear();

private:
	void resize(uint32_t cap);

	String** buckets = nullptr;
	uint32_t cap = 0;
	uint32_t count = 0;
};

} // namespace tsq
