/*
 * Checks how CDravelDeserializer::readSkinnedMesh turns skinned-mesh entry bytes into an engine
 * ISkinnedMesh. Each test builds the entry with CFixtureBytes: a leading i32 and the animation
 * speed, then tagged records nested by open and close. Tag 15 is a buffer enclosing index record
 * 16 and vertex record 17, tag 33 is a joint, and tag 34 a named range. The cases cover where
 * fields land, a round trip through CDravelSerializer, repair of references to missing buffers or
 * vertices, damaged and truncated input, limits on joint depth and count, and key thinning against
 * the engine's finalize. A read mesh gets a range list in the CSkinnedMeshRanges registry, so
 * several tests end with releaseAll.
 */
#include "engine/CSkinnedMeshRanges.h"
#include "format/CDravelSerializer.h"
#include "support/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace irr;
using scene::ISkinnedMesh;

namespace
{
//! Reads bytes as the data of a skinned mesh archive entry.
ISkinnedMesh* readSkinned(IrrlichtDevice* device, const std::vector<u8>& bytes, s32 size)
{
	// The reader sees the whole vector, while size is the entry length it is told to read; the
	// damaged-entry tests set the two apart. The caller owns the returned mesh and drops it.
	CDravelDeserializer* reader = createReader(device, bytes);
	ISkinnedMesh* mesh = reader->readSkinnedMesh(size);
	reader->drop();
	return mesh;
}

ISkinnedMesh* readSkinned(IrrlichtDevice* device, const std::vector<u8>& bytes)
{
	return readSkinned(device, bytes, (s32)bytes.size());
}

//! A skinned buffer record of vertexCount standard vertices and one triangle.
void putSkinnedBuffer(CFixtureBytes& b, u32 vertexCount)
{
	// Record 15 encloses the box, an index record holding one triangle (0, 1, 2) and the vertex
	// record, and it is closed last. Each vertex is position (i, 0, 0), a normal, colour
	// 0xFFFFFFFF and two floats, so any vertexCount of 3 or more keeps the triangle's indices
	// valid.
	b.open(15).box(-1, -1, -1, 1, 1, 1);
	b.open(16).u16(0).u16(1).u16(2).close();
	b.open(17);
	for (u32 i = 0; i < vertexCount; ++i)
		b.vec3((f32)i, 0, 0).vec3(0, 1, 0).u32(0xFFFFFFFF).f32(0).f32(0);
	b.close();
	b.close();
}

// Where a weight points: a buffer index and a vertex within that buffer. putJoint gives every
// weight strength 0.5.
struct SWeightFixture
{
	u16 Buffer;
	u32 Vertex;
};

//! A joint record with one rotation key and the given parent, attachments and weights.
void putJoint(CFixtureBytes& b, const char* name, s32 parent,
              std::initializer_list<u32> attached = {},
              std::initializer_list<SWeightFixture> weights = {})
{
	// Record 33 holds the name, the local matrix, a second matrix, the parent index and the
	// attachment list, then the key and weight lists. The round trip shows the second matrix is
	// the global inverse.
	core::matrix4 local;
	local.setTranslation(core::vector3df(0, 1, 0));
	b.open(33).str(name).matrix(local).matrix(core::matrix4()).i32(parent);
	b.u32((u32)attached.size());
	for (u32 a : attached)
		b.u32(a);
	b.u32(1).f32(0).vec3(0, 0, 0);                // position keys
	b.u32(0);                                     // scale keys
	b.u32(1).f32(10).f32(1).f32(0).f32(0).f32(0); // rotation key: frame, W X Y Z
	// Each weight is a u16 buffer, a u32 vertex and a strength.
	b.u32((u32)weights.size());
	for (const SWeightFixture& w : weights)
		b.u16(w.Buffer).u32(w.Vertex).f32(0.5f);
	b.close();
}

// Looks only at direct children, so a grandchild does not count.
bool isChildOf(const ISkinnedMesh::SJoint* child, const ISkinnedMesh::SJoint* parent)
{
	for (u32 i = 0; i < parent->Children.size(); ++i)
		if (parent->Children[i] == child)
			return true;
	return false;
}

//! The key stored at frame; the engine's finalize step adds keys at the animation's
//! first and last frames, so keys are looked up by frame, not by position.
template <class TKey>
const TKey* keyAt(const core::array<TKey>& keys, f32 frame)
{
	for (u32 i = 0; i < keys.size(); ++i)
		if (keys[i].frame == frame)
			return &keys[i];
	return 0;
}

// Counts the joints that no joint lists as a child, comparing every pair.
u32 rootJointCount(ISkinnedMesh* mesh)
{
	const core::array<ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	u32 roots = 0;
	for (u32 j = 0; j < joints.size(); ++j)
	{
		bool hasParent = false;
		for (u32 p = 0; p < joints.size(); ++p)
			hasParent = hasParent || isChildOf(joints[j], joints[p]);
		roots += hasParent ? 0 : 1;
	}
	return roots;
}
} // namespace

