/*
 * Builds a document as a little-endian byte image in a growing vector. Each primitive writer
 * appends a value's in-memory bytes, and records are framed as a u16 tag followed by a u32 payload
 * size. beginRecord pushes the offset of a zero size placeholder onto a stack, and endRecord pops
 * it and patches in the number of bytes written since, so nested records close innermost first.
 * Every beginRecord needs its endRecord before the bytes are used. writeRecord frames a payload
 * whose size is known up front, and saveToFile puts the finished buffer on disk.
 */
#include "CDravelSerializer.h"

#include <cstdio>
#include <cstring>

using namespace irr;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the document format is little-endian and is written straight from memory");

CDravelSerializer::CDravelSerializer() {}

CDravelSerializer::~CDravelSerializer() {}

// --- framing -----------------------------------------------------------------------------

void CDravelSerializer::writeHeader(const char magic[4], const char version[4])
{
	writeBytes(magic, 4);
	writeBytes(version, 4);
	writeUInt(0);
}

void CDravelSerializer::beginRecord(u16 tag)
{
	writeU16(tag);
	// The offset is taken before the placeholder is written, so it points at the size field
	// itself. In an empty buffer the tag fills bytes 0..1, Open receives 2, the size fills 2..5
	// and the payload starts at 6.
	Open.push_back(Bytes.size());
	writeUInt(0);
}

void CDravelSerializer::endRecord()
{
	// An endRecord without an open record is ignored.
	if (Open.empty())
		return;
	const size_t sizeField = Open.back();
	Open.pop_back();
	// The size counts everything after the size field, including the headers of nested records.
	// With 10 payload bytes after the example above, Bytes.size() is 16, so 16 - 2 - 4 = 10.
	const u32 size = (u32)(Bytes.size() - sizeField - sizeof(u32));
	// The size is patched in place rather than appended; the static_assert guarantees the host
	// byte order matches the format.
	memcpy(&Bytes[sizeField], &size, sizeof(size));
}

void CDravelSerializer::writeRecord(u16 tag, const void* payload, u32 size)
{
	writeU16(tag);
	// The caller's size is trusted as given: payload must hold at least size bytes.
	writeUInt(size);
	writeBytes(payload, size);
}

// --- primitives --------------------------------------------------------------------------

void CDravelSerializer::writeBytes(const void* data, size_t count)
{
	// Returning here means a null pointer with a zero count is never read, which writeString
	// relies on for null text.
	if (count == 0)
		return;
	const u8* bytes = static_cast<const u8*>(data);
	Bytes.insert(Bytes.end(), bytes, bytes + count);
}

void CDravelSerializer::writeInt(s32 v)
{
	writeBytes(&v, sizeof(v));
}

void CDravelSerializer::writeUInt(u32 v)
{
	writeBytes(&v, sizeof(v));
}

void CDravelSerializer::writeShort(s16 v)
{
	writeBytes(&v, sizeof(v));
}

void CDravelSerializer::writeU16(u16 v)
{
	writeBytes(&v, sizeof(v));
}

void CDravelSerializer::writeFloat(f32 v)
{
	writeBytes(&v, sizeof(v));
}

void CDravelSerializer::writeByte(u8 v)
{
	writeBytes(&v, sizeof(v));
}

void CDravelSerializer::writeBool(bool v)
{
	writeByte(v ? 1 : 0);
}

void CDravelSerializer::writeString(const char* text)
{
	// Null text is written like the empty string: a zero length and no bytes.
	const u32 length = text ? (u32)strlen(text) : 0;
	writeUInt(length);
	writeBytes(text, length);
}

void CDravelSerializer::writeString(const core::stringc& text)
{
	// The length prefix counts bytes only; no terminator is stored.
	writeUInt(text.size());
	writeBytes(text.c_str(), text.size());
}

void CDravelSerializer::writeVector2(const core::vector2df& v)
{
	writeFloat(v.X);
	writeFloat(v.Y);
}

void CDravelSerializer::writeVector3(const core::vector3df& v)
{
	writeFloat(v.X);
	writeFloat(v.Y);
	writeFloat(v.Z);
}

void CDravelSerializer::writeColorf(const video::SColorf& c)
{
	writeFloat(c.r);
	writeFloat(c.g);
	writeFloat(c.b);
	writeFloat(c.a);
}

void CDravelSerializer::writeColor(video::SColor c)
{
	writeUInt(c.color);
}

void CDravelSerializer::writeQuaternion(const core::quaternion& q)
{
	writeFloat(q.W);
	writeFloat(q.X);
	writeFloat(q.Y);
	writeFloat(q.Z);
}

void CDravelSerializer::writeMatrix(const core::matrix4& m)
{
	// Writes all 16 floats in the matrix's own storage order, as pointer() exposes them.
	writeBytes(m.pointer(), 16 * sizeof(f32));
}

void CDravelSerializer::writeBox(const core::aabbox3df& b)
{
	writeVector3(b.MinEdge);
	writeVector3(b.MaxEdge);
}

void CDravelSerializer::writeTextureReference(video::ITexture* texture)
{
	if (!texture)
	{
		// A missing texture gives a zero-length name.
		writeString("");
		return;
	}
	writeString(core::stringc(texture->getName().getPath()));
}

// --- result ------------------------------------------------------------------------------

bool CDravelSerializer::saveToFile(const std::string& path) const
{
	FILE* out = fopen(path.c_str(), "wb");
	if (!out)
		return false;
	// An empty buffer counts as written without calling fwrite.
	const bool written =
	    Bytes.empty() || fwrite(Bytes.data(), 1, Bytes.size(), out) == Bytes.size();
	// The file is closed even after a short write, and a failing close (for example while
	// flushing) also makes the save report false.
	const bool closed = fclose(out) == 0;
	return written && closed;
}
