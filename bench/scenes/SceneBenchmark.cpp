// Node tree cost apart from geometry: reading node records with their headers and
// material records, and building the collision world a scene needs on its first start.
#include "document/CDravel3DScene.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "nodes/CDravelMeshSceneNode.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <cstring>
#include <vector>

using namespace irr;

namespace
{
IrrlichtDevice* device()
{
	static IrrlichtDevice* shared = []
	{
		SIrrlichtCreationParameters params;
		params.DriverType = video::EDT_NULL;
		params.LoggingLevel = ELL_NONE;
		return createDeviceEx(params);
	}();
	return shared;
}

//! A scene whose root holds count mesh nodes without meshes, each with two
//! materials' worth of records, as a scene record payload.
std::vector<u8> writeFlatScene(u32 count)
{
	scene::ISceneManager* smgr = device()->getSceneManager()->createNewSceneManager(false);
	CDravel3DScene scene(smgr);
	smgr->drop();
	for (u32 i = 0; i < count; ++i)
	{
		CDravelMeshSceneNode* node = new CDravelMeshSceneNode(
		    0, smgr->getRootSceneNode(), smgr, (s32)i, core::vector3df((f32)i, 0, 0));
		node->setName("node");
		node->drop();
	}
	CDravelSerializer writer;
	writer.beginRecord(2);
	writer.writeInt(0);
	scene.writePayload(&writer);
	writer.endRecord();
	return writer.getBytes();
}

void readScene(const std::vector<u8>& bytes)
{
	u8* copy = new u8[bytes.size()];
	memcpy(copy, bytes.data(), bytes.size());
	io::IReadFile* file =
	    device()->getFileSystem()->createMemoryReadFile(copy, (s32)bytes.size(), "archive", true);
	CDravelDeserializer* reader = new CDravelDeserializer(file, device(), 0);
	reader->readTag();
	reader->readInt();
	scene::ISceneManager* smgr = device()->getSceneManager()->createNewSceneManager(false);
	CDravel3DScene* scene = new CDravel3DScene(smgr);
	smgr->drop();
	scene->readPayload(reader, false);
	scene->drop();
	reader->drop();
	file->drop();
}

scene::SMesh* createStrip(u32 triangles)
{
	scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
	for (u32 v = 0; v < triangles + 2; ++v)
		buffer->Vertices.push_back(video::S3DVertex((f32)(v / 2), (f32)(v % 2), 0, 0, 0, -1,
		                                            video::SColor(0xFFFFFFFF), 0, 0));
	for (u32 t = 0; t < triangles; ++t)
	{
		buffer->Indices.push_back((u16)t);
		buffer->Indices.push_back((u16)(t + 1));
		buffer->Indices.push_back((u16)(t + 2));
	}
	buffer->recalculateBoundingBox();
	scene::SMesh* mesh = new scene::SMesh();
	mesh->addMeshBuffer(buffer);
	buffer->drop();
	mesh->recalculateBoundingBox();
	return mesh;
}
} // namespace

static void BM_ReadNodeRecords(benchmark::State& state)
{
	const u32 count = (u32)state.range(0);
	const std::vector<u8> bytes = writeFlatScene(count);
	for (auto _ : state)
		readScene(bytes);
	state.SetItemsProcessed(state.iterations() * count);
	state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_ReadNodeRecords)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

//! A scene of nodes mesh nodes sharing one mesh of the given triangle count: the first
//! start's collision world (one selector per node, assigned to the nodes).
static void BM_CreateCollisionSelector(benchmark::State& state)
{
	const u32 nodes = (u32)state.range(0);
	const u32 triangles = (u32)state.range(1);
	scene::SMesh* mesh = createStrip(triangles);
	for (auto _ : state)
	{
		state.PauseTiming();
		scene::ISceneManager* smgr = device()->getSceneManager()->createNewSceneManager(false);
		CDravel3DScene* scene = new CDravel3DScene(smgr);
		smgr->drop();
		for (u32 i = 0; i < nodes; ++i)
		{
			CDravelMeshSceneNode* node =
			    new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, (s32)i);
			node->setMesh(mesh);
			node->drop();
		}
		state.ResumeTiming();
		scene::IMetaTriangleSelector* world = scene->createCollisionSelector(true);
		state.PauseTiming();
		world->drop();
		scene->drop();
		state.ResumeTiming();
	}
	mesh->drop();
	state.SetItemsProcessed(state.iterations() * nodes * triangles);
}
BENCHMARK(BM_CreateCollisionSelector)
    ->Args({1000, 64})
    ->Args({1000, 65})
    ->Args({100, 5000})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