// A skinned mesh entry assembled field by field.
TEST(SkinnedMeshRecord, ReadsHandAssembledEntry)
{
	CTestDevice device;
	CFixtureBytes b;
	b.i32(0).f32(30.f);
	putSkinnedBuffer(b, 3);
	// root weights vertex 2 of buffer 0, and child hangs under joint 0 and is attached to buffer
	// 0. stray names parent 5, which does not exist among three joints, so it stays a root: two
	// roots in all.
	putJoint(b, "root", -1, {}, {{0, 2}});
	putJoint(b, "child", 0, {0});
	putJoint(b, "stray", 5);
	// A record with an unknown tag is skipped without ending the read.
	b.open(99).u32(1).close();

	ISkinnedMesh* mesh = readSkinned(device.get(), b.Bytes);
	ASSERT_TRUE(mesh);
	EXPECT_EQ(scene::EAMT_SKINNED, mesh->getMeshType());
	EXPECT_FLOAT_EQ(30.f, mesh->getAnimationSpeed());
	// The frame count of 10 comes from the only key past frame 0, the rotation key at 10.
	EXPECT_EQ(10u, mesh->getFrameCount());
	ASSERT_EQ(1u, mesh->getMeshBufferCount());
	EXPECT_EQ(3u, mesh->getMeshBuffer(0)->getVertexCount());
	EXPECT_EQ(core::aabbox3df(-1, -1, -1, 1, 1, 1), mesh->getMeshBuffer(0)->getBoundingBox());

	const core::array<ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	ASSERT_EQ(3u, joints.size());
	EXPECT_STREQ("child", joints[1]->Name.c_str());
	EXPECT_TRUE(isChildOf(joints[1], joints[0]));
	EXPECT_EQ(2u, rootJointCount(mesh));
	EXPECT_EQ(core::vector3df(0, 1, 0), joints[1]->LocalMatrix.getTranslation());
	ASSERT_EQ(1u, joints[1]->AttachedMeshes.size());

	const ISkinnedMesh::SRotationKey* rotation = keyAt(joints[0]->RotationKeys, 10.f);
	ASSERT_TRUE(rotation);
	// The stored W X Y Z of 1 0 0 0 is the identity quaternion.
	EXPECT_EQ(core::quaternion(), rotation->rotation);
	ASSERT_EQ(1u, joints[0]->Weights.size());
	EXPECT_EQ(2u, joints[0]->Weights[0].vertex_id);

	// The read mesh has a registered range list, empty because the entry has no range record.
	const scene::CSkinnedMeshRanges* ranges = scene::CSkinnedMeshRanges::findForMesh(mesh);
	ASSERT_TRUE(ranges);
	EXPECT_EQ(0, ranges->getRangeCount());
	mesh->drop();
}

