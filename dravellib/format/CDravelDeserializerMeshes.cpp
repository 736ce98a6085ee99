// Embedded meshes: static meshes of mesh nodes (tag 14) and skinned meshes of the
// embedded file archive, built on the engine's own mesh classes.
#include "CDravelDeserializer.h"
#include "DravelFormat.h"
#include "engine/CSkinnedMeshRanges.h"

using namespace irr;

namespace
{
using namespace DravelFormat;

const u32 PositionKeyBytes = 16;
const u32 ScaleKeyBytes = 16;
const u32 RotationKeyBytes = 20;
const u32 WeightBytes = 10;

//! Deepest joint hierarchy accepted. The engine walks joint hierarchies recursively,
//! so a document chaining tens of thousands of joints would exhaust the stack; a joint
//! that would lie deeper becomes a root joint instead.
const u32 MaxJointDepth = 1000;

//! Most joints read into one mesh; further joint records are skipped. The engine's
//! finalize step finds the root joints by comparing every joint with the children of
//! every other joint, which takes seconds from about 16,000 joints on and grows with
//! the square of the count.
const u32 MaxJoints = 4096;

//! Bytes that can still be read before end: the smaller of the distance to end and
//! the data left in the file.
s64 bytesAvailable(CDravelDeserializer* reader, long end)
{
	const s64 toEnd = (s64)end - (s64)reader->getPos();
	const s64 inFile = (s64)reader->getBytesLeft();
	const s64 left = toEnd < inFile ? toEnd : inFile;
	return left > 0 ? left : 0;
}

//! Reads the whole units of the record just announced straight into items, replacing
//! their content. The count is bounded by the bytes really present, so a record that
//! claims more than the data holds yields what is there.
template <class T>
void readRecordBlock(CDravelDeserializer* reader, core::array<T>& items)
{
	const s64 available = bytesAvailable(reader, reader->getCurrentEnd());
	const u32 count = (u32)(available / (s64)sizeof(T));
	items.clear();
	if (count == 0)
		return;
	items.set_used(count);
	const s32 got = reader->readBytes(items.pointer(), count * (u32)sizeof(T));
	const u32 whole = got > 0 ? (u32)got / (u32)sizeof(T) : 0;
	if (whole < count)
		items.set_used(whole);
}

//! A stored count, bounded by the number of units of unitBytes that fit before end.
u32 readCount(CDravelDeserializer* reader, u32 unitBytes, long end)
{
	const u32 stored = reader->readUInt();
	const s64 fitting = bytesAvailable(reader, end) / (s64)unitBytes;
	return (s64)stored < fitting ? stored : (u32)fitting;
}

//! Keeps only whole triangles whose three indices name existing vertices, so neither
//! drawing nor triangle selectors can read past the vertex array.
void dropInvalidTriangles(core::array<u16>& indices, u32 vertexCount)
{
	const u32 whole = indices.size() - indices.size() % 3;
	// The common case, every index valid, is checked through the highest index alone,
	// a loop without a branch per index.
	u16 highest = 0;
	const u16* index = indices.const_pointer();
	for (u32 i = 0; i < whole; ++i)
		highest = index[i] > highest ? index[i] : highest;
	if (whole == indices.size() && (whole == 0 || highest < vertexCount))
		return;

	u32 kept = 0;
	for (u32 i = 0; i < whole; i += 3)
	{
		if (indices[i] < vertexCount && indices[i + 1] < vertexCount &&
		    indices[i + 2] < vertexCount)
		{
			indices[kept] = indices[i];
			indices[kept + 1] = indices[i + 1];
			indices[kept + 2] = indices[i + 2];
			kept += 3;
		}
	}
	indices.set_used(kept);
}

//! Fills an engine vertex buffer of one kind and creates it on first use.
template <class TBuffer>
void readVertexRecord(CDravelDeserializer* reader, TBuffer*& buffer)
{
	if (!buffer)
		buffer = new TBuffer();
	readRecordBlock(reader, buffer->Vertices);
}

//! Gives the buffer the indices read, its material and its stored box.
template <class TBuffer>
scene::IMeshBuffer* finishBuffer(TBuffer* buffer, core::array<u16>& indices,
                                 const video::SMaterial& material, const core::aabbox3df& box)
{
	buffer->Indices.swap(indices);
	dropInvalidTriangles(buffer->Indices, buffer->Vertices.size());
	buffer->Material = material;
	buffer->BoundingBox = box;
	return buffer;
}

template <class TBuffer>
void releaseUnlessResult(TBuffer* buffer, scene::IMeshBuffer* result)
{
	if (buffer && buffer != result)
		buffer->drop();
}

void readJointKeys(CDravelDeserializer* reader, scene::ISkinnedMesh* mesh,
                   scene::ISkinnedMesh::SJoint* joint, long end)
{
	u32 count = readCount(reader, 4, end);
	joint->AttachedMeshes.reallocate(count);
	for (u32 i = 0; i < count; ++i)
		joint->AttachedMeshes.push_back(reader->readUInt());

	count = readCount(reader, PositionKeyBytes, end);
	joint->PositionKeys.reallocate(joint->PositionKeys.size() + count);
	for (u32 i = 0; i < count; ++i)
	{
		scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(joint);
		key->frame = reader->readFloat();
		key->position = reader->readVector3();
	}

	count = readCount(reader, ScaleKeyBytes, end);
	joint->ScaleKeys.reallocate(joint->ScaleKeys.size() + count);
	for (u32 i = 0; i < count; ++i)
	{
		scene::ISkinnedMesh::SScaleKey* key = mesh->addScaleKey(joint);
		key->frame = reader->readFloat();
		key->scale = reader->readVector3();
	}

	count = readCount(reader, RotationKeyBytes, end);
	joint->RotationKeys.reallocate(joint->RotationKeys.size() + count);
	for (u32 i = 0; i < count; ++i)
	{
		scene::ISkinnedMesh::SRotationKey* key = mesh->addRotationKey(joint);
		key->frame = reader->readFloat();
		key->rotation = reader->readQuaternion();
	}

	count = readCount(reader, WeightBytes, end);
	joint->Weights.reallocate(joint->Weights.size() + count);
	for (u32 i = 0; i < count; ++i)
	{
		scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(joint);
		weight->buffer_id = (u16)reader->readShort();
		weight->vertex_id = reader->readUInt();
		weight->strength = reader->readFloat();
	}
}

//! The joints read so far in record order (null where the mesh refused one) and the
//! depth of each in the hierarchy.
struct SJointList
{
	core::array<scene::ISkinnedMesh::SJoint*> Joints;
	core::array<u32> Depths;
};

//! One joint record. An entry is appended to the list even when the mesh refuses the
//! joint, so parent indexes keep naming the records they were written for.
void readJoint(CDravelDeserializer* reader, scene::ISkinnedMesh* mesh, SJointList& list)
{
	if (list.Joints.size() >= MaxJoints)
		return;
	const long end = reader->getCurrentEnd();
	core::stringc name;
	reader->readString(name);
	const core::matrix4 local = reader->readMatrix();
	const core::matrix4 globalInversed = reader->readMatrix();
	const s32 parentIndex = reader->readInt();

	scene::ISkinnedMesh::SJoint* parent = 0;
	u32 depth = 0;
	if (parentIndex >= 0 && parentIndex < (s32)list.Joints.size())
	{
		parent = list.Joints[(u32)parentIndex];
		depth = list.Depths[(u32)parentIndex] + 1;
	}
	if (!parent || depth >= MaxJointDepth)
	{
		parent = 0;
		depth = 0;
	}

	scene::ISkinnedMesh::SJoint* joint = mesh->addJoint(parent);
	list.Joints.push_back(joint);
	list.Depths.push_back(depth);
	if (!joint)
		return;
	joint->Name = name;
	joint->LocalMatrix = local;
	joint->GlobalInversedMatrix = globalInversed;
	readJointKeys(reader, mesh, joint, end);
}

void readAnimationRange(CDravelDeserializer* reader, scene::CSkinnedMeshRanges* ranges)
{
	core::stringc name;
	reader->readString(name);
	scene::SAnimationRange* range = ranges->addRange(name.c_str(), 0.f, 0.f);
	range->FirstFrame = reader->readFloat();
	range->LastFrame = reader->readFloat();
	range->Speed = reader->readFloat();
}

//! Removes the items for which keep is false, keeping the order of the rest, in one
//! pass: a document may hold millions of them, too many to erase one at a time.
template <class T, class TKeep>
void keepOnly(core::array<T>& items, TKeep keep)
{
	u32 kept = 0;
	for (u32 i = 0; i < items.size(); ++i)
	{
		if (!keep(items[i]))
			continue;
		if (kept != i)
			items[kept] = items[i];
		++kept;
	}
	items.set_used(kept);
}

//! The key values the engine compares when it thins out keys.
const core::vector3df& keyValue(const scene::ISkinnedMesh::SPositionKey& key)
{
	return key.position;
}
const core::vector3df& keyValue(const scene::ISkinnedMesh::SScaleKey& key)
{
	return key.scale;
}
const core::quaternion& keyValue(const scene::ISkinnedMesh::SRotationKey& key)
{
	return key.rotation;
}

//! Thins out keys the way the engine's finalize step does, but in linear time: the
//! middle one of three consecutive keys with equal values goes, then every key whose
//! frame is not above the frame of the key kept before it, then once more the middle
//! of equal threes. finalize then finds nothing left to remove; it removes one key at a
//! time, which takes seconds for a hundred thousand keys and grows with the square.
template <class TKey>
void thinOutKeys(core::array<TKey>& keys)
{
	const auto dropEqualMiddles = [&keys]()
	{
		u32 kept = 0;
		for (u32 i = 0; i < keys.size(); ++i)
		{
			if (kept >= 2 && keyValue(keys[kept - 2]) == keyValue(keys[kept - 1]) &&
			    keyValue(keys[kept - 1]) == keyValue(keys[i]))
				--kept;
			keys[kept++] = keys[i];
		}
		keys.set_used(kept);
	};
	dropEqualMiddles();
	u32 kept = 0;
	for (u32 i = 0; i < keys.size(); ++i)
		if (kept == 0 || !(keys[kept - 1].frame >= keys[i].frame))
			keys[kept++] = keys[i];
	keys.set_used(kept);
	dropEqualMiddles();
}

void thinOutAllKeys(scene::ISkinnedMesh* mesh)
{
	core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
	{
		thinOutKeys(joints[j]->PositionKeys);
		thinOutKeys(joints[j]->ScaleKeys);
		thinOutKeys(joints[j]->RotationKeys);
	}
}

//! The engine's skinning step indexes buffers by the joints' attached buffer numbers
//! without checking them: numbers that name no buffer are removed.
void dropInvalidAttachments(scene::ISkinnedMesh* mesh)
{
	const u32 bufferCount = mesh->getMeshBuffers().size();
	core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
		keepOnly(joints[j]->AttachedMeshes,
		         [bufferCount](u32 buffer) { return buffer < bufferCount; });
}

//! The engine's finalize step resets a weight that names a missing buffer or vertex to
//! buffer 0, vertex 0, and then reads that vertex without checking it. A weight whose
//! own target is missing is therefore kept only when buffer 0 has a vertex 0; otherwise
//! it is removed, so that neither finalize nor skinning reads a vertex that is not there.
void dropUnrepairableWeights(scene::ISkinnedMesh* mesh)
{
	const core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	if (!buffers.empty() && buffers[0]->getVertexCount() > 0)
		return;
	core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
		keepOnly(joints[j]->Weights,
		         [&buffers](const scene::ISkinnedMesh::SWeight& weight)
		         {
			         return weight.buffer_id < buffers.size() &&
			                weight.vertex_id < buffers[weight.buffer_id]->getVertexCount();
		         });
}
} // namespace

