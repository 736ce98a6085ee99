#include "CNodeRecordWalker.h"

#include "document/CDravelDocument.h"
#include "document/CDravelScene.h"
#include "format/CDravelDeserializer.h"
#include "format/DravelFormat.h"
#include "nodes/CDravelNodeFactory.h"

using namespace irr;

namespace
{
using namespace DravelFormat;
} // namespace

CNodeRecordWalker::CNodeRecordWalker(CDravelDeserializer* reader) : Reader(reader) {}

std::vector<SSceneRecords> CNodeRecordWalker::walk(io::IReadFile* file, CDravelDocument* document,
                                                   IrrlichtDevice* device)
{
	std::vector<SSceneRecords> scenes(document->getSceneCount());
	file->seek(0);
	// Records are kept as stored bytes; nothing read here resolves through the device.
	CDravelDeserializer* reader = new CDravelDeserializer(file, device, 0);
	char version[4];
	if (reader->readHeader(version) && reader->readTag() == EDRT_DOCUMENT)
	{
		CNodeRecordWalker walker(reader);
		walker.walkDocumentRecord(document, scenes);
	}
	reader->drop();
	return scenes;
}

void CNodeRecordWalker::walkDocumentRecord(CDravelDocument* document,
                                           std::vector<SSceneRecords>& scenes)
{
	// Scene records of a type without a class were skipped by the loader and hold no
	// scene, so only types 0 and 1 count towards the scene index.
	const long end = Reader->getCurrentEnd();
	u32 sceneIndex = 0;
	while (!Reader->isAtEnd() && Reader->getPos() < end && sceneIndex < scenes.size())
	{
		if (Reader->readTag() != EDRT_SCENE)
		{
			Reader->skipToRecordEnd();
			continue;
		}
		const s32 type = Reader->readInt();
		if (type != 0 && type != 1)
		{
			Reader->skipToRecordEnd();
			continue;
		}
		CDravelScene* scene = document->getScene((s32)sceneIndex);
		scene::ISceneManager* smgr = scene ? scene->getSceneManager() : 0;
		walkSceneRecord(smgr ? smgr->getRootSceneNode() : 0, type == 1, scenes[sceneIndex]);
		++sceneIndex;
	}
}

void CNodeRecordWalker::walkSceneRecord(scene::ISceneNode* root, bool panorama, SSceneRecords& out)
{
	const long end = Reader->getCurrentEnd();
	// The name record comes first and is read field by field, as the loader does.
	if (Reader->readTag() == EDRT_SCENE_NAME)
	{
		core::stringc name;
		Reader->readString(name);
		Reader->readColor();
	}
	else
		Reader->pushBackTag();

	while (!Reader->isAtEnd() && Reader->getPos() < end)
	{
		const u16 tag = Reader->readTag();
		if (panorama && (tag == EDRT_PANORAMA_RESOLUTION || tag == EDRT_PANORAMA_SETTINGS ||
		                 tag == EDRT_PANORAMA_TEXTURE))
		{
			out.PanoramaRecords.push_back(SStoredRecord{tag, {}});
			readRestOfRecord(out.PanoramaRecords.back().Bytes);
		}
		if (tag != EDRT_NODE_TREE)
		{
			Reader->skipToRecordEnd();
			continue;
		}
		const long treeEnd = Reader->getCurrentEnd();
		while (!Reader->isAtEnd() && Reader->getPos() < treeEnd)
		{
			if (Reader->readTag() == EDRT_NODE_RECORD)
			{
				out.Roots.emplace_back();
				walkNodeRecord(root, 0, out.Roots.back());
			}
			else
				Reader->skipToRecordEnd();
		}
	}
}