TEST(SkinnedMeshRecord, RoundTripsThroughTheWriter)
{
	CTestDevice device;
	ISkinnedMesh* source = device.smgr()->createSkinnedMesh();
	source->setAnimationSpeed(12.5f);
	scene::SSkinMeshBuffer* buffer = source->addMeshBuffer();
	// Two texture coordinates per vertex test a layout other than the standard one; the memcmp
	// below requires every vertex byte to match.
	buffer->VertexType = video::EVT_2TCOORDS;
	for (u32 i = 0; i < 4; ++i)
		buffer->Vertices_2TCoords.push_back(video::S3DVertex2TCoords(
		    core::vector3df((f32)i, 1.f, 2.f), core::vector3df(0, 0, 1), video::SColor(0xFF00FF00),
		    core::vector2df(0.1f * i, 0.2f), core::vector2df(0.3f, 0.4f * i)));
	const u16 indices[] = {0, 1, 2, 0, 2, 3};
	for (u16 i : indices)
		buffer->Indices.push_back(i);
	buffer->Material.MaterialType = video::EMT_SOLID_2_LAYER;
	// This box does not fit the vertices (they span (0, 1, 2) to (3, 1, 2)), so getting it back
	// shows the box is stored, not recomputed.
	buffer->setBoundingBox(core::aabbox3df(-2, -2, -2, 3, 3, 3));

	ISkinnedMesh::SJoint* hip = source->addJoint();
	hip->Name = "hip";
	hip->LocalMatrix.setRotationDegrees(core::vector3df(0, 90, 0));
	hip->GlobalInversedMatrix.setTranslation(core::vector3df(0, -1, 0));
	// The keys sit at distinct frames 4, 8 and 24; the highest, 24, sets the frame count checked
	// below.
	ISkinnedMesh::SPositionKey* p = source->addPositionKey(hip);
	p->frame = 4.f;
	p->position = core::vector3df(1, 2, 3);
	ISkinnedMesh::SScaleKey* s = source->addScaleKey(hip);
	s->frame = 8.f;
	s->scale = core::vector3df(2, 2, 2);
	ISkinnedMesh::SRotationKey* r = source->addRotationKey(hip);
	r->frame = 24.f;
	r->rotation = core::quaternion(0.5f, 0.5f, 0.5f, 0.5f);
	ISkinnedMesh::SWeight* w = source->addWeight(hip);
	w->buffer_id = 0;
	w->vertex_id = 3;
	w->strength = 0.75f;
	ISkinnedMesh::SJoint* knee = source->addJoint(hip);
	knee->Name = "knee";
	knee->AttachedMeshes.push_back(0);
	// The engine normalises the weights of a vertex to a sum of 1; these two already are.
	ISkinnedMesh::SWeight* kneeWeight = source->addWeight(knee);
	kneeWeight->buffer_id = 0;
	kneeWeight->vertex_id = 3;
	kneeWeight->strength = 0.25f;

	scene::CSkinnedMeshRanges* sourceRanges = scene::CSkinnedMeshRanges::getForMesh(source);
	sourceRanges->addRange("Walk", 0.f, 12.f)->Speed = 0.03f;
	sourceRanges->addRange("Run", 12.f, 24.f);

	CDravelSerializer* writer = new CDravelSerializer();
	writer->writeSkinnedMesh(source);
	ISkinnedMesh* mesh = readSkinned(device.get(), writer->getBytes());
	writer->drop();

	ASSERT_TRUE(mesh);
	EXPECT_FLOAT_EQ(12.5f, mesh->getAnimationSpeed());
	ASSERT_EQ(1u, mesh->getMeshBufferCount());
	scene::SSkinMeshBuffer* got = mesh->getMeshBuffers()[0];
	ASSERT_EQ(video::EVT_2TCOORDS, got->VertexType);
	ASSERT_EQ(4u, got->getVertexCount());
	EXPECT_EQ(
	    0, memcmp(buffer->getVertices(), got->getVertices(), 4 * sizeof(video::S3DVertex2TCoords)));
	ASSERT_EQ(6u, got->getIndexCount());
	EXPECT_EQ(3, got->getIndices()[5]);
	EXPECT_EQ(video::EMT_SOLID_2_LAYER, got->Material.MaterialType);
	EXPECT_EQ(core::aabbox3df(-2, -2, -2, 3, 3, 3), got->getBoundingBox());

	const core::array<ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	ASSERT_EQ(2u, joints.size());
	EXPECT_STREQ("hip", joints[0]->Name.c_str());
	EXPECT_TRUE(isChildOf(joints[1], joints[0]));
	// equals compares within a tolerance, which a matrix built from rotation degrees needs.
	EXPECT_TRUE(joints[0]->LocalMatrix.equals(hip->LocalMatrix));
	EXPECT_TRUE(joints[0]->GlobalInversedMatrix.equals(hip->GlobalInversedMatrix));
	const ISkinnedMesh::SPositionKey* position = keyAt(joints[0]->PositionKeys, 4.f);
	ASSERT_TRUE(position);
	EXPECT_EQ(core::vector3df(1, 2, 3), position->position);
	const ISkinnedMesh::SScaleKey* scale = keyAt(joints[0]->ScaleKeys, 8.f);
	ASSERT_TRUE(scale);
	EXPECT_EQ(core::vector3df(2, 2, 2), scale->scale);
	const ISkinnedMesh::SRotationKey* rotation = keyAt(joints[0]->RotationKeys, 24.f);
	ASSERT_TRUE(rotation);
	EXPECT_EQ(r->rotation, rotation->rotation);
	ASSERT_EQ(1u, joints[0]->Weights.size());
	EXPECT_EQ(3u, joints[0]->Weights[0].vertex_id);
	EXPECT_FLOAT_EQ(0.75f, joints[0]->Weights[0].strength);
	ASSERT_EQ(1u, joints[1]->AttachedMeshes.size());
	ASSERT_EQ(1u, joints[1]->Weights.size());
	EXPECT_FLOAT_EQ(0.25f, joints[1]->Weights[0].strength);
	EXPECT_EQ(24u, mesh->getFrameCount());

	const scene::CSkinnedMeshRanges* ranges = scene::CSkinnedMeshRanges::findForMesh(mesh);
	ASSERT_TRUE(ranges);
	ASSERT_EQ(2, ranges->getRangeCount());
	EXPECT_STREQ("Walk", ranges->getRange(0)->Name.c_str());
	EXPECT_FLOAT_EQ(12.f, ranges->getRange(0)->LastFrame);
	EXPECT_FLOAT_EQ(0.03f, ranges->getRange(0)->Speed);
	EXPECT_FLOAT_EQ(12.f, ranges->getRange(1)->FirstFrame);

	mesh->drop();
	source->drop();
	// Both the source, through getForMesh, and the read mesh have registry entries, which hold
	// their meshes until released.
	scene::CSkinnedMeshRanges::releaseAll();
}

