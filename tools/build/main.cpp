// tenvara-build: writes a document, or a published player, from the JSON form that
// tenvara-inspect prints.
#include "CAssetFolder.h"
#include "CDocumentBuilder.h"
#include "CFieldCodec.h"
#include "COutputFile.h"
#include "CPublisher.h"
#include "format/CPlayerTrailer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using nlohmann::json;

namespace
{
// Printed on --help and after every argument error.
const char* const Usage =
    "usage: tenvara-build DOCUMENT.json -o OUTPUT [--publish] [--player PATH] [--files DIR]\n"
    "Writes the document that the JSON describes (the form tenvara-inspect prints).\n"
    "  -o, --output OUTPUT  the file to write; an existing one is replaced only on success\n"
    "  --files DIR          folder of the archive entries' files (default: the JSON's\n"
    "                       `files`, taken relative to the JSON file's folder)\n"
    "  --publish            write a published player: the player, the document and a\n"
    "                       trailer with the window settings of the JSON's `trailer`\n"
    "  --player PATH        player executable for --publish (default: tenvara-player\n"
    "                       beside this program)\n"
    "  -h, --help           show this text\n"
    "  --version            show the version\n";

struct SOptions
{
	// Empty strings mean the option was not given; parseArguments requires Input and Output.
	std::string Input;
	std::string Output;
	std::string Player;
	std::string Files;
	bool Publish = false;
};

//! A failure of the whole run: one line, exit status 1.
class CBuildFailure : public std::runtime_error
{
public:
	using std::runtime_error::runtime_error;
};

enum E_PARSE
{
	// EP_RUN goes on to build; EP_DONE means help or version was printed and the run exits with 0.
	EP_RUN,
	EP_DONE,
	EP_WRONG
};

//! The value of an option given as `--name value` or `--name=value`.
bool takeValue(int argc, char** argv, int& i, const std::string& name, std::string& value)
{
	const std::string argument = argv[i];
	// --output=out.bin gives out.bin; --output= with nothing after it returns false, so the caller
	// then reports it as an unknown option.
	if (argument.size() > name.size() && argument.compare(0, name.size() + 1, name + "=") == 0)
	{
		value = argument.substr(name.size() + 1);
		return !value.empty();
	}
	// Any other argument returns false so the caller tries the next option name.
	if (argument != name)
		return false;
	// A missing or empty next argument throws; a next argument starting with - is still taken as
	// the value.
	if (i + 1 >= argc || argv[i + 1][0] == 0)
		throw std::invalid_argument(name + " needs a value");
	value = argv[++i];
	return true;
}

E_PARSE parseArguments(int argc, char** argv, SOptions& options)
{
	bool optionsEnd = false;
	// Help and version act as soon as they are met, so an argument error before them still wins.
	for (int i = 1; i < argc; ++i)
	{
		const std::string argument = argv[i];
		if (!optionsEnd && (argument == "--help" || argument == "-h"))
		{
			fputs(Usage, stdout);
			return EP_DONE;
		}
		if (!optionsEnd && argument == "--version")
		{
			printf("tenvara-build %s\n", TENVARA_VERSION);
			return EP_DONE;
		}
		// After --, every argument, even one starting with -, is the input; a lone - is taken as
		// input too.
		if (!optionsEnd && argument == "--")
			optionsEnd = true;
		else if (!optionsEnd && argument == "--publish")
			options.Publish = true;
		else if (!optionsEnd && (takeValue(argc, argv, i, "-o", options.Output) ||
		                         takeValue(argc, argv, i, "--output", options.Output) ||
		                         takeValue(argc, argv, i, "--player", options.Player) ||
		                         takeValue(argc, argv, i, "--files", options.Files)))
			continue;
		else if (!optionsEnd && argument.size() > 1 && argument[0] == '-')
			throw std::invalid_argument("unknown option " + argument);
		else if (!options.Input.empty())
			throw std::invalid_argument("only one JSON document at a time");
		else
			options.Input = argument;
	}
	// These checks run after all arguments are read, so the order on the command line does not
	// matter.
	if (options.Input.empty())
		throw std::invalid_argument("no JSON document given");
	if (options.Output.empty())
		throw std::invalid_argument("no output given (-o OUTPUT)");
	if (!options.Player.empty() && !options.Publish)
		throw std::invalid_argument("--player is for --publish only");
	return EP_RUN;
}

std::string readText(const std::string& path)
{
	struct stat info;
	// Opening a directory for reading can succeed and only the read then fail, so directories are
	// refused first; a failing stat is left to the open below.
	if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
		throw CBuildFailure("is a directory");
	std::ifstream in(path, std::ios::binary);
	if (!in)
		throw CBuildFailure(strerror(errno));
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// Only bad marks a read error; reaching the end of the file is normal.
	if (in.bad())
		throw CBuildFailure("cannot be read");
	return text;
}

json parseDocument(const std::string& text)
{
	try
	{
		json document = json::parse(text);
		// This CBuildFailure is not caught by the parse_error handler below and leaves as it is.
		if (!document.is_object())
			throw CBuildFailure("expected a JSON object (as tenvara-inspect prints)");
		return document;
	}
	catch (const json::parse_error& e)
	{
		// The library's message starts with its own exception name.
		std::string message = e.what();
		const size_t start = message.find("] ");
		throw CBuildFailure("not JSON: " +
		                    (start == std::string::npos ? message : message.substr(start + 2)));
	}
}

//! The folder part of a path with its slash ("" for a name without one).
std::string folderOf(const std::string& path)
{
	// a/b.json gives a/ and b.json gives the empty string.
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

//! --files, else the JSON's `files` relative to the JSON's folder, else that folder.
std::string assetFolder(const SOptions& options, const json& document)
{
	if (!options.Files.empty())
		return options.Files;
	const std::string base = folderOf(options.Input);
	const auto files = document.find("files");
	if (files == document.end())
		return base.empty() ? std::string(".") : base;
	if (!files->is_string() || files->get_ref<const std::string&>().empty())
		throw CFieldError("files", "expected the name of a folder");
	const std::string& folder = files->get_ref<const std::string&>();
	// With input docs/x.json, files "assets" gives docs/assets, "/data" stays /data, and without
	// files the folder is docs/ (or . for x.json alone).
	return folder[0] == '/' ? folder : base + folder;
}

std::vector<COutputFile::SSourceFile> sourcesOf(const SOptions& options, const CAssetFolder& assets)
{
	std::vector<COutputFile::SSourceFile> sources;
	struct stat info;
	// The input is listed only when stat succeeds; each role text is what publishDocument names
	// when the output would be that file.
	if (stat(options.Input.c_str(), &info) == 0)
		sources.push_back({info.st_dev, info.st_ino, "the JSON document"});
	for (const CAssetFolder::SReadFile& file : assets.getReadFiles())
		sources.push_back({file.Device, file.Inode, "a file of the archive"});
	return sources;
}

void writeDocument(const std::string& output, const std::vector<irr::u8>& bytes,
                   const std::vector<COutputFile::SSourceFile>& sources)
{
	struct stat info;
	// Whether the output existed is taken before COutputFile replaces it; lstat looks at a
	// symbolic link itself.
	const bool existed = lstat(output.c_str(), &info) == 0;
	COutputFile file;
	std::string error;
	if (!file.open(output, sources, error) || !file.write(bytes.data(), bytes.size(), error) ||
	    !file.commit(error))
		throw CBuildFailure(error);
	// The output file is made for programs (executable); a new document is not one.
	if (!existed)
	{
		// umask can only be read by setting it, so it is set to 0 and restored at once; a new
		// document gets 0666 minus that mask, e.g. 0644 with mask 022.
		const mode_t mask = umask(0);
		umask(mask);
		chmod(output.c_str(), 0666 & ~mask);
	}
}

//! An anonymous file of the process; closed with the object.
struct SMemoryFile
{
	int Fd = -1;
	~SMemoryFile()
	{
		if (Fd >= 0)
			close(Fd);
	}
};

void writeAll(int fd, const void* data, size_t size)
{
	const char* bytes = static_cast<const char*>(data);
	while (size > 0)
	{
		// Partial writes advance and continue; an interrupted write is retried, and a write of 0
		// or an error throws.
		const ssize_t done = write(fd, bytes, size);
		if (done < 0 && errno == EINTR)
			continue;
		if (done <= 0)
			throw CBuildFailure(std::string("cannot hold the document in memory: ") +
			                    strerror(errno));
		bytes += done;
		size -= (size_t)done;
	}
}

//! The published player made by the publisher from the document. With a trailer, the
//! publisher reads the document from a published container carrying that trailer, so
//! that every window setting (also the reserved ones) is kept.
void publishDocument(const SOptions& options, const std::vector<irr::u8>& bytes,
                     const json& document, SFieldWarnings& warnings,
                     const std::vector<COutputFile::SSourceFile>& sources)
{
	// The publisher checks only its own inputs against the output.
	struct stat info;
	// Example: -o naming the JSON document itself (same device and inode) is refused here, before
	// anything is written.
	if (stat(options.Output.c_str(), &info) == 0)
	{
		for (const COutputFile::SSourceFile& source : sources)
		{
			if (source.Device == info.st_dev && source.Inode == info.st_ino)
				throw CBuildFailure(options.Output + ": is " + source.Role +
				                    ", which must not be overwritten");
		}
	}
	SMemoryFile container;
	// The document is put in an anonymous in-memory file so that the publisher can open it by
	// path.
	container.Fd = memfd_create("tenvara-build", MFD_CLOEXEC);
	if (container.Fd < 0)
		throw CBuildFailure(std::string("cannot hold the document in memory: ") + strerror(errno));
	const auto trailerField = document.find("trailer");
	if (trailerField == document.end())
		writeAll(container.Fd, bytes.data(), bytes.size());
	else
	{
		SPlayerTrailer trailer = CDocumentBuilder::readTrailer(*trailerField, warnings);
		// Layout: four zero bytes, the document, then the encoded trailer, whose offset 4 and size
		// locate the document; a 1000-byte document gives a container of 1004 + ByteSize bytes.
		const irr::u8 lead[4] = {0, 0, 0, 0};
		trailer.DocumentOffset = sizeof(lead);
		// bytes.size() is at most MaxDocumentSize from build, so it fits u32.
		trailer.DocumentSize = (irr::u32)bytes.size();
		irr::u8 encoded[CPlayerTrailer::ByteSize];
		CPlayerTrailer::encode(trailer, encoded);
		writeAll(container.Fd, lead, sizeof(lead));
		writeAll(container.Fd, bytes.data(), bytes.size());
		writeAll(container.Fd, encoded, sizeof(encoded));
	}

	CPublisher::SOptions publish;
	// This path reaches the memory file only while container is open, which it stays until the
	// function returns.
	publish.Input = "/proc/self/fd/" + std::to_string(container.Fd);
	publish.Output = options.Output;
	publish.Player = options.Player;
	std::string error;
	if (!CPublisher::publish(publish, error))
		throw CBuildFailure(error);
}

void printWarnings(SFieldWarnings& warnings)
{
	for (const std::string& line : warnings.Lines)
		fprintf(stderr, "tenvara-build: warning: %s\n", line.c_str());
	// Clearing keeps a warning from being printed twice.
	warnings.Lines.clear();
}

int build(const SOptions& options)
{
	SFieldWarnings warnings;
	try
	{
		// The document must be parsed before the asset folder is known, as its files key may name
		// it.
		const json document = parseDocument(readText(options.Input));
		CAssetFolder assets(assetFolder(options, document));
		CDocumentBuilder builder(assets, warnings);
		const std::vector<irr::u8> bytes = builder.build(document);
		// Sources are taken after build because ReadFiles fills only while the entries' files are
		// read.
		const std::vector<COutputFile::SSourceFile> sources = sourcesOf(options, assets);
		if (options.Publish)
			publishDocument(options, bytes, document, warnings, sources);
		else
			writeDocument(options.Output, bytes, sources);
		printWarnings(warnings);
		return 0;
	}
	catch (const CFieldError& e)
	{
		// Warnings come before the error line, on failure as on success.
		printWarnings(warnings);
		fprintf(stderr, "tenvara-build: %s: %s\n", options.Input.c_str(), e.what());
	}
	catch (const CBuildFailure& e)
	{
		printWarnings(warnings);
		const std::string message = e.what();
		// Output failures name their file themselves.
		if (message.compare(0, options.Output.size(), options.Output) == 0 ||
		    message.compare(0, 7, "player:") == 0)
			fprintf(stderr, "tenvara-build: %s\n", message.c_str());
		else
			fprintf(stderr, "tenvara-build: %s: %s\n", options.Input.c_str(), message.c_str());
	}
	return 1;
}
} // namespace

int main(int argc, char** argv)
{
	try
	{
		SOptions options;
		try
		{
			if (parseArguments(argc, argv, options) == EP_DONE)
				return 0;
		}
		catch (const std::invalid_argument& e)
		{
			// Argument errors exit with 2 and the usage text, other failures with 1.
			fprintf(stderr, "tenvara-build: %s\n%s", e.what(), Usage);
			return 2;
		}
		COutputFile::installSignalHandlers();
		return build(options);
	}
	catch (const std::bad_alloc&)
	{
		fprintf(stderr, "tenvara-build: out of memory\n");
	}
	catch (const std::exception& e)
	{
		fprintf(stderr, "tenvara-build: %s\n", e.what());
	}
	catch (...)
	{
		fprintf(stderr, "tenvara-build: unexpected error\n");
	}
	return 1;
}
