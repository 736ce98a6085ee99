// The chunk reader and the document writer: primitives, record framing and references.
#include "DocumentTestSupport.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

#include <gtest/gtest.h>

using namespace irr;

namespace
{
// Each test can open several readers without releasing them, because TearDown drops every reader
// opened.
class ChunkReader : public ::testing::Test
{
protected:
	//! A reader over the given bytes; one reference for the test.
	CDravelDeserializer* open(const ByteVector& bytes, const char* name = "archive")
	{
		io::IReadFile* file = createReadFile(Device.get(), bytes, name);
		CDravelDeserializer* reader = new CDravelDeserializer(file, Device.get(), 0);
		// The test's file reference is dropped right away; all later reads go through the reader
		// alone.
		file->drop();
		Readers.push_back(reader);
		return reader;
	}
	void TearDown() override
	{
		for (CDravelDeserializer* reader : Readers)
			reader->drop();
	}

	CTestDevice Device;
	std::vector<CDravelDeserializer*> Readers;
};
} // namespace

TEST_F(ChunkReader, PrimitivesReadLittleEndianFieldsInStoredOrder)
{
	CDravelDeserializer* r = open({
	    0xFE, 0xFF, 0xFF, 0xFF,                         // int -2
	    0x00, 0x00, 0xC0, 0x3F,                         // float 1.5
	    0xAB,                                           // byte
	    0x00, 0x02,                                     // bools false, true
	    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, // quaternion W=1, X=0
	    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //            Y=0, Z=0
	    0x44, 0x33, 0x22, 0x11,                         // packed colour 0x11223344
	    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, // vector2 (1, 2)
	    0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x00, // vector3 (-1, 0, 2)
	    0x00, 0x00, 0x00, 0x40,
	});
	EXPECT_EQ(-2, r->readInt());
	EXPECT_FLOAT_EQ(1.5f, r->readFloat());
	EXPECT_EQ(0xAB, r->readByte());
	// Each bool takes one byte. A byte of 2 reads as true, so true is not limited to 1.
	EXPECT_FALSE(r->readBool());
	EXPECT_TRUE(r->readBool());
	const core::quaternion q = r->readQuaternion();
	EXPECT_FLOAT_EQ(1.f, q.W);
	// With W 1 and X, Y, Z 0, the matrix is the identity only if W is read first.
	EXPECT_TRUE(q.getMatrix().isIdentity());
	EXPECT_EQ(0x11223344u, r->readColor().color);
	EXPECT_EQ(core::vector2df(1.f, 2.f), r->readVector2());
	EXPECT_EQ(core::vector3df(-1.f, 0.f, 2.f), r->readVector3());
	// The reads above consume every byte exactly.
	EXPECT_TRUE(r->isAtEnd());
	EXPECT_EQ(0, r->readInt()) << "a read past the end delivers zero";
}

TEST_F(ChunkReader, StringsStopAtZeroAndRefuseLengthsTheDataCannotHold)
{
	// Each string is a 4-byte length followed by that many bytes.
	ByteVector bytes = {
	    0x00, 0x00, 0x00, 0x00,                 // ""
	    0x03, 0x00, 0x00, 0x00, 'a', 0x00, 'b', // "a\0b" reads as "a"
	    0x01, 0x00, 0x40, 0x06,                 // 104,857,601: over the cap
	    0x00, 0x00, 0x40, 0x06,                 // 104,857,600: within the cap, beyond the data
	    0x02, 0x00, 0x00, 0x00, 'o', 'k',
	};
	CDravelDeserializer* r = open(bytes);
	core::stringc text = "unchanged";
	EXPECT_TRUE(r->readString(text));
	EXPECT_EQ(core::stringc(""), text);
	// All 3 stored bytes are consumed, but the text stops at the embedded zero, giving "a" with
	// size 1.
	EXPECT_TRUE(r->readString(text));
	EXPECT_EQ(core::stringc("a"), text);
	EXPECT_EQ(1u, text.size());

	text = "unchanged";
	// A length over the cap fails and leaves the target unchanged. Its 4-byte length is still
	// consumed, so the next read starts at the following length.
	EXPECT_FALSE(r->readString(text));
	EXPECT_EQ(core::stringc("unchanged"), text);
	// A length within the cap but longer than the remaining 6 bytes is refused in the same way.
	EXPECT_FALSE(r->readString(text));
	EXPECT_EQ(core::stringc("unchanged"), text);
	EXPECT_EQ(core::stringc("ok"), r->readString()) << "refused text bytes stay unconsumed";
}

