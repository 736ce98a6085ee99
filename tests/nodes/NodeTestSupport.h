#pragma once

// Shared pieces of the node tests: engine devices, payload records through the document
// writer and reader, and a small recording behaviour.
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/IDravelSerializationSupport.h"

#include "support/CTestDevice.h"
#include <gtest/gtest.h>

#include <irrlicht.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace nodetest
{
using namespace irr;

//! Marker written after a payload record: reading it back proves the payload was
//! consumed exactly.
const s32 TrailingMarker = 0x5A17C0DE;

inline bool hasDisplay()
{
	const char* display = getenv("DISPLAY");
	return display && *display;
}

//! A tag-10 record holding the object's payload, followed by the trailing marker.
inline std::vector<u8> writePayloadRecord(IDravelSerializationSupport* object)
{
	CDravelSerializer writer;
	writer.beginRecord(10);
	object->writePayload(&writer);
	writer.endRecord();
	writer.writeInt(TrailingMarker);
	return writer.getBytes();
}

//! A reader over a copy of the bytes; one reference for the caller.
inline CDravelDeserializer* openReader(IrrlichtDevice* device, const std::vector<u8>& bytes)
{
	u8* copy = new u8[bytes.size() ? bytes.size() : 1];
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	io::IReadFile* file =
	    device->getFileSystem()->createMemoryReadFile(copy, (s32)bytes.size(), "payload", true);
	CDravelDeserializer* reader = new CDravelDeserializer(file, device, 0);
	file->drop();
	return reader;
}

//! Reads a record made by writePayloadRecord (or assembled by hand) into the object
//! and checks that the payload was consumed exactly.
inline void readPayloadRecord(IrrlichtDevice* device, const std::vector<u8>& bytes,
                              IDravelSerializationSupport* object)
{
	CDravelDeserializer* reader = openReader(device, bytes);
	ASSERT_EQ(10, reader->readTag());
	const long end = reader->getCurrentEnd();
	object->readPayload(reader);
	EXPECT_EQ(end, reader->getPos()) << "payload not consumed exactly";
	EXPECT_EQ(TrailingMarker, reader->readInt());
	reader->drop();
}

//! Little-endian byte assembly for fixtures written field by field.
struct SBytes
{
	std::vector<u8> data;
	SBytes& u8v(u8 v)
	{
		data.push_back(v);
		return *this;
	}
	SBytes& u16v(u16 v) { return raw(&v, 2); }
	SBytes& u32v(u32 v) { return raw(&v, 4); }
	SBytes& f32v(f32 v) { return raw(&v, 4); }
	SBytes& vec(f32 x, f32 y, f32 z) { return f32v(x).f32v(y).f32v(z); }
	SBytes& raw(const void* p, size_t n)
	{
		const u8* b = (const u8*)p;
		data.insert(data.end(), b, b + n);
		return *this;
	}
};

//! A behaviour that records the events offered to it and consumes them on request.
class CRecordingBehaviour : public scene::ISceneNodeAnimator
{
public:
	CRecordingBehaviour(bool receives, bool consumes)
	    : Receives(receives), Consumes(consumes), Offered(0)
	{
	}
	void animateNode(scene::ISceneNode*, u32) override {}
	scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override
	{
		return new CRecordingBehaviour(Receives, Consumes);
	}
	bool isEventReceiverEnabled() const override { return Receives; }
	bool OnEvent(const SEvent&) override
	{
		++Offered;
		return Consumes;
	}
	bool Receives;
	bool Consumes;
	int Offered;
};
} // namespace nodetest
