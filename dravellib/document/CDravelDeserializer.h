#pragma once

#include <irrlicht.h>

namespace irr { namespace sound { class ISoundEngine; } }

//! The single reader of the chunked document format: little-endian primitives, record
//! framing (u16 tag, u32 payload size, payload) and reference reads.
//!
//! Never crashes, hangs or allocates without bound on any input: a short read leaves a
//! primitive at zero, string and block lengths are checked against the bytes left.
//!
//! Implementation is split by subject:
//!   CDravelDeserializer.cpp          primitives, framing, file/texture/mesh references
//!   CDravelDeserializerNodes.cpp     readMaterial, readNodeTree, readNodeRecord, readBehaviourRecord
//!   CDravelDeserializerMeshes.cpp    readStaticMesh, readMeshBuffer, readSkinnedMesh, readSkinnedMeshBuffer
class CDravelDeserializer : public virtual irr::IReferenceCounted
{
public:
	//! Longest string accepted (100 MiB); a longer one leaves the target unchanged.
	static const irr::u32 MaxStringLength = 104857600u;

	//! Grabs every non-null argument.
	CDravelDeserializer(irr::io::IReadFile* file, irr::IrrlichtDevice* device,
		irr::sound::ISoundEngine* soundEngine);
	virtual ~CDravelDeserializer();

	// --- framing -------------------------------------------------------------------
	//! Reads the magic ("drvl" or "drvL"), the 4-byte version and 4 ignored bytes.
	bool readHeader(char version[4]);
	//! Reads a record header; at the end of the data returns tag 0, size 0.
	irr::u16 readTag();
	void skipToRecordEnd();
	void pushBackTag();
	bool isAtEnd() const;
	void rewind();

	irr::u32 getCurrentSize() const { return CurrentSize; }
	long getCurrentEnd() const { return CurrentEnd; }
	long getPos() const;
	long getSize() const;
	//! Bytes between the position and the end of the data (0 past the end).
	long getBytesLeft() const;
	bool seek(long absolutePos);

	// --- primitives ----------------------------------------------------------------
	irr::s32 readInt();
	irr::u32 readUInt();
	irr::s16 readShort();
	irr::f32 readFloat();
	irr::u8 readByte();
	bool readBool();
	//! Reads up to count bytes; returns the number read.
	irr::s32 readBytes(void* buffer, irr::u32 count);
	//! Replaces target with the stored text, cut at the first zero byte. Returns false
	//! (target unchanged, text not consumed) for a length over MaxStringLength or one
	//! that cannot be allocated.
	bool readString(irr::core::stringc& target);
	irr::core::stringc readString();
	irr::core::vector2df readVector2();
	irr::core::vector3df readVector3();
	irr::video::SColorf readColorf();
	//! Packed 0xAARRGGBB colour.
	irr::video::SColor readColor();
	//! Stored W X Y Z.
	irr::core::quaternion readQuaternion();
	irr::core::matrix4 readMatrix();
	irr::core::aabbox3df readBox();

	// --- references ----------------------------------------------------------------
	irr::core::stringc readFileReference();
	//! Null for an empty or unresolved reference. The caller grabs what it keeps.
	irr::video::ITexture* readTextureReference();
	//! A mesh of the scene manager's mesh cache under that name, or null; never loads.
	irr::scene::IAnimatedMesh* readMeshReference();

	// --- compound reads (see the files named above) ---------------------------------
	irr::video::SMaterial readMaterial();
	void readNodeTree(irr::scene::ISceneNode* root, irr::scene::ISceneManager* smgr);
	void readNodeRecord(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr, irr::s32 depth);
	void readBehaviourRecord(irr::scene::ISceneNode* node, irr::scene::ISceneManager* smgr);

	//! New static mesh with one reference for the caller; never null.
	irr::scene::SMesh* readStaticMesh();
	//! New mesh buffer with one reference for the caller, or null.
	irr::scene::IMeshBuffer* readMeshBuffer();
	//! New, finalised skinned mesh with one reference for the caller.
	irr::scene::ISkinnedMesh* readSkinnedMesh(irr::s32 size);
	void readSkinnedMeshBuffer(irr::scene::ISkinnedMesh* mesh);

	// --- context -------------------------------------------------------------------
	irr::io::IReadFile* getFile() const { return File; }
	irr::IrrlichtDevice* getDevice() const { return Device; }
	irr::sound::ISoundEngine* getSoundEngine() const { return SoundEngine; }
	//! Always null in the player; handed to every node constructor.
	void* getEditorHook() const { return EditorHook; }

private:
	irr::io::IReadFile* File;
	irr::IrrlichtDevice* Device;
	irr::sound::ISoundEngine* SoundEngine;
	void* EditorHook;
	irr::u32 CurrentSize;
	long CurrentEnd;
	//! Position of the record header read last, where pushBackTag returns to.
	long TagStart;
};