TEST_F(ChunkReader, WriterAndReaderAgreeOnEveryPrimitive)
{
	CDravelSerializer w;
	core::matrix4 m;
	m.setRotationDegrees(core::vector3df(10.f, 20.f, 30.f));
	m.setTranslation(core::vector3df(4.f, 5.f, 6.f));
	const core::quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
	// Sizes written: int 4, uint 4, short 2, float 4, the string 4 plus its 4 letters, and the
	// colour 16. The quaternion therefore starts at byte 38, which the final memcmp checks.
	w.writeInt(-7);
	w.writeUInt(0xFFFFFFF0u);
	w.writeShort(-3);
	w.writeFloat(-0.25f);
	w.writeString("name");
	w.writeColorf(video::SColorf(0.1f, 0.2f, 0.3f, 0.4f));
	w.writeQuaternion(q);
	w.writeMatrix(m);
	w.writeBox(core::aabbox3df(-1.f, -2.f, -3.f, 1.f, 2.f, 3.f));
	ByteVector bytes = w.getBytes();

	CDravelDeserializer* r = open(bytes);
	EXPECT_EQ(-7, r->readInt());
	EXPECT_EQ(0xFFFFFFF0u, r->readUInt());
	EXPECT_EQ(-3, r->readShort());
	EXPECT_FLOAT_EQ(-0.25f, r->readFloat());
	EXPECT_EQ(core::stringc("name"), r->readString());
	const video::SColorf c = r->readColorf();
	EXPECT_FLOAT_EQ(0.3f, c.b);
	EXPECT_FLOAT_EQ(0.4f, c.a);
	const core::quaternion rq = r->readQuaternion();
	EXPECT_EQ(q.X, rq.X);
	EXPECT_EQ(q.W, rq.W);
	const core::matrix4 rm = r->readMatrix();
	// Elements are compared exactly, so the round trip must lose no precision.
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(m[i], rm[i]) << i;
	const core::aabbox3df box = r->readBox();
	EXPECT_EQ(core::vector3df(-1.f, -2.f, -3.f), box.MinEdge);
	EXPECT_EQ(core::vector3df(1.f, 2.f, 3.f), box.MaxEdge);
	EXPECT_TRUE(r->isAtEnd());
	// The quaternion is stored W first.
	EXPECT_EQ(0, memcmp(&bytes[4 + 4 + 2 + 4 + 8 + 16], &q.W, 4));
}

TEST_F(ChunkReader, HeaderAcceptsOnlyTheTwoMagics)
{
	const struct
	{
		const char* magic;
		bool accepted;
	} cases[] = {
	    {"drvl", true}, {"drvL", true}, {"DRVL", false}, {"drv", false}, {"xxxx", false},
	};
	// The version buffer starts as "keep", so a refused header can be seen to leave it untouched.
	for (const auto& c : cases)
	{
		ByteVector bytes;
		// putText writes no terminator, so "drv" is only three bytes long and every later field
		// shifts by one.
		putText(bytes, c.magic);
		putText(bytes, "0219");
		putU32(bytes, 0xDEADBEEF);
		char version[4] = {'k', 'e', 'e', 'p'};
		CDravelDeserializer* r = open(bytes);
		EXPECT_EQ(c.accepted, r->readHeader(version)) << c.magic;
		EXPECT_EQ(0, memcmp(version, c.accepted ? "0219" : "keep", 4)) << c.magic;
		if (c.accepted)
		{
			// An accepted header consumes the 4-byte magic, the 4-byte version and the 4-byte
			// reserved word: 12 bytes.
			EXPECT_EQ(12, r->getPos());
		}
	}
}

