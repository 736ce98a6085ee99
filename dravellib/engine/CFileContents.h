#pragma once

#include <string>
#include <vector>

//! Reads whole files named by a person or a document, the one way the program does it:
//! directories are refused, other non-regular files (FIFOs, devices such as /dev/stdin)
//! are read until their end, and nothing larger than the given limit is read or held.
class CFileContents
{
public:
	enum E_RESULT
	{
		EFR_OK = 0,
		//! The file could not be opened; the error text holds the system's reason.
		EFR_CANNOT_OPEN,
		EFR_IS_DIRECTORY,
		EFR_TOO_LARGE,
		EFR_READ_ERROR
	};

	//! Reads the file into bytes (replaced). error receives one line saying what went
	//! wrong, without the path.
	static E_RESULT read(const std::string& path, size_t maxBytes, std::vector<char>& bytes,
	                     std::string& error);
	//! Reads an open descriptor from where it stands until its end (a pipe, a device).
	static E_RESULT readDescriptor(int descriptor, size_t maxBytes, std::vector<char>& bytes,
	                               std::string& error);
	//! The same into a text.
	static E_RESULT readText(const std::string& path, size_t maxBytes, std::string& text,
	                         std::string& error);
};
