// String interning.
#include "SqStringTable.h"
#include "SqCollector.h"

#include <cstring>

namespace tsq
{

// Secondary hash kept in keyHash. The step is (len >> 5) | 1, but p advances one byte per round. A
// 100-byte string (step 3) therefore mixes only its first 33 bytes, each sign-extended first.
uint32_t keyHashOf(const char* s, size_t len)
{
	uint32_t h = (uint32_t)len;
	size_t step = (len >> 5) | 1;
	const signed char* p = (const signed char*)s;
	for (size_t l = len; l >= step; l -= step)
		h ^= (h << 5) + (h >> 2) + (uint16_t)(int16_t)*p++;
	return h;
}

// Hashes 8 bytes per step in four independent lanes (so long strings hash at
// memory speed), then the remaining words and the tail byte by byte.
static uint32_t internHash(const char* s, size_t len)
{
	const uint64_t k = 0xFF51AFD7ED558CCDULL;
	uint64_t h = 0x9E3779B97F4A7C15ULL ^ (uint64_t)len;
	size_t i = 0;
	// Strings under 64 bytes skip the lanes and go straight to the word loop.
	if (len >= 64)
	{
		uint64_t l0 = h, l1 = h ^ 0x1234567ULL, l2 = h ^ 0x89ABCDEFULL, l3 = h ^ 0xDEADBEEFULL;
		for (; i + 32 <= len; i += 32)
		{
			uint64_t w[4];
			// memcpy avoids unaligned loads; the resulting hash depends on the host's byte order.
			memcpy(w, s + i, 32);
			l0 = (l0 ^ w[0]) * k;
			l1 = (l1 ^ w[1]) * k;
			l2 = (l2 ^ w[2]) * k;
			l3 = (l3 ^ w[3]) * k;
			l0 ^= l0 >> 32;
			l1 ^= l1 >> 32;
			l2 ^= l2 >> 32;
			l3 ^= l3 >> 32;
		}
		h = ((l0 * 31 + l1) * 31 + l2) * 31 + l3;
	}
	for (; i + 8 <= len; i += 8)
	{
		uint64_t w;
		memcpy(&w, s + i, 8);
		h = (h ^ w) * k;
		h ^= h >> 32;
	}
	for (; i < len; ++i)
		h = (h ^ (unsigned char)s[i]) * 0x100000001B3ULL;
	h ^= h >> 29;
	h *= 0xC4CEB9FE1A85EC53ULL;
	h ^= h >> 32;
	return (uint32_t)h;
}

StringTable::StringTable()
{
	resize(256);
}

StringTable::~StringTable()
{
	delete[] buckets;
}

// cap must be a power of two because buckets are picked with hash & (cap - 1). Existing strings
// are relinked without being reallocated.
void StringTable::resize(uint32_t ncap)
{
	String** fresh = new String*[ncap]();
	for (uint32_t i = 0; i < cap; ++i)
	{
		String* s = buckets[i];
		while (s)
		{
			String* next = s->hnext;
			uint32_t b = s->hash & (ncap - 1);
			s->hnext = fresh[b];
			fresh[b] = s;
			s = next;
		}
	}
	delete[] buckets;
	buckets = fresh;
	cap = ncap;
}

String* StringTable::intern(Collector& gc, const char* s, size_t len)
{
	uint32_t h = internHash(s, len);
	for (String* p = buckets[h & (cap - 1)]; p; p = p->hnext)
		if (p->hash == h && (size_t)p->len == len && memcmp(p->data, s, len) == 0)
			return p;
	// Lengths are stored as int32_t, so longer strings are refused.
	if (len > 0x7fffffffu)
		throw std::bad_alloc();
	// One allocation holds the header plus len + 1 bytes. data points just past the header and is
	// NUL-terminated.
	String* str = new (len + 1) String();
	str->data = (char*)(str + 1);
	memcpy(str->data, s, len);
	str->data[len] = 0;
	str->len = (int32_t)len;
	str->hash = h;
	str->keyHash = keyHashOf(s, len);
	gc.track(str, sizeof(String) + len);
	// The table grows once count reaches cap, before linking, so the bucket is computed with the
	// new capacity.
	if (count >= cap)
		resize(cap * 2);
	uint32_t b = h & (cap - 1);
	str->hnext = buckets[b];
	buckets[b] = str;
	++count;
	return str;
}

void StringTable::remove(String* str)
{
	String** pp = &buckets[str->hash & (cap - 1)];
	while (*pp && *pp != str)
		pp = &(*pp)->hnext;
	if (*pp)
	{
		*pp = str->hnext;
		--count;
	}
}

// Only forgets the chains; the strings themselves are owned by the collector that tracked them.
void StringTable::clear()
{
	for (uint32_t i = 0; i < cap; ++i)
		buckets[i] = nullptr;
	count = 0;
}

} // namespace tsq
