#pragma once

#include "DravelFormat.h"

#include <irrlicht.h>
#include <string>
#include <vector>

//! The document writer: the write direction of CDravelDeserializer. Builds the document
//! in memory; a record's size is filled in when it closes. Used by tools, tests and the
//! demo; the player never writes.
//!
//! Implementation is split by subject:
//!   CDravelSerializer.cpp            primitives, framing, saving
//!   CDravelSerializerNodes.cpp       writeMaterial, writeNodeTree, writeNodeRecord, writeBehaviourRecord
//!   CDravelSerializerMeshes.cpp      writeStaticMesh, writeMeshBuffer, writeSkinnedMesh
class CDravelSerializer : public virtual irr::IReferenceCounted
{
public:
	CDravelSerializer();
	~CDravelSerializer() override;

	// --- framing -------------------------------------------------------------------
	//! Writes magic, version and 4 reserved zero bytes.
	void writeHeader(const char magic[4] = DravelFormat::Magic,
	                 const char version[4] = DravelFormat::CurrentVersion);
	//! Opens a record: writes the tag and a size placeholder.
	void beginRecord(irr::u16 tag);
	//! Closes the innermost open record and fills in its payload size.
	void endRecord();
	//! A whole record whose payload is the given bytes.
	void writeRecord(irr::u16 tag, const void* payload, irr::u32 size);
	size_t getOpenRecordCount() const { return Open.size(); }

	// --- primitives ----------------------------------------------------------------
	void writeInt(irr::s32 v);
	void writeUInt(irr::u32 v);
	void writeShort(irr::s16 v);
	void writeU16(irr::u16 v);
	void writeFloat(irr::f32 v);
	void writeByte(irr::u8 v);
	void writeBool(bool v);
	void writeBytes(const void* data, size_t count);
	void writeString(const char* text);
	void writeString(const irr::core::stringc& text);
	void writeVector2(const irr::core::vector2df& v);
	void writeVector3(const irr::core::vector3df& v);
	void writeColorf(const irr::video::SColorf& c);
	void writeColor(irr::video::SColor c);
	void writeQuaternion(const irr::core::quaternion& q);
	void writeMatrix(const irr::core::matrix4& m);
	void writeBox(const irr::core::aabbox3df& b);
	//! A texture reference: the texture's name, or the empty string for none.
	void writeTextureReference(irr::video::ITexture* texture);

	// --- compound writes (see the files named above) ----------------------------------
	void writeMaterial(const irr::video::SMaterial& material);
	//! Tag 8 payload holding the record of the root node.
	void writeNodeTree(irr::scene::ISceneNode* root);
	//! One tag 9 record (header included) for node and, recursively, its children.
	void writeNodeRecord(irr::scene::ISceneNode* node, irr::s32 depth);
	void writeBehaviourRecord(irr::scene::ISceneNodeAnimator* behaviour);
	//! Tag 14 payload: box and one tag 15 record per buffer.
	void writeStaticMesh(irr::scene::IMesh* mesh);
	void writeMeshBuffer(irr::scene::IMeshBuffer* buffer);
	//! The skinned mesh layout of an archive entry of kind 4.
	void writeSkinnedMesh(irr::scene::ISkinnedMesh* mesh);

	// --- result --------------------------------------------------------------------
	const std::vector<irr::u8>& getBytes() const { return Bytes; }
	size_t getSize() const { return Bytes.size(); }
	bool saveToFile(const std::string& path) const;

private:
	std::vector<irr::u8> Bytes;
	std::vector<size_t> Open;
};
