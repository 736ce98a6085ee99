// Node tree, node records, material records and behaviour record framing.
#include "CDravelDeserializer.h"
#include "DravelFormat.h"
#include "DravelNodeTypes.h"
#include "IDravelBehaviourFactory.h"
#include "IDravelMetaDataCarrier.h"
#include "IDravelSceneNodeFactory.h"
#include "IDravelSerializationSupport.h"

#include <cstring>
#include <string>

using namespace irr;

namespace
{
using namespace DravelFormat;

//! The common fields every node record starts with.
struct SNodeHeader
{
	u32 TypeCode = 0;
	s32 Id = -1;
	//! A standard string holds the usual short names without an allocation.
	std::string Name;
	core::vector3df Position;
	core::vector3df Rotation;
	core::vector3df Scale;
	bool Visible = true;
	u32 AutomaticCulling = 0;
};

SNodeHeader readNodeHeader(CDravelDeserializer* reader)
{
	SNodeHeader header;
	header.TypeCode = reader->readUInt();
	header.Id = reader->readInt();
	reader->readString(header.Name);
	header.Position = reader->readVector3();
	header.Rotation = reader->readVector3();
	header.Scale = reader->readVector3();
	header.Visible = reader->readBool();
	header.AutomaticCulling = reader->readUInt();
	return header;
}

void applyHeader(scene::ISceneNode* node, const SNodeHeader& header)
{
	node->setRotation(header.Rotation);
	node->setScale(header.Scale);
	node->setVisible(header.Visible);
	node->setName(header.Name.c_str());
	node->setAutomaticCulling(header.AutomaticCulling);
}

//! The metadata record's reader of a node, or null when the node keeps no metadata.
IDravelSerializationSupport* findMetaDataPayload(scene::ISceneNode* node)
{
	IDravelMetaDataCarrier* carrier = dynamic_cast<IDravelMetaDataCarrier*>(node);
	return carrier ? carrier->getMetaDataPayload() : 0;
}

//! Material type numbers are kept as stored; a negative number names no material
//! type at all and becomes solid.
video::E_MATERIAL_TYPE toMaterialType(s32 value)
{
	return value < 0 ? video::EMT_SOLID : static_cast<video::E_MATERIAL_TYPE>(value);
}

//! Material record: type, four packed colours, three floats and nine flag bytes, then
//! per texture layer a texture reference followed by three flags and the wrap value.
const u32 MaterialHeadBytes = 41;
const u32 LayerTailBytes = 5;

//! The little-endian value stored at offset in bytes.
template <class T>
T takeValue(const u8* bytes, u32 offset)
{
	T value;
	memcpy(&value, bytes + offset, sizeof(value));
	return value;
}

//! The wrap value is stored as 16 bits; the engine keeps four bits per direction.
u8 toWrapMode(s16 value)
{
	return static_cast<u8>(value & 0x0F);
}
} // namespace

video::SMaterial CDravelDeserializer::readMaterial()
{
	// The fixed head is read in one go and taken apart; a record cut short leaves the
	// missing fields zero, as the single reads would.
	u8 head[MaterialHeadBytes];
	memset(head, 0, sizeof(head));
	readBytes(head, sizeof(head));

	video::SMaterial material;
	material.MaterialType = toMaterialType(takeValue<s32>(head, 0));
	material.AmbientColor = video::SColor(takeValue<u32>(head, 4));
	material.DiffuseColor = video::SColor(takeValue<u32>(head, 8));
	material.EmissiveColor = video::SColor(takeValue<u32>(head, 12));
	material.SpecularColor = video::SColor(takeValue<u32>(head, 16));
	material.Shininess = takeValue<f32>(head, 20);
	material.MaterialTypeParam = takeValue<f32>(head, 24);
	material.MaterialTypeParam2 = takeValue<f32>(head, 28);
	material.Wireframe = head[32] != 0;
	material.GouraudShading = head[33] != 0;
	material.Lighting = head[34] != 0;
	material.ZWriteEnable = head[35] != 0;
	material.ZBuffer = head[36];
	material.BackfaceCulling = head[37] != 0;
	material.FrontfaceCulling = head[38] != 0;
	material.FogEnable = head[39] != 0;
	material.NormalizeNormals = head[40] != 0;

	for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer)
	{
		// Materials hold plain texture pointers; the driver's cache owns the textures.
		video::SMaterialLayer& target = material.TextureLayer[layer];
		target.Texture = readTextureReference();
		u8 tail[LayerTailBytes];
		memset(tail, 0, sizeof(tail));
		readBytes(tail, sizeof(tail));
		target.BilinearFilter = tail[0] != 0;
		target.TrilinearFilter = tail[1] != 0;
		target.AnisotropicFilter = tail[2] != 0 ? 0xFF : 0;
		const u8 wrap = toWrapMode(takeValue<s16>(tail, 3));
		target.TextureWrapU = wrap;
		target.TextureWrapV = wrap;
	}
	return material;
}

