#pragma once

#include <irrlicht.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

//! The folder the data of archive entries is read from. A file is named relative to the
//! folder and must stay inside it: absolute names, names with a `..` part and names whose
//! real path leaves the folder (through a symbolic link) are refused.
class CAssetFolder
{
public:
	//! A file that was read, by device and inode (the output must not replace it).
	struct SReadFile
	{
		dev_t Device;
		ino_t Inode;
	};

	explicit CAssetFolder(const std::string& folder) : Folder(folder) {}

	//! The bytes of the file named by name (a JSON string). At most maxBytes are
	//! accepted. Throws CFieldError at path when the name or the file is refused.
	std::vector<irr::u8> read(const nlohmann::json& name, const std::string& path,
	                          irr::u64 maxBytes);

	const std::string& getFolder() const { return Folder; }
	const std::vector<SReadFile>& getReadFiles() const { return ReadFiles; }

	//! True when name is relative, not empty and has no `..` part and no zero byte.
	static bool isPlainRelativeName(const std::string& name);

private:
	//! The folder's real path, resolved on first use.
	const std::string& realFolder(const std::string& path);

	std::string Folder;
	std::string RealFolder;
	std::vector<SReadFile> ReadFiles;
};
