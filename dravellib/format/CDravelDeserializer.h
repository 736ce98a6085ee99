#pragma once

#include <cstring>
#include <irrlicht.h>
#include <set>
#include <string>

namespace irr
{
namespace sound
{
class ISoundEngine;
}
} // namespace irr

//! The single reader of the chunked document format: little-endian primitives, record
//! framing (u16 tag, u32 payload size, payload) and reference reads.
//!
//! Never crashes, hangs or allocates without bound on any input: a short read leaves a
//! primitive at zero, string and block lengths are checked against the bytes left.
//!
//! The reader keeps its own position and reads the file ahead in large blocks, so that
//! the many small reads of a document cost no call into the file each; reads at least a
//! block long go straight to the file. It reads the file only after seeking it to the
//! position it wants, so others may move the file's position in between (getFile).
//!
//! Implementation is split by subject:
//!   CDravelDeserializer.cpp          primitives, framing, file/texture/mesh references
//!   CDravelDeserializerNodes.cpp     readMaterial, readNodeTree, readNodeRecord, readBehaviourRecord
//!   CDravelDeserializerMeshes.cpp    readStaticMesh, readMeshBuffer, readSkinnedMesh, readSkinnedMeshBuffer
class IDravelSceneNodeFactory;

class CDravelDeserializer : public virtual irr::IReferenceCounted
{
public:
	//! Longest string accepted (100 MiB); a longer one leaves the target unchanged.
	static const irr::u32 MaxStringLength = 104857600u;

	//! Grabs every non-null argument.
	CDravelDeserializer(irr::io::IReadFile* file, irr::IrrlichtDevice* device,
	                    irr::sound::ISoundEngine* soundEngine);
	~CDravelDeserializer() override;

	// --- framing -------------------------------------------------------------------
	//! Reads the magic ("drvl" or "drvL"), the 4-byte version and 4 ignored bytes.
	bool readHeader(char version[4]);
	//! Reads a record header; at the end of the data returns tag 0, size 0.
	irr::u16 readTag();
	void skipToRecordEnd();
	void pushBackTag();
	bool isAtEnd() const
	{
		reclaimFile();
		return !File || Pos >= Size;
	}
	void rewind();

	irr::u32 getCurrentSize() const { return CurrentSize; }
	long getCurrentEnd() const { return CurrentEnd; }
	long getPos() const
	{
		reclaimFile();
		return File ? Pos : 0;
	}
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
	irr::s32 readBytes(void* buffer, irr::u32 count)
	{
		// Bytes lying wholly in the read-ahead are copied from there without a call.
		const long offset = Pos - ReadAheadStart;
		if (!FileLent && count > 0 && offset >= 0 && (irr::u64)offset + count <= ReadAheadFill)
		{
			memcpy(buffer, ReadAhead + offset, count);
			Pos += (long)count;
			return (irr::s32)count;
		}
		return readBytesSlowly(static_cast<irr::u8*>(buffer), count);
	}
	//! Replaces target with the stored text, cut at the first zero byte. Returns false
	//! (target unchanged, text not consumed) for a length over MaxStringLength or one
	//! that cannot be allocated.
	bool readString(irr::core::stringc& target);
	//! The same into a standard string, which holds short texts without an allocation.
	bool readString(std::string& target);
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
	void readNodeRecord(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr,
	                    irr::s32 depth);
	void readBehaviourRecord(irr::scene::ISceneNode* node, irr::scene::ISceneManager* smgr);

	//! New static mesh with one reference for the caller; never null.
	irr::scene::SMesh* readStaticMesh();
	//! New mesh buffer with one reference for the caller, or null.
	irr::scene::IMeshBuffer* readMeshBuffer();
	//! New, finalised skinned mesh with one reference for the caller.
	irr::scene::ISkinnedMesh* readSkinnedMesh(irr::s32 size);
	void readSkinnedMeshBuffer(irr::scene::ISkinnedMesh* mesh);

	// --- context -------------------------------------------------------------------
	//! The file being read, standing at the reader's position, for reading a part of it
	//! through another read file. The reader's next operation continues from wherever
	//! the file then stands, as if the reader had moved there itself.
	irr::io::IReadFile* getFile() const;
	irr::IrrlichtDevice* getDevice() const { return Device; }
	irr::sound::ISoundEngine* getSoundEngine() const { return SoundEngine; }
	//! Always null in the player; handed to every node constructor.
	void* getEditorHook() const { return EditorHook; }

private:
	//! Bytes read ahead at once; reads of at least this many bytes bypass the read-ahead.
	static const irr::u32 ReadAheadSize = 262144u;

	//! Takes the position back from the file after it was handed out by getFile.
	void reclaimFile() const
	{
		if (FileLent)
			takePositionFromFile();
	}
	void takePositionFromFile() const;
	//! Logs a texture name that nothing provides, once per name and reader.
	void reportMissingTexture(const irr::core::stringc& name);
	//! Moves the file to the reader's position unless it stands there already.
	bool placeFile();
	//! Fills the read-ahead from the position; false when the file gave no byte.
	bool fillReadAhead();
	//! The part of readBytes that does not find all bytes in the read-ahead (or finds the
	//! file lent out).
	irr::s32 readBytesSlowly(irr::u8* target, irr::u32 count);
	//! Reads a stored text and hands it, cut at its first zero byte, to
	//! assign(text, length); see readString.
	template <class TAssign>
	bool readStoredText(TAssign assign);
	//! readNodeRecord with the node factory of smgr found already.
	void readNodeRecord(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr,
	                    IDravelSceneNodeFactory* factory, irr::s32 depth);

	irr::io::IReadFile* File;
	//! The file's size when the reader was created.
	long Size;
	//! The position of the next byte to read.
	mutable long Pos;
	//! Where the file stands, or -1 when that is not known.
	mutable long FilePos;
	//! Set while the file is out through getFile.
	mutable bool FileLent;
	//! Bytes of the file from ReadAheadStart on; ReadAheadFill of them are valid.
	irr::u8* ReadAhead;
	irr::u32 ReadAheadCapacity;
	long ReadAheadStart;
	irr::u32 ReadAheadFill;
	irr::IrrlichtDevice* Device;
	irr::sound::ISoundEngine* SoundEngine;
	void* EditorHook;
	irr::u32 CurrentSize;
	long CurrentEnd;
	//! Position of the record header read last, where pushBackTag returns to.
	long TagStart;
	//! Names of textures reported missing.
	std::set<std::string> MissingTextures;
};