// References from joints to buffers and vertices that do not exist must not reach the
// engine's skinning unchecked.
TEST(SkinnedMeshRecord, RepairsReferencesToMissingBuffersAndVertices)
{
	CTestDevice device;
	{
		SCOPED_TRACE("weights and attachments naming missing buffers or vertices");
		CFixtureBytes b;
		b.i32(0).f32(25.f);
		putSkinnedBuffer(b, 3);
		// Attachment 4 names a missing buffer and is dropped. The weights are kept but redirected:
		// buffer 7 becomes 0, and vertex 99 of the 3-vertex buffer becomes 0, leaving three
		// weights.
		putJoint(b, "j", -1, {0, 4}, {{7, 1}, {0, 99}, {0, 2}});
		ISkinnedMesh* mesh = readSkinned(device.get(), b.Bytes);
		ISkinnedMesh::SJoint* joint = mesh->getAllJoints()[0];
		ASSERT_EQ(1u, joint->AttachedMeshes.size());
		EXPECT_EQ(0u, joint->AttachedMeshes[0]);
		ASSERT_EQ(3u, joint->Weights.size());
		EXPECT_EQ(0u, joint->Weights[0].buffer_id);
		EXPECT_EQ(0u, joint->Weights[1].vertex_id);
		EXPECT_EQ(2u, joint->Weights[2].vertex_id);
		// Animating and skinning after the repair must run without reading past any buffer.
		mesh->animateMesh(5.f, 1.f);
		mesh->skinMesh();
		mesh->drop();
	}
	{
		SCOPED_TRACE("weights and attachments in a mesh without buffers");
		CFixtureBytes b;
		b.i32(0).f32(25.f);
		// With no buffer at all there is nowhere to redirect to, so the attachment and both
		// weights are dropped.
		putJoint(b, "j", -1, {0}, {{0, 0}, {3, 3}});
		ISkinnedMesh* mesh = readSkinned(device.get(), b.Bytes);
		ISkinnedMesh::SJoint* joint = mesh->getAllJoints()[0];
		EXPECT_EQ(0u, joint->AttachedMeshes.size());
		EXPECT_EQ(0u, joint->Weights.size());
		mesh->animateMesh(5.f, 1.f);
		mesh->skinMesh();
		mesh->drop();
	}
	{
		// The engine resets a bad weight to buffer 0, vertex 0, which here does not exist
		// although the weight's own buffer does.
		SCOPED_TRACE("bad weights while buffer 0 has no vertices");
		CFixtureBytes b;
		b.i32(0).f32(25.f);
		// Buffer 0 has a box and indices but no vertex record, so it has no vertices.
		b.open(15).box(-1, -1, -1, 1, 1, 1);
		b.open(16).u16(0).u16(1).u16(2).close();
		b.close();
		putSkinnedBuffer(b, 3);
		// Of these weights only (1, 2) is valid: vertex 3 is past the 3-vertex buffer 1, buffer 2
		// is missing and buffer 0 is empty. With no vertex to redirect to, the three bad ones are
		// dropped rather than reset.
		putJoint(b, "j", -1, {1}, {{1, 3}, {1, 2}, {2, 0}, {0, 0}});
		ISkinnedMesh* mesh = readSkinned(device.get(), b.Bytes);
		ASSERT_EQ(2u, mesh->getMeshBufferCount());
		EXPECT_EQ(0u, mesh->getMeshBuffer(0)->getVertexCount());
		ISkinnedMesh::SJoint* joint = mesh->getAllJoints()[0];
		ASSERT_EQ(1u, joint->Weights.size());
		EXPECT_EQ(1u, joint->Weights[0].buffer_id);
		EXPECT_EQ(2u, joint->Weights[0].vertex_id);
		mesh->animateMesh(5.f, 1.f);
		mesh->skinMesh();
		mesh->drop();
	}
}

