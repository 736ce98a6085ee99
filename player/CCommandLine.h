#pragma once

#include "CTrailerOverrides.h"

#include <irrString.h>

//! The player's command line: "-debug", "-windowed" and "-script:<path>". Arguments are
//! compared exactly (case-sensitive); anything else is ignored without a message.
//! "--help" or "--version" as the whole command line ask for the usage or the version
//! instead of playing; among other arguments they are ignored like any unknown one, so
//! that documents started with odd arguments still play.
//!
//! A player without a document of its own plays a document file named on its command
//! line: the first argument that does not begin with "-" (or any after "--"), with the
//! window options of CTrailerOverrides ("--width 800" or "--width=800"). A published
//! player ignores both, so the problems found in them (a bad value, a second file) are
//! only recorded, for the caller to report when it does play the file.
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
	//! Applies one argument (already narrowed to 8 bits) of the published player's
	//! command line; false when it is none of its arguments.
	bool applyArgument(const char* argument);

	E_REQUEST getRequest() const { return Request; }
	bool isDebug() const { return Debug; }
	bool isWindowed() const { return Windowed; }
	//! The script path, or null when none (or an empty one) was given.
	const char* getScriptFile() const { return ScriptFile.size() ? ScriptFile.c_str() : 0; }

	//! The document file to play, empty when none was named.
	const irr::core::stringc& getDocumentPath() const { return DocumentPath; }
	//! Window settings for the document file.
	const CTrailerOverrides& getOverrides() const { return Overrides; }
	//! The first problem in the document file's part of the command line (an invalid
	//! option value, an option without value, a second file), empty when there is none.
	const irr::core::stringc& getDocumentError() const { return DocumentError; }

	//! The usage text printed for "--help", ending with a newline; programName is the
	//! name the program was started with (null: "tenvara-player").
	static irr::core::stringc getUsage(const char* programName);
	//! The version line printed for "--version", ending with a newline.
	static const char* getVersionLine();

private:
	//! Takes a window option and its value at argv[index] (and argv[index + 1] when the
	//! value is not joined with "="); returns how many arguments it used, 0 for none.
	int takeWindowOption(int argc, const char* const* argv, int index);
	void takeDocumentPath(const char* argument);
	void noteDocumentError(const irr::core::stringc& error);

	E_REQUEST Request;
	bool Debug;
	bool Windowed;
	irr::core::stringc ScriptFile;
	irr::core::stringc DocumentPath;
	CTrailerOverrides Overrides;
	irr::core::stringc DocumentError;
};
