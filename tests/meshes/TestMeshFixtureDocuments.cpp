// Whole documents that once crashed the loader in the mesh readers or in the engine steps
// they feed. Each is loaded through the real document loader on a headless engine, and
// every skinned mesh it leaves in the cache is animated and skinned as a player would.
#include "document/CDravelDocument.h"
#include "engine/CSkinnedMeshRanges.h"
#include "support/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace irr;

namespace
{
std::vector<u8> readFixture(const std::string& name)
{
	const std::string path = std::string(TENVARA_SOURCE_DIR) + "/tests/meshes/fixtures/" + name;
	std::ifstream in(path, std::ios::binary);
	return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

//! Animates every skinned mesh in the cache over its whole frame range.
u32 animateCachedSkinnedMeshes(scene::ISceneManager* smgr)
{
	scene::IMeshCache* cache = smgr->getMeshCache();
	u32 skinned = 0;
	for (u32 i = 0; i < cache->getMeshCount(); ++i)
	{
		scene::IAnimatedMesh* mesh = cache->getMeshByIndex(i);
		if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
			continue;
		++skinned;
		scene::ISkinnedMesh* skin = static_cast<scene::ISkinnedMesh*>(mesh);
		const f32 last = (f32)mesh->getFrameCount();
		for (f32 frame : {0.f, last * 0.5f, last})
		{
			skin->animateMesh(frame, 1.f);
			skin->skinMesh();
		}
	}
	return skinned;
}
} // namespace

TEST(MeshFixtureDocuments, LoadAndAnimateSafely)
{
	struct SCase
	{
		const char* File;
		const char* Fault;
	};
	const SCase cases[] = {
	    {"skinned-finalize.drvl",
	     "a weight naming a vertex missing from its buffer, while buffer 0 is empty, was "
	     "reset by the engine to a vertex that does not exist and read through a null pointer"},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.File);
		SCOPED_TRACE(c.Fault);
		const std::vector<u8> bytes = readFixture(c.File);
		ASSERT_FALSE(bytes.empty());
		CTestDevice device;
		CDravelDocument* document = new CDravelDocument(device.get(), 0);
		u8* copy = new u8[bytes.size()];
		memcpy(copy, bytes.data(), bytes.size());
		io::IReadFile* file = device.get()->getFileSystem()->createMemoryReadFile(
		    copy, (s32)bytes.size(), "document", true);
		document->load(file);
		file->drop();
		EXPECT_GE(animateCachedSkinnedMeshes(device.smgr()), 1u);
		document->drop();
		scene::CSkinnedMeshRanges::releaseAll();
	}
}
