/*
 * Stores typed settings, each addressed by a key path and a value name compared without regard to
 * ASCII case, in one text file. Each line holds key, name, a one-letter type and the value,
 * separated by tabs and escaped. Each lookup reads and parses the whole file. Each set reads it,
 * replaces the first match or appends, and rewrites it through a flushed temporary file renamed
 * over the store. Nothing is cached between calls.
 */
#include "CSettingsStore.h"
#include "engine/CFileContents.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace irr;

namespace
{
//! A settings file larger than this is not read.
const size_t MaxStoreBytes = 16u << 20;

// When the file is read, an entry with any other type letter is dropped. A get of the wrong type
// fails.
const char TypeInt = 'i';
const char TypeText = 's';

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); ++i)
	{
		char x = a[i], y = b[i];
		// Only ASCII A to Z are folded; every other byte must match exactly.
		if (x >= 'A' && x <= 'Z')
			x = (char)(x - 'A' + 'a');
		if (y >= 'A' && y <= 'Z')
			y = (char)(y - 'A' + 'a');
		if (x != y)
			return false;
	}
	return true;
}

//! Fields are separated by tabs and entries by line ends, so those and the escape
//! character itself are written as escapes.
std::string escape(const std::string& text)
{
	std::string out;
	out.reserve(text.size());
	for (char c : text)
	{
		switch (c)
		{
		case '\\':
			out += "\\\\";
			break;
		case '\t':
			out += "\\t";
			break;
		case '\n':
			out += "\\n";
			break;
		case '\r':
			out += "\\r";
			break;
		default:
			out += c;
			break;
		}
	}
	return out;
}

std::string unescape(const std::string& text)
{
	std::string out;
	out.reserve(text.size());
	for (size_t i = 0; i < text.size(); ++i)
	{
		// A backslash at the very end is kept. Any other escape yields its second character, so a
		// doubled backslash gives one and backslash followed by x gives x.
		if (text[i] != '\\' || i + 1 == text.size())
		{
			out += text[i];
			continue;
		}
		const char next = text[++i];
		out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
	}
	return out;
}

std::string folderOf(const std::string& path)
{
	const size_t slash = path.find_last_of('/');
	if (slash == std::string::npos)
		return ".";
	// For example, a/b/c gives a/b, /c gives /, and a bare c gives the current folder.
	return slash == 0 ? "/" : path.substr(0, slash);
}

bool makeFolders(const std::string& folder)
{
	// Creates every prefix that ends just before a slash, and then the whole path; starting at 1
	// skips the empty prefix of an absolute path. For /h/u this makes /h, then /h/u. Folders that
	// already exist are accepted.
	for (size_t pos = 1; pos <= folder.size(); ++pos)
	{
		if (pos != folder.size() && folder[pos] != '/')
			continue;
		const std::string part = folder.substr(0, pos);
		if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
			return false;
	}
	return true;
}

bool writeAll(int fd, const std::string& data)
{
	size_t done = 0;
	while (done < data.size())
	{
		const ssize_t n = write(fd, data.data() + done, data.size() - done);
		// An interrupted write is retried. A write of zero bytes counts as failure, so the loop
		// cannot spin.
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		done += (size_t)n;
	}
	return true;
}

std::string orEmpty(const c8* text)
{
	return text ? std::string(text) : std::string();
}
} // namespace

CSettingsStore::CSettingsStore(const std::string& filePath) : FilePath(filePath) {}

std::string CSettingsStore::getDefaultPath()
{
	std::string config;
	const char* xdg = getenv("XDG_CONFIG_HOME");
	// XDG_CONFIG_HOME is used only when it is absolute. Otherwise the code tries HOME, then the
	// password entry's home. With neither, home is empty and the path starts at /.config.
	if (xdg && xdg[0] == '/')
		config = xdg;
	else
	{
		const char* home = getenv("HOME");
		if (!home || !home[0])
		{
			const passwd* user = getpwuid(getuid());
			home = user ? user->pw_dir : "";
		}
		config = std::string(home) + "/.config";
	}
	return config + "/tenvara/settings";
}

