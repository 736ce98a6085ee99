#pragma once

#include <irrlicht.h>
#include <string>
#include <vector>

//! A small per-user store of integer and text values, each addressed by a key path and a
//! value name (both compared without regard to ASCII letter case). All values live in one
//! file: key paths and value names are never used to build file names. Every write
//! replaces the file atomically, so an interrupted write leaves the previous content.
class CSettingsStore
{
public:
	//! A store kept in the given file; the file and its folder are created on first write.
	explicit CSettingsStore(const std::string& filePath);

	//! The per-user default: $XDG_CONFIG_HOME/tenvara/settings, or ~/.config/tenvara/settings.
	static std::string getDefaultPath();

	const std::string& getPath() const { return FilePath; }

	//! False (value unchanged) when the value is missing or not an integer.
	bool getInt(const irr::c8* keyPath, const irr::c8* valueName, irr::s32& value) const;
	//! Copies the text and a terminating zero. False (buffer unchanged) when the value is
	//! missing, is not a text, or needs more than bufferSize bytes with its zero.
	bool getString(const irr::c8* keyPath, const irr::c8* valueName, irr::c8* buffer,
	               irr::u32 bufferSize) const;
	bool setInt(const irr::c8* keyPath, const irr::c8* valueName, irr::s32 value);
	bool setString(const irr::c8* keyPath, const irr::c8* valueName, const irr::c8* text);

private:
	struct SEntry
	{
		std::string KeyPath;
		std::string ValueName;
		char Type;
		std::string Value;
	};

	bool find(const irr::c8* keyPath, const irr::c8* valueName, char type,
	          std::string& value) const;
	bool set(const irr::c8* keyPath, const irr::c8* valueName, char type, const std::string& value);
	std::vector<SEntry> readEntries() const;
	bool writeEntries(const std::vector<SEntry>& entries) const;

	std::string FilePath;
};
