/*
 * Tests how static meshes are rebuilt from tag 14 records and their tag 15 mesh buffers. The input
 * is built byte by byte with CFixtureBytes or written by CDravelSerializer. Helpers emit index
 * (tag 16) and standard vertex (tag 17) records. A record is read by consuming its tag with
 * readTag and then calling the matching reader method. The tests pin record sizes, round trips for
 * three vertex types and which of several records wins, and check that damaged, oversized or
 * truncated input still yields buffers whose indices stay inside their vertices.
 */
#include "format/CDravelSerializer.h"
#include "support/MeshTestSupport.h"

#include <gtest/gtest.h>

using namespace irr;

namespace
{
//! Reads the record at the start of bytes (a tag 14 record) as a static mesh.
scene::SMesh* readStaticMeshRecord(IrrlichtDevice* device, const std::vector<u8>& bytes)
{
	// The reader is dropped before returning, so the caller owns the mesh and must drop it.
	// Callers dereference it without a null check, so the tests rely on a mesh coming back even
	// for empty or cut input.
	CDravelDeserializer* reader = createReader(device, bytes);
	// readTag consumes the 6-byte tag header, leaving readStaticMesh at the start of the payload.
	reader->readTag();
	scene::SMesh* mesh = reader->readStaticMesh();
	reader->drop();
	return mesh;
}

//! Reads one tag 15 record at the start of bytes as a mesh buffer.
scene::IMeshBuffer* readBufferRecord(IrrlichtDevice* device, const std::vector<u8>& bytes)
{
	// Same pattern for a tag 15 record. The caller owns and drops the returned buffer.
	CDravelDeserializer* reader = createReader(device, bytes);
	reader->readTag();
	scene::IMeshBuffer* buffer = reader->readMeshBuffer();
	reader->drop();
	return buffer;
}

// Emits one standard vertex as 36 bytes: position (12), a fixed up normal (12), colour (4) and two
// texture floats (8). Three of them make the 108-byte vertex record of the hand-assembled test.
void putStandardVertex(CFixtureBytes& b, f32 x, f32 y, f32 z, u32 colour, f32 u, f32 v)
{
	b.vec3(x, y, z).vec3(0.f, 1.f, 0.f).u32(colour).f32(u).f32(v);
}

// Unlike header, open and close take no length from the caller, so the index list can be any size.
void putIndices(CFixtureBytes& b, std::initializer_list<u16> indices)
{
	b.open(16);
	for (u16 i : indices)
		b.u16(i);
	b.close();
}

// Vertex i sits at x = i, so the vertices differ only in position and all are white.
void putStandardVertices(CFixtureBytes& b, u32 count)
{
	b.open(17);
	for (u32 i = 0; i < count; ++i)
		putStandardVertex(b, (f32)i, 0.f, 0.f, 0xFFFFFFFF, 0.f, 0.f);
	b.close();
}

//! Every whole triangle of the buffer names existing vertices.
void expectIndicesInRange(const scene::IMeshBuffer* buffer)
{
	// An ASSERT inside a void helper ends only this helper, not the calling test. A count not
	// divisible by 3 would mean a partial triangle survived.
	ASSERT_EQ(0u, buffer->getIndexCount() % 3);
	for (u32 i = 0; i < buffer->getIndexCount(); ++i)
		ASSERT_LT(buffer->getIndices()[i], buffer->getVertexCount());
}
} // namespace

