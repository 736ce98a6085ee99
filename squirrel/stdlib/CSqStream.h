// Byte stream behind the script classes `blob` and `file`: the stream methods
// shared by both (readn, writen, seek, ...) work through this interface.
#ifndef C_SQ_STREAM_H_INCLUDED
#define C_SQ_STREAM_H_INCLUDED

class CSqStream
{
public:
	enum ESeekOrigin
	{
		ESO_BEGIN,
		ESO_CURRENT,
		ESO_END
	};

	virtual ~CSqStream() {}

	// Reads up to size bytes; returns how many were read.
	virtual int read(void* buffer, int size) = 0;
	// Writes size bytes; returns how many were written.
	virtual int write(const void* buffer, int size) = 0;
	// Returns false when the position would leave the stream.
	virtual bool seek(long offset, ESeekOrigin origin) = 0;
	virtual long tell() = 0;
	virtual long length() = 0;
	virtual bool atEnd() = 0;
	virtual bool flush() = 0;
};

#endif
