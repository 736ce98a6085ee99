#pragma once

#include "format/CDravelDeserializer.h"

#include "support/CTestDevice.h"

#include <irrlicht.h>

#include <cstring>
#include <vector>

//! Little-endian field builder for hand-assembled record fixtures. Record sizes are either
//! given explicitly (header) or filled in when a record opened with open() is closed.
class CFixtureBytes
{
public:
	CFixtureBytes& u8(irr::u8 v)
	{
		Bytes.push_back(v);
		return *this;
	}
	CFixtureBytes& u16(irr::u16 v) { return raw(&v, 2); }
	CFixtureBytes& u32(irr::u32 v) { return raw(&v, 4); }
	CFixtureBytes& i32(irr::s32 v) { return raw(&v, 4); }
	CFixtureBytes& f32(irr::f32 v) { return raw(&v, 4); }
	CFixtureBytes& vec3(irr::f32 x, irr::f32 y, irr::f32 z) { return f32(x).f32(y).f32(z); }
	CFixtureBytes& box(irr::f32 a, irr::f32 b, irr::f32 c, irr::f32 d, irr::f32 e, irr::f32 f)
	{
		return vec3(a, b, c).vec3(d, e, f);
	}
	CFixtureBytes& str(const char* text)
	{
		const irr::u32 length = (irr::u32)strlen(text);
		u32(length);
		return raw(text, length);
	}
	CFixtureBytes& matrix(const irr::core::matrix4& m) { return raw(m.pointer(), 64); }
	CFixtureBytes& raw(const void* data, size_t count)
	{
		const irr::u8* p = static_cast<const irr::u8*>(data);
		Bytes.insert(Bytes.end(), p, p + count);
		return *this;
	}

	//! A record header with an explicit payload size.
	CFixtureBytes& header(irr::u16 tag, irr::u32 size) { return u16(tag).u32(size); }
	//! A record header whose size is filled in by close().
	CFixtureBytes& open(irr::u16 tag)
	{
		u16(tag);
		Open.push_back(Bytes.size());
		return u32(0);
	}
	CFixtureBytes& close()
	{
		const size_t at = Open.back();
		Open.pop_back();
		const irr::u32 size = (irr::u32)(Bytes.size() - at - 4);
		memcpy(&Bytes[at], &size, 4);
		return *this;
	}

	//! A material record (tag 11 payload) of the given type, all layers empty.
	CFixtureBytes& material(irr::s32 type, irr::u32 diffuse)
	{
		i32(type).u32(0xFF000000).u32(diffuse).u32(0).u32(0);
		f32(0.f).f32(0.f).f32(0.f);
		u8(0).u8(1).u8(1).u8(1).u8(1).u8(1).u8(0).u8(0).u8(0);
		for (int layer = 0; layer < 4; ++layer)
			u32(0).u8(1).u8(0).u8(0).u16(0);
		return *this;
	}

	std::vector<irr::u8> Bytes;

private:
	std::vector<size_t> Open;
};

//! A reader over a private copy of bytes; one reference for the caller.
inline CDravelDeserializer* createReader(irr::IrrlichtDevice* device,
                                         const std::vector<irr::u8>& bytes)
{
	irr::u8* copy = new irr::u8[bytes.size() + 1];
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	irr::io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(
	    copy, (irr::s32)bytes.size(), "archive", true);
	CDravelDeserializer* reader = new CDravelDeserializer(file, device, 0);
	file->drop();
	return reader;
}
