#include "CDravelDeserializer.h"
#include "DravelFormat.h"
#include "sound/ISoundEngine.h"

#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

using namespace irr;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the document format is little-endian and is read straight into memory");

CDravelDeserializer::CDravelDeserializer(io::IReadFile* file, IrrlichtDevice* device,
                                         sound::ISoundEngine* soundEngine)
    : File(file), Size(0), Pos(0), FilePos(-1), FileLent(false), ReadAhead(0), ReadAheadCapacity(0),
      ReadAheadStart(0), ReadAheadFill(0), Device(device), SoundEngine(soundEngine), EditorHook(0),
      CurrentSize(0), CurrentEnd(0), TagStart(0)
{
	if (File)
	{
		File->grab();
		Size = File->getSize();
		Pos = File->getPos();
		FilePos = Pos;
		// Never larger than the data, so that readers of small documents stay small.
		if (Size > 0)
		{
			ReadAheadCapacity = Size < (long)ReadAheadSize ? (u32)Size : ReadAheadSize;
			ReadAhead = new (std::nothrow) u8[ReadAheadCapacity];
			if (!ReadAhead)
				ReadAheadCapacity = 0;
		}
	}
	if (Device)
		Device->grab();
	if (SoundEngine)
		SoundEngine->grab();
}

CDravelDeserializer::~CDravelDeserializer()
{
	delete[] ReadAhead;
	if (SoundEngine)
		SoundEngine->drop();
	if (Device)
		Device->drop();
	if (File)
		File->drop();
}

// --- framing -----------------------------------------------------------------------------

bool CDravelDeserializer::readHeader(char version[4])
{
	char magic[4] = {0, 0, 0, 0};
	readBytes(magic, 4);
	if (!DravelFormat::isMagic(magic))
		return false;

	char stored[4] = {0, 0, 0, 0};
	readBytes(stored, 4);
	memcpy(version, stored, 4);

	char reserved[4];
	readBytes(reserved, 4);
	return true;
}

u16 CDravelDeserializer::readTag()
{
	// Tag and size in one read; a header cut short leaves the missing bytes zero.
	u8 head[6] = {0, 0, 0, 0, 0, 0};
	TagStart = getPos();
	readBytes(head, sizeof(head));
	u16 tag = 0;
	u32 size = 0;
	memcpy(&tag, head, sizeof(tag));
	memcpy(&size, head + sizeof(tag), sizeof(size));
	CurrentSize = size;
	CurrentEnd = getPos() + (long)size;
	return tag;
}

void CDravelDeserializer::skipToRecordEnd()
{
	seek(CurrentEnd);
}

void CDravelDeserializer::pushBackTag()
{
	// Returns to where the header started rather than six bytes back, so that a header
	// cut short by the end of the data never moves the position before it.
	seek(TagStart);
}

void CDravelDeserializer::rewind()
{
	seek(0);
}

long CDravelDeserializer::getSize() const
{
	return File ? Size : 0;
}

long CDravelDeserializer::getBytesLeft() const
{
	if (!File)
		return 0;
	reclaimFile();
	const long left = Size - Pos;
	return left > 0 ? left : 0;
}

bool CDravelDeserializer::seek(long absolutePos)
{
	if (!File)
		return false;
	reclaimFile();
	// Clamped to the data so that a size pointing past the end lands at the end on
	// every kind of read file; the enclosing record loops then stop.
	if (absolutePos < 0)
		absolutePos = 0;
	if (absolutePos > Size)
		absolutePos = Size;
	// Inside the read-ahead only the position moves; elsewhere the file must accept it.
	if (absolutePos >= ReadAheadStart && absolutePos <= ReadAheadStart + (long)ReadAheadFill)
	{
		Pos = absolutePos;
		return true;
	}
	if (!File->seek(absolutePos))
	{
		FilePos = File->getPos();
		return false;
	}
	Pos = absolutePos;
	FilePos = absolutePos;
	return true;
}

io::IReadFile* CDravelDeserializer::getFile() const
{
	if (!File)
		return 0;
	reclaimFile();
	if (FilePos != Pos)
		File->seek(Pos);
	FileLent = true;
	return File;
}

