// Growable byte buffer with a read/write position: the storage of `blob`.
#ifndef C_SQ_BLOB_H_INCLUDED
#define C_SQ_BLOB_H_INCLUDED

#include "CSqStream.h"

class CSqBlob : public CSqStream
{
public:
	// Largest size a blob may reach.
	static const long MaxSize = 0x7FFFFFFF;

	CSqBlob();
	~CSqBlob() override;

	// Sets the length to size bytes, zero-filling growth. False if memory
	// cannot be had; the blob is then unchanged.
	bool resize(long size);
	unsigned char* data() { return Data; }
	long size() const { return Size; }

	int read(void* buffer, int size) override;
	int write(const void* buffer, int size) override;
	bool seek(long offset, ESeekOrigin origin) override;
	long tell() override { return Position; }
	long length() override { return Size; }
	bool atEnd() override { return Position >= Size; }
	bool flush() override { return true; }

	// Byte-swaps every whole 16-bit or 32-bit unit in place.
	void swap2();
	void swap4();

private:
	bool reserve(long capacity);

	unsigned char* Data;
	long Size;
	long Capacity;
	long Position;
};

#endif
