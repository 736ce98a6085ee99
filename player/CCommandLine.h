#pragma once

#include <irrString.h>

//! The player's command line: "-debug", "-windowed" and "-script:<path>". Arguments are
//! compared exactly (case-sensitive); anything else is ignored without a message.
class CCommandLine
{
public:
	CCommandLine();

	//! Parses argv as main receives it; argv[0] (the program) is skipped.
	void parse(int argc, const char* const* argv);
	//! Applies one argument (already narrowed to 8 bits).
	void applyArgument(const char* argument);

	bool isDebug() const { return Debug; }
	bool isWindowed() const { return Windowed; }
	//! The script path, or null when none (or an empty one) was given.
	const char* getScriptFile() const { return ScriptFile.size() ? ScriptFile.c_str() : 0; }

private:
	bool Debug;
	bool Windowed;
	irr::core::stringc ScriptFile;
};