scene::SMesh* CDravelDeserializer::readStaticMesh()
{
	const long end = CurrentEnd;
	scene::SMesh* mesh = new scene::SMesh();
	mesh->BoundingBox = readBox();

	while (!isAtEnd() && getPos() < end)
	{
		const u16 tag = readTag();
		const long recordEnd = CurrentEnd;
		if (tag == EDRT_MESH_BUFFER)
		{
			scene::IMeshBuffer* buffer = readMeshBuffer();
			if (buffer)
			{
				mesh->addMeshBuffer(buffer);
				buffer->drop();
			}
		}
		seek(recordEnd);
	}
	return mesh;
}

scene::IMeshBuffer* CDravelDeserializer::readMeshBuffer()
{
	const long end = CurrentEnd;
	const core::aabbox3df box = readBox();
	video::SMaterial material;
	core::array<u16> indices;
	bool indicesRead = false;
	scene::SMeshBuffer* standard = 0;
	scene::SMeshBufferLightMap* twoCoords = 0;
	scene::SMeshBufferTangents* tangents = 0;

	while (!isAtEnd() && getPos() < end)
	{
		const u16 tag = readTag();
		const long recordEnd = CurrentEnd;
		switch (tag)
		{
		case EDRT_MATERIAL:
			material = readMaterial();
			break;
		case EDRT_INDICES:
			if (!indicesRead)
				readRecordBlock(this, indices);
			indicesRead = true;
			break;
		case EDRT_VERTICES:
			readVertexRecord(this, standard);
			break;
		case EDRT_VERTICES_2TCOORDS:
			readVertexRecord(this, twoCoords);
			break;
		case EDRT_VERTICES_TANGENTS:
			readVertexRecord(this, tangents);
			break;
		default:
			break;
		}
		seek(recordEnd);
	}

	// Only the first vertex kind present (standard, two coordinates, tangents) is kept.
	scene::IMeshBuffer* result = 0;
	if (standard)
		result = finishBuffer(standard, indices, material, box);
	else if (twoCoords)
		result = finishBuffer(twoCoords, indices, material, box);
	else if (tangents)
		result = finishBuffer(tangents, indices, material, box);
	releaseUnlessResult(standard, result);
	releaseUnlessResult(twoCoords, result);
	releaseUnlessResult(tangents, result);
	return result;
}

