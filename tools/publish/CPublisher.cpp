#include "CPublisher.h"

#include "format/CPlayerTrailer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool startsWithDocumentMagic(const unsigned char* bytes, size_t size)
{
	return size >= 4 && bytes[0] == 'd' && bytes[1] == 'r' && bytes[2] == 'v'
		&& (bytes[3] == 'l' || bytes[3] == 'L');
}

//! Opens a file and finds its size; null with a message on failure.
FILE* openForReading(const std::string& path, long& size, std::string& error)
{
	FILE* file = fopen(path.c_str(), "rb");
	if (!file)
	{
		error = path + ": " + strerror(errno);
		return 0;
	}
	struct stat info;
	if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
	{
		error = path + ": not a regular file";
		fclose(file);
		return 0;
	}
	size = (long)info.st_size;
	return file;
}

bool readAt(FILE* file, long offset, unsigned char* target, size_t count)
{
	return fseek(file, offset, SEEK_SET) == 0 && fread(target, 1, count, file) == count;
}

bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error)
{
	long size = 0;
	FILE* file = openForReading(path, size, error);
	if (!file)
		return false;
	bytes.resize((size_t)size);
	const bool ok = size == 0 || readAt(file, 0, bytes.data(), bytes.size());
	fclose(file);
	if (!ok)
		error = path + ": read error";
	return ok;
}

bool writeAll(int fd, const unsigned char* data, size_t size)
{
	while (size > 0)
	{
		const ssize_t written = write(fd, data, size);
		if (written < 0)
		{
			if (errno == EINTR)
				continue;
			return false;
		}
		data += written;
		size -= (size_t)written;
	}
	return true;
}

struct SNamedValue
{
	const char* Name;
	int Value;
};

const SNamedValue DriverNames[] = {
	{ "null", 0 }, { "software", 1 }, { "burnings", 2 }, { "d3d8", 3 }, { "d3d9", 4 }, { "opengl", 5 },
};

const SNamedValue BoolNames[] = {
	{ "0", 0 }, { "1", 1 }, { "off", 0 }, { "on", 1 }, { "no", 0 }, { "yes", 1 }, { "false", 0 }, { "true", 1 },
};

bool parseInteger(const std::string& text, long minimum, long maximum, int& value)
{
	if (text.empty())
		return false;
	char* end = 0;
	errno = 0;
	const long parsed = strtol(text.c_str(), &end, 10);
	if (errno != 0 || *end != 0 || parsed < minimum || parsed > maximum)
		return false;
	value = (int)parsed;
	return true;
}

template <size_t N>
bool lookUp(const SNamedValue (&table)[N], const std::string& text, int& value)
{
	for (size_t i = 0; i < N; ++i)
		if (text == table[i].Name)
		{
			value = table[i].Value;
			return true;
		}
	return false;
}
}

std::string CPublisher::usage()
{
	return "usage: tenvara-publish INPUT -o OUTPUT [options]\n"
		"  INPUT is a document file or a published player of any platform.\n"
		"options (each also as --name=value):\n"
		"  --player PATH       player executable to copy (default: tenvara-player beside this program)\n"
		"  --width N           window width in pixels\n"
		"  --height N          window height in pixels\n"
		"  --fullscreen B      1/on/yes/true or 0/off/no/false\n"
		"  --driver D          0 null, 1 software, 2 burnings, 3 d3d8, 4 d3d9, 5 opengl (name or number)\n"
		"  --bits N            colour bits per pixel\n"
		"  --depth-bits N      depth buffer bits\n"
		"  --stencil B         request a stencil buffer\n"
		"  --vsync B           wait for vertical sync\n"
		"  --anti-alias B      request anti-aliasing\n"
		"A bare document gets a 640x480 window, 16 colour and depth bits and the OpenGL driver;\n"
		"a published player keeps its settings. Options change single settings.\n";
}

bool CPublisher::parseValue(const std::string& option, const std::string& text, SOverride& target,
	std::string& error)
{
	int value = 0;
	bool ok = false;
	if (option == "--width" || option == "--height")
		ok = parseInteger(text, 1, INT_MAX, value);
	else if (option == "--bits" || option == "--depth-bits")
		ok = parseInteger(text, 0, 255, value);
	else if (option == "--driver")
		ok = lookUp(DriverNames, text, value) || parseInteger(text, 0, 5, value);
	else
		ok = lookUp(BoolNames, text, value);
	if (!ok)
	{
		error = "invalid value for " + option + ": '" + text + "'";
		return false;
	}
	target.Set = true;
	target.Value = value;
	return true;
}

