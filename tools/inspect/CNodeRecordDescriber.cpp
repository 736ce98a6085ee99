/*
 * Turns the node records walked from a file, and the scene nodes built from them, into JSON.
 * describeRecord lists what is stored through the same codecs the builder writes with: the header
 * via CNodeRecordCodec::codeHeader on a reading codec, the payload via CNodePayloadCodec, then
 * materials, metadata and behaviours, adding the built node's properties when there is one, and
 * recursing into child records. describeNode instead reads a live scene node through its getters
 * and recurses until MaxPrintedDepth. Where stored bytes cannot be held as fields, they are listed
 * as hex beside or instead of the fields, so the description can be written back.
 */
#include "CNodeRecordDescriber.h"

#include "CBehaviourCodec.h"
#include "CDocumentInspector.h"
#include "CFieldCodec.h"
#include "CMaterialCodec.h"
#include "CMetaDataCodec.h"
#include "CNodePayloadCodec.h"
#include "CNodeRecordCodec.h"
#include "CNodeRecordWalker.h"
#include "CPayloadReader.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelMetaDataContainer.h"
#include "nodes/CDravelNodeFactory.h"
#include "nodes/IDravelMetaDataEntry.h"

#include <cstring>
#include <string>

using namespace irr;
using nlohmann::json;

namespace
{
//! Node trees are printed as deep as the reader builds them, and no deeper.
const u32 MaxPrintedDepth = CDravelNodeFactory::MaxNodeDepth + 2;

// Widens the stored bytes by their size rather than stopping at the first zero byte.
std::string text(const core::stringc& s)
{
	return CDocumentInspector::widen(s.c_str(), s.size());
}

// The type's name text from toName, widened like the stored strings.
std::string typeName(u32 code)
{
	const DravelNodeType::SName name = DravelNodeType::toName(code);
	return CDocumentInspector::widen(name.text, strlen(name.text));
}
} // namespace

CNodeRecordDescriber::CNodeRecordDescriber(IrrlichtDevice* device) : Device(device) {}

json CNodeRecordDescriber::describeRecord(const SNodeRecord& record, u32 depth) const
{
	// Keys are added in the same order the writer consumes them: header, payload, materials,
	// metadata, behaviours, properties, children.
	json out;
	describeHeaderBytes(record, out);

	// Everything stored comes from the record: the loaded objects clamp, repair or drop
	// some fields, and resolve texture references they may not find.
	describePayload(record, depth, out);

	json materials = json::array();
	for (const std::vector<u8>& material : record.Materials)
		materials.push_back(CMaterialCodec::describe(material));
	out["materials"] = materials;

	// A Mesh or SkyBox record without a metadata record gets an explicit null, which the writer
	// reads as "write none"; other types simply get no key.
	if (record.HasMetaData)
		CMetaDataCodec::describe(record.MetaData, out);
	else if (record.TypeCode == DravelNodeType::Mesh || record.TypeCode == DravelNodeType::SkyBox)
		out["metadata"] = nullptr;

	// Every behaviour record, also those the player has no class for or did not attach.
	json behaviours = json::array();
	for (const SBehaviourRecord& behaviour : record.Behaviours)
		behaviours.push_back(CBehaviourCodec::describe(behaviour.TypeId, behaviour.Payload));
	out["behaviours"] = behaviours;

	// Properties come only from a node that was built and has a serialization; records that built
	// no node get no "properties".
	if (record.Node && CDravelNodeFactory::getSerialization(record.Node))
		out["properties"] =
		    describeProperties(record.Node, Device->getVideoDriver(), Device->getFileSystem());

	json children = json::array();
	// No depth limit here: the walker already stopped listing child records at the loader's depth.
	for (const SNodeRecord& child : record.Children)
		children.push_back(describeRecord(child, depth + 1));
	out["children"] = children;
	return out;
}

void CNodeRecordDescriber::describeHeaderBytes(const SNodeRecord& record, json& out)
{
	// The fields as stored, only the bytes inside the record (zero where it ends early);
	// bytes JSON cannot hold as fields (a float that is not finite, a header cut short)
	// are listed as they are besides.
	CPayloadReader reader(record.Header);
	// The codec reads straight into out, so the header fields land at the node's top level.
	CFieldCodec codec(reader, out);
	CNodeRecordCodec::codeHeader(codec);
	// Fields are listed even then; e.g. a header with bytes after "culling", or one cut short
	// inside "name", also gets "rawHeader", which the writer prefers.
	if (!reader.isFaithful() || reader.getRemaining() > 0)
		out["rawHeader"] = CPayloadReader::toHex(record.Header);
}

void CNodeRecordDescriber::describePayload(const SNodeRecord& record, u32 depth, json& out)
{
	if (!record.HasPayload)
	{
		out["payload"] = "missing";
		return;
	}
	// A root record's payload is the scene's ambient light, listed with the scene; only
	// bytes that are not exactly four finite floats are listed here.
	if (depth == 0)
	{
		CPayloadReader reader(record.Payload);
		json ambient;
		// The colour is read only to test the bytes; its value goes with the scene, not here.
		CFieldCodec(reader, ambient).colorf("ambient");
		if (!reader.isFaithful() || reader.getRemaining() > 0)
			out["rawPayload"] = CPayloadReader::toHex(record.Payload);
		return;
	}
	// A type without a layout keeps its payload only as hex.
	if (CNodePayloadCodec::decodesNodePayload(record.TypeCode))
		CNodePayloadCodec::describeNodePayload(record.TypeCode, record.Payload, out);
	else
		out["rawPayload"] = CPayloadReader::toHex(record.Payload);
}

