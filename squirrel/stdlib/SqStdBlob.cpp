// The `blob` class (a byte buffer stream) and the bit-casting helpers.
#include "SqStdUtil.h"

#include "CSqBlob.h"
#include "tsqstd.h"

#include <cstdio>
#include <cstring>

namespace
{

// Registry key under which pushBlobClass caches the class, one per VM.
const char* BlobClassKey = "tsqstd.blob";

TsqInteger invalidBlob(TsqVM* v)
{
	return tsq_throw_error(v, "the blob is invalid");
}

TsqInteger indexError(TsqVM* v, TsqInteger idx)
{
	char key[64];
	char message[128];
	// The offending index is rendered into key (at most 64 bytes) for the message.
	sqstd::describeValue(v, idx, key, sizeof(key));
	snprintf(message, sizeof(message), "the index '%s' does not exist", key);
	return tsq_throw_error(v, message);
}

// Index argument of _get/_set as a byte position, or -1.
long byteIndex(TsqVM* v, CSqBlob* b, TsqInteger idx)
{
	// Non-integer keys yield -1, so _get and _set then raise "the index ... does not exist".
	if (tsq_get_type(v, idx) != TSQ_INTEGER)
		return -1;
	TsqInteger i = 0;
	tsq_get_integer(v, idx, &i);
	return (i >= 0 && i < b->size()) ? i : -1;
}

TsqInteger blob_constructor(TsqVM* v)
{
	TsqInteger size = 0;
	// Slot 1 is the instance, so a size is read only when an argument was given; blob() makes an
	// empty blob.
	if (tsq_get_top(v) > 1)
		tsq_get_integer(v, 2, &size);
	if (size < 0)
		return tsq_throw_error(v, "cannot create blob with negative size");
	CSqBlob* b = new CSqBlob();
	// resize(0) still allocates one byte, so an empty blob has a non-null data pointer.
	if (!b->resize(size))
	{
		delete b;
		return tsq_throw_error(v, "cannot create blob: out of memory");
	}
	sqstd::attachStream(v, 1, b);
	return 0;
}

TsqInteger blob_resize(TsqVM* v)
{
	CSqBlob* b = sqstd::getBlob(v, 1);
	if (!b)
		return invalidBlob(v);
	TsqInteger size = 0;
	tsq_get_integer(v, 2, &size);
	if (size < 0)
		return tsq_throw_error(v, "negative size");
	if (!b->resize(size))
		return tsq_throw_error(v, "cannot resize blob: out of memory");
	return 0;
}

TsqInteger blob_swap2(TsqVM* v)
{
	CSqBlob* b = sqstd::getBlob(v, 1);
	if (!b)
		return invalidBlob(v);
	b->swap2();
	return 0;
}

TsqInteger blob_swap4(TsqVM* v)
{
	CSqBlob* b = sqstd::getBlob(v, 1);
	if (!b)
		return invalidBlob(v);
	b->swap4();
	return 0;
}

TsqInteger blob_get(TsqVM* v)
{
	CSqBlob* b = sqstd::getBlob(v, 1);
	if (!b)
		return invalidBlob(v);
	long i = byteIndex(v, b, 2);
	if (i < 0)
		return indexError(v, 2);
	// Pushed as 0..255, since the bytes are unsigned char.
	tsq_push_integer(v, b->data()[i]);
	return 1;
}

TsqInteger blob_set(TsqVM* v)
{
	CSqBlob* b = sqstd::getBlob(v, 1);
	if (!b)
		return invalidBlob(v);
	long i = byteIndex(v, b, 2);
	if (i < 0)
		return indexError(v, 2);
	TsqInteger value = 0;
	tsq_get_integer(v, 3, &value);
	// The conversion keeps the low 8 bits: 256 stores 0 and -1 stores 255.
	b->data()[i] = (unsigned char)value;
	// The assigned argument is returned, not the stored byte: setting 300 yields 300 while the
	// byte becomes 44.
	tsq_push(v, 3);
	return 1;
}

TsqInteger blob_nexti(TsqVM* v)
{
	CSqBlob* b = sqstd::getBlob(v, 1);
	if (!b)
		return invalidBlob(v);
	long next = 0;
	// Iteration starts from null at index 0 and each call returns the previous index plus 1; a
	// 3-byte blob yields 0, 1, 2, and returning no value at 3 ends the loop.
	if (tsq_get_type(v, 2) == TSQ_INTEGER)
	{
		TsqInteger previous = 0;
		tsq_get_integer(v, 2, &previous);
		next = (long)previous + 1;
	}
	else if (tsq_get_type(v, 2) != TSQ_NULL)
	{
		return tsq_throw_error(v, "internal error (_nexti) wrong argument type");
	}
	if (next < 0 || next >= b->size())
		return 0;
	tsq_push_integer(v, (TsqInteger)next);
	return 1;
}

TsqInteger blob_typeof(TsqVM* v)
{
	tsq_push_string(v, "blob", -1);
	return 1;
}

// `clone` copies the instance's fields only: give the copy its own bytes.
TsqInteger blob_cloned(TsqVM* v)
{
	// Slot 2 is the blob being cloned; slot 1 is the new instance that receives the copy.
	CSqBlob* original = sqstd::getBlob(v, 2);
	if (!original)
		return invalidBlob(v);
	CSqBlob* copy = new CSqBlob();
	if (!copy->resize(original->size()))
	{
		delete copy;
		return tsq_throw_error(v, "cannot clone blob: out of memory");
	}
	if (original->size() > 0)
		memcpy(copy->data(), original->data(), (size_t)original->size());
	// The read/write position is carried over along with the bytes.
	copy->seek(original->tell(), CSqStream::ESO_BEGIN);
	// the copy may carry the original's pointer; it must not delete it
	tsq_set_instance_up(v, 1, nullptr);
	sqstd::attachStream(v, 1, copy);
	return 0;
}

const TsqRegFunction BlobMethods[] = {{"constructor", blob_constructor, -1, "xn"},
                                      {"resize", blob_resize, 2, "xn"},
                                      {"swap2", blob_swap2, 1, "x"},
                                      {"swap4", blob_swap4, 1, "x"},
                                      {"_get", blob_get, 2, "x."},
                                      {"_set", blob_set, 3, "x.n"},
                                      {"_nexti", blob_nexti, 2, "x."},
                                      {"_typeof", blob_typeof, 1, "x"},
                                      {"_cloned", blob_cloned, 2, "xx"},
                                      {nullptr, nullptr, 0, nullptr}};

TsqInteger g_casti2f(TsqVM* v)
{
	TsqInteger i = 0;
	tsq_get_integer(v, 2, &i);
	float f;
	// The integer's bytes are reinterpreted as float bits rather than the value being converted;
	// castf2i below does the reverse.
	memcpy(&f, &i, sizeof(f));
	tsq_push_float(v, f);
	return 1;
}

TsqInteger g_castf2i(TsqVM* v)
{
	TsqFloat f = 0;
	tsq_get_float(v, 2, &f);
	TsqInteger i;
	memcpy(&i, &f, sizeof(i));
	tsq_push_integer(v, i);
	return 1;
}

uint32_t swapBytes4(uint32_t x)
{
	// Reverses the four bytes, e.g. 0x11223344 becomes 0x44332211.
	return (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}

TsqInteger g_swap2(TsqVM* v)
{
	TsqInteger i = 0;
	tsq_get_integer(v, 2, &i);
	// Only the low 16 bits are used, so 0x1234 gives 0x3412 and the result is always 0..65535.
	uint16_t x = (uint16_t)i;
	tsq_push_integer(v, (TsqInteger)(uint16_t)((x >> 8) | (x << 8)));
	return 1;
}

TsqInteger g_swap4(TsqVM* v)
{
	TsqInteger i = 0;
	tsq_get_integer(v, 2, &i);
	// The result is an unsigned 32-bit value, e.g. swap4(1) gives 0x01000000 = 16777216.
	tsq_push_integer(v, (TsqInteger)swapBytes4((uint32_t)i));
	return 1;
}

TsqInteger g_swapfloat(TsqVM* v)
{
	TsqFloat f = 0;
	tsq_get_float(v, 2, &f);
	uint32_t bits;
	memcpy(&bits, &f, sizeof(bits));
	bits = swapBytes4(bits);
	memcpy(&f, &bits, sizeof(f));
	tsq_push_float(v, f);
	return 1;
}

const TsqRegFunction BlobGlobals[] = {
    {"casti2f", g_casti2f, 2, ".n"},     {"castf2i", g_castf2i, 2, ".n"},
    {"swap2", g_swap2, 2, ".n"},         {"swap4", g_swap4, 2, ".n"},
    {"swapfloat", g_swapfloat, 2, ".n"}, {nullptr, nullptr, 0, nullptr}};

void pushBlobClass(TsqVM* v)
{
	// Built once per VM; later calls push the cached class from the registry.
	if (sqstd::pushFromRegistry(v, BlobClassKey))
		return;
	sqstd::pushStreamClass(v);
	// The stream class pushed just before becomes the base, so blobs share the stream methods.
	tsq_new_class(v, TSQ_TRUE);
	tsq_set_type_tag(v, -1, &sqstd::BlobTag);
	sqstd::addFunctions(v, BlobMethods);
	// One copy goes to the registry while the class stays on the stack as the result.
	tsq_push(v, -1);
	sqstd::storeInRegistry(v, BlobClassKey);
}

} // namespace

void tsqstd_register_bloblib(TsqVM* v)
{
	tsq_push_string(v, "stream", -1);
	sqstd::pushStreamClass(v);
	// Index -3 is the table below the pushed key and value, i.e. the table the caller left on top.
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_push_string(v, "blob", -1);
	pushBlobClass(v);
	tsq_new_slot(v, -3, TSQ_FALSE);
	sqstd::addFunctions(v, BlobGlobals);
}

void* tsqstd_create_blob(TsqVM* v, TsqInteger size)
{
	TsqInteger top = tsq_get_top(v);
	pushBlobClass(v);
	tsq_push_root_table(v);
	tsq_push_integer(v, size);
	// Calls the class with the root table as the receiver and size as its argument; on failure the
	// stack is restored and null returned.
	if (TSQ_FAILED(tsq_call(v, 2, TSQ_TRUE, TSQ_FALSE)))
	{
		tsq_set_top(v, top);
		return nullptr;
	}
	// Drops the class and leaves the new instance on top, which keeps the returned buffer alive
	// while it stays on the stack.
	tsq_remove(v, -2);
	CSqBlob* b = sqstd::getBlob(v, -1);
	if (!b)
	{
		tsq_set_top(v, top);
		return nullptr;
	}
	return b->data();
}

TsqResult tsqstd_get_blob(TsqVM* v, TsqInteger idx, void** ptr)
{
	CSqBlob* b = sqstd::getBlob(v, idx);
	if (!b)
		return tsq_throw_error(v, "not a blob");
	*ptr = b->data();
	return TSQ_OK;
}

TsqInteger tsqstd_get_blob_size(TsqVM* v, TsqInteger idx)
{
	CSqBlob* b = sqstd::getBlob(v, idx);
	return b ? (TsqInteger)b->size() : -1;
}