// A static mesh assembled field by field: a tag 14 record holding one buffer with three
// indices, three standard vertices and a material placed after the vertices.
TEST(StaticMeshRecord, ReadsHandAssembledRecord)
{
	CTestDevice device;
	CFixtureBytes b;
	// tag 14 payload: box 24 + buffer header 6 + buffer payload 233 = 263
	b.header(14, 263);
	b.box(-1.f, -2.f, -3.f, 4.f, 5.f, 6.f);
	// buffer payload: box 24 + (6 + 6) indices + (6 + 108) vertices + (6 + 77) material = 233
	b.header(15, 233);
	// The buffer box differs from the mesh box, so each is checked against its own source.
	b.box(0.f, 0.f, 0.f, 1.f, 1.f, 0.f);
	// Indices 0, 2, 1 are out of order, so reading index 1 as 2 shows they are kept as stored.
	b.header(16, 6).u16(0).u16(2).u16(1);
	b.header(17, 108);
	putStandardVertex(b, 0.f, 0.f, 0.f, 0xFF102030, 0.f, 0.f);
	// Colours with alpha 0x80 and 0x00 show that the whole colour word is read back.
	putStandardVertex(b, 1.f, 0.f, 0.f, 0x80405060, 1.f, 0.f);
	putStandardVertex(b, 0.f, 1.f, 0.f, 0x00708090, 0.f, 1.f);
	// The material comes after the vertex record and must still be picked up.
	b.header(11, 77).material(13, 0xFFAABBCC);
	// 6 + 263 = 269 bytes. A mismatch here means the hand-written lengths above no longer add up.
	ASSERT_EQ(6u + 263u, b.Bytes.size());

	scene::SMesh* mesh = readStaticMeshRecord(device.get(), b.Bytes);
	EXPECT_EQ(core::aabbox3df(-1.f, -2.f, -3.f, 4.f, 5.f, 6.f), mesh->getBoundingBox());
	ASSERT_EQ(1u, mesh->getMeshBufferCount());
	scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
	ASSERT_EQ(video::EVT_STANDARD, buffer->getVertexType());
	ASSERT_EQ(3u, buffer->getVertexCount());
	const video::S3DVertex* v = static_cast<const video::S3DVertex*>(buffer->getVertices());
	EXPECT_EQ(core::vector3df(1.f, 0.f, 0.f), v[1].Pos);
	EXPECT_EQ(core::vector3df(0.f, 1.f, 0.f), v[1].Normal);
	EXPECT_EQ(0x80405060u, v[1].Color.color);
	EXPECT_EQ(core::vector2df(0.f, 1.f), v[2].TCoords);
	ASSERT_EQ(3u, buffer->getIndexCount());
	EXPECT_EQ(2, buffer->getIndices()[1]);
	EXPECT_EQ(video::EMT_TRANSPARENT_ALPHA_CHANNEL, buffer->getMaterial().MaterialType);
	EXPECT_EQ(0xFFAABBCCu, buffer->getMaterial().DiffuseColor.color);
	EXPECT_FALSE(buffer->getMaterial().FrontfaceCulling);
	EXPECT_EQ(core::aabbox3df(0.f, 0.f, 0.f, 1.f, 1.f, 0.f), buffer->getBoundingBox());
	mesh->drop();
}

namespace
{
// Every float-sized slot of the four vertices gets a distinct value (0, 0.25, 0.5, ...), so a
// swapped or shifted field shows up in the byte compare. Non-float slots such as the colour just
// receive float bits.
template <class TBuffer>
scene::IMeshBuffer* makeBuffer()
{
	TBuffer* buffer = new TBuffer();
	buffer->Vertices.set_used(4);
	u8* raw = reinterpret_cast<u8*>(buffer->Vertices.pointer());
	// For SMeshBuffer the 36-byte vertex gives 4 * 36 / 4 = 36 slots.
	for (u32 i = 0; i < 4 * sizeof(buffer->Vertices[0]) / sizeof(f32); ++i)
	{
		const f32 value = 0.25f * (f32)i;
		memcpy(raw + i * sizeof(f32), &value, sizeof(f32));
	}
	// Two triangles sharing the 0-2 edge, six indices in total.
	const u16 indices[] = {0, 1, 2, 0, 2, 3};
	for (u16 i : indices)
		buffer->Indices.push_back(i);
	buffer->Material.MaterialType = video::EMT_LIGHTMAP;
	buffer->Material.DiffuseColor = video::SColor(0xFF336699);
	buffer->BoundingBox = core::aabbox3df(-5.f, -5.f, -5.f, 5.f, 5.f, 5.f);
	return buffer;
}

// Make returns a new buffer whose single reference the caller owns.
struct SVertexKindCase
{
	const char* Name;
	video::E_VERTEX_TYPE Type;
	scene::IMeshBuffer* (*Make)();
};
} // namespace

