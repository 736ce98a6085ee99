/*
 * Builds a published player by concatenating a player executable, the document bytes and an
 * encoded trailer into one output file. parseArguments fills SOptions, and publish then checks the
 * player's mode and ELF header, opens the input and asks locateDocument for the document's byte
 * range and the starting trailer settings. applyOverrides changes only the settings the command
 * line set, the total size is checked, and the output is opened only after all of these checks
 * pass. Every read goes through pread at an explicit offset, so the player and the input never
 * depend on a shared file position.
 */
#include "CPublisher.h"

#include "COutputFile.h"
#include "format/CPlayerTrailer.h"
#include "format/DravelFormat.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef TENVARA_VERSION
// When the build defines no version, --version prints "unknown".
#define TENVARA_VERSION "unknown"
#endif

namespace
{
bool startsWithDocumentMagic(const unsigned char* bytes, size_t size)
{
	// The size check keeps isMagic from being handed fewer than four bytes.
	return size >= 4 && DravelFormat::isMagic(bytes);
}

//! A file opened for reading; closed with the object.
class CReadableFile
{
public:
	CReadableFile() = default;
	CReadableFile(const CReadableFile&) = delete;
	CReadableFile& operator=(const CReadableFile&) = delete;
	~CReadableFile()
	{
		if (Fd >= 0)
			close(Fd);
	}

	//! Opens a regular file; anything else (a directory, a FIFO, a device) is refused
	//! before it is opened, so that opening cannot block or touch a device.
	bool open(const std::string& path, std::string& error)
	{
		struct stat before;
		// The type is checked with stat before opening, so a FIFO with no writer is never opened
		// and a device is never touched.
		if (stat(path.c_str(), &before) != 0)
		{
			error = path + ": " + strerror(errno);
			return false;
		}
		if (S_ISDIR(before.st_mode))
		{
			error = path + ": is a directory";
			return false;
		}
		if (!S_ISREG(before.st_mode))
		{
			error = path + ": not a regular file";
			return false;
		}
		// The path can change between stat and open, so O_NONBLOCK keeps a FIFO swapped in
		// meanwhile from blocking, and the type is checked again on the opened descriptor.
		Fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
		if (Fd < 0 || fstat(Fd, &Info) != 0)
		{
			error = path + ": " + strerror(errno);
			return false;
		}
		if (!S_ISREG(Info.st_mode))
		{
			error = path + ": not a regular file";
			return false;
		}
		return true;
	}

	// The size comes from fstat when the file was opened; if the file later shrinks, readAt fails
	// instead of returning short data.
	unsigned long long size() const { return (unsigned long long)Info.st_size; }

	int Fd = -1;
	struct stat Info;
};

// Repeats pread until count bytes arrive, retrying on EINTR; an error or end of file (pread
// returning 0) gives false, so bytes past a shrunken end are never reported as read.
bool readAt(int fd, unsigned long long offset, unsigned char* target, size_t count)
{
	while (count > 0)
	{
		const ssize_t got = pread(fd, target, count, (off_t)offset);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return false;
		target += got;
		offset += (unsigned long long)got;
		count -= (size_t)got;
	}
	return true;
}

//! Copies a byte range of an input into the output without holding it in memory.
bool copyRange(int fd, const std::string& path, unsigned long long offset, unsigned long long size,
               COutputFile& output, std::string& error)
{
	// One reused 1 MiB buffer keeps memory use the same for any file size; a 2.5 MiB range is
	// copied as chunks of 1 MiB, 1 MiB and 0.5 MiB.
	std::vector<unsigned char> buffer(1 << 20);
	while (size > 0)
	{
		const size_t chunk = (size_t)std::min<unsigned long long>(size, buffer.size());
		if (!readAt(fd, offset, buffer.data(), chunk))
		{
			error = path + ": read error or the file changed while it was read";
			return false;
		}
		if (!output.write(buffer.data(), chunk, error))
			return false;
		offset += chunk;
		size -= chunk;
	}
	return true;
}

struct SNamedValue
{
	const char* Name;
	int Value;
};

// Driver names are matched after lowercasing, so "OpenGL" and "opengl" both give 5.
const SNamedValue DriverNames[] = {
    {"null", 0}, {"software", 1}, {"burnings", 2}, {"d3d8", 3}, {"d3d9", 4}, {"opengl", 5},
};

const SNamedValue BoolNames[] = {
    {"0", 0}, {"1", 1}, {"off", 0}, {"on", 1}, {"no", 0}, {"yes", 1}, {"false", 0}, {"true", 1},
};

bool parseInteger(const std::string& text, long minimum, long maximum, int& value)
{
	// The leading digit check refuses what strtol would otherwise accept, such as " 5", "+5" and
	// "-1".
	if (text.empty() || !isdigit((unsigned char)text[0]))
		return false;
	char* end = 0;
	errno = 0;
	const long parsed = strtol(text.c_str(), &end, 10);
	// A trailing character ("640px") leaves end off the terminator, and an out-of-range long sets
	// errno, so both are refused along with values outside the bounds.
	if (errno != 0 || *end != 0 || parsed < minimum || parsed > maximum)
		return false;
	value = (int)parsed;
	return true;
}

template <size_t N>
bool lookUp(const SNamedValue (&table)[N], const std::string& text, int& value)
{
	// Lowercasing a copy makes "ON", "Yes" and "TRUE" match the table.
	std::string lower = text;
	for (char& c : lower)
		c = (char)tolower((unsigned char)c);
	for (size_t i = 0; i < N; ++i)
		if (lower == table[i].Name)
		{
			value = table[i].Value;
			return true;
		}
	return false;
}

//! The first bytes of the running program, the model a player must match.
struct SOwnHeader
{
	// Holds e_ident plus the 2-byte e_type and 2-byte e_machine that follow it in an ELF header.
	unsigned char Bytes[EI_NIDENT + 4];
	bool Known = false;