TEST_F(ChunkReader, RecordLoopSkipsEmptyAndUnknownRecordsAndEndsWithTagZero)
{
	CDravelDeserializer* r = open({
	    0x05, 0x00, 0x00, 0x00, 0x00, 0x00, // tag 5, size 0
	    0x63, 0x00, 0x0A, 0x00, 0x00, 0x00, // tag 99, size 10, payload shaped like records
	    0x07, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04,
	    0x07, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, // tag 7, int 42
	});
	// A record header is a 2-byte tag followed by a 4-byte size. An empty record has no payload to
	// pass.
	EXPECT_EQ(5, r->readTag());
	EXPECT_EQ(0u, r->getCurrentSize());
	r->skipToRecordEnd();
	// The unknown tag 99 is skipped by its size, and its record-shaped payload is never parsed.
	EXPECT_EQ(99, r->readTag());
	r->skipToRecordEnd();
	EXPECT_EQ(7, r->readTag());
	// pushBackTag makes the next readTag return the same tag again.
	r->pushBackTag();
	EXPECT_EQ(7, r->readTag()) << "a pushed-back tag is read again";
	EXPECT_EQ(42, r->readInt());
	// At the end of the data, readTag reports tag 0 with size 0, which ends a record loop.
	EXPECT_EQ(0, r->readTag());
	EXPECT_EQ(0u, r->getCurrentSize());
	EXPECT_TRUE(r->isAtEnd());
}

