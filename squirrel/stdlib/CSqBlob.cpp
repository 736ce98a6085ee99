/*
 * Implements a stream over one heap buffer holding Size bytes within Capacity allocated bytes.
 * Reads, writes and seeks share a single Position that stays within 0..Size. Writes past the end
 * grow the buffer through resize, which zero-fills the new bytes and calls reserve.
 */
#include "CSqBlob.h"

#include <cstdlib>
#include <cstring>

CSqBlob::CSqBlob() : Data(nullptr), Size(0), Capacity(0), Position(0) {}

CSqBlob::~CSqBlob()
{
	free(Data);
}

bool CSqBlob::reserve(long capacity)
{
	if (capacity <= Capacity)
		return true;
	if (capacity > MaxSize)
		return false;
	// grow geometrically so that byte-by-byte writing stays linear
	long wanted = Capacity * 2 > capacity ? Capacity * 2 : capacity;
	// Doubling is clamped: a Capacity of 8 asked for 9 allocates 16, but never more than MaxSize.
	if (wanted > MaxSize)
		wanted = MaxSize;
	unsigned char* grown = (unsigned char*)realloc(Data, (size_t)wanted);
	// When realloc fails the old buffer is still valid, so the blob keeps its contents and sizes.
	if (!grown)
		return false;
	Data = grown;
	Capacity = wanted;
	return true;
}

bool CSqBlob::resize(long size)
{
	// at least one byte is kept allocated so the buffer pointer is never null,
	// which lets hosts tell an empty blob from a failed creation
	if (size < 0 || !reserve(size < 1 ? 1 : size))
		return false;
	if (size > Size)
		memset(Data + Size, 0, (size_t)(size - Size));
	Size = size;
	if (Position > Size)
		Position = Size;
	return true;
}

int CSqBlob::read(void* buffer, int size)
{
	if (size <= 0 || Position >= Size)
		return 0;
	long available = Size - Position;
	int count = available < size ? (int)available : size;
	memcpy(buffer, Data + Position, (size_t)count);
	Position += count;
	return count;
}

int CSqBlob::write(const void* buffer, int size)
{
	if (size <= 0)
		return 0;
	long end = Position + size;
	// Writing 4 bytes at position 3 of a 5-byte blob grows it to 7. If that growth fails, nothing
	// is written and 0 is returned.
	if (end > Size && !resize(end))
		return 0;
	memcpy(Data + Position, buffer, (size_t)size);
	Position = end;
	return size;
}

bool CSqBlob::seek(long offset, ESeekOrigin origin)
{
	long base = origin == ESO_BEGIN ? 0 : (origin == ESO_CURRENT ? Position : Size);
	long target = base + offset;
	if (target < 0 || target > Size)
		return false;
	Position = target;
	return true;
}

void CSqBlob::swap2()
{
	// An odd last byte is left as is; swap4 likewise skips the last Size % 4 bytes.
	for (long i = 0; i + 1 < Size; i += 2)
	{
		unsigned char t = Data[i];
		Data[i] = Data[i + 1];
		Data[i + 1] = t;
	}
}

void CSqBlob::swap4()
{
	for (long i = 0; i + 3 < Size; i += 4)
	{
		unsigned char t0 = Data[i], t1 = Data[i + 1];
		Data[i] = Data[i + 3];
		Data[i + 1] = Data[i + 2];
		Data[i + 2] = t1;
		Data[i + 3] = t0;
	}
}
