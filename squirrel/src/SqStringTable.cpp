// String interning.
#include "SqStringTable.h"
#include "SqCollector.h"

#include <cstring>

namespace tsq
{

uint32_t keyHashOf(const char* s, size_t len)
{
	uint32_t h = (uint32_t)len;
	size_t step = (len >> 5) | 1;
	const signed char* p = (const signed char*)s;
	for (size_t l = len; l >= step; l -= step)
		h ^= (h << 5) + (h >> 2) + (uint16_t)(int16_t)*p++;
	return h;
}

// Hashes 8 bytes per step; the tail is mixed in byte by byte.
static uint32_t internHash(const char* s, size_t len)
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

StringTable::StringTable()
{
	resize(256);
}

StringTable::~StringTable()
{
	delete[] buckets;
}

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
	if (len > 0x7fffffffu)
		throw std::bad_alloc();
	String* str = new (len + 1) String();
	str->data = (char*)(str + 1);
	memcpy(str->data, s, len);
	str->data[len] = 0;
	str->len = (int32_t)len;
	str->hash = h;
	str->keyHash = keyHashOf(s, len);
	gc.track(str, sizeof(String) + len);
	if (count >= cap)
		resize(cap * 2);
	uint32_t b = h & (cap - 1);
	str->hnext = buckets[b];
	buckets[b] = str;
	++count;
	return str;
}

void StringTable::sweep()
{
	for (uint32_t i = 0; i < cap; ++i)
	{
		String** pp = &buckets[i];
		while (*pp)
		{
			if (!(*pp)->marked)
			{
				*pp = (*pp)->hnext;
				--count;
			}
			else
			{
				pp = &(*pp)->hnext;
			}
		}
	}
}

void StringTable::clear()
{
	for (uint32_t i = 0; i < cap; ++i)
		buckets[i] = nullptr;
	count = 0;
}

} // namespace tsq