TEST_F(ChunkReader, SizesPointingPastTheEndLandAtTheEnd)
{
	// Tag 1 claims 0xFFFFFFFF payload bytes, but only one byte follows.
	CDravelDeserializer* r = open({0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
	EXPECT_EQ(1, r->readTag());
	EXPECT_EQ(0xFFFFFFFFu, r->getCurrentSize());
	// The skip stops at the end of the data, position 7, instead of wrapping or seeking past it.
	r->skipToRecordEnd();
	EXPECT_TRUE(r->isAtEnd());
	EXPECT_EQ(7, r->getPos());
	EXPECT_EQ(0, r->readTag());
	r->pushBackTag();
	EXPECT_EQ(7, r->getPos()) << "pushing back a header that was never there stays put";
	r->rewind();
	EXPECT_EQ(0, r->getPos());
}

TEST_F(ChunkReader, WriterFillsNestedRecordSizesWhenTheyClose)
{
	// Sizes are filled in when a record ends. The outer record holds the int (4), the inner header
	// (6) and its byte (1), 11 in all; the inner record holds 1. writeRecord writes a complete
	// record in one call.
	CDravelSerializer w;
	w.writeHeader();
	w.beginRecord(1);
	w.writeInt(9);
	w.beginRecord(20);
	w.writeByte(1);
	w.endRecord();
	w.endRecord();
	w.writeRecord(23, "\x04\x00\x00\x00", 4);
	EXPECT_EQ(0u, w.getOpenRecordCount());
	// writeHeader with no arguments writes the lowercase magic, version "0220" and a zero reserved
	// word.
	const ByteVector expected = {
	    'd',  'r',  'v',  'l',  '0',  '2',  '2',  '0',  0x00, 0x00, 0x00, 0x00, 0x01,
	    0x00, 0x0B, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x14, 0x00, 0x01, 0x00,
	    0x00, 0x00, 0x01, 0x17, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
	};
	EXPECT_EQ(expected, w.getBytes());
}

TEST_F(ChunkReader, FileReferencesResolveAgainstTheFolderOfTheData)
{
	// A relative name is joined to the data's folder with '/'. A longer '#' name and a drive path
	// are kept. A lone "#" is treated as relative. An embedded zero cuts the name before that
	// choice. A leading '/' is still joined. A data name with no folder leaves the name unchanged.
	const struct
	{
		const char* dataName;
		std::string stored;
		const char* resolved;
	} cases[] = {
	    {"docs\\scene.doc", "a.png", "docs/a.png"},
	    {"docs\\scene.doc", "#internal_lightmap2", "#internal_lightmap2"},
	    {"docs\\scene.doc", "C:\\art\\a.png", "C:\\art\\a.png"},
	    {"docs\\scene.doc", "", ""},
	    {"docs\\scene.doc", "#", "docs/#"},
	    {"docs\\scene.doc", std::string("#\0x", 3), "#"},
	    {"docs\\scene.doc", std::string("c:\0", 3), "c:"},
	    {"docs/scene.doc", "/a.png", "docs//a.png"},
	    {"archive", "a.png", "a.png"},
	};
	// Each name is written as a raw length and raw bytes, so empty names and embedded zeros reach
	// the reader unchanged.
	for (const auto& c : cases)
	{
		CDravelSerializer w;
		w.writeUInt((u32)c.stored.size());
		w.writeBytes(c.stored.data(), c.stored.size());
		CDravelDeserializer* r = open(w.getBytes(), c.dataName);
		EXPECT_EQ(core::stringc(c.resolved), r->readFileReference()) << c.stored.c_str();
	}
}

TEST_F(ChunkReader, TextureReferencesFindCachedTexturesRegardlessOfCaseAndTryTheSecondSlash)
{
	video::IVideoDriver* driver = Device->getVideoDriver();
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	// The cached name differs from the stored reference in case and slash direction.
	video::ITexture* cached = driver->addTexture("C:/Art/Wall.png", image);

	const std::string dir = makeTempFolder("tenvara_texref_");
	const std::string onDisk = dir + "/image.png";
	ASSERT_TRUE(driver->writeImageToFile(image, onDisk.c_str()));
	image->drop();

	CDravelSerializer w;
	// The references are: the cached texture under another spelling, an empty name, a missing
	// file, and a missing path that ends with the real file's path.
	w.writeString("c:\\art\\WALL.PNG");
	w.writeString("");
	w.writeString("C:/missing/on/purpose.png");
	w.writeString(("X:/gone/" + onDisk).c_str());
	CDravelDeserializer* r = open(w.getBytes());

	EXPECT_EQ(cached, r->readTextureReference());
	EXPECT_EQ(nullptr, r->readTextureReference());
	EXPECT_EQ(nullptr, r->readTextureReference());
	video::ITexture* viaSlash = r->readTextureReference();
	ASSERT_NE(nullptr, viaSlash);
	// The texture loaded through the fallback is cached under the file's own path.
	EXPECT_EQ(viaSlash, driver->findTexture(onDisk.c_str()));
	removeTree(dir);
}

TEST_F(ChunkReader, MeshReferencesOnlyConsultTheMeshCache)
{
	scene::ISceneManager* smgr = Device->getSceneManager();
	scene::SAnimatedMesh* mesh = new scene::SAnimatedMesh();
	// Cached as "#Char.b3d"; the first lookup differs only in case.
	smgr->getMeshCache()->addMesh("#Char.b3d", mesh);
	mesh->drop();

	CDravelSerializer w;
	w.writeString("#char.B3D");
	w.writeString("#absent");
	w.writeString("");
	CDravelDeserializer* r = open(w.getBytes());
	// The case-different name finds the cached mesh, while the absent and empty names give null.
	EXPECT_EQ(mesh, r->readMeshReference());
	EXPECT_EQ(nullptr, r->readMeshReference());
	EXPECT_EQ(nullptr, r->readMeshReference());
}