bool CPublisher::parseArguments(int argc, const char* const* argv, SOptions& options, std::string& error,
	bool& help)
{
	help = false;
	struct SFieldOption
	{
		const char* Name;
		SOverride SOptions::*Field;
	};
	const SFieldOption fields[] = {
		{ "--width", &SOptions::Width }, { "--height", &SOptions::Height },
		{ "--fullscreen", &SOptions::Fullscreen }, { "--driver", &SOptions::Driver },
		{ "--bits", &SOptions::Bits }, { "--depth-bits", &SOptions::DepthBits },
		{ "--stencil", &SOptions::Stencil }, { "--vsync", &SOptions::Vsync },
		{ "--anti-alias", &SOptions::AntiAlias },
	};

	for (int i = 0; i < argc; ++i)
	{
		std::string argument = argv[i];
		if (argument == "-h" || argument == "--help")
		{
			help = true;
			return true;
		}
		if (argument.size() < 2 || argument[0] != '-')
		{
			if (!options.Input.empty())
			{
				error = "more than one input: '" + options.Input + "' and '" + argument + "'";
				return false;
			}
			options.Input = argument;
			continue;
		}

		std::string name = argument;
		std::string value;
		bool hasValue = false;
		const size_t equals = argument.find('=');
		if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos)
		{
			name = argument.substr(0, equals);
			value = argument.substr(equals + 1);
			hasValue = true;
		}
		if (!hasValue)
		{
			if (i + 1 >= argc)
			{
				error = "option " + name + " needs a value";
				return false;
			}
			value = argv[++i];
		}

		if (name == "-o" || name == "--output")
			options.Output = value;
		else if (name == "--player")
			options.Player = value;
		else
		{
			bool known = false;
			for (const SFieldOption& field : fields)
				if (name == field.Name)
				{
					known = true;
					if (!parseValue(name, value, options.*(field.Field), error))
						return false;
				}
			if (!known)
			{
				error = "unknown option " + name;
				return false;
			}
		}
	}
	if (options.Input.empty())
		error = "no input given";
	else if (options.Output.empty())
		error = "no output given (-o OUTPUT)";
	return error.empty();
}

std::string CPublisher::defaultPlayerPath()
{
	char path[PATH_MAX];
	const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return "tenvara-player";
	path[length] = 0;
	std::string directory(path);
	const size_t slash = directory.rfind('/');
	directory = slash == std::string::npos ? std::string(".") : directory.substr(0, slash);
	return directory + "/tenvara-player";
}

bool CPublisher::extractDocument(const std::string& path, std::vector<unsigned char>& document,
	SPlayerTrailer& trailer, std::string& error)
{
	long size = 0;
	FILE* file = openForReading(path, size, error);
	if (!file)
		return false;

	unsigned char head[4] = { 0, 0, 0, 0 };
	const bool isDocument = size >= 4 && readAt(file, 0, head, 4) && startsWithDocumentMagic(head, 4);
	if (isDocument)
	{
		fclose(file);
		trailer = CPlayerTrailer::makePublished((irr::u8)DefaultDriver);
		return readWholeFile(path, document, error);
	}

	// A published player: the trailer is the last 48 bytes.
	unsigned char tail[CPlayerTrailer::ByteSize];
	const long tailSize = size < (long)CPlayerTrailer::ByteSize ? size : (long)CPlayerTrailer::ByteSize;
	if (tailSize > 0 && !readAt(file, size - tailSize, tail, (size_t)tailSize))
	{
		fclose(file);
		error = path + ": read error";
		return false;
	}
	const bool fullTrailer = tailSize == (long)CPlayerTrailer::ByteSize;
	if (fullTrailer)
		trailer = CPlayerTrailer::decode(tail);
	if (!fullTrailer || !CPlayerTrailer::hasMagic(trailer))
	{
		// A trailer cut short still shows its magic somewhere in the last bytes.
		const unsigned char magic[4] = { 0x76, 0x98, 0x34, 0x12 };
		bool truncated = false;
		for (long p = fullTrailer ? 1 : 0; p + 4 <= tailSize && !truncated; ++p)
			truncated = memcmp(tail + p, magic, 4) == 0;
		fclose(file);
		if (truncated)
			error = path + ": the trailer at the end of the file is truncated";
		else
			error = path + ": holds no document (neither a document nor a published player)";
		return false;
	}

	const unsigned long long end = (unsigned long long)trailer.DocumentOffset + trailer.DocumentSize;
	if (end > (unsigned long long)size)
	{
		fclose(file);
		error = path + ": the trailer names bytes " + std::to_string(trailer.DocumentOffset) + " to "
			+ std::to_string(end) + ", outside the file of " + std::to_string(size) + " bytes";
		return false;
	}
	document.resize(trailer.DocumentSize);
	const bool ok = document.empty() || readAt(file, (long)trailer.DocumentOffset, document.data(), document.size());
	fclose(file);
	if (!ok)
	{
		error = path + ": read error";
		return false;
	}
	if (!startsWithDocumentMagic(document.data(), document.size()))
	{
		error = path + ": holds no document where its trailer points";
		return false;
	}
	return true;
}

