#include "CDocumentInspector.h"

#include "CBehaviourCodec.h"
#include "CNodeRecordWalker.h"
#include "CPayloadDescriber.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "document/CDravelPanoramaScene.h"
#include "engine/CSkinnedMeshRanges.h"
#include "format/CDravelDeserializer.h"
#include "format/DravelFormat.h"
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
using namespace DravelFormat;

std::string text(const core::stringc& s)
{
	return CDocumentInspector::widen(s.c_str(), s.size());
}

std::string textureName(const video::ITexture* texture)
{
	return texture ? text(core::stringc(texture->getName().getPath())) : std::string();
}

template <class T>
json describeArray(const T* values, u32 count)
{
	json out = json::array();
	for (u32 i = 0; i < count; ++i)
		out.push_back(values[i]);
	return out;
}
} // namespace

CDocumentInspector::CDocumentInspector(IrrlichtDevice* device) : Device(device), Nodes(device) {}

json CDocumentInspector::inspect(const std::vector<u8>& bytes)
{
	io::IFileSystem* fileSystem = Device->getFileSystem();
	// The player reads its document through a window named "archive"; the inspector
	// does the same so that file references resolve alike.
	u8* copy = new u8[bytes.size() + 1];
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	io::IReadFile* file =
	    fileSystem->createMemoryReadFile(copy, (s32)bytes.size(), "archive", true);

	CDravelDocument* document = new CDravelDocument(Device, 0);
	json out;
	out["result"] = document->load(file);
	out["caption"] = text(document->getSettings().Caption);
	out["script"] = text(document->getScriptText());
	out["startScene"] = document->getStartSceneIndex();
	out["settings"] = describeSettings(document);

	std::vector<core::stringc> meshNames;
	out["archive"] = listArchive(file, meshNames);
	out["skinnedMeshes"] = describeSkinnedMeshes(meshNames);

	const std::vector<SSceneRecords> records = CNodeRecordWalker::walk(file, document, Device);
	json scenes = json::array();
	for (u32 i = 0; i < document->getSceneCount(); ++i)
		scenes.push_back(describeScene(document->getScene((s32)i), records[i]));
	out["scenes"] = scenes;

	document->drop();
	file->drop();
	return out;
}

json CDocumentInspector::describeSettings(CDravelDocument* document)
{
	const SDocumentSettings& s = document->getSettings();
	return {
	    {"firstWord", s.FirstWord},
	    {"caption", text(s.Caption)},
	    {"ints21", describeArray(s.Ints21, 7)},
	    {"flags21", describeArray(s.Flags21, 4)},
	    {"ints22", describeArray(s.Ints22, 5)},
	    {"textureName22", text(s.TextureName22)},
	    {"ints35", describeArray(s.Ints35, 5)},
	    {"text35", text(s.Text35)},
	    {"lastInt35", s.LastInt35},
	    {"ints36", describeArray(s.Ints36, 7)},
	    {"flags36", describeArray(s.Flags36, 4)},
	};
}

json CDocumentInspector::listArchive(io::IReadFile* file,
                                     std::vector<core::stringc>& meshNames) const
{
	json textures = json::array(), sounds = json::array(), meshes = json::array(),
	     entries = json::array();
	file->seek(0);
	CDravelDeserializer* reader = new CDravelDeserializer(file, 0, 0);
	char version[4];
	// The archive counts only when it directly follows the document record.
	if (reader->readHeader(version) && reader->readTag() == EDRT_DOCUMENT)
	{
		reader->skipToRecordEnd();
		if (reader->readTag() == EDRT_ARCHIVE)
		{
			const long end = reader->getCurrentEnd();
			while (!reader->isAtEnd() && reader->getPos() < end)
			{
				if (reader->readTag() == EDRT_ARCHIVE_ENTRY)
				{
					const long entryEnd = reader->getCurrentEnd();
					const s32 kind = reader->readInt();
					core::stringc name;
					reader->readString(name);
					// The size the loader uses: the stored one, cut to what the entry holds.
					const long stored = reader->readInt();
					const long available =
					    core::min_(entryEnd, reader->getSize()) - reader->getPos();
					const long size = core::max_(core::min_(stored, available), 0L);
					entries.push_back({{"name", text(name)}, {"kind", kind}, {"size", size}});
					if (kind & CDravelDocument::EEK_TEXTURE)
						textures.push_back(text(name));
					if (kind & CDravelDocument::EEK_SOUND)
						sounds.push_back(text(name));
					if (kind & CDravelDocument::EEK_SKINNED_MESH)
					{
						meshes.push_back(text(name));
						meshNames.push_back(name);
					}
				}
				reader->skipToRecordEnd();
			}
		}
	}
	reader->drop();
	return {{"textures", textures}, {"sounds", sounds}, {"meshes", meshes}, {"entries", entries}};
}