void CNodeRecordWalker::walkNodeRecord(scene::ISceneNode* parent, s32 depth, SNodeRecord& out)
{
	const long end = Reader->getCurrentEnd();
	const long headerStart = Reader->getPos();
	out.TypeCode = Reader->readUInt();
	out.Id = Reader->readInt();
	Reader->readString(out.Name);
	out.Position = Reader->readVector3();
	out.Rotation = Reader->readVector3();
	out.Scale = Reader->readVector3();
	out.Visible = Reader->readBool();
	out.Culling = Reader->readUInt();
	keepHeaderBytes(headerStart, end, out);

	const bool creatable = CDravelNodeFactory::canCreate(out.TypeCode);
	while (!Reader->isAtEnd() && Reader->getPos() < end)
	{
		const u16 tag = Reader->readTag();
		if (tag == EDRT_NODE_RECORD && depth < CDravelNodeFactory::MaxNodeDepth)
		{
			// Like the loader: children attach to the node built so far, or else to the
			// node this record's parent attached to. The child's walk ends at its end.
			out.Children.emplace_back();
			walkNodeRecord(out.Node ? out.Node : parent, depth + 1, out.Children.back());
			continue;
		}
		if (tag == EDRT_NODE_PAYLOAD)
		{
			if (!out.HasPayload)
				readRestOfRecord(out.Payload);
			out.HasPayload = true;
			if (creatable)
			{
				if (scene::ISceneNode* node = takeBuiltChild(parent, out.TypeCode, out.Id))
					out.Node = node;
			}
		}
		else if (tag == EDRT_MATERIAL)
		{
			out.Materials.emplace_back();
			readRestOfRecord(out.Materials.back());
		}
		else if (tag == EDRT_METADATA && !out.HasMetaData)
		{
			out.HasMetaData = true;
			readRestOfRecord(out.MetaData);
		}
		else if (tag == EDRT_BEHAVIOUR)
		{
			// The type id, then the payload; a record too short for an id gives the bytes
			// it holds, zero-padded, and no payload.
			out.Behaviours.emplace_back();
			SBehaviourRecord& behaviour = out.Behaviours.back();
			std::vector<u8> bytes;
			readRestOfRecord(bytes);
			u32 id = 0;
			for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
				id |= (u32)bytes[i] << (8 * i);
			behaviour.TypeId = (s32)id;
			if (bytes.size() > 4)
				behaviour.Payload.assign(bytes.begin() + 4, bytes.end());
		}
		// Records nested deeper than the loader reads are skipped unlisted, as there.
		Reader->skipToRecordEnd();
	}
}

void CNodeRecordWalker::keepHeaderBytes(long start, long end, SNodeRecord& out)
{
	// Read again as stored; the fields were read as the loader reads them.
	const long headerEnd = Reader->getPos();
	const long last = core::min_(core::min_(headerEnd, end), Reader->getSize());
	if (last <= start)
		return;
	out.Header.resize((size_t)(last - start));
	Reader->seek(start);
	out.Header.resize((size_t)Reader->readBytes(out.Header.data(), (u32)out.Header.size()));
	Reader->seek(headerEnd);
}

void CNodeRecordWalker::readRestOfRecord(std::vector<u8>& out)
{
	// Bounded by the data, whatever size the record claims.
	const long end = core::min_(Reader->getCurrentEnd(), Reader->getSize());
	const long count = end - Reader->getPos();
	if (count <= 0)
		return;
	out.resize((size_t)count);
	out.resize((size_t)Reader->readBytes(out.data(), (u32)count));
}

scene::ISceneNode* CNodeRecordWalker::takeBuiltChild(scene::ISceneNode* parent, u32 typeCode,
                                                     s32 id)
{
	if (!parent)
		return 0;
	const core::list<scene::ISceneNode*>& children = parent->getChildren();
	auto found = Cursors.find(parent);
	if (found == Cursors.end())
		found = Cursors.emplace(parent, children.begin()).first;
	core::list<scene::ISceneNode*>::ConstIterator& next = found->second;
	if (next == children.end())
		return 0;
	scene::ISceneNode* node = *next;
	if (node->getType() != typeCode || node->getID() != id)
		return 0;
	++next;
	return node;
}