scene::ISkinnedMesh* CDravelDeserializer::readSkinnedMesh(s32 size)
{
	scene::ISceneManager* smgr = Device ? Device->getSceneManager() : 0;
	if (!smgr)
		return 0;

	scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
	scene::CSkinnedMeshRanges* ranges = scene::CSkinnedMeshRanges::getForMesh(mesh);
	const long end = getPos() + size;

	readInt();
	mesh->setAnimationSpeed(readFloat());

	SJointList joints;
	while (!isAtEnd() && getPos() < end)
	{
		const u16 tag = readTag();
		const long recordEnd = CurrentEnd;
		switch (tag)
		{
		case EDRT_MESH_BUFFER:
			readSkinnedMeshBuffer(mesh);
			break;
		case EDRT_JOINT:
			readJoint(this, mesh, joints);
			break;
		case EDRT_ANIMATION_RANGE:
			readAnimationRange(this, ranges);
			break;
		default:
			break;
		}
		seek(recordEnd);
	}

	dropInvalidAttachments(mesh);
	dropUnrepairableWeights(mesh);
	thinOutAllKeys(mesh);

	// finalize recomputes the buffer boxes from the vertices; the stored boxes are kept.
	core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	core::array<core::aabbox3df> storedBoxes;
	storedBoxes.reallocate(buffers.size());
	for (u32 i = 0; i < buffers.size(); ++i)
		storedBoxes.push_back(buffers[i]->getBoundingBox());

	mesh->finalize();

	for (u32 i = 0; i < buffers.size() && i < storedBoxes.size(); ++i)
		buffers[i]->setBoundingBox(storedBoxes[i]);
	if (!storedBoxes.empty())
	{
		core::aabbox3df box = storedBoxes[0];
		for (u32 i = 1; i < storedBoxes.size(); ++i)
			box.addInternalBox(storedBoxes[i]);
		mesh->setBoundingBox(box);
	}
	return mesh;
}