json CDocumentInspector::describeSkinnedMeshes(const std::vector<core::stringc>& names) const
{
	json out = json::array();
	scene::IMeshCache* cache = Device->getSceneManager()->getMeshCache();
	for (const core::stringc& name : names)
	{
		scene::IAnimatedMesh* mesh = cache->getMeshByName(name);
		if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
			continue;
		scene::ISkinnedMesh* skinned = static_cast<scene::ISkinnedMesh*>(mesh);
		json joints = json::array();
		const core::array<scene::ISkinnedMesh::SJoint*>& all = skinned->getAllJoints();
		for (u32 i = 0; i < all.size(); ++i)
		{
			s32 parent = -1;
			for (u32 p = 0; p < all.size() && parent < 0; ++p)
			{
				if (all[p]->Children.linear_search(all[i]) >= 0)
					parent = (s32)p;
			}
			joints.push_back({{"name", text(all[i]->Name)},
			                  {"parent", parent},
			                  {"positionKeys", all[i]->PositionKeys.size()},
			                  {"rotationKeys", all[i]->RotationKeys.size()},
			                  {"scaleKeys", all[i]->ScaleKeys.size()},
			                  {"weights", all[i]->Weights.size()}});
		}
		json ranges = json::array();
		if (scene::CSkinnedMeshRanges* list = scene::CSkinnedMeshRanges::findForMesh(mesh))
		{
			for (s32 r = 0; r < list->getRangeCount(); ++r)
			{
				const scene::SAnimationRange* range = list->getRange(r);
				ranges.push_back({{"name", text(range->Name)},
				                  {"first", range->FirstFrame},
				                  {"last", range->LastFrame},
				                  {"speed", range->Speed}});
			}
		}
		json entry = describeMesh(mesh);
		entry["name"] = text(name);
		entry["frames"] = mesh->getFrameCount();
		entry["animationSpeed"] = mesh->getAnimationSpeed();
		entry["joints"] = joints;
		entry["ranges"] = ranges;
		out.push_back(entry);
	}
	return out;
}

json CDocumentInspector::describeScene(CDravelScene* scene, const SSceneRecords& records) const
{
	const std::vector<SNodeRecord>& roots = records.Roots;
	json out;
	out["type"] = scene->getSceneType();
	out["name"] = text(scene->getName());
	out["background"] = scene->getBackgroundColor().color;
	if (CDravel3DScene* world = dynamic_cast<CDravel3DScene*>(scene))
	{
		out["view"] = {{"position", describeVector(world->getViewPosition())},
		               {"target", describeVector(world->getViewTarget())}};
		const CDravel3DScene::SParameters& p = world->getParameters();
		out["params"] = {{"P1", p.P1}, {"P2", p.P2}, {"P3", p.P3}, {"P4", p.P4},
		                 {"P5", p.P5}, {"Q1", p.Q1}, {"Q2", p.Q2}};
	}
	if (CDravelPanoramaScene* panorama = dynamic_cast<CDravelPanoramaScene*>(scene))
	{
		out["panorama"] = {{"R1", panorama->R1},
		                   {"R2", panorama->R2},
		                   {"S1", panorama->S1},
		                   {"S2", panorama->S2},
		                   {"S3", panorama->S3},
		                   {"cubeNode", panorama->getCubeNode()
		                                    ? json(panorama->getCubeNode()->getID())
		                                    : json(nullptr)}};
		CPayloadDescriber::describePanoramaRecords(records.PanoramaRecords, out["panorama"]);
		out["panorama"]["textureLoaded"] = panorama->getPanoramaTexture() != 0;
	}
	scene::ISceneManager* smgr = scene->getSceneManager();
	if (smgr)
	{
		out["ambient"] = describeColorf(smgr->getAmbientLight());
		// Without a node record the scene still has its (empty) root node.
		out["root"] = roots.empty() ? Nodes.describeNode(smgr->getRootSceneNode(), 0)
		                            : Nodes.describeRecord(roots[0], 0);
	}
	// A node tree normally holds one root record; further ones add to the same root.
	if (roots.size() > 1)
	{
		json more = json::array();
		for (size_t i = 1; i < roots.size(); ++i)
			more.push_back(Nodes.describeRecord(roots[i], 0));
		out["moreRoots"] = more;
	}
	return out;
}

