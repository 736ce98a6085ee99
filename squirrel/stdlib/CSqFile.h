// A C stream as script `file`: owned streams are closed with the object,
// borrowed ones (the process's standard streams) are left open.
#ifndef C_SQ_FILE_H_INCLUDED
#define C_SQ_FILE_H_INCLUDED

#include "CSqStream.h"

#include <cstdio>

class CSqFile : public CSqStream
{
public:
	CSqFile(FILE* file, bool own) : File(file), Own(own) {}
	~CSqFile() override;

	FILE* getFile() const { return File; }

	// fopen that refuses directories (they open for reading, but every read fails);
	// FIFOs and devices open as usual.
	static FILE* open(const char* path, const char* mode);

	int read(void* buffer, int size) override;
	int write(const void* buffer, int size) override;
	bool seek(long offset, ESeekOrigin origin) override;
	long tell() override;
	long length() override;
	bool atEnd() override;
	bool flush() override;

private:
	FILE* File;
	bool Own;
};

#endif