void CDravelDeserializer::readNodeTree(scene::ISceneNode* root, scene::ISceneManager* smgr)
{
	if (!root)
	{
		skipToRecordEnd();
		return;
	}
	// One scene manager, one node factory: looked up once for the whole tree.
	IDravelSceneNodeFactory* factory = IDravelSceneNodeFactory::find(smgr);
	const long end = CurrentEnd;
	while (!isAtEnd() && getPos() < end)
	{
		if (readTag() == EDRT_NODE_RECORD)
			readNodeRecord(root, smgr, factory, 0);
		else
			skipToRecordEnd();
	}
}

void CDravelDeserializer::readNodeRecord(scene::ISceneNode* parent, scene::ISceneManager* smgr,
                                         s32 depth)
{
	readNodeRecord(parent, smgr, IDravelSceneNodeFactory::find(smgr), depth);
}

void CDravelDeserializer::readNodeRecord(scene::ISceneNode* parent, scene::ISceneManager* smgr,
                                         IDravelSceneNodeFactory* factory, s32 depth)
{
	if (!parent || depth > DravelFormat::MaxNodeDepth)
	{
		skipToRecordEnd();
		return;
	}
	const long end = CurrentEnd;
	const SNodeHeader header = readNodeHeader(this);

	// The root already exists: only its name, visibility and culling come from the record.
	if (depth == 0)
	{
		parent->setVisible(header.Visible);
		parent->setName(header.Name.c_str());
		parent->setAutomaticCulling(header.AutomaticCulling);
	}

	scene::ISceneNode* lastNode = 0;
	u32 materialIndex = 0;
	// The node created last takes the next metadata record; its reader is looked up only
	// when such a record comes, as most nodes have none.
	bool metaDataOpen = false;

	while (!isAtEnd() && getPos() < end)
	{
		switch (readTag())
		{
		case EDRT_NODE_RECORD:
			readNodeRecord(lastNode ? lastNode : parent, smgr, factory, depth + 1);
			break;

		case EDRT_NODE_PAYLOAD:
		{
			scene::ISceneNode* node =
			    factory ? factory->createDravelNode(header.TypeCode, this, parent, smgr, header.Id,
			                                        header.Position)
			            : 0;
			if (!node)
			{
				// The root record carries the scene's ambient light in place of a payload.
				if (depth == 0 && smgr)
					smgr->setAmbientLight(readColorf());
				skipToRecordEnd();
				break;
			}
			applyHeader(node, header);
			if (IDravelSerializationSupport* payload = DravelNodeType::getPayload(node))
				payload->readPayload(this);
			// Nodes join their parent on construction; adding them again would search
			// the parent's whole child list, which makes wide trees quadratic.
			if (node->getParent() != parent)
				parent->addChild(node);
			lastNode = node;
			metaDataOpen = true;
			node->drop();
			break;
		}

		case EDRT_MATERIAL:
		{
			const video::SMaterial material = readMaterial();
			if (lastNode && materialIndex < lastNode->getMaterialCount())
				lastNode->getMaterial(materialIndex) = material;
			++materialIndex;
			break;
		}

		case EDRT_BEHAVIOUR:
			readBehaviourRecord(lastNode, smgr);
			break;

		case EDRT_METADATA:
		{
			IDravelSerializationSupport* metaData =
			    metaDataOpen ? findMetaDataPayload(lastNode) : 0;
			metaDataOpen = false;
			if (metaData)
				metaData->readPayload(this);
			else
				skipToRecordEnd();
			break;
		}

		default:
			skipToRecordEnd();
			break;
		}
	}
}

void CDravelDeserializer::readBehaviourRecord(scene::ISceneNode* node, scene::ISceneManager* smgr)
{
	if (!node)
	{
		skipToRecordEnd();
		return;
	}
	const s32 typeId = readInt();
	gui::ICursorControl* cursor = Device ? Device->getCursorControl() : 0;
	const u32 now = Device && Device->getTimer() ? Device->getTimer()->getTime() : 0;
	IDravelSerializationSupport* payload = 0;
	scene::ISceneNodeAnimator* behaviour =
	    IDravelBehaviourFactory::createFromRegistered(typeId, smgr, cursor, now, payload);
	if (!behaviour)
	{
		skipToRecordEnd();
		return;
	}
	if (payload)
		payload->readPayload(this);
	node->addAnimator(behaviour);
	behaviour->drop();
}