void CDravelDeserializer::takePositionFromFile() const
{
	FileLent = false;
	Pos = File->getPos();
	FilePos = Pos;
}

bool CDravelDeserializer::placeFile()
{
	if (FilePos == Pos)
		return true;
	if (!File->seek(Pos))
	{
		FilePos = -1;
		return false;
	}
	FilePos = Pos;
	return true;
}

bool CDravelDeserializer::fillReadAhead()
{
	ReadAheadStart = Pos;
	ReadAheadFill = 0;
	if (!placeFile())
		return false;
	const s32 got = File->read(ReadAhead, ReadAheadCapacity);
	if (got <= 0)
		return false;
	ReadAheadFill = (u32)got;
	FilePos = Pos + got;
	return true;
}

// --- primitives --------------------------------------------------------------------------

s32 CDravelDeserializer::readBytesSlowly(u8* target, u32 count)
{
	if (!File || count == 0)
		return 0;
	reclaimFile();
	u32 done = 0;
	while (done < count)
	{
		const long offset = Pos - ReadAheadStart;
		if (offset >= 0 && offset < (long)ReadAheadFill)
		{
			const u32 ahead = ReadAheadFill - (u32)offset;
			const u32 part = count - done < ahead ? count - done : ahead;
			memcpy(target + done, ReadAhead + offset, part);
			Pos += part;
			done += part;
			continue;
		}
		const u32 rest = count - done;
		if (rest >= ReadAheadCapacity)
		{
			// Long blocks go straight to their target rather than through the read-ahead.
			if (!placeFile())
				break;
			const s32 got = File->read(target + done, rest);
			if (got <= 0)
				break;
			Pos += got;
			FilePos = Pos;
			done += (u32)got;
			break;
		}
		if (!fillReadAhead())
			break;
	}
	return (s32)done;
}

namespace
{
//! Reads sizeof(T) bytes into a zeroed value: a short read leaves the missing bytes zero.
template <class T>
T readRaw(CDravelDeserializer* reader)
{
	T value;
	memset(&value, 0, sizeof(value));
	reader->readBytes(&value, sizeof(value));
	return value;
}
} // namespace

s32 CDravelDeserializer::readInt()
{
	return readRaw<s32>(this);
}

u32 CDravelDeserializer::readUInt()
{
	return readRaw<u32>(this);
}

s16 CDravelDeserializer::readShort()
{
	return readRaw<s16>(this);
}

f32 CDravelDeserializer::readFloat()
{
	return readRaw<f32>(this);
}

u8 CDravelDeserializer::readByte()
{
	return readRaw<u8>(this);
}

bool CDravelDeserializer::readBool()
{
	return readByte() != 0;
}

template <class TAssign>
bool CDravelDeserializer::readStoredText(TAssign assign)
{
	const u32 length = readUInt();
	if (length == 0)
	{
		assign("", 0);
		return true;
	}
	// A length that the remaining data cannot hold is treated like one that cannot be
	// allocated, so a corrupt count never costs a large allocation.
	if (length > MaxStringLength || (long)length > getBytesLeft())
		return false;

	// Text lying wholly in the read-ahead is taken from there without a copy in between.
	const long offset = Pos - ReadAheadStart;
	if (offset >= 0 && (u64)offset + length <= ReadAheadFill)
	{
		const char* text = reinterpret_cast<const char*>(ReadAhead + offset);
		assign(text, (u32)strnlen(text, length));
		Pos += length;
		return true;
	}

	std::vector<char> text;
	try
	{
		text.resize(length);
	}
	catch (const std::bad_alloc&)
	{
		return false;
	}
	const s32 got = readBytes(text.data(), length);
	assign(text.data(), (u32)strnlen(text.data(), (size_t)got));
	return true;
}

bool CDravelDeserializer::readString(core::stringc& target)
{
	return readStoredText([&target](const char* text, u32 length)
	                      { target = core::stringc(text, length); });
}

bool CDravelDeserializer::readString(std::string& target)
{
	return readStoredText([&target](const char* text, u32 length) { target.assign(text, length); });
}