void CNodeRecordDescriber::describeBuiltNode(scene::ISceneNode* node, json& out) const
{
	json materials = json::array();
	// The built node's materials, as the loader left them, not the stored material records.
	for (u32 i = 0; i < node->getMaterialCount(); ++i)
		materials.push_back(CDocumentInspector::describeMaterial(node->getMaterial(i)));
	out["materials"] = materials;

	json behaviours = json::array();
	for (scene::ISceneNodeAnimator* behaviour : node->getAnimators())
		behaviours.push_back({{"type", (s32)behaviour->getType()}});
	out["behaviours"] = behaviours;

	describeNodePayload(node, out);
	if (CDravelNodeFactory::getSerialization(node))
		out["properties"] =
		    describeProperties(node, Device->getVideoDriver(), Device->getFileSystem());
}

json CNodeRecordDescriber::describeNode(scene::ISceneNode* node, u32 depth) const
{
	json out;
	// The name of the built node's type, not the stored four letters.
	out["type"] = typeName(node->getType());
	out["id"] = node->getID();
	out["name"] = text(node->getName());
	out["position"] = CDocumentInspector::describeVector(node->getPosition());
	out["rotation"] = CDocumentInspector::describeVector(node->getRotation());
	out["scale"] = CDocumentInspector::describeVector(node->getScale());
	out["visible"] = node->isVisible();
	out["culling"] = node->getAutomaticCulling();
	describeBuiltNode(node, out);

	json children = json::array();
	// Past this depth the children array stays empty even when the node has children.
	if (depth < MaxPrintedDepth)
	{
		for (scene::ISceneNode* child : node->getChildren())
			children.push_back(describeNode(child, depth + 1));
	}
	out["children"] = children;
	return out;
}

void CNodeRecordDescriber::describeNodePayload(scene::ISceneNode* node, json& out)
{
	const u32 type = node->getType();
	if (type == DravelNodeType::Mesh || type == DravelNodeType::SkyBox)
	{
		// A node reporting a mesh type but of another class gets no payload keys.
		CDravelMeshSceneNode* mesh = dynamic_cast<CDravelMeshSceneNode*>(node);
		if (!mesh)
			return;
		out["mesh"] =
		    mesh->getMesh() ? CDocumentInspector::describeMesh(mesh->getMesh()) : json(nullptr);
		out["ownsMesh"] = mesh->ownsMesh();
		out["box"] = CDocumentInspector::describeBox(mesh->getBoundingBox());
		out["collision"] = mesh->getCollision();
		out["occludesLight"] = mesh->getOccludesLight();
		out["readOnlyMaterials"] = mesh->isReadOnlyMaterials();
		out["fourthFlag"] = mesh->getFourthFlag();
		out["sourceName"] = text(mesh->getSourceName());
		json entries = json::array();
		if (CDravelMetaDataContainer* metaData = mesh->getMetaDataContainer())
		{
			for (s32 i = 0; i < metaData->getEntryCount(); ++i)
				entries.push_back(metaData->getEntry(i) ? metaData->getEntry(i)->getType() : -1);
		}
		out["metadata"] = entries;
	}
	else if (type == DravelNodeType::Camera)
	{
		CDravelCameraSceneNode* camera = dynamic_cast<CDravelCameraSceneNode*>(node);
		if (!camera)
			return;
		out["target"] = CDocumentInspector::describeVector(camera->getTarget());
		out["upVector"] = CDocumentInspector::describeVector(camera->getUpVector());
		out["fov"] = camera->getFOV();
		out["aspect"] = camera->getAspectRatio();
		out["automaticAspect"] = camera->isAutomaticAspect();
		out["near"] = camera->getNearValue();
		out["far"] = camera->getFarValue();
		out["active"] = camera->isActive();
	}
}

json CNodeRecordDescriber::describeProperties(scene::ISceneNode* node, video::IVideoDriver* driver,
                                              io::IFileSystem* fileSystem)
{
	// The empty attributes are filled by the node itself; they are dropped below, once read.
	io::IAttributes* attributes = fileSystem->createEmptyAttributes(driver);
	node->serializeAttributes(attributes);
	json out = json::object();
	for (u32 i = 0; i < attributes->getAttributeCount(); ++i)
	{
		// User pointers are never read as values; they would be dereferenced.
		if (attributes->getAttributeType((s32)i) == io::EAT_USER_POINTER)
			continue;
		const char* name = attributes->getAttributeName((s32)i);
		// Each value is listed as its string form, so every attribute type fits one JSON string.
		out[CDocumentInspector::widen(name, strlen(name))] =
		    text(attributes->getAttributeAsString((s32)i));
	}
	attributes->drop();
	return out;
}