TEST(SkinnedMeshRecord, DamagedEntriesAreReadSafely)
{
	CTestDevice device;
	{
		SCOPED_TRACE("key and weight counts far beyond the data");
		CFixtureBytes b;
		b.i32(0).f32(25.f);
		// The header declares a joint record of nearly 2 GiB, and the attachment count is
		// 0xFFFFFFFF, both far beyond the bytes present. Reading stops at the data, so at most the
		// one u32 that follows can become an attachment.
		b.header(33, 0x7FFFFFF0u).str("j").matrix(core::matrix4()).matrix(core::matrix4()).i32(-1);
		b.u32(0xFFFFFFFFu).u32(0);
		ISkinnedMesh* mesh = readSkinned(device.get(), b.Bytes);
		ASSERT_EQ(1u, mesh->getAllJoints().size());
		EXPECT_LE(mesh->getAllJoints()[0]->AttachedMeshes.size(), 1u);
		mesh->drop();
	}
	{
		SCOPED_TRACE("negative and oversized entry sizes");
		CFixtureBytes b;
		b.i32(0).f32(25.f);
		putSkinnedBuffer(b, 3);
		// A size of -100 or 0 yields an empty mesh rather than null. 0x7FFFFFFF is read only up to
		// the end of the data, which still gives the one buffer.
		for (s32 size : {-100, 0, 0x7FFFFFFF})
		{
			ISkinnedMesh* mesh = readSkinned(device.get(), b.Bytes, size);
			ASSERT_TRUE(mesh);
			EXPECT_EQ(size > 0 ? 1u : 0u, mesh->getMeshBufferCount());
			mesh->drop();
		}
	}
	{
		SCOPED_TRACE("every truncation of a complete entry");
		CFixtureBytes b;
		b.i32(0).f32(25.f);
		putSkinnedBuffer(b, 3);
		putJoint(b, "a", -1, {0}, {{0, 1}});
		putJoint(b, "b", 0, {}, {{0, 2}});
		// The range record makes some truncations fall inside a range as well.
		b.open(34).str("Walk").f32(0).f32(10).f32(0).close();
		// Every prefix from empty to whole is read while the stated size stays the full length, so
		// each cut ends the data in the middle of some field.
		for (size_t length = 0; length <= b.Bytes.size(); ++length)
		{
			SCOPED_TRACE(length);
			std::vector<u8> prefix(b.Bytes.begin(), b.Bytes.begin() + length);
			ISkinnedMesh* mesh = readSkinned(device.get(), prefix, (s32)b.Bytes.size());
			ASSERT_TRUE(mesh);
			for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
			{
				const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
				for (u32 k = 0; k < buffer->getIndexCount(); ++k)
					ASSERT_LT(buffer->getIndices()[k], buffer->getVertexCount());
			}
			mesh->animateMesh(3.f, 1.f);
			mesh->skinMesh();
			mesh->drop();
		}
	}
	scene::CSkinnedMeshRanges::releaseAll();
}