void CDravelDeserializer::readSkinnedMeshBuffer(scene::ISkinnedMesh* mesh)
{
	if (!mesh)
		return;
	const long end = CurrentEnd;
	const core::aabbox3df box = readBox();
	video::SMaterial material;
	scene::SSkinMeshBuffer* buffer = 0;

	while (!isAtEnd() && getPos() < end)
	{
		const u16 tag = readTag();
		const long recordEnd = CurrentEnd;
		switch (tag)
		{
		case EDRT_MATERIAL:
			material = readMaterial();
			break;
		case EDRT_INDICES:
			if (!buffer)
				buffer = mesh->addMeshBuffer();
			if (buffer && buffer->Indices.empty())
				readRecordBlock(this, buffer->Indices);
			break;
		case EDRT_VERTICES:
			if (!buffer)
				buffer = mesh->addMeshBuffer();
			if (buffer)
			{
				buffer->VertexType = video::EVT_STANDARD;
				readRecordBlock(this, buffer->Vertices_Standard);
			}
			break;
		case EDRT_VERTICES_2TCOORDS:
			if (!buffer)
				buffer = mesh->addMeshBuffer();
			if (buffer)
			{
				buffer->VertexType = video::EVT_2TCOORDS;
				readRecordBlock(this, buffer->Vertices_2TCoords);
			}
			break;
		case EDRT_VERTICES_TANGENTS:
			if (!buffer)
				buffer = mesh->addMeshBuffer();
			if (buffer)
			{
				buffer->VertexType = video::EVT_TANGENTS;
				readRecordBlock(this, buffer->Vertices_Tangents);
			}
			break;
		default:
			break;
		}
		seek(recordEnd);
	}

	if (!buffer)
		return;
	dropInvalidTriangles(buffer->Indices, buffer->getVertexCount());
	buffer->Material = material;
	buffer->setBoundingBox(box);
}