std::string CDocumentInspector::widen(const char* bytes, size_t count)
{
	// Each byte is the code point of the same value (U+0000 to U+00FF), in UTF-8.
	std::string out;
	out.reserve(count);
	for (size_t i = 0; i < count; ++i)
	{
		const unsigned char c = (unsigned char)bytes[i];
		if (c < 0x80)
			out.push_back((char)c);
		else
		{
			out.push_back((char)(0xC0 | (c >> 6)));
			out.push_back((char)(0x80 | (c & 0x3F)));
		}
	}
	return out;
}

json CDocumentInspector::describeTrailer(const SPlayerTrailer& t)
{
	json reserved3 = json::array();
	for (u8 b : t.Reserved3)
		reserved3.push_back(b);
	return {
	    {"documentOffset", t.DocumentOffset},
	    {"documentSize", t.DocumentSize},
	    {"width", t.WindowWidth},
	    {"height", t.WindowHeight},
	    {"fullscreen", t.Fullscreen != 0},
	    {"driver", (s32)(s8)t.DriverType},
	    {"bits", t.Bits},
	    {"depthBits", t.ZBufferBits},
	    {"stencil", t.Stencilbuffer != 0},
	    {"vsync", t.Vsync != 0},
	    {"antiAlias", t.AntiAlias != 0},
	    {"reserved1", t.Reserved1},
	    {"reserved2", t.Reserved2},
	    {"reserved3", reserved3},
	};
}

json CDocumentInspector::describeBox(const core::aabbox3df& box)
{
	return {{"min", describeVector(box.MinEdge)}, {"max", describeVector(box.MaxEdge)}};
}

json CDocumentInspector::describeVector(const core::vector3df& v)
{
	return json::array({v.X, v.Y, v.Z});
}

json CDocumentInspector::describeColorf(const video::SColorf& c)
{
	return json::array({c.r, c.g, c.b, c.a});
}

json CDocumentInspector::describeMaterial(const video::SMaterial& m)
{
	json textures = json::array();
	json layers = json::array();
	for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; ++i)
	{
		const video::SMaterialLayer& layer = m.TextureLayer[i];
		textures.push_back(textureName(layer.Texture));
		layers.push_back({{"bilinear", (bool)layer.BilinearFilter},
		                  {"trilinear", (bool)layer.TrilinearFilter},
		                  {"anisotropic", layer.AnisotropicFilter != 0},
		                  {"wrap", (u32)layer.TextureWrapU}});
	}
	return {
	    {"type", (s32)m.MaterialType},
	    {"ambient", m.AmbientColor.color},
	    {"diffuse", m.DiffuseColor.color},
	    {"emissive", m.EmissiveColor.color},
	    {"specular", m.SpecularColor.color},
	    {"shininess", m.Shininess},
	    {"param1", m.MaterialTypeParam},
	    {"param2", m.MaterialTypeParam2},
	    {"wireframe", (bool)m.Wireframe},
	    {"gouraud", (bool)m.GouraudShading},
	    {"lighting", (bool)m.Lighting},
	    {"depthWrite", (bool)m.ZWriteEnable},
	    {"depthTest", (u32)m.ZBuffer},
	    {"backfaceCulling", (bool)m.BackfaceCulling},
	    {"frontfaceCulling", (bool)m.FrontfaceCulling},
	    {"fog", (bool)m.FogEnable},
	    {"normalizeNormals", (bool)m.NormalizeNormals},
	    {"textures", textures},
	    {"layers", layers},
	};
}

json CDocumentInspector::describeMesh(scene::IMesh* mesh)
{
	json buffers = json::array();
	for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
	{
		scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
		if (!buffer)
		{
			buffers.push_back(nullptr);
			continue;
		}
		buffers.push_back({{"vertexType", (s32)buffer->getVertexType()},
		                   {"vertices", buffer->getVertexCount()},
		                   {"indices", buffer->getIndexCount()},
		                   {"box", describeBox(buffer->getBoundingBox())},
		                   {"material", describeMaterial(buffer->getMaterial())}});
	}
	return {{"buffers", buffers}, {"box", describeBox(mesh->getBoundingBox())}};
}
