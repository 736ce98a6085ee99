// Node tree, node records, material records and behaviour records: the write direction
// of the node tree reader.
#include "CDravelSerializer.h"
#include "DravelFormat.h"
#include "DravelNodeTypes.h"
#include "IDravelMetaDataCarrier.h"
#include "IDravelSerializationSupport.h"

using namespace irr;

namespace
{
using namespace DravelFormat;

//! Lights, cameras and hotspots never carry material records.
bool writesMaterials(u32 typeCode)
{
	// Every other code, including codes outside the family, gets material records.
	return typeCode != DravelNodeType::Light && typeCode != DravelNodeType::Camera &&
	       typeCode != DravelNodeType::Hotspot;
}

//! Only nodes of the document's own classes can be read back.
bool isWritable(scene::ISceneNode* node)
{
	// Null for codes outside the family and for family nodes that lack the payload interface.
	return DravelNodeType::getPayload(node) != 0;
}

// The header layout shared by the root and every child record: type code, id, name, position,
// rotation, scale, a visibility byte and the culling mode as a u32. A reader must consume the
// fields in this order.
void writeNodeHeader(CDravelSerializer* writer, u32 typeCode, s32 id, scene::ISceneNode* node)
{
	writer->writeUInt(typeCode);
	writer->writeInt(id);
	writer->writeString(node->getName());
	writer->writeVector3(node->getPosition());
	writer->writeVector3(node->getRotation());
	writer->writeVector3(node->getScale());
	writer->writeBool(node->isVisible());
	writer->writeUInt(node->getAutomaticCulling());
}
} // namespace

void CDravelSerializer::writeMaterial(const video::SMaterial& material)
{
	// The field order is fixed and must match the reader; ZBuffer is stored as a single byte while
	// the flags are bool bytes.
	writeInt(static_cast<s32>(material.MaterialType));
	writeColor(material.AmbientColor);
	writeColor(material.DiffuseColor);
	writeColor(material.EmissiveColor);
	writeColor(material.SpecularColor);
	writeFloat(material.Shininess);
	writeFloat(material.MaterialTypeParam);
	writeFloat(material.MaterialTypeParam2);
	writeBool(material.Wireframe);
	writeBool(material.GouraudShading);
	writeBool(material.Lighting);
	writeBool(material.ZWriteEnable);
	writeByte(material.ZBuffer);
	writeBool(material.BackfaceCulling);
	writeBool(material.FrontfaceCulling);
	writeBool(material.FogEnable);
	writeBool(material.NormalizeNormals);
	// Every layer is written even when it has no texture, so each material record holds the same
	// number of layers.
	for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer)
	{
		const video::SMaterialLayer& source = material.TextureLayer[layer];
		writeTextureReference(source.Texture);
		writeBool(source.BilinearFilter);
		writeBool(source.TrilinearFilter);
		// Any nonzero anisotropy level becomes true, so the level itself is not kept.
		writeBool(source.AnisotropicFilter != 0);
		// Only the U wrap mode is stored, narrowed to s16.
		writeShort(static_cast<s16>(source.TextureWrapU));
	}
}

void CDravelSerializer::writeNodeTree(scene::ISceneNode* root)
{
	// A null root writes nothing at all, not even an empty record.
	if (root)
		writeNodeRecord(root, 0);
}

void CDravelSerializer::writeNodeRecord(scene::ISceneNode* node, s32 depth)
{
	// A node deeper than MaxNodeDepth is dropped together with its subtree, without any record.
	if (!node || depth > DravelFormat::MaxNodeDepth)
		return;
	// The root is written whatever its class. A child that is not a document node is skipped along
	// with all its descendants, because the recursion happens only inside an accepted node.
	if (depth > 0 && !isWritable(node))
		return;

	// The record stays open until after the children, so child records nest inside it and its size
	// covers the whole subtree.
	beginRecord(EDRT_NODE_RECORD);
	if (depth == 0)
	{
		// The root record: no class of its own, the scene's ambient light as payload.
		writeNodeHeader(this, MAKE_IRR_ID('u', 'n', 'k', 'n'), -1, node);
		// The root's payload is the ambient light as four floats, or all zeros without a scene
		// manager.
		beginRecord(EDRT_NODE_PAYLOAD);
		scene::ISceneManager* smgr = node->getSceneManager();
		writeColorf(smgr ? smgr->getAmbientLight() : video::SColorf(0.f, 0.f, 0.f, 0.f));
		endRecord();
	}
	else
	{
		const u32 typeCode = node->getType();
		writeNodeHeader(this, typeCode, node->getID(), node);

		beginRecord(EDRT_NODE_PAYLOAD);
		// Not null here, because the check above already rejected nodes without a payload at depth
		// > 0.
		DravelNodeType::getPayload(node)->writePayload(this);
		endRecord();

		if (writesMaterials(typeCode))
		{
			for (u32 i = 0; i < node->getMaterialCount(); ++i)
			{
				beginRecord(EDRT_MATERIAL);
				writeMaterial(node->getMaterial(i));
				endRecord();
			}
		}

		// The carrier writes its whole metadata record, and nothing when it holds no entry.
		if (IDravelMetaDataCarrier* carrier = dynamic_cast<IDravelMetaDataCarrier*>(node))
		{
			if (IDravelSerializationSupport* metaData = carrier->getMetaDataPayload())
				metaData->writePayload(this);
		}

		// Behaviours follow the materials and metadata; writeBehaviourRecord filters them, so the
		// file may hold fewer than getAnimators lists.
		for (scene::ISceneNodeAnimator* behaviour : node->getAnimators())
			writeBehaviourRecord(behaviour);
	}

	// Children come after the node's own content, in the engine's child order, one level deeper.
	for (scene::ISceneNode* child : node->getChildren())
		writeNodeRecord(child, depth + 1);
	endRecord();
}

void CDravelSerializer::writeBehaviourRecord(scene::ISceneNodeAnimator* behaviour)
{
	if (!behaviour)
		return;
	const s32 typeId = static_cast<s32>(behaviour->getType());
	IDravelSerializationSupport* payload = dynamic_cast<IDravelSerializationSupport*>(behaviour);
	// Types outside FirstBehaviourType..LastBehaviourType, or behaviours without a payload
	// interface, are skipped silently.
	if (typeId < FirstBehaviourType || typeId > LastBehaviourType || !payload)
		return;
	beginRecord(EDRT_BEHAVIOUR);
	// The type id comes before the payload, so a reader can choose a factory before reading the
	// payload.
	writeInt(typeId);
	payload->writePayload(this);
	endRecord();
}