void CPublisher::applyOverrides(const SOptions& options, SPlayerTrailer& trailer)
{
	if (options.Width.Set)
		trailer.WindowWidth = options.Width.Value;
	if (options.Height.Set)
		trailer.WindowHeight = options.Height.Value;
	if (options.Fullscreen.Set)
		trailer.Fullscreen = (irr::u8)options.Fullscreen.Value;
	if (options.Driver.Set)
		trailer.DriverType = (irr::u8)options.Driver.Value;
	if (options.Bits.Set)
		trailer.Bits = (irr::u8)options.Bits.Value;
	if (options.DepthBits.Set)
		trailer.ZBufferBits = (irr::u8)options.DepthBits.Value;
	if (options.Stencil.Set)
		trailer.Stencilbuffer = (irr::u8)options.Stencil.Value;
	if (options.Vsync.Set)
		trailer.Vsync = (irr::u8)options.Vsync.Value;
	if (options.AntiAlias.Set)
		trailer.AntiAlias = (irr::u8)options.AntiAlias.Value;
}

bool CPublisher::writeOutput(const std::string& output, const std::vector<unsigned char>& player,
	const std::vector<unsigned char>& document, SPlayerTrailer trailer, std::string& error)
{
	const unsigned long long total = (unsigned long long)player.size() + document.size() + CPlayerTrailer::ByteSize;
	if (total > 0xFFFFFFFFull)
	{
		error = "the published file would exceed 4 GiB, which the trailer cannot describe";
		return false;
	}
	trailer.Magic = CPlayerTrailer::MagicValue;
	trailer.DocumentOffset = (irr::u32)player.size();
	trailer.DocumentSize = (irr::u32)document.size();
	unsigned char trailerBytes[CPlayerTrailer::ByteSize];
	CPlayerTrailer::encode(trailer, trailerBytes);

	// Written beside the output and renamed over it, so a failure never leaves a
	// half-written file under the output name.
	std::string temporary = output + ".XXXXXX";
	const int fd = mkstemp(&temporary[0]);
	if (fd < 0)
	{
		error = "cannot write " + output + ": " + strerror(errno);
		return false;
	}
	bool ok = writeAll(fd, player.data(), player.size()) && writeAll(fd, document.data(), document.size())
		&& writeAll(fd, trailerBytes, sizeof(trailerBytes)) && fchmod(fd, 0755) == 0;
	const int savedErrno = errno;
	ok = (close(fd) == 0) && ok;
	if (ok && rename(temporary.c_str(), output.c_str()) != 0)
		ok = false;
	if (!ok)
	{
		error = "cannot write " + output + ": " + strerror(savedErrno ? savedErrno : errno);
		unlink(temporary.c_str());
	}
	return ok;
}

bool CPublisher::publish(const SOptions& options, std::string& error)
{
	std::vector<unsigned char> document;
	SPlayerTrailer trailer;
	if (!extractDocument(options.Input, document, trailer, error))
		return false;
	applyOverrides(options, trailer);

	const std::string playerPath = options.Player.empty() ? defaultPlayerPath() : options.Player;
	std::vector<unsigned char> player;
	if (!readWholeFile(playerPath, player, error))
	{
		error = "player: " + error;
		return false;
	}
	return writeOutput(options.Output, player, document, trailer, error);
}
