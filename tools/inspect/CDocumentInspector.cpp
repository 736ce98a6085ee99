/*
 * Loads a document's bytes through the engine's own loader and turns what it produced into JSON:
 * settings, script, archive entries read directly from the archive record, skinned meshes found in
 * the mesh cache, and each scene with its node records. inspect sets the order: load first, then
 * listArchive, which refills ArchiveData and collects the mesh names that describeSkinnedMeshes
 * looks up, then the record walk, whose per-scene results go to describeScene. extractArchive
 * relies on ArchiveData from an earlier inspect of the same bytes. It writes each entry with
 * folder-relative opens that refuse symbolic links. The static helpers render vectors, boxes,
 * colours, materials and meshes, and codeTrailer maps the player trailer through a CFieldCodec in
 * either direction.
 */
#include "CDocumentInspector.h"

#include "CBehaviourCodec.h"
#include "CFieldCodec.h"
#include "CNodePayloadCodec.h"
#include "CNodeRecordWalker.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "document/CDravelPanoramaScene.h"
#include "engine/CSkinnedMeshRanges.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelMetaDataContainer.h"
#include "nodes/CDravelNodeFactory.h"
#include "nodes/IDravelMetaDataEntry.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace irr;
using nlohmann::json;

namespace
{
using namespace DravelFormat;

// Widens by the string's stored size rather than stopping at its first zero byte.
std::string text(const core::stringc& s)
{
	return CDocumentInspector::widen(s.c_str(), s.size());
}

// An absent texture becomes an empty name, so the texture list keeps one entry per slot.
std::string textureName(const video::ITexture* texture)
{
	return texture ? text(core::stringc(texture->getName().getPath())) : std::string();
}

//! Closes a descriptor when its scope ends, however it ends.
struct SDescriptor
{
	int Fd = -1;
	// Fd -1 means there is nothing to close; a caller that closes the descriptor itself sets Fd
	// back to -1 first, so it is not closed twice.
	~SDescriptor()
	{
		if (Fd >= 0)
			close(Fd);
	}
};

//! Creates the folder and every missing folder above it.
bool makeFolders(const std::string& folder)
{
	// Creates each prefix ending before a '/', then the whole path once find returns npos (substr
	// then takes everything). Example: "out/a/b" creates "out", "out/a" and then "out/a/b". The
	// search starts at 1, so a leading '/' is not taken as a prefix on its own.
	for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
	{
		const std::string part = folder.substr(0, slash);
		// EEXIST is accepted even when the existing name is not a folder; the later open with
		// O_DIRECTORY reports that case.
		if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
			return false;
		if (slash == std::string::npos)
			return true;
	}
}

//! Opens name inside the open folder for writing: a new file, or an existing regular
//! file emptied. A symbolic link or anything else of that name is refused. -1 with the
//! reason in error.
int createInFolder(int folder, const std::string& name, std::string& error)
{
	// O_CREAT with O_EXCL fails on any existing name, a dangling link included, so a new file is
	// never created through a link.
	const int created =
	    openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
	if (created >= 0)
		return created;
	struct stat info;
	// Only "already exists" goes on. The name is then examined without following links, so a link
	// is seen as a link and not as its target.
	if (errno != EEXIST || fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
	{
		error = strerror(errno);
		return -1;
	}
	// Links, folders, pipes and devices are refused here, before anything is opened.
	if (!S_ISREG(info.st_mode))
	{
		error = "exists and is not a regular file (not replaced)";
		return -1;
	}
	// The reopen has no O_CREAT. O_NOFOLLOW refuses a link put in place since the check,
	// O_NONBLOCK keeps a FIFO put there from blocking, and O_NOCTTY keeps a terminal from becoming
	// the controlling one. The fstat on the open descriptor confirms it is still a regular file
	// before ftruncate empties it.
	const int existing =
	    openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (existing < 0 || fstat(existing, &info) != 0 || !S_ISREG(info.st_mode) ||
	    ftruncate(existing, 0) != 0)
	{
		// When the reopen worked but the object is not regular, errno says nothing useful, so the
		// fixed refusal is reported; otherwise the failing call's errno is.
		error = existing < 0 || S_ISREG(info.st_mode)
		            ? std::string(strerror(errno))
		            : std::string("exists and is not a regular file (not replaced)");
		if (existing >= 0)
			close(existing);
		return -1;
	}
	return existing;
}

bool writeAll(int fd, const u8* data, size_t size)
{
	// write may take fewer bytes than asked, so the loop continues from where it stopped. EINTR is
	// retried, and a zero return counts as failure so the loop cannot spin.
	while (size > 0)
	{
		const ssize_t done = write(fd, data, size);
		if (done < 0 && errno == EINTR)
			continue;
		if (done <= 0)
			return false;
		data += done;
		size -= (size_t)done;
	}
	return true;
}

// The caller passes the element count; nothing here checks it against the array.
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
	// The buffer has one spare byte, so even an empty document gets a non-empty allocation, and
	// memcpy is skipped then. The memory file is created owning the buffer (last argument true),
	// so dropping it frees copy.
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	io::IReadFile* file =
	    fileSystem->createMemoryReadFile(copy, (s32)bytes.size(), "archive", true);

	CDravelDocument* document = new CDravelDocument(Device, 0);
	json out;
	// The description goes on whatever load returns, so a document that fails to load still shows
	// what was read before the failure.
	out["result"] = document->load(file);
	out["caption"] = text(document->getSettings().Caption);
	out["script"] = text(document->getScriptText());
	out["startScene"] = document->getStartSceneIndex();
	out["settings"] = describeSettings(document);

	std::vector<core::stringc> meshNames;
	// listArchive reads the same memory file again from its start. It must run before
	// describeSkinnedMeshes, which looks up the names it collects, and it refills ArchiveData for
	// extractArchive.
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

// Example: index 7 and stored name "tex\My Wall.png" give "My Wall.png", then "My_Wall.png", then
// "0007-My_Wall.png". Both separators cut the name. The cut to 60 bytes comes before the
// replacement. The index prefix keeps entries with equal stored names apart, and indexes above
// 9999 simply take more digits.
std::string CDocumentInspector::extractedName(size_t index, const std::string& storedName)
{
	const size_t MaxPart = 60;
	const size_t slash = storedName.find_last_of("/\\");
	std::string part = slash == std::string::npos ? storedName : storedName.substr(slash + 1);
	if (part.size() > MaxPart)
		part.resize(MaxPart);
	for (char& c : part)
	{
		const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
		                   (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
		if (!plain)
			c = '_';
	}
	// A part starting with '.' loses that dot, so "..x" becomes "_.x".
	if (!part.empty() && part[0] == '.')
		part[0] = '_';
	char number[24];
	snprintf(number, sizeof(number), "%04zu-", index);
	return number + part;
}

bool CDocumentInspector::extractArchive(const std::string& folder, const std::vector<u8>& bytes,
                                        json& description, std::string& error) const
{
	// operator[] creates missing keys; a description without entries gets a null value of size 0,
	// and then no file is written.
	json& entries = description["archive"]["entries"];
	SDescriptor directory;
	if (makeFolders(folder))
		directory.Fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (directory.Fd < 0)
	{
		error = folder + ": " + strerror(errno);
		return false;
	}
	// Stops at the shorter of the two lists, so a description from another inspection cannot index
	// past ArchiveData.
	for (size_t i = 0; i < ArchiveData.size() && i < entries.size(); ++i)
	{
		const std::string name = extractedName(i, ArchiveData[i].Name);
		SDescriptor file;
		std::string reason;
		file.Fd = createInFolder(directory.Fd, name, reason);
		if (file.Fd < 0)
		{
			error = folder + "/" + name + ": " + reason;
			return false;
		}
		const SArchiveData& data = ArchiveData[i];
		// Offset and Size come from listArchive, where the size was already cut to the entry. This
		// check also stops bytes shorter than the inspected ones from being read past their end.
		if (data.Offset + data.Size > bytes.size() ||
		    !writeAll(file.Fd, bytes.data() + data.Offset, data.Size))
		{
			error = folder + "/" + name + ": " + strerror(errno);
			return false;
		}
		// The descriptor is taken out of the guard before closing, so a failing close is reported
		// and the guard does not close it again.
		const int fd = file.Fd;
		file.Fd = -1;
		if (close(fd) != 0)
		{
			error = folder + "/" + name + ": " + strerror(errno);
			return false;
		}
		// The name is recorded only after the file is written and closed. On a failure, earlier
		// entries keep their names and "files" stays unset.
		entries[i]["file"] = name;
	}
	description["files"] = folder;
	return true;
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

json CDocumentInspector::listArchive(io::IReadFile* file, std::vector<core::stringc>& meshNames)
{
	ArchiveData.clear();
	json textures = json::array(), sounds = json::array(), meshes = json::array(),
	     entries = json::array();
	// The loader has already read the file, so the position is reset before this separate reader
	// starts at the header.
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
			// Each pass reads one tag and skips to that record's end, so records other than
			// entries are passed over, and the loop stops at the archive's end or the file's end.
			while (!reader->isAtEnd() && reader->getPos() < end)
			{
				if (reader->readTag() == EDRT_ARCHIVE_ENTRY)
				{
					const long entryEnd = reader->getCurrentEnd();
					const s32 kind = reader->readInt();
					// Every byte of the name, zero bytes included (the loader's name ends
					// at the first zero byte).
					std::string stored;
					const u32 length = reader->readUInt();
					// A length beyond the bytes left leaves the name empty rather than reading
					// past the file.
					if ((long)length <= reader->getBytesLeft())
					{
						stored.resize(length);
						if (length > 0)
							reader->readBytes(&stored[0], length);
					}
					const std::string name = widen(stored.data(), stored.size());
					// The size the loader uses: the stored one, cut to what the entry holds.
					const long storedSize = reader->readInt();
					const long available =
					    core::min_(entryEnd, reader->getSize()) - reader->getPos();
					const long size = core::max_(core::min_(storedSize, available), 0L);
					entries.push_back({{"name", name}, {"kind", kind}, {"size", size}});
					// The data starts right after the stored size, which is where the reader
					// stands now.
					ArchiveData.push_back(
					    SArchiveData{(size_t)reader->getPos(), (size_t)size, stored});
					// The kind is a bit set, so one entry can appear in several lists.
					if (kind & CDravelDocument::EEK_TEXTURE)
						textures.push_back(name);
					if (kind & CDravelDocument::EEK_SOUND)
						sounds.push_back(name);
					if (kind & CDravelDocument::EEK_SKINNED_MESH)
					{
						meshes.push_back(name);
						// c_str cuts at the first zero byte, giving the same name the loader keys
						// its cache with, while the JSON name keeps every byte.
						meshNames.push_back(core::stringc(stored.c_str()));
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
		// Names missing from the cache or not skinned are skipped, so the output can hold fewer
		// meshes than names.
		if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
			continue;
		scene::ISkinnedMesh* skinned = static_cast<scene::ISkinnedMesh*>(mesh);
		json joints = json::array();
		const core::array<scene::ISkinnedMesh::SJoint*>& all = skinned->getAllJoints();
		for (u32 i = 0; i < all.size(); ++i)
		{
			s32 parent = -1;
			// A joint's parent is the first joint whose Children list contains it, found by
			// scanning every joint. Joints nobody lists keep -1.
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
		// Only meshes with an attached range list get ranges; all others get an empty array.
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
		// describeMesh supplies buffers and box; the skinned details are added on top of that
		// object.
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
	// The 3D and panorama parts are chosen by each scene's dynamic type; a scene of another type
	// gets only the common fields.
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
		CNodePayloadCodec::describePanoramaRecords(records.PanoramaRecords, out["panorama"]);
		out["panorama"]["textureLoaded"] = panorama->getPanoramaTexture() != 0;
	}
	scene::ISceneManager* smgr = scene->getSceneManager();
	// A scene without a scene manager gets neither ambient light nor a root.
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
	return CFieldCodec::widen(std::string(bytes, count));
}

// The struct is encoded back to bytes and read through codeTrailer, so the description has exactly
// the keys and order that writing expects.
json CDocumentInspector::describeTrailer(const SPlayerTrailer& t)
{
	u8 bytes[CPlayerTrailer::ByteSize];
	CPlayerTrailer::encode(t, bytes);
	CPayloadReader reader(bytes, sizeof(bytes));
	json out;
	CFieldCodec c(reader, out);
	codeTrailer(c);
	return out;
}

void CDocumentInspector::codeTrailer(CFieldCodec& c)
{
	// Reading skips the leading word (the magic) without recording it. Writing marks offset and
	// size as consumed, so they raise no unknown-field warning, then writes the magic and two
	// zeros whatever values the JSON holds.
	if (c.isReading())
	{
		c.getReader()->readUInt();
		c.uint("documentOffset");
		c.uint("documentSize");
	}
	else
	{
		c.ignore("documentOffset");
		c.ignore("documentSize");
		c.getWriter()->writeUInt(CPlayerTrailer::MagicValue);
		c.getWriter()->writeUInt(0);
		c.getWriter()->writeUInt(0);
	}
	// This call sequence is the byte layout after the first three words; reading and writing share
	// it, so moving a field here moves it in both directions.
	c.int32("width");
	c.int32("height");
	c.uint("reserved1");
	c.flag("fullscreen");
	c.signedByte("driver");
	c.flag("stencil");
	c.flag("vsync");
	c.byte("depthBits");
	c.byte("bits");
	c.flag("antiAlias");
	c.byte("reserved2");
	codeReservedBytes(c, "reserved3", 16);
}

void CDocumentInspector::codeReservedBytes(CFieldCodec& c, const char* key, size_t count)
{
	// Reading stores the bytes straight into the object, without the per-field read methods.
	if (c.isReading())
	{
		json values = json::array();
		for (size_t i = 0; i < count; ++i)
			values.push_back(c.getReader()->readByte());
		c.object()[key] = values;
		return;
	}
	// Writing needs exactly count values, each an unsigned JSON integer up to 255; a negative,
	// fractional or longer array throws naming key.
	const json& values = c.at(key);
	const std::string expected = "expected " + std::to_string(count) + " integers from 0 to 255";
	if (!values.is_array() || values.size() != count)
		c.fail(key, expected);
	for (const json& value : values)
	{
		if (!value.is_number_unsigned() || value.get<u64>() > 255)
			c.fail(key, expected);
		c.getWriter()->writeByte((u8)value.get<u64>());
	}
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
	// Every texture slot of the material is listed, empty ones included, so indexes in textures
	// and layers match the engine's slots.
	for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; ++i)
	{
		const video::SMaterialLayer& layer = m.TextureLayer[i];
		textures.push_back(textureName(layer.Texture));
		// Only the U wrap mode is reported for each layer.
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
		// A missing buffer becomes null rather than being dropped, so each array index stays the
		// engine's buffer index.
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
