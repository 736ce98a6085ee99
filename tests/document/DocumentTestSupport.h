#pragma once

#include <irrlicht.h>

#include <cstring>
#include <string>
#include <vector>

typedef std::vector<irr::u8> ByteVector;

//! A headless engine device (null driver) for the lifetime of one test.
class NullDevice
{
public:
	NullDevice()
	{
		irr::SIrrlichtCreationParameters params;
		params.DriverType = irr::video::EDT_NULL;
		params.LoggingLevel = irr::ELL_ERROR;
		Device = irr::createDeviceEx(params);
	}
	~NullDevice()
	{
		if (Device)
			Device->drop();
	}
	irr::IrrlichtDevice* operator->() const { return Device; }
	irr::IrrlichtDevice* get() const { return Device; }

private:
	NullDevice(const NullDevice&);
	NullDevice& operator=(const NullDevice&);
	irr::IrrlichtDevice* Device;
};

//! A read file over a private copy of the bytes; one reference for the caller.
inline irr::io::IReadFile* createReadFile(irr::IrrlichtDevice* device, const ByteVector& bytes,
	const char* name = "archive")
{
	irr::u8* copy = new irr::u8[bytes.size() + 1];
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	return device->getFileSystem()->createMemoryReadFile(copy, (irr::s32)bytes.size(), name, true);
}

//! Little-endian byte builders for hand-assembled fixtures.
inline void put(ByteVector& out, std::initializer_list<irr::u8> bytes)
{
	out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void putU32(ByteVector& out, irr::u32 v)
{
	put(out, { (irr::u8)v, (irr::u8)(v >> 8), (irr::u8)(v >> 16), (irr::u8)(v >> 24) });
}

inline void putText(ByteVector& out, const std::string& text)
{
	out.insert(out.end(), text.begin(), text.end());
}
