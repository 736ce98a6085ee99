// Node tree, node records, material records and behaviour record framing.
#include "CDravelDeserializer.h"
#include "CDravelNodeFactory.h"
#include "CDravelMetaDataContainer.h"
#include "CDravelBehaviourFactory.h"
#include "IDravelSerializationSupport.h"

using namespace irr;

namespace
{
	const u16 TagNodeRecord = 9;
	const u16 TagNodePayload = 10;
	const u16 TagMaterial = 11;
	const u16 TagBehaviour = 25;
	const u16 TagMetaData = 31;

	//! The common fields every node record starts with.
	struct SNodeHeader
	{
		u32 TypeCode = 0;
		s32 Id = -1;
		core::stringc Name;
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
		node->setName(header.Name);
		node->setAutomaticCulling(header.AutomaticCulling);
	}

	//! Material type numbers are kept as stored; a negative number names no material
	//! type at all and becomes solid.
	video::E_MATERIAL_TYPE toMaterialType(s32 value)
	{
		return value < 0 ? video::EMT_SOLID : static_cast<video::E_MATERIAL_TYPE>(value);
	}

	//! The wrap value is stored as 16 bits; the engine keeps four bits per direction.
	u8 toWrapMode(s16 value)
	{
		return static_cast<u8>(value & 0x0F);
	}
}

video::SMaterial CDravelDeserializer::readMaterial()
{
	video::SMaterial material;
	material.MaterialType = toMaterialType(readInt());
	material.AmbientColor = readColor();
	material.DiffuseColor = readColor();
	material.EmissiveColor = readColor();
	material.SpecularColor = readColor();
	material.Shininess = readFloat();
	material.MaterialTypeParam = readFloat();
	material.MaterialTypeParam2 = readFloat();
	material.Wireframe = readBool();
	material.GouraudShading = readBool();
	material.Lighting = readBool();
	material.ZWriteEnable = readBool();
	material.ZBuffer = readByte();
	material.BackfaceCulling = readBool();
	material.FrontfaceCulling = readBool();
	material.FogEnable = readBool();
	material.NormalizeNormals = readBool();

	for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer)
	{
		// Materials hold plain texture pointers; the driver's cache owns the textures.
		video::SMaterialLayer& target = material.TextureLayer[layer];
		target.Texture = readTextureReference();
		target.BilinearFilter = readBool();
		target.TrilinearFilter = readBool();
		target.AnisotropicFilter = readBool() ? 0xFF : 0;
		const u8 wrap = toWrapMode(readShort());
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
	const long end = CurrentEnd;
	while (!isAtEnd() && getPos() < end)
	{
		if (readTag() == TagNodeRecord)
			readNodeRecord(root, smgr, 0);
		else
			skipToRecordEnd();
	}
}

void CDravelDeserializer::readNodeRecord(scene::ISceneNode* parent, scene::ISceneManager* smgr, s32 depth)
{
	if (!parent || depth > CDravelNodeFactory::MaxNodeDepth)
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
		parent->setName(header.Name);
		parent->setAutomaticCulling(header.AutomaticCulling);
	}

	scene::ISceneNode* lastNode = 0;
	u32 materialIndex = 0;
	CDravelMetaDataContainer* metaData = 0;

	while (!isAtEnd() && getPos() < end)
	{
		switch (readTag())
		{
		case TagNodeRecord:
			readNodeRecord(lastNode ? lastNode : parent, smgr, depth + 1);
			break;

		case TagNodePayload:
		{
			scene::ISceneNode* node = CDravelNodeFactory::createNode(header.TypeCode, this, parent, smgr,
				header.Id, header.Position);
			if (!node)
			{
				// The root record carries the scene's ambient light in place of a payload.
				if (depth == 0 && smgr)
					smgr->setAmbientLight(readColorf());
				skipToRecordEnd();
				break;
			}
			applyHeader(node, header);
			if (IDravelSerializationSupport* payload = CDravelNodeFactory::getSerialization(node))
				payload->readPayload(this);
			// Nodes join their parent on construction; adding them again would search
			// the parent's whole child list, which makes wide trees quadratic.
			if (node->getParent() != parent)
				parent->addChild(node);
			lastNode = node;
			metaData = CDravelNodeFactory::getMetaData(node);
			node->drop();
			break;
		}

		case TagMaterial:
		{
			const video::SMaterial material = readMaterial();
			if (lastNode && materialIndex < lastNode->getMaterialCount())
				lastNode->getMaterial(materialIndex) = material;
			++materialIndex;
			break;
		}

		case TagBehaviour:
			readBehaviourRecord(lastNode, smgr);
			break;

		case TagMetaData:
			if (metaData)
			{
				metaData->readPayload(this);
				metaData = 0;
			}
			else
				skipToRecordEnd();
			break;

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
	IDravelSerializationSupport* payload = 0;
	scene::ISceneNodeAnimator* behaviour = CDravelBehaviourFactory::createBehaviour(typeId, smgr, cursor, payload);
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
