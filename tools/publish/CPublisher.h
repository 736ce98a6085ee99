#pragma once

#include "format/SPlayerTrailer.h"

#include <string>
#include <vector>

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

	//! Driver written for a bare document when no option chooses one (OpenGL).
	static const int DefaultDriver = 5;

	//! Parses the arguments after the program name. On failure returns false with a
	//! one-line message in error; help is set for -h/--help.
	static bool parseArguments(int argc, const char* const* argv, SOptions& options,
		std::string& error, bool& help);
	static std::string usage();

	//! Does the whole job. On failure returns false with a one-line message and leaves
	//! no output file behind.
	static bool publish(const SOptions& options, std::string& error);

	//! Finds the document in the input: the whole file when it is a document, else the
	//! range a valid trailer at its end names. trailer receives the settings to start
	//! from (the input's, or the defaults for a bare document).
	static bool extractDocument(const std::string& path, std::vector<unsigned char>& document,
		SPlayerTrailer& trailer, std::string& error);

	static void applyOverrides(const SOptions& options, SPlayerTrailer& trailer);

	//! The tenvara-player beside the running publisher.
	static std::string defaultPlayerPath();

private:
	static bool parseValue(const std::string& option, const std::string& text, SOverride& target,
		std::string& error);
	static bool writeOutput(const std::string& output, const std::vector<unsigned char>& player,
		const std::vector<unsigned char>& document, SPlayerTrailer trailer, std::string& error);
};