// The engine walks joint hierarchies recursively: a chain deeper than 1000 joints is cut
// so that no document can exhaust the stack.
TEST(SkinnedMeshRecord, CutsJointChainsDeeperThanOneThousand)
{
	CTestDevice device;
	CFixtureBytes b;
	b.i32(0).f32(25.f);
	// Each joint names the previous one as its parent, forming one chain of 1200. The five zero
	// counts leave attachments, the three key kinds and weights empty.
	for (s32 i = 0; i < 1200; ++i)
	{
		b.open(33).str("").matrix(core::matrix4()).matrix(core::matrix4()).i32(i - 1);
		b.u32(0).u32(0).u32(0).u32(0).u32(0);
		b.close();
	}
	ISkinnedMesh* mesh = readSkinned(device.get(), b.Bytes);
	const core::array<ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	ASSERT_EQ(1200u, joints.size());
	// Joints 0 to 999 make a chain 1000 deep. Joint 1000 loses its parent and starts a second
	// chain, under which 1001 still hangs, so there are two roots.
	EXPECT_TRUE(isChildOf(joints[999], joints[998]));
	EXPECT_FALSE(isChildOf(joints[1000], joints[999]));
	EXPECT_TRUE(isChildOf(joints[1001], joints[1000]));
	EXPECT_EQ(2u, rootJointCount(mesh));
	mesh->drop();
}

TEST(SkinnedMeshRecord, NeedsASceneManager)
{
	CFixtureBytes b;
	b.i32(0).f32(25.f);
	CTestDevice device;
	// The memory file takes ownership of copy (last argument true) and frees it when dropped.
	u8* copy = new u8[b.Bytes.size()];
	memcpy(copy, b.Bytes.data(), b.Bytes.size());
	io::IReadFile* file =
	    device.get()->getFileSystem()->createMemoryReadFile(copy, (s32)b.Bytes.size(), "x", true);
	// Built with 0 for both arguments after the file, the reader returns null instead of a mesh.
	CDravelDeserializer* reader = new CDravelDeserializer(file, 0, 0);
	EXPECT_EQ(nullptr, reader->readSkinnedMesh((s32)b.Bytes.size()));
	reader->drop();
	file->drop();
}

