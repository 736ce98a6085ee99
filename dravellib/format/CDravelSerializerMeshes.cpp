// Write direction of the embedded mesh records: static meshes (tag 14 payloads), mesh
// buffers (tag 15 payloads) and the skinned mesh layout of archive entries.
#include "CDravelSerializer.h"
#include "DravelFormat.h"
#include "engine/CSkinnedMeshRanges.h"

using namespace irr;

namespace
{
using namespace DravelFormat;

//! The vertex record tag of each engine vertex kind.
u16 vertexTag(video::E_VERTEX_TYPE type)
{
	// Any vertex kind not listed here, including the standard one, maps to the plain vertex tag.
	switch (type)
	{
	case video::EVT_2TCOORDS:
		return EDRT_VERTICES_2TCOORDS;
	case video::EVT_TANGENTS:
		return EDRT_VERTICES_TANGENTS;
	default:
		return EDRT_VERTICES;
	}
}

//! Index of the joint whose children include joint, or -1 for a root joint.
s32 parentIndex(const core::array<scene::ISkinnedMesh::SJoint*>& joints,
                const scene::ISkinnedMesh::SJoint* joint)
{
	// Scans the children list of every joint, and the first joint that lists this one gives the
	// index. The index is a position in the same array, so it only means something in getAllJoints
	// order.
	for (u32 p = 0; p < joints.size(); ++p)
	{
		const core::array<scene::ISkinnedMesh::SJoint*>& children = joints[p]->Children;
		for (u32 c = 0; c < children.size(); ++c)
			if (children[c] == joint)
				return (s32)p;
	}
	return -1;
}

//! The document stores 16-bit indices only; 32-bit ones are narrowed when they all fit.
bool narrowIndices(const scene::IMeshBuffer* buffer, core::array<u16>& out)
{
	// Only called for buffers whose indices are not 16-bit, so the index data is read as u32
	// values.
	const u32* indices = reinterpret_cast<const u32*>(buffer->getIndices());
	const u32 count = buffer->getIndexCount();
	out.reallocate(count);
	for (u32 i = 0; i < count; ++i)
	{
		// Stops at the first index above 0xFFFF. out then holds only part of the indices, and the
		// caller drops it.
		if (indices[i] > 0xFFFF)
			return false;
		out.push_back((u16)indices[i]);
	}
	return true;
}
} // namespace

void CDravelSerializer::writeStaticMesh(scene::IMesh* mesh)
{
	// A null mesh still gets an all-zero box, so the payload always begins with a box; it simply
	// has no buffer records after it.
	writeBox(mesh ? mesh->getBoundingBox() : core::aabbox3df(0.f, 0.f, 0.f, 0.f, 0.f, 0.f));
	if (!mesh)
		return;
	for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
	{
		scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
		// Null buffers are skipped, so the file can hold fewer tag 15 records than
		// getMeshBufferCount reports.
		if (!buffer)
			continue;
		// Each buffer gets its own sized record, which lets a reader skip it as a whole.
		beginRecord(EDRT_MESH_BUFFER);
		writeMeshBuffer(buffer);
		endRecord();
	}
}

// Writes one tag 15 payload: box, material, vertices, indices.
void CDravelSerializer::writeMeshBuffer(scene::IMeshBuffer* buffer)
{
	if (!buffer)
		return;
	writeBox(buffer->getBoundingBox());

	beginRecord(EDRT_MATERIAL);
	writeMaterial(buffer->getMaterial());
	endRecord();

	const video::E_VERTEX_TYPE type = buffer->getVertexType();
	// Vertices are written raw, and the size is the count times the engine's pitch for the type;
	// 100 vertices at a 36-byte pitch give a 3600-byte payload.
	writeRecord(vertexTag(type), buffer->getVertices(),
	            buffer->getVertexCount() * video::getVertexPitchFromType(type));

	if (buffer->getIndexType() == video::EIT_16BIT)
	{
		// 16-bit indices are copied directly, two bytes each.
		writeRecord(EDRT_INDICES, buffer->getIndices(), buffer->getIndexCount() * sizeof(u16));
	}
	else
	{
		core::array<u16> narrowed;
		// When narrowing fails, the buffer record ends after the vertices with no index record.
		if (narrowIndices(buffer, narrowed))
			writeRecord(EDRT_INDICES, narrowed.const_pointer(), narrowed.size() * sizeof(u16));
	}
}

void CDravelSerializer::writeSkinnedMesh(scene::ISkinnedMesh* mesh)
{
	// A zero s32 comes first, then the speed, or 0 for a null mesh; a null mesh ends the layout
	// after these two values.
	writeInt(0);
	writeFloat(mesh ? mesh->getAnimationSpeed() : 0.f);
	if (!mesh)
		return;

	core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	// Buffers are not checked for null here; writeMeshBuffer returns at once for one, which leaves
	// an empty tag 15 record.
	for (u32 i = 0; i < buffers.size(); ++i)
	{
		beginRecord(EDRT_MESH_BUFFER);
		writeMeshBuffer(buffers[i]);
		endRecord();
	}

	const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
	{
		const scene::ISkinnedMesh::SJoint* joint = joints[j];
		// Joint layout: name, local matrix, global inverse matrix and parent index. Then come
		// attached meshes, position keys, scale keys, rotation keys and weights, each list
		// preceded by its u32 count.
		beginRecord(EDRT_JOINT);
		writeString(joint->Name);
		writeMatrix(joint->LocalMatrix);
		writeMatrix(joint->GlobalInversedMatrix);
		// Root joints get -1.
		writeInt(parentIndex(joints, joint));

		writeUInt(joint->AttachedMeshes.size());
		for (u32 i = 0; i < joint->AttachedMeshes.size(); ++i)
			writeUInt(joint->AttachedMeshes[i]);

		writeUInt(joint->PositionKeys.size());
		for (u32 i = 0; i < joint->PositionKeys.size(); ++i)
		{
			writeFloat(joint->PositionKeys[i].frame);
			writeVector3(joint->PositionKeys[i].position);
		}
		writeUInt(joint->ScaleKeys.size());
		for (u32 i = 0; i < joint->ScaleKeys.size(); ++i)
		{
			writeFloat(joint->ScaleKeys[i].frame);
			writeVector3(joint->ScaleKeys[i].scale);
		}
		writeUInt(joint->RotationKeys.size());
		for (u32 i = 0; i < joint->RotationKeys.size(); ++i)
		{
			writeFloat(joint->RotationKeys[i].frame);
			writeQuaternion(joint->RotationKeys[i].rotation);
		}
		writeUInt(joint->Weights.size());
		for (u32 i = 0; i < joint->Weights.size(); ++i)
		{
			writeU16(joint->Weights[i].buffer_id);
			writeUInt(joint->Weights[i].vertex_id);
			writeFloat(joint->Weights[i].strength);
		}
		endRecord();
	}

	// Ranges are optional. When no range set is found for the mesh, the loop condition fails at
	// once and no tag 34 records are written.
	const scene::CSkinnedMeshRanges* ranges = scene::CSkinnedMeshRanges::findForMesh(mesh);
	for (s32 i = 0; ranges && i < ranges->getRangeCount(); ++i)
	{
		// Each range record holds its name, first frame, last frame and speed.
		const scene::SAnimationRange* range = ranges->getRange(i);
		beginRecord(EDRT_ANIMATION_RANGE);
		writeString(range->Name);
		writeFloat(range->FirstFrame);
		writeFloat(range->LastFrame);
		writeFloat(range->Speed);
		endRecord();
	}
}
