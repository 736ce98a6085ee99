#pragma once

#include <irrString.h>

//! The player's command line: "-debug", "-windowed" and "-script:<path>". Arguments are
//! compared exactly (case-sensitive); anything else is ignored without a message.
//! "--help" or "--version" as the whole command line ask for the usage or the version
//! instead of playing; among other arguments they are ignored like any unknown one, so
//! that documents started with odd arguments still play.
class CCommandLine
{
public:
	//! What the command line asks the program to do.
	enum E_REQUEST
	{
		ER_PLAY = 0,
		ER_HELP,
		ER_VERSION
	};

	CCommandLine();

	//! Parses argv as main receives it; argv[0] (the program) is skipped.
	void parse(int argc, const char* const* argv);
	//! Applies one argument (already narrowed to 8 bits).
	void applyArgument(const char* argument);

	E_REQUEST getRequest() const { return Request; }
	bool isDebug() const { return Debug; }
	bool isWindowed() const { return Windowed; }
	//! The script path, or null when none (or an empty one) was given.
	const char* getScriptFile() const { return ScriptFile.size() ? ScriptFile.c_str() : 0; }

	//! The usage text printed for "--help", ending with a newline; programName is the
	//! name the program was started with (null: "tenvara-player").
	static irr::core::stringc getUsage(const char* programName);
	//! The version line printed for "--version", ending with a newline.
	static const char* getVersionLine();

private:
	E_REQUEST Request;
	bool Debug;
	bool Windowed;
	irr::core::stringc ScriptFile;
};