// The reader thins out key lists itself before finalize (which would otherwise take time
// growing with the square of the key count); the keys finalize leaves must be the ones it
// leaves for a mesh built directly through the engine from the same keys.
TEST(SkinnedMeshRecord, KeysEndAsTheEngineLeavesThem)
{
	CTestDevice device;
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	struct SKey
	{
		f32 Frame;
		f32 Value;
	};
	struct SCase
	{
		const char* Name;
		std::vector<SKey> Keys;
	};
	// Each case feeds the same frames and values to position, scale and rotation keys. The NaN
	// frames and values check that thinning treats them as finalize does.
	const SCase cases[] = {
	    {"runs of equal values", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 1}}},
	    {"frames that do not rise", {{0, 1}, {5, 2}, {3, 3}, {4, 4}, {10, 5}, {10, 6}, {12, 7}}},
	    {"keys starting late, all at one frame", {{4, 1}, {4, 2}, {4, 3}}},
	    {"an undefined frame", {{0, 1}, {nan, 2}, {2, 3}, {1, 4}, {3, 5}}},
	    {"an undefined value", {{0, nan}, {1, nan}, {2, nan}, {3, 1}}},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.Name);
		// The direct mesh gets the keys through the engine's own add calls and finalize. The read
		// mesh must end with the same keys in the same order.
		ISkinnedMesh* direct = device.smgr()->createSkinnedMesh();
		ISkinnedMesh::SJoint* joint = direct->addJoint();
		CFixtureBytes b;
		b.i32(0).f32(25.f);
		// A joint record with parent -1 and no attachments. The position, scale and rotation key
		// lists follow, then a zero weight count.
		b.open(33).str("j").matrix(core::matrix4()).matrix(core::matrix4()).i32(-1).u32(0);
		b.u32((u32)c.Keys.size());
		for (const SKey& k : c.Keys)
		{
			b.f32(k.Frame).vec3(k.Value, 0, 0);
			ISkinnedMesh::SPositionKey* key = direct->addPositionKey(joint);
			key->frame = k.Frame;
			key->position.set(k.Value, 0, 0);
		}
		b.u32((u32)c.Keys.size());
		for (const SKey& k : c.Keys)
		{
			b.f32(k.Frame).vec3(k.Value, 1, 1);
			ISkinnedMesh::SScaleKey* key = direct->addScaleKey(joint);
			key->frame = k.Frame;
			key->scale.set(k.Value, 1, 1);
		}
		b.u32((u32)c.Keys.size());
		for (const SKey& k : c.Keys)
		{
			// Written as W X Y Z = 1, Value, 0, 0, the same quaternion the set call below builds
			// with X = Value and W = 1.
			b.f32(k.Frame).f32(1).f32(k.Value).f32(0).f32(0);
			ISkinnedMesh::SRotationKey* key = direct->addRotationKey(joint);
			key->frame = k.Frame;
			key->rotation.set(k.Value, 0, 0, 1);
		}
		b.u32(0).close();
		direct->finalize();
		ISkinnedMesh* read = readSkinned(device.get(), b.Bytes);
		const ISkinnedMesh::SJoint* got = read->getAllJoints()[0];

		// Treats two NaNs as equal, since a != a is true only for NaN.
		const auto same = [](f32 a, f32 b) { return a == b || (a != a && b != b); };
		ASSERT_EQ(joint->PositionKeys.size(), got->PositionKeys.size());
		for (u32 i = 0; i < got->PositionKeys.size(); ++i)
		{
			EXPECT_TRUE(same(joint->PositionKeys[i].frame, got->PositionKeys[i].frame)) << i;
			EXPECT_TRUE(same(joint->PositionKeys[i].position.X, got->PositionKeys[i].position.X))
			    << i;
		}
		ASSERT_EQ(joint->ScaleKeys.size(), got->ScaleKeys.size());
		for (u32 i = 0; i < got->ScaleKeys.size(); ++i)
		{
			EXPECT_TRUE(same(joint->ScaleKeys[i].frame, got->ScaleKeys[i].frame)) << i;
			EXPECT_TRUE(same(joint->ScaleKeys[i].scale.X, got->ScaleKeys[i].scale.X)) << i;
		}
		ASSERT_EQ(joint->RotationKeys.size(), got->RotationKeys.size());
		for (u32 i = 0; i < got->RotationKeys.size(); ++i)
		{
			EXPECT_TRUE(same(joint->RotationKeys[i].frame, got->RotationKeys[i].frame)) << i;
			EXPECT_TRUE(same(joint->RotationKeys[i].rotation.X, got->RotationKeys[i].rotation.X))
			    << i;
		}
		EXPECT_EQ(direct->getFrameCount(), read->getFrameCount());
		direct->drop();
		read->drop();
	}
	scene::CSkinnedMeshRanges::releaseAll();
}

// The engine's search for root joints compares every joint with every other one, so a
// mesh keeps its first 4096 joints and skips further joint records.
TEST(SkinnedMeshRecord, KeepsTheFirst4096Joints)
{
	CTestDevice device;
	CFixtureBytes b;
	b.i32(0).f32(25.f);
	for (s32 i = 0; i < 4100; ++i)
	{
		// Odd joints hang under the even joint before them and even joints are roots, so no chain
		// is deeper than 2. Joint 4095, the last one kept, is named so it can be found.
		b.open(33)
		    .str(i == 4095 ? "last" : "")
		    .matrix(core::matrix4())
		    .matrix(core::matrix4())
		    .i32(i % 2 ? i - 1 : -1);
		b.u32(0).u32(0).u32(0).u32(0).u32(0);
		b.close();
	}
	// This buffer follows the skipped joints 4096 to 4099, so reading it shows that records after
	// them are still read.
	putSkinnedBuffer(b, 3);
	ISkinnedMesh* mesh = readSkinned(device.get(), b.Bytes);
	ASSERT_EQ(4096u, mesh->getAllJoints().size());
	EXPECT_EQ(4095, mesh->getJointNumber("last"));
	EXPECT_TRUE(isChildOf(mesh->getAllJoints()[4095], mesh->getAllJoints()[4094]));
	EXPECT_EQ(1u, mesh->getMeshBufferCount());
	mesh->drop();
}