core::stringc CDravelDeserializer::readString()
{
	core::stringc text;
	readString(text);
	return text;
}

core::vector2df CDravelDeserializer::readVector2()
{
	const f32 x = readFloat();
	const f32 y = readFloat();
	return core::vector2df(x, y);
}

core::vector3df CDravelDeserializer::readVector3()
{
	f32 v[3] = {0.f, 0.f, 0.f};
	readBytes(v, sizeof(v));
	return core::vector3df(v[0], v[1], v[2]);
}

video::SColorf CDravelDeserializer::readColorf()
{
	f32 c[4] = {0.f, 0.f, 0.f, 0.f};
	readBytes(c, sizeof(c));
	return video::SColorf(c[0], c[1], c[2], c[3]);
}

video::SColor CDravelDeserializer::readColor()
{
	return video::SColor(readUInt());
}

core::quaternion CDravelDeserializer::readQuaternion()
{
	// Stored W first; the in-memory order is X, Y, Z, W.
	f32 q[4] = {0.f, 0.f, 0.f, 0.f};
	readBytes(q, sizeof(q));
	return core::quaternion(q[1], q[2], q[3], q[0]);
}

core::matrix4 CDravelDeserializer::readMatrix()
{
	f32 m[16];
	memset(m, 0, sizeof(m));
	readBytes(m, sizeof(m));
	core::matrix4 result(core::matrix4::EM4CONST_NOTHING);
	result.setM(m);
	result.setDefinitelyIdentityMatrix(false);
	return result;
}

core::aabbox3df CDravelDeserializer::readBox()
{
	const core::vector3df minEdge = readVector3();
	const core::vector3df maxEdge = readVector3();
	return core::aabbox3df(minEdge, maxEdge);
}

// --- references --------------------------------------------------------------------------

core::stringc CDravelDeserializer::readFileReference()
{
	// The rules look at the stored length, which a zero byte inside the text does not cut.
	core::stringc name;
	const long start = getPos();
	const long length = readString(name) ? getPos() - start - 4 : 0;

	const char first = name.size() > 0 ? name[0] : 0;
	const char second = name.size() > 1 ? name[1] : 0;
	if (length >= 2 && first == '#')
		return name;
	const bool absolute = length >= 3 && second == ':';
	if (absolute || length == 0 || !File)
		return name;

	// Relative names are taken relative to the folder of the data being read.
	core::stringc folder = File->getFileName();
	folder.replace('\\', '/');
	const s32 slash = folder.findLast('/');
	if (slash < 0)
		return name;
	return folder.subString(0, (u32)slash + 1) + name;
}

void CDravelDeserializer::reportMissingTexture(const core::stringc& name)
{
	// A document usually names the same missing texture in many materials: one line each.
	if (!MissingTextures.insert(std::string(name.c_str(), name.size())).second)
		return;
	if (ILogger* logger = Device->getLogger())
		logger->log("Texture not found", name.c_str(), ELL_WARNING);
}

video::ITexture* CDravelDeserializer::readTextureReference()
{
	// Most texture slots are empty: an empty name is answered without building any text.
	const long start = getPos();
	if (readUInt() == 0)
		return 0;
	seek(start);

	const core::stringc name = readFileReference();
	if (name.size() == 0 || !Device || !Device->getVideoDriver())
		return 0;

	video::IVideoDriver* driver = Device->getVideoDriver();
	video::ITexture* texture = driver->findTexture(name);
	if (!texture)
		texture = driver->getTexture(name);
	if (!texture)
	{
		const s32 doubleSlash = name.find("//");
		if (doubleSlash >= 0)
			texture = driver->getTexture(name.subString((u32)doubleSlash + 1, name.size()));
	}
	if (!texture)
		reportMissingTexture(name);
	return texture;
}

scene::IAnimatedMesh* CDravelDeserializer::readMeshReference()
{
	const core::stringc name = readFileReference();
	if (name.size() == 0 || !Device || !Device->getSceneManager())
		return 0;
	return Device->getSceneManager()->getMeshCache()->getMeshByName(name);
}