TEST(StaticMeshRecord, RoundTripsEveryVertexKind)
{
	const SVertexKindCase cases[] = {
	    {"standard", video::EVT_STANDARD, &makeBuffer<scene::SMeshBuffer>},
	    {"two texture coordinates", video::EVT_2TCOORDS, &makeBuffer<scene::SMeshBufferLightMap>},
	    {"tangents", video::EVT_TANGENTS, &makeBuffer<scene::SMeshBufferTangents>},
	};
	CTestDevice device;
	for (const SVertexKindCase& c : cases)
	{
		SCOPED_TRACE(c.Name);
		scene::SMesh* source = new scene::SMesh();
		scene::IMeshBuffer* sourceBuffer = c.Make();
		// The same buffer is added twice, so the writer sees two buffers and the reader must
		// return two buffers that both match it.
		source->addMeshBuffer(sourceBuffer);
		source->addMeshBuffer(sourceBuffer);
		source->BoundingBox = core::aabbox3df(-9.f, -9.f, -9.f, 9.f, 9.f, 9.f);

		CDravelSerializer* writer = new CDravelSerializer();
		writer->beginRecord(14);
		writer->writeStaticMesh(source);
		writer->endRecord();
		// getBytes holds the record from beginRecord to endRecord, tag header included, which is
		// what readStaticMeshRecord expects.
		scene::SMesh* mesh = readStaticMeshRecord(device.get(), writer->getBytes());
		writer->drop();

		EXPECT_EQ(source->getBoundingBox(), mesh->getBoundingBox());
		ASSERT_EQ(2u, mesh->getMeshBufferCount());
		for (u32 i = 0; i < 2; ++i)
		{
			scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
			ASSERT_EQ(c.Type, buffer->getVertexType());
			ASSERT_EQ(4u, buffer->getVertexCount());
			// The compare length uses the pitch for the case's type: 36, 44 or 60 bytes for
			// standard, two-coordinate and tangent vertices.
			EXPECT_EQ(0, memcmp(sourceBuffer->getVertices(), buffer->getVertices(),
			                    4 * video::getVertexPitchFromType(c.Type)));
			ASSERT_EQ(6u, buffer->getIndexCount());
			EXPECT_EQ(0, memcmp(sourceBuffer->getIndices(), buffer->getIndices(), 6 * sizeof(u16)));
			EXPECT_EQ(video::EMT_LIGHTMAP, buffer->getMaterial().MaterialType);
			EXPECT_EQ(0xFF336699u, buffer->getMaterial().DiffuseColor.color);
			EXPECT_EQ(sourceBuffer->getBoundingBox(), buffer->getBoundingBox());
		}
		mesh->drop();
		// The mesh still holds its own references to the source buffer until source->drop().
		sourceBuffer->drop();
		source->drop();
	}
}