bool CSettingsStore::getInt(const c8* keyPath, const c8* valueName, s32& value) const
{
	std::string text;
	if (!find(keyPath, valueName, TypeInt, text))
		return false;
	char* end = 0;
	errno = 0;
	const long parsed = strtol(text.c_str(), &end, 10);
	// Rejects an empty value, trailing characters and out-of-range numbers: "12" gives 12, while
	// "12x" and "" fail. 3000000000 fails the range test even where long is 64-bit.
	if (errno != 0 || end == text.c_str() || *end != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
		return false;
	value = (s32)parsed;
	return true;
}

bool CSettingsStore::getString(const c8* keyPath, const c8* valueName, c8* buffer,
                               u32 bufferSize) const
{
	std::string text;
	if (!buffer || !find(keyPath, valueName, TypeText, text))
		return false;
	// The buffer must hold the text and its terminator, so 5 characters need a bufferSize of 6. A
	// buffer that is too small is left untouched.
	if ((u64)text.size() + 1 > bufferSize)
		return false;
	memcpy(buffer, text.c_str(), text.size() + 1);
	return true;
}

bool CSettingsStore::setInt(const c8* keyPath, const c8* valueName, s32 value)
{
	return set(keyPath, valueName, TypeInt, std::to_string(value));
}

bool CSettingsStore::setString(const c8* keyPath, const c8* valueName, const c8* text)
{
	if (!text)
		return false;
	return set(keyPath, valueName, TypeText, text);
}

bool CSettingsStore::find(const c8* keyPath, const c8* valueName, char type,
                          std::string& value) const
{
	const std::string key = orEmpty(keyPath);
	const std::string name = orEmpty(valueName);
	for (const SEntry& entry : readEntries())
	{
		if (equalsIgnoringCase(entry.KeyPath, key) && equalsIgnoringCase(entry.ValueName, name))
		{
			// The first name match decides. A value stored with the other type makes the get fail;
			// the search does not continue.
			if (entry.Type != type)
				return false;
			value = entry.Value;
			return true;
		}
	}
	return false;
}

bool CSettingsStore::set(const c8* keyPath, const c8* valueName, char type,
                         const std::string& value)
{
	SEntry replacement;
	replacement.KeyPath = orEmpty(keyPath);
	replacement.ValueName = orEmpty(valueName);
	replacement.Type = type;
	replacement.Value = value;

	std::vector<SEntry> entries = readEntries();
	bool replaced = false;
	for (SEntry& entry : entries)
	{
		if (equalsIgnoringCase(entry.KeyPath, replacement.KeyPath) &&
		    equalsIgnoringCase(entry.ValueName, replacement.ValueName))
		{
			entry = replacement;
			replaced = true;
			break;
		}
	}
	// A set may change an entry's type. A new entry is appended, so file order follows the order
	// of first sets.
	if (!replaced)
		entries.push_back(replacement);
	return writeEntries(entries);
}

std::vector<CSettingsStore::SEntry> CSettingsStore::readEntries() const
{
	std::vector<SEntry> entries;
	// A store that cannot be read (missing, a directory, absurdly large) holds nothing.
	std::string text;
	std::string error;
	if (CFileContents::readText(FilePath, MaxStoreBytes, text, error) != CFileContents::EFR_OK)
		return entries;
	std::istringstream in(text);
	std::string line;
	while (std::getline(in, line))
	{
		// key TAB name TAB type TAB value; anything else is not an entry.
		const size_t t1 = line.find('\t');
		const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
		const size_t t3 = t2 == std::string::npos ? t2 : line.find('\t', t2 + 1);
		// t3 must be exactly two past t2, which makes the type field one character long. A line
		// with a two-letter type field is skipped.
		if (t3 == std::string::npos || t3 != t2 + 2)
			continue;
		SEntry entry;
		entry.KeyPath = unescape(line.substr(0, t1));
		entry.ValueName = unescape(line.substr(t1 + 1, t2 - t1 - 1));
		entry.Type = line[t2 + 1];
		entry.Value = unescape(line.substr(t3 + 1));
		if (entry.Type == TypeInt || entry.Type == TypeText)
			entries.push_back(entry);
	}
	return entries;
}

bool CSettingsStore::writeEntries(const std::vector<SEntry>& entries) const
{
	std::ostringstream content;
	for (const SEntry& entry : entries)
		content << escape(entry.KeyPath) << '\t' << escape(entry.ValueName) << '\t' << entry.Type
		        << '\t' << escape(entry.Value) << '\n';

	const std::string folder = folderOf(FilePath);
	if (!makeFolders(folder))
		return false;

	// Written beside the store, flushed to disk, then renamed over it: readers see either
	// the old or the new content, never a part.
	std::string temporary = FilePath + ".XXXXXX";
	// mkstemp replaces the six X characters in place, so temporary afterwards names the file it
	// created.
	const int fd = mkstemp(&temporary[0]);
	if (fd < 0)
		return false;
	const bool written = writeAll(fd, content.str()) && fsync(fd) == 0;
	const bool closed = close(fd) == 0;
	if (!written || !closed || rename(temporary.c_str(), FilePath.c_str()) != 0)
	{
		unlink(temporary.c_str());
		return false;
	}
	// Syncing the folder makes the rename itself durable; a failure here is not reported.
	const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
	if (dir >= 0)
	{
		fsync(dir);
		close(dir);
	}
	return true;
}