	SOwnHeader()
	{
		const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
		if (fd >= 0)
		{
			Known = readAt(fd, 0, Bytes, sizeof(Bytes));
			close(fd);
		}
		if (!Known)
		{
			// Without its own file the program still knows its word size and byte order.
			memset(Bytes, 0, sizeof(Bytes));
			// The fallback sets only class and byte order, so Known stays false and the machine is
			// not compared.
			Bytes[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
			const uint16_t probe = 1;
			// Reads the first byte of the value 1 in memory: it is 1 on a little-endian machine.
			Bytes[EI_DATA] = *(const unsigned char*)&probe == 1 ? ELFDATA2LSB : ELFDATA2MSB;
		}
	}
};
} // namespace

std::string CPublisher::usage()
{
	return "usage: tenvara-publish INPUT -o OUTPUT [options]\n"
	       "  INPUT is a document file or a published player of any platform.\n"
	       "  OUTPUT is a new file, or an existing writable regular file that is overwritten in "
	       "place.\n"
	       "options (each also as --name=value or -o=OUTPUT):\n"
	       "  --player PATH       player executable to copy (default: tenvara-player beside this "
	       "program)\n"
	       "  --width N           window width in pixels, 1 to 16384\n"
	       "  --height N          window height in pixels, 1 to 16384\n"
	       "  --fullscreen B      1/on/yes/true or 0/off/no/false (any letter case)\n"
	       "  --driver D          0 null, 1 software, 2 burnings, 3 d3d8, 4 d3d9, 5 opengl (name "
	       "or number)\n"
	       "  --bits N            colour bits per pixel, 1 to 32\n"
	       "  --depth-bits N      depth buffer bits, 0 to 32\n"
	       "  --stencil B         request a stencil buffer\n"
	       "  --vsync B           wait for vertical sync\n"
	       "  --anti-alias B      request anti-aliasing\n"
	       "  -h, --help          show this text\n"
	       "  --version           show the version\n"
	       "A bare document gets a 640x480 window, 16 colour and depth bits and the OpenGL "
	       "driver;\n"
	       "a published player keeps its settings. Options change single settings.\n";
}

std::string CPublisher::version()
{
	return std::string("tenvara-publish ") + TENVARA_VERSION + "\n";
}

bool CPublisher::parseValue(const std::string& option, const std::string& text, SOverride& target,
                            std::string& error)
{
	int value = 0;
	bool ok = false;
	// For width and height, "0" and "16385" are refused, while "16384" is accepted.
	if (option == "--width" || option == "--height")
		ok = parseInteger(text, 1, MaxWindowSize, value);
	else if (option == "--bits")
		ok = parseInteger(text, 1, 32, value);
	else if (option == "--depth-bits")
		ok = parseInteger(text, 0, 32, value);
	else if (option == "--driver")
		ok = lookUp(DriverNames, text, value) || parseInteger(text, 0, 5, value);
	else
		ok = lookUp(BoolNames, text, value);
	if (!ok)
	{
		error = "invalid value for " + option + ": '" + text + "'";
		return false;
	}
	// Set marks the field so applyOverrides replaces the trailer's value; a repeated option simply
	// overwrites the earlier value.
	target.Set = true;
	target.Value = value;
	return true;
}

bool CPublisher::parseArguments(int argc, const char* const* argv, SOptions& options,
                                E_REQUEST& request, std::string& error)
{
	request = ER_PUBLISH;
	// This first pass stops at "--" and parses nothing, so "--width abc --help" shows the help
	// instead of an error, and a --help after --version still wins because --version does not
	// return.
	for (int i = 0; i < argc && std::string(argv[i]) != "--"; ++i)
	{
		const std::string argument = argv[i];
		if (argument == "-h" || argument == "--help")
		{
			request = ER_HELP;
			return true;
		}
		if (argument == "--version")
			request = ER_VERSION;
	}
	if (request != ER_PUBLISH)
		return true;

	struct SFieldOption
	{
		const char* Name;
		// A pointer to member lets a single loop route each option name to its SOverride field.
		SOverride SOptions::*Field;
	};
	const SFieldOption fields[] = {
	    {"--width", &SOptions::Width},
	    {"--height", &SOptions::Height},
	    {"--fullscreen", &SOptions::Fullscreen},
	    {"--driver", &SOptions::Driver},
	    {"--bits", &SOptions::Bits},
	    {"--depth-bits", &SOptions::DepthBits},
	    {"--stencil", &SOptions::Stencil},
	    {"--vsync", &SOptions::Vsync},
	    {"--anti-alias", &SOptions::AntiAlias},
	};

	bool optionsEnded = false;
	for (int i = 0; i < argc; ++i)
	{
		const std::string argument = argv[i];
		if (!optionsEnded && argument == "--")
		{
			optionsEnded = true;
			continue;
		}
		// After "--", and for a lone "-", an argument is taken as the input even if it starts with
		// '-'; a second such argument is an error.
		if (optionsEnded || argument.size() < 2 || argument[0] != '-')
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
		// The argument is split at the first '=', so "--width=640" gives name "--width" and value
		// "640"; without '=' the next argument is the value even if it starts with '-'.
		const size_t equals = argument.find('=');
		if (equals != std::string::npos)
		{
			name = argument.substr(0, equals);
			value = argument.substr(equals + 1);
		}
		else
		{
			// An option in last place without '=' has no value to take.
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
	// The input is checked first, so when both are missing the message names the input.
	if (options.Input.empty())
		error = "no input given";
	else if (options.Output.empty())
		error = "no output given (-o OUTPUT)";
	return error.empty();
}

std::string CPublisher::defaultPlayerPath()
{
	char path[PATH_MAX];
	// readlink does not add a terminator, so one byte is kept free for it; on failure the bare
	// name is returned.
	const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return "tenvara-player";
	path[length] = 0;
	std::string directory(path);
	const size_t slash = directory.rfind('/');
	// A target without a slash falls back to the current directory.
	directory = slash == std::string::npos ? std::string(".") : directory.substr(0, slash);
	return directory + "/tenvara-player";
}

bool CPublisher::isNativeExecutableHeader(const unsigned char* header, size_t size)
{
	// Static, so /proc/self/exe is read only once per process.
	static const SOwnHeader own;
	// The header must cover e_ident, e_type and e_machine before any field is compared.
	if (size < sizeof(own.Bytes) || memcmp(header, ELFMAG, SELFMAG) != 0 ||
	    header[EI_CLASS] != own.Bytes[EI_CLASS] || header[EI_DATA] != own.Bytes[EI_DATA])
		return false;
	// Same byte order as this program, so the 16-bit fields read directly.
	uint16_t type = 0;
	memcpy(&type, header + EI_NIDENT, 2);
	// ET_DYN is accepted as well as ET_EXEC, because position-independent executables use that
	// type.
	if (type != ET_EXEC && type != ET_DYN)
		return false;
	// e_machine is compared only when the running program's own header was read.
	return !own.Known || memcmp(header + EI_NIDENT + 2, own.Bytes + EI_NIDENT + 2, 2) == 0;
}

bool CPublisher::locateDocument(int fd, unsigned long long size, const std::string& path,
                                SDocumentRange& range, SPlayerTrailer& trailer, std::string& error)
{
	unsigned char head[4] = {0, 0, 0, 0};
	// In a bare document the whole file is the document, and the trailer starts from the defaults
	// with DefaultDriver.
	if (size >= 4 && readAt(fd, 0, head, 4) && startsWithDocumentMagic(head, 4))
	{
		trailer = CPlayerTrailer::makePublished((irr::u8)DefaultDriver);
		range.Offset = 0;
		range.Size = size;
		return true;
	}

	// A published player: the trailer is the last 48 bytes.
	unsigned char tail[CPlayerTrailer::ByteSize];
	// A file shorter than a trailer is still read in full, so a fragment of the magic can be
	// reported as truncation; an empty file reads nothing.
	const size_t tailSize = (size_t)std::min<unsigned long long>(size, CPlayerTrailer::ByteSize);
	if (tailSize > 0 && !readAt(fd, size - tailSize, tail, tailSize))
	{
		error = path + ": read error";
		return false;
	}
	const bool fullTrailer = tailSize == CPlayerTrailer::ByteSize;
	if (fullTrailer)
		trailer = CPlayerTrailer::decode(tail);
	if (!fullTrailer || !CPlayerTrailer::hasMagic(trailer))
	{
		// A trailer cut short still shows its magic somewhere in the last bytes.
		if (CPlayerTrailer::containsMagic(tail, (irr::u32)tailSize, fullTrailer ? 1 : 0))
			error = path + ": the trailer at the end of the file is truncated";
		else
			error = path + ": holds no document (neither a document nor a published player)";
		return false;
	}

	range.Offset = trailer.DocumentOffset;
	range.Size = trailer.DocumentSize;
	// Example: offset 1000 and size 500 in a 1400-byte file give end 1500, which is refused.
	const unsigned long long end = range.Offset + range.Size;
	if (end > size)
	{
		error = path + ": the trailer names bytes " + std::to_string(range.Offset) + " to " +
		        std::to_string(end) + ", outside the file of " + std::to_string(size) + " bytes";
		return false;
	}
	// The trailer's range must itself begin with the document magic, not just fit inside the file.
	if (range.Size < 4 || !readAt(fd, range.Offset, head, 4) || !startsWithDocumentMagic(head, 4))
	{
		error = path + ": holds no document where its trailer points";
		return false;
	}
	return true;
}

void CPublisher::applyOverrides(const SOptions& options, SPlayerTrailer& trailer)
{
	// Fields without Set keep the value the input's trailer or the bare-document defaults
	// supplied; the u8 casts lose nothing because parseValue already bounded every value to at
	// most 32.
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

bool CPublisher::publish(const SOptions& options, std::string& error)
{
	const std::string playerPath = options.Player.empty() ? defaultPlayerPath() : options.Player;
	CReadableFile player;
	if (!player.open(playerPath, error))
	{
		error = "player: " + error;
		return false;
	}
	unsigned char header[64];
	// A player shorter than 64 bytes gives a smaller headerSize, which isNativeExecutableHeader
	// refuses when it cannot hold the identification, type and machine fields.
	const size_t headerSize = (size_t)std::min<unsigned long long>(player.size(), sizeof(header));
	// Any one of the owner, group or other execute bits is enough.
	if (!(player.Info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
	{
		error = "player: " + playerPath + ": not executable (no execute permission)";
		return false;
	}
	if (!readAt(player.Fd, 0, header, headerSize) || !isNativeExecutableHeader(header, headerSize))
	{
		error = "player: " + playerPath + ": not an executable program for this machine";
		return false;
	}

	CReadableFile input;
	if (!input.open(options.Input, error))
		return false;
	SDocumentRange range;
	SPlayerTrailer trailer;
	if (!locateDocument(input.Fd, input.size(), options.Input, range, trailer, error))
		return false;
	applyOverrides(options, trailer);

	// Decided from the sizes alone, before anything is read or written.
	const unsigned long long total = player.size() + range.Size + CPlayerTrailer::ByteSize;
	if (total > MaxOutputSize)
	{
		error = "the published file would be " + std::to_string(total) +
		        " bytes and exceed 4 GiB, which the trailer cannot describe";
		return false;
	}
	// The document is placed directly after the player, so its offset is the player's size
	// whatever offset the input's trailer held.
	trailer.Magic = CPlayerTrailer::MagicValue;
	trailer.DocumentOffset = (irr::u32)player.size();
	trailer.DocumentSize = (irr::u32)range.Size;
	unsigned char trailerBytes[CPlayerTrailer::ByteSize];
	CPlayerTrailer::encode(trailer, trailerBytes);

	COutputFile output;
	// These identities stop the output from being the input or the player, which an in-place
	// overwrite would destroy while they are still being read.
	const std::vector<COutputFile::SSourceFile> sources = {
	    {input.Info.st_dev, input.Info.st_ino, "the input"},
	    {player.Info.st_dev, player.Info.st_ino, "the player"},
	};
	// The steps run in order and stop at the first failure; commit is then never reached, and the
	// output's destructor removes the temporary file. The layout is player, document, trailer, so
	// the trailer ends up in the last bytes, where locateDocument looks for it.
	return output.open(options.Output, sources, error) &&
	       copyRange(player.Fd, playerPath, 0, player.size(), output, error) &&
	       copyRange(input.Fd, options.Input, range.Offset, range.Size, output, error) &&
	       output.write(trailerBytes, sizeof(trailerBytes), error) && output.commit(error);
}
