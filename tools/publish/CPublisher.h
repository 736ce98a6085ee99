#pragma once

#include "format/SPlayerTrailer.h"

#include <string>

//! Builds a published player: the player executable, the document bytes and the trailer
//! that tells the player where the document is and how to open its window.
class CPublisher
{
public:
	//! A trailer field the command line may set; unset fields keep the input's value
	//! (or the default for a bare document).
	struct SOverride
	{
		bool Set = false;
		int Value = 0;
	};

	struct SOptions
	{
		std::string Input;
		std::string Output;
		//! Empty: the tenvara-player next to the publisher.
		std::string Player;
		SOverride Width, Height, Fullscreen, Driver, Bits, DepthBits, Stencil, Vsync, AntiAlias;
	};

	//! What the command line asks for besides publishing.
	enum E_REQUEST
	{
		ER_PUBLISH,
		ER_HELP,
		ER_VERSION
	};

	//! Where the document lies in the input.
	struct SDocumentRange
	{
		unsigned long long Offset = 0;
		unsigned long long Size = 0;
	};

	//! Driver written for a bare document when no option chooses one (OpenGL).
	static const int DefaultDriver = 5;
	//! Largest window width or height accepted: far above any screen, and small enough
	//! that the engine's sizes and pixel counts cannot overflow.
	static const int MaxWindowSize = 16384;
	//! Largest published file the trailer's 32-bit offset and size can describe.
	static const unsigned long long MaxOutputSize = 0xFFFFFFFFull;

	//! Parses the arguments after the program name. On failure returns false with a
	//! one-line message in error. --help and --version win over everything else.
	static bool parseArguments(int argc, const char* const* argv, SOptions& options,
	                           E_REQUEST& request, std::string& error);
	static std::string usage();
	static std::string version();

	//! Does the whole job. On failure returns false with a one-line message and leaves
	//! no output file behind (and an existing output unchanged).
	static bool publish(const SOptions& options, std::string& error);

	//! Finds the document in an open input of the given size: the whole file when it is
	//! a document, else the range a valid trailer at its end names. trailer receives the
	//! settings to start from (the input's, or the defaults for a bare document).
	static bool locateDocument(int fd, unsigned long long size, const std::string& path,
	                           SDocumentRange& range, SPlayerTrailer& trailer, std::string& error);

	static void applyOverrides(const SOptions& options, SPlayerTrailer& trailer);

	//! The tenvara-player beside the running publisher.
	static std::string defaultPlayerPath();

	//! True when the first bytes of a file are the ELF header of an executable this
	//! machine runs: same class, byte order and machine as the running program.
	static bool isNativeExecutableHeader(const unsigned char* header, size_t size);

private:
	static bool parseValue(const std::string& option, const std::string& text, SOverride& target,
	                       std::string& error);
};
