#pragma once

#include <irrlicht.h>
#include <unordered_map>
#include <vector>

class CDravelDeserializer;
class CDravelDocument;

//! One behaviour record: its type id and the bytes after it, as stored.
struct SBehaviourRecord
{
	irr::s32 TypeId = 0;
	std::vector<irr::u8> Payload;
};

//! One node record as the document stores it, together with the node the loader built
//! from it, if any.
struct SNodeRecord
{
	irr::u32 TypeCode = 0;
	irr::s32 Id = -1;
	irr::core::stringc Name;
	irr::core::vector3df Position;
	irr::core::vector3df Rotation;
	irr::core::vector3df Scale;
	bool Visible = true;
	irr::u32 Culling = 0;
	//! The header's bytes as stored (type code to culling), at most up to the record's end.
	std::vector<irr::u8> Header;
	//! True when the record holds a payload record (tag 10).
	bool HasPayload = false;
	//! The bytes of the first payload record.
	std::vector<irr::u8> Payload;
	//! The node the loader built from this record; null when its type has no class or
	//! nothing was built.
	irr::scene::ISceneNode* Node = 0;
	//! The bytes of each material record, in file order.
	std::vector<std::vector<irr::u8>> Materials;
	//! True when the record holds a metadata record (tag 31).
	bool HasMetaData = false;
	//! The bytes of the first metadata record (the loader reads no other).
	std::vector<irr::u8> MetaData;
	//! Every behaviour record in file order, also those whose id has no class and those
	//! the loader could not attach.
	std::vector<SBehaviourRecord> Behaviours;
	//! Child records in file order, whatever node the loader attached them to.
	std::vector<SNodeRecord> Children;
};

//! A record inside a scene record that is not a node tree, kept as stored: the panorama
//! values and texture reference (tags 1002, 1005, 1006).
struct SStoredRecord
{
	irr::u16 Tag = 0;
	std::vector<irr::u8> Bytes;
};

//! What the walk finds in one scene record.
struct SSceneRecords
{
	//! The root records (tag 9 directly inside a node tree), in file order.
	std::vector<SNodeRecord> Roots;
	//! Panoramas only: the records of tags 1002, 1005 and 1006 in file order.
	std::vector<SStoredRecord> PanoramaRecords;
};

//! Walks the raw node records of a loaded document a second time, so that records whose
//! type has no class are listed with their header fields and children although the
//! loader built nothing for them.
//!
//! Each record is matched to the node the loader built from it by following the
//! loader's order of creation: a built node is the next child of the node its record's
//! parent attached to. A record is matched only when type code and id agree, so a walk
//! that disagrees with the loader on a damaged document leaves records unmatched rather
//! than pairing them wrongly.
class CNodeRecordWalker
{
public:
	//! The records of each scene the document loaded, in the document's scene order. The
	//! file is the one the document was loaded from; it is read from its start.
	static std::vector<SSceneRecords> walk(irr::io::IReadFile* file, CDravelDocument* document,
	                                       irr::IrrlichtDevice* device);

private:
	explicit CNodeRecordWalker(CDravelDeserializer* reader);

	void walkDocumentRecord(CDravelDocument* document, std::vector<SSceneRecords>& scenes);
	void walkSceneRecord(irr::scene::ISceneNode* root, bool panorama, SSceneRecords& out);
	void walkNodeRecord(irr::scene::ISceneNode* parent, irr::s32 depth, SNodeRecord& out);
	//! Keeps the bytes of the header just read, from start, at most up to end.
	void keepHeaderBytes(long start, long end, SNodeRecord& out);
	//! The rest of the current record, at most up to the end of the data.
	void readRestOfRecord(std::vector<irr::u8>& out);
	//! The node the loader built for a record of this type and id under parent, or null.
	irr::scene::ISceneNode* takeBuiltChild(irr::scene::ISceneNode* parent, irr::u32 typeCode,
	                                       irr::s32 id);

	CDravelDeserializer* Reader;
	//! Per parent node, its first child not yet matched to a record (children are kept
	//! in creation order).
	std::unordered_map<irr::scene::ISceneNode*,
	                   irr::core::list<irr::scene::ISceneNode*>::ConstIterator>
	    Cursors;
};
