// The `stream` base class: number, blob and positioning methods shared by
// `blob` and `file`.
#include "SqStdUtil.h"

#include "CSqBlob.h"
#include "CSqStream.h"
#include "tsqstd.h"

#include <cstring>

namespace
{

// The stream attached to the instance at index 1, which is `this` for every stream method.
CSqStream* thisStream(TsqVM* v)
{
	return sqstd::getStream(v, 1);
}

TsqInteger invalidStream(TsqVM* v)
{
	return tsq_throw_error(v, "invalid stream");
}

// Width of a number format of readn/writen, 0 if the code is unknown.
int numberWidth(TsqInteger format)
{
	switch (format)
	{
	// Formats are character codes compared as integers; 'l' is read and written with the same 4
	// bytes as 'i'.
	case 'c':
	case 'b':
		return 1;
	case 's':
	case 'w':
		return 2;
	case 'i':
	case 'l':
	case 'f':
		return 4;
	case 'd':
		return 8;
	default:
		return 0;
	}
}

// Reads width bytes in host byte order and reinterprets them through memcpy. For example bytes FF
// FF give 65535 with 'w' and -1 with 's'.
TsqInteger stream_readn(TsqVM* v)
{
	CSqStream* s = thisStream(v);
	if (!s)
		return invalidStream(v);
	TsqInteger format = 0;
	tsq_get_integer(v, 2, &format);
	int width = numberWidth(format);
	if (width == 0)
		return tsq_throw_error(v, "invalid format");
	unsigned char bytes[8];
	// A short read, including one at end of stream, raises an error instead of returning a partial
	// value.
	if (s->read(bytes, width) != width)
		return tsq_throw_error(v, "io error");
	switch (format)
	{
	case 'c':
	{
		int8_t x;
		memcpy(&x, bytes, 1);
		tsq_push_integer(v, x);
		break;
	}
	case 'b':
	{
		uint8_t x;
		memcpy(&x, bytes, 1);
		tsq_push_integer(v, x);
		break;
	}
	case 's':
	{
		int16_t x;
		memcpy(&x, bytes, 2);
		tsq_push_integer(v, x);
		break;
	}
	case 'w':
	{
		uint16_t x;
		memcpy(&x, bytes, 2);
		tsq_push_integer(v, x);
		break;
	}
	case 'i':
	case 'l':
	{
		int32_t x;
		memcpy(&x, bytes, 4);
		tsq_push_integer(v, x);
		break;
	}
	case 'f':
	{
		float x;
		memcpy(&x, bytes, 4);
		tsq_push_float(v, x);
		break;
	}
	case 'd':
	{
		double x;
		memcpy(&x, bytes, 8);
		tsq_push_float(v, (TsqFloat)x);
		break;
	}
	}
	return 1;
}

// The value is read both as an integer and as a float, and the format picks which one is stored.
TsqInteger stream_writen(TsqVM* v)
{
	CSqStream* s = thisStream(v);
	if (!s)
		return invalidStream(v);
	TsqInteger format = 0;
	tsq_get_integer(v, 3, &format);
	int width = numberWidth(format);
	if (width == 0)
		return tsq_throw_error(v, "invalid format");
	TsqInteger i = 0;
	TsqFloat f = 0;
	tsq_get_integer(v, 2, &i);
	tsq_get_float(v, 2, &f);
	unsigned char bytes[8];
	switch (format)
	{
	case 'c':
	case 'b':
	{
		// Only the low bytes are kept, so 300 written with 'b' stores 0x2C. 'c' and 'b' write
		// identical bytes.
		uint8_t x = (uint8_t)i;
		memcpy(bytes, &x, 1);
		break;
	}
	case 's':
	case 'w':
	{
		uint16_t x = (uint16_t)i;
		memcpy(bytes, &x, 2);
		break;
	}
	case 'i':
	case 'l':
	{
		int32_t x = i;
		memcpy(bytes, &x, 4);
		break;
	}
	case 'f':
	{
		float x = f;
		memcpy(bytes, &x, 4);
		break;
	}
	case 'd':
	{
		double x = f;
		memcpy(bytes, &x, 8);
		break;
	}
	}
	// Nothing is returned on success; only a short write raises an error.
	if (s->write(bytes, width) != width)
		return tsq_throw_error(v, "io error");
	return 0;
}

// A negative size raises an error. A size of 0 returns an empty blob.
TsqInteger stream_readblob(TsqVM* v)
{
	CSqStream* s = thisStream(v);
	if (!s)
		return invalidStream(v);
	TsqInteger wanted = 0;
	tsq_get_integer(v, 2, &wanted);
	if (wanted < 0)
		return tsq_throw_error(v, "invalid size");
	// Read in bounded chunks, so a large request does not allocate more than
	// the stream can deliver.
	CSqBlob* target = new CSqBlob();
	char chunk[4096];
	long total = 0;
	// Reading stops at the first short chunk. For example a request of 10000 bytes from a
	// 6000-byte stream reads 4096, then gets 1904 of the next 4096, and returns 6000 bytes.
	while (total < wanted)
	{
		int request =
		    wanted - total < (long)sizeof(chunk) ? (int)(wanted - total) : (int)sizeof(chunk);
		int got = s->read(chunk, request);
		if (got <= 0)
			break;
		if (target->write(chunk, got) != got)
		{
			delete target;
			return tsq_throw_error(v, "out of memory");
		}
		total += got;
		if (got < request)
			break;
	}
	// Data is returned partially when some bytes were read; only a request that gets nothing at
	// all fails.
	if (total == 0 && wanted > 0)
	{
		delete target;
		return tsq_throw_error(v, "no data left to read");
	}
	// The blob is rewound so that the script reads it from its first byte.
	target->seek(0, CSqStream::ESO_BEGIN);
	// An empty blob instance is created, and its stream is then replaced by the filled one.
	if (!tsqstd_create_blob(v, 0))
	{
		delete target;
		return tsq_throw_error(v, "out of memory");
	}
	sqstd::attachStream(v, -1, target);
	return 1;
}

TsqInteger stream_writeblob(TsqVM* v)
{
	CSqStream* s = thisStream(v);
	if (!s)
		return invalidStream(v);
	CSqBlob* source = sqstd::getBlob(v, 2);
	if (!source)
		return tsq_throw_error(v, "blob expected");
	long size = source->size();
	long written = 0;
	while (written < size)
	{
		// Pieces of at most 2^30 bytes keep each write length within int. The return value is the
		// total number of bytes written.
		int part = size - written > 0x40000000 ? 0x40000000 : (int)(size - written);
		int done = s->write(source->data() + written, part);
		written += done;
		if (done != part)
			return tsq_throw_error(v, "io error");
	}
	tsq_push_integer(v, (TsqInteger)written);
	return 1;
}

TsqInteger stream_seek(TsqVM* v)
{
	CSqStream* s = thisStream(v);
	if (!s)
		return invalidStream(v);
	TsqInteger offset = 0;
	tsq_get_integer(v, 2, &offset);
	CSqStream::ESeekOrigin origin = CSqStream::ESO_BEGIN;
	// The origin is optional and defaults to the beginning. For example 'c' seeks relative to the
	// current position and 'e' relative to the end.
	if (tsq_get_top(v) > 2)
	{
		TsqInteger code = 0;
		tsq_get_integer(v, 3, &code);
		switch (code)
		{
		case 'b':
			origin = CSqStream::ESO_BEGIN;
			break;
		case 'c':
			origin = CSqStream::ESO_CURRENT;
			break;
		case 'e':
			origin = CSqStream::ESO_END;
			break;
		default:
			return tsq_throw_error(v, "invalid origin");
		}
	}
	// The script gets 0 when the seek succeeds and -1 when it fails.
	tsq_push_integer(v, s->seek(offset, origin) ? 0 : -1);
	return 1;
}

TsqInteger stream_tell(TsqVM* v)
{
	CSqStream* s = thisStream(v);
	if (!s)
		return invalidStream(v);
	tsq_push_integer(v, (TsqInteger)s->tell());
	return 1;
}

TsqInteger stream_len(TsqVM* v)
{
	CSqStream* s = thisStream(v);
	if (!s)
		return invalidStream(v);
	tsq_push_integer(v, (TsqInteger)s->length());
	return 1;
}

TsqInteger stream_eos(TsqVM* v)
{
	CSqStream* s = thisStream(v);
	if (!s)
		return invalidStream(v);
	// Returns no value while data remains and 1 at the end.
	if (!s->atEnd())
		return 0;
	tsq_push_integer(v, 1);
	return 1;
}

TsqInteger stream_flush(TsqVM* v)
{
	CSqStream* s = thisStream(v);
	if (!s)
		return invalidStream(v);
	// Returns 1 when the flush succeeds and no value when it fails.
	if (!s->flush())
		return 0;
	tsq_push_integer(v, 1);
	return 1;
}

// seek's -2 count means at least two parameters, which makes the origin optional.
const TsqRegFunction StreamMethods[] = {{"readn", stream_readn, 2, "xn"},
                                        {"writen", stream_writen, 3, "xnn"},
                                        {"readblob", stream_readblob, 2, "xn"},
                                        {"writeblob", stream_writeblob, 2, "xx"},
                                        {"seek", stream_seek, -2, "xnn"},
                                        {"tell", stream_tell, 1, "x"},
                                        {"len", stream_len, 1, "x"},
                                        {"eos", stream_eos, 1, "x"},
                                        {"flush", stream_flush, 1, "x"},
                                        {nullptr, nullptr, 0, nullptr}};

const char* StreamClassKey = "tsqstd.stream";

} // namespace

namespace sqstd
{

// Built once and cached in the registry. It has no base class. StreamTag lets getStream recognise
// instances of it and of classes derived from it.
void pushStreamClass(TsqVM* v)
{
	if (pushFromRegistry(v, StreamClassKey))
		return;
	tsq_new_class(v, TSQ_FALSE);
	tsq_set_type_tag(v, -1, &StreamTag);
	addFunctions(v, StreamMethods);
	tsq_push(v, -1);
	storeInRegistry(v, StreamClassKey);
}

} // namespace sqstd