TEST(StaticMeshRecord, BufferEdgeCases)
{
	CTestDevice device;

	{
		SCOPED_TRACE("72 index bytes and 1584 bytes of two-coordinate vertices");
		CFixtureBytes b;
		b.open(15).box(0, 0, 0, 1, 1, 1);
		b.open(16);
		for (u16 i = 0; i < 36; ++i)
			b.u16(i);
		b.close();
		// Tag 18 carries two-coordinate vertices of 11 floats (44 bytes). The 396 floats are 1584
		// bytes, which reads as 36 vertices and matches the 36 indices.
		b.open(18);
		for (u32 i = 0; i < 36 * 11; ++i)
			b.f32(0.5f);
		b.close();
		b.close();
		scene::IMeshBuffer* buffer = readBufferRecord(device.get(), b.Bytes);
		ASSERT_TRUE(buffer);
		EXPECT_EQ(video::EVT_2TCOORDS, buffer->getVertexType());
		EXPECT_EQ(36u, buffer->getVertexCount());
		EXPECT_EQ(36u, buffer->getIndexCount());
		buffer->drop();
	}
	{
		SCOPED_TRACE("second index record and a second vertex kind are ignored");
		CFixtureBytes b;
		b.open(15).box(0, 0, 0, 1, 1, 1);
		putIndices(b, {0, 1, 2});
		// The test expects only the first index record's 0, 1, 2 to be used.
		putIndices(b, {2, 1, 0, 0, 1, 2});
		// A tag 19 block of 75 floats comes before the standard vertices, yet the buffer comes out
		// standard with three vertices.
		b.open(19);
		for (u32 i = 0; i < 5 * 15; ++i)
			b.f32(1.f);
		b.close();
		putStandardVertices(b, 3);
		b.close();
		scene::IMeshBuffer* buffer = readBufferRecord(device.get(), b.Bytes);
		ASSERT_TRUE(buffer);
		EXPECT_EQ(video::EVT_STANDARD, buffer->getVertexType());
		EXPECT_EQ(3u, buffer->getVertexCount());
		ASSERT_EQ(3u, buffer->getIndexCount());
		EXPECT_EQ(0, buffer->getIndices()[0]);
		buffer->drop();
	}
	{
		SCOPED_TRACE("partial units are skipped and the following records still read");
		CFixtureBytes b;
		b.open(15).box(0, 0, 0, 1, 1, 1);
		// Seven bytes: three whole indices plus a stray byte that must not become a fourth.
		b.open(16).u16(0).u16(1).u16(2).u8(9).close();
		b.open(17);
		for (u32 i = 0; i < 3; ++i)
			putStandardVertex(b, 0, 0, 0, 0, 0, 0);
		// 108 vertex bytes plus 3 stray ones still give three vertices. Reading must then continue
		// at the material record, which the lightmap material type confirms.
		b.u8(1).u8(2).u8(3).close();
		b.header(11, 77).material(2, 0xFF000001);
		b.close();
		scene::IMeshBuffer* buffer = readBufferRecord(device.get(), b.Bytes);
		ASSERT_TRUE(buffer);
		EXPECT_EQ(3u, buffer->getVertexCount());
		EXPECT_EQ(3u, buffer->getIndexCount());
		EXPECT_EQ(video::EMT_LIGHTMAP, buffer->getMaterial().MaterialType);
		buffer->drop();
	}
	{
		SCOPED_TRACE("a buffer record with only a material yields no buffer");
		CFixtureBytes b;
		b.open(14).box(0, 0, 0, 1, 1, 1);
		// A buffer with a material but no vertices is not added, and the tag 20 record between
		// buffers is skipped, so only the second buffer counts.
		b.open(15).box(0, 0, 0, 1, 1, 1).header(11, 77).material(0, 0).close();
		b.open(20).u32(7).close();
		b.open(15).box(0, 0, 0, 1, 1, 1);
		putStandardVertices(b, 3);
		b.close();
		b.close();
		scene::SMesh* mesh = readStaticMeshRecord(device.get(), b.Bytes);
		EXPECT_EQ(1u, mesh->getMeshBufferCount());
		mesh->drop();
	}
	{
		SCOPED_TRACE("a static mesh without buffer records");
		CFixtureBytes b;
		// The mesh box is read even when no buffer record follows.
		b.open(14).box(1, 1, 1, 2, 2, 2).close();
		scene::SMesh* mesh = readStaticMeshRecord(device.get(), b.Bytes);
		EXPECT_EQ(0u, mesh->getMeshBufferCount());
		EXPECT_EQ(core::aabbox3df(1, 1, 1, 2, 2, 2), mesh->getBoundingBox());
		mesh->drop();
	}
}

// Damaged indices must never let drawing or triangle selectors read past the vertices:
// triangles naming a missing vertex and a trailing partial triangle are dropped.
TEST(StaticMeshRecord, DropsTrianglesThatNameMissingVertices)
{
	struct SCase
	{
		const char* Name;
		std::vector<u16> Indices;
		std::vector<u16> Expected;
	};
	// Case two keeps the triangles on either side of the bad one, in order. With three vertices,
	// any index from 3 up names a missing vertex.
	const SCase cases[] = {
	    {"all valid", {0, 1, 2, 2, 1, 0}, {0, 1, 2, 2, 1, 0}},
	    {"one triangle past the vertices", {0, 1, 2, 0, 1, 9, 2, 1, 0}, {0, 1, 2, 2, 1, 0}},
	    {"partial last triangle", {0, 1, 2, 1}, {0, 1, 2}},
	    {"every index past the vertices", {3, 4, 5}, {}},
	};
	CTestDevice device;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.Name);
		CFixtureBytes b;
		b.open(15).box(0, 0, 0, 1, 1, 1);
		b.open(16);
		for (u16 i : c.Indices)
			b.u16(i);
		b.close();
		putStandardVertices(b, 3);
		b.close();
		scene::IMeshBuffer* buffer = readBufferRecord(device.get(), b.Bytes);
		ASSERT_TRUE(buffer);
		std::vector<u16> got(buffer->getIndices(), buffer->getIndices() + buffer->getIndexCount());
		EXPECT_EQ(c.Expected, got);

		// A triangle selector over the read mesh sees exactly the kept triangles.
		scene::SMesh* mesh = new scene::SMesh();
		// addMeshBuffer grabs the buffer, so the buffer outlives mesh->drop() until its own drop.
		mesh->addMeshBuffer(buffer);
		scene::ITriangleSelector* selector = device.smgr()->createTriangleSelector(mesh, 0);
		// The selector sees kept indices / 3 triangles, for example 6 / 3 = 2 in the second case.
		EXPECT_EQ((s32)c.Expected.size() / 3, selector->getTriangleCount());
		selector->drop();
		mesh->drop();
		buffer->drop();
	}
}

// Counts that claim more than the data holds are bounded by the bytes present.
TEST(StaticMeshRecord, OversizedRecordsYieldWhatIsPresent)
{
	CTestDevice device;
	{
		SCOPED_TRACE("vertex record claiming 4 GiB");
		CFixtureBytes b;
		// Both the buffer and its vertex record claim far more bytes than follow, so reading is
		// bounded by the data actually present.
		b.header(15, 0xFFFFFFF0u).box(0, 0, 0, 1, 1, 1);
		putIndices(b, {0, 1, 0});
		b.header(17, 0xFFFFFF00u);
		putStandardVertex(b, 1, 2, 3, 0, 0, 0);
		putStandardVertex(b, 4, 5, 6, 0, 0, 0);
		// 72 vertex bytes and one stray byte give 2 vertices. Indices 0, 1, 0 all name them, so
		// all 3 stay.
		b.u8(7);
		scene::IMeshBuffer* buffer = readBufferRecord(device.get(), b.Bytes);
		ASSERT_TRUE(buffer);
		EXPECT_EQ(2u, buffer->getVertexCount());
		EXPECT_EQ(3u, buffer->getIndexCount());
		buffer->drop();
	}
	{
		SCOPED_TRACE("index record claiming 2 GiB");
		CFixtureBytes b;
		b.header(15, 0x7FFFFFFFu).box(0, 0, 0, 1, 1, 1);
		putStandardVertices(b, 2);
		// Four indices are present. 4 / 3 leaves one whole triangle, so the trailing index is
		// dropped and the count is 3.
		b.header(16, 0x7FFFFFFFu).u16(0).u16(1).u16(1).u16(0);
		scene::IMeshBuffer* buffer = readBufferRecord(device.get(), b.Bytes);
		ASSERT_TRUE(buffer);
		EXPECT_EQ(2u, buffer->getVertexCount());
		EXPECT_EQ(3u, buffer->getIndexCount());
		buffer->drop();
	}
}

TEST(StaticMeshRecord, EveryTruncationIsReadSafely)
{
	CTestDevice device;
	CFixtureBytes b;
	b.open(14).box(0, 0, 0, 1, 1, 1);
	for (int i = 0; i < 2; ++i)
	{
		b.open(15).box(0, 0, 0, 1, 1, 1);
		b.header(11, 77).material(0, 0);
		putIndices(b, {0, 1, 2, 2, 1, 0});
		putStandardVertices(b, 3);
		b.close();
	}
	b.close();

	// Every prefix from 0 bytes up to the whole record is read, so cuts land inside headers,
	// materials, indices and vertices alike.
	for (size_t length = 0; length <= b.Bytes.size(); ++length)
	{
		SCOPED_TRACE(length);
		std::vector<u8> prefix(b.Bytes.begin(), b.Bytes.begin() + length);
		scene::SMesh* mesh = readStaticMeshRecord(device.get(), prefix);
		ASSERT_LE(mesh->getMeshBufferCount(), 2u);
		for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
			expectIndicesInRange(mesh->getMeshBuffer(i));
		// Only the complete input pins the count at 2. Shorter prefixes may give fewer buffers,
		// but each must still pass the range check.
		const u32 expected = length == b.Bytes.size() ? 2u : mesh->getMeshBufferCount();
		EXPECT_EQ(expected, mesh->getMeshBufferCount());
		mesh->drop();
	}
}
