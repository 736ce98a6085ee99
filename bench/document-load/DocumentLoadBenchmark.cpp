// Document load speed on a large generated document: 5,000 mesh nodes holding
// 1,000,000 light-mapped triangles (about 50 MB), compared in the same run with
//  - reading the same bytes raw and building the same mesh buffers from them,
//  - reading only the embedded static mesh records,
//  - the engine loading the same geometry from its own mesh formats.
// The raw read and the whole document are measured twice: from a file in memory, and the
// way the player reads its document, through a read window named "archive" over a file on
// disk that holds other bytes in front of the document.
// Each variant times building its result; releasing it again is left out of the timing.
#include "CDiskReadFile.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "nodes/CDravelMeshSceneNode.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

using namespace irr;

namespace
{
//! Calls of operator new so far, in this program and the engine library alike.
unsigned long long AllocationCount = 0;
} // namespace

#if !defined(__SANITIZE_ADDRESS__)
// Counts every allocation through operator new. The library's other forms of new (arrays,
// no-throw) end in this function, and its other forms of delete in these deletes.
[[gnu::noinline]] void* operator new(std::size_t size)
{
	++AllocationCount;
	if (void* memory = std::malloc(size ? size : 1))
		return memory;
	throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* memory) noexcept
{
	std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept
{
	std::free(memory);
}
#endif

namespace
{
const u32 NodeCount = 5000;
const u32 VerticesPerNode = 200;
const u32 TrianglesPerNode = 200;

typedef std::vector<u8> ByteVector;

//! Where a variant reads the document from.
enum ESource
{
	//! The engine's in-memory read file over the bytes.
	ES_MEMORY,
	//! A window over a disk file behind other bytes, as the player opens itself.
	ES_EXECUTABLE
};

//! Bytes in front of the document in the disk file, standing in for the program.
const long ProgramBytes = 1 << 20;

//! The disk file holding ProgramBytes bytes and then the document.
std::string executablePath()
{
	return "/tmp/tenvara-bench-document-load-" + std::to_string((long)getpid()) + ".exe";
}

struct SFixture
{
	IrrlichtDevice* Device = 0;
	ByteVector Document;
	ByteVector MeshRecords;
	//! All node meshes' buffers in one mesh, for the engine's writers.
	scene::SMesh* Everything = 0;
	std::map<std::string, ByteVector> EngineFiles;
};

//! One node's geometry: a strip of light-mapped triangles.
scene::SMesh* createNodeMesh(u32 node)
{
	scene::SMeshBufferLightMap* buffer = new scene::SMeshBufferLightMap();
	buffer->Vertices.reallocate(VerticesPerNode);
	for (u32 v = 0; v < VerticesPerNode; ++v)
	{
		const f32 x = (f32)(v / 2);
		const f32 y = (f32)(v % 2);
		buffer->Vertices.push_back(video::S3DVertex2TCoords(
		    core::vector3df(x, y, (f32)node), core::vector3df(0.f, 0.f, -1.f),
		    video::SColor(0xFFFFFFFF), core::vector2df(x / 100.f, y),
		    core::vector2df(x / 100.f, y * 0.5f)));
	}
	buffer->Indices.reallocate(TrianglesPerNode * 3);
	for (u32 t = 0; t < TrianglesPerNode; ++t)
	{
		buffer->Indices.push_back((u16)(t % (VerticesPerNode - 2)));
		buffer->Indices.push_back((u16)(t % (VerticesPerNode - 2) + 1));
		buffer->Indices.push_back((u16)(t % (VerticesPerNode - 2) + 2));
	}
	buffer->Material.MaterialType = video::EMT_LIGHTMAP;
	buffer->recalculateBoundingBox();

	scene::SMesh* mesh = new scene::SMesh();
	mesh->addMeshBuffer(buffer);
	buffer->drop();
	mesh->recalculateBoundingBox();
	return mesh;
}

ByteVector readWholeFile(io::IFileSystem* fs, const io::path& name)
{
	ByteVector bytes;
	io::IReadFile* file = fs->createAndOpenFile(name);
	if (!file)
		return bytes;
	bytes.resize((size_t)file->getSize());
	file->read(bytes.data(), (u32)bytes.size());
	file->drop();
	return bytes;
}

//! The same geometry written by one of the engine's mesh writers, kept in memory.
ByteVector writeEngineFormat(IrrlichtDevice* device, scene::IMesh* mesh,
                             scene::EMESH_WRITER_TYPE type, const char* extension)
{
	const io::path name = io::path("/tmp/tenvara-bench-document-load.") + extension;
	ByteVector bytes;
	// The obj writer puts its material file into the working directory: keep it in /tmp.
	io::IFileSystem* fs = device->getFileSystem();
	const io::path workingDirectory = fs->getWorkingDirectory();
	fs->changeWorkingDirectoryTo("/tmp");
	scene::IMeshWriter* writer = device->getSceneManager()->createMeshWriter(type);
	io::IWriteFile* file = fs->createAndWriteFile(name);
	if (writer && file)
	{
		writer->writeMesh(file, mesh);
		file->drop();
		file = 0;
		bytes = readWholeFile(device->getFileSystem(), name);
	}
	if (file)
		file->drop();
	if (writer)
		writer->drop();
	remove(name.c_str());
	remove("/tmp/.mtl");
	fs->changeWorkingDirectoryTo(workingDirectory);
	return bytes;
}

SFixture* createFixture()
{
	SFixture* f = new SFixture();
	SIrrlichtCreationParameters params;
	params.DriverType = video::EDT_NULL;
	params.LoggingLevel = ELL_NONE;
	f->Device = createDeviceEx(params);

	scene::ISceneManager* smgr = f->Device->getSceneManager()->createNewSceneManager(false);
	CDravel3DScene* scene = new CDravel3DScene(smgr);
	scene::SMesh* everything = new scene::SMesh();
	CDravelSerializer* records = new CDravelSerializer();
	for (u32 n = 0; n < NodeCount; ++n)
	{
		scene::SMesh* mesh = createNodeMesh(n);
		CDravelMeshSceneNode* node = new CDravelMeshSceneNode(
		    0, smgr->getRootSceneNode(), smgr, (s32)n, core::vector3df(0.f, 0.f, (f32)n));
		node->setOwnedMesh(mesh);
		node->drop();

		records->beginRecord(14);
		records->writeStaticMesh(mesh);
		records->endRecord();
		everything->addMeshBuffer(mesh->getMeshBuffer(0));
		mesh->drop();
	}
	everything->recalculateBoundingBox();
	f->MeshRecords = records->getBytes();
	records->drop();

	CDravelDocument* document = new CDravelDocument(f->Device, 0);
	document->addScene(scene);
	CDravelSerializer* writer = new CDravelSerializer();
	document->save(writer);
	f->Document = writer->getBytes();
	writer->drop();
	document->drop();
	scene->drop();
	smgr->drop();

	f->Everything = everything;

	std::ofstream out(executablePath().c_str(), std::ios::binary | std::ios::trunc);
	const std::vector<char> program((size_t)ProgramBytes, '\x90');
	out.write(program.data(), (std::streamsize)program.size());
	out.write((const char*)f->Document.data(), (std::streamsize)f->Document.size());
	return f;
}

SFixture& fixture()
{
	static SFixture* f = createFixture();
	return *f;
}

//! The geometry in one of the engine's formats, written on first request. The engine's
//! writers of this version write text formats only.
const ByteVector& engineFile(const char* extension)
{
	SFixture& f = fixture();
	std::map<std::string, ByteVector>::iterator it = f.EngineFiles.find(extension);
	if (it != f.EngineFiles.end())
		return it->second;
	const std::string format = extension;
	scene::EMESH_WRITER_TYPE type = scene::EMWT_IRR_MESH;
	if (format == "obj")
		type = scene::EMWT_OBJ;
	else if (format == "ply")
		type = scene::EMWT_PLY;
	else if (format == "stl")
		type = scene::EMWT_STL;
	return f.EngineFiles[format] = writeEngineFormat(f.Device, f.Everything, type, extension);
}

io::IReadFile* openInMemory(const ByteVector& bytes, const char* name)
{
	return fixture().Device->getFileSystem()->createMemoryReadFile(const_cast<u8*>(bytes.data()),
	                                                               (s32)bytes.size(), name, false);
}

//! The document as a read file of the given source; null if the disk file is missing.
io::IReadFile* openDocument(ESource source)
{
	SFixture& f = fixture();
	if (source == ES_MEMORY)
		return openInMemory(f.Document, "archive");
	CDiskReadFile* executable = CDiskReadFile::open(executablePath().c_str());
	if (!executable)
		return 0;
	io::IReadFile* window = f.Device->getFileSystem()->createLimitReadFile(
	    "archive", executable, ProgramBytes, (long)f.Document.size());
	executable->drop();
	return window;
}

void reportSize(benchmark::State& state, const ByteVector& bytes)
{
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
	state.counters["MB"] = (double)bytes.size() / 1e6;
}

//! Allocations per node in the timed parts, given the count made there over all iterations.
void reportAllocations(benchmark::State& state, unsigned long long allocations)
{
	if (state.iterations() > 0)
		state.counters["allocs/node"] =
		    (double)allocations / (double)state.iterations() / (double)NodeCount;
}
} // namespace

// Baseline: the document's bytes read in one call, then the same number of mesh buffers
// of the same sizes built by copying vertex and index blocks out of them.
static void RawReadAndBuildBuffers(benchmark::State& state, ESource source)
{
	const ByteVector& document = fixture().Document;
	const u32 vertexBytes = VerticesPerNode * sizeof(video::S3DVertex2TCoords);
	const u32 indexBytes = TrianglesPerNode * 3 * sizeof(u16);
	// The target of the raw read is allocated once, so the baseline pays for copying
	// only, not for faulting in fresh pages.
	ByteVector raw(document.size());
	unsigned long long allocations = 0;
	for (auto _ : state)
	{
		const unsigned long long allocationsBefore = AllocationCount;
		io::IReadFile* file = openDocument(source);
		if (!file || file->read(raw.data(), (u32)raw.size()) != (s32)raw.size())
		{
			state.SkipWithError("the document could not be read");
			if (file)
				file->drop();
			break;
		}
		file->drop();

		std::vector<scene::SMesh*> meshes;
		meshes.reserve(NodeCount);
		size_t at = 0;
		for (u32 n = 0; n < NodeCount; ++n)
		{
			scene::SMeshBufferLightMap* buffer = new scene::SMeshBufferLightMap();
			buffer->Vertices.set_used(VerticesPerNode);
			memcpy((void*)buffer->Vertices.pointer(), &raw[at], vertexBytes);
			buffer->Indices.set_used(TrianglesPerNode * 3);
			memcpy(buffer->Indices.pointer(), &raw[at + vertexBytes], indexBytes);
			at += vertexBytes + indexBytes;
			scene::SMesh* mesh = new scene::SMesh();
			mesh->addMeshBuffer(buffer);
			buffer->drop();
			meshes.push_back(mesh);
		}
		benchmark::DoNotOptimize(meshes.data());
		state.PauseTiming();
		allocations += AllocationCount - allocationsBefore;
		for (scene::SMesh* mesh : meshes)
			mesh->drop();
		state.ResumeTiming();
	}
	reportSize(state, document);
	reportAllocations(state, allocations);
}

// The embedded static mesh records alone, read with the document reader.
static void ReadStaticMeshRecords(benchmark::State& state)
{
	const ByteVector& bytes = fixture().MeshRecords;
	unsigned long long allocations = 0;
	for (auto _ : state)
	{
		const unsigned long long allocationsBefore = AllocationCount;
		io::IReadFile* file = openInMemory(bytes, "archive");
		CDravelDeserializer* reader = new CDravelDeserializer(file, fixture().Device, 0);
		std::vector<scene::SMesh*> meshes;
		meshes.reserve(NodeCount);
		while (!reader->isAtEnd())
		{
			reader->readTag();
			meshes.push_back(reader->readStaticMesh());
		}
		state.PauseTiming();
		allocations += AllocationCount - allocationsBefore;
		if (meshes.size() != NodeCount)
			state.SkipWithError("wrong mesh count");
		for (scene::SMesh* mesh : meshes)
			mesh->drop();
		reader->drop();
		file->drop();
		state.ResumeTiming();
	}
	reportSize(state, bytes);
	reportAllocations(state, allocations);
}

// The whole document: scene, scene manager, 5,000 mesh nodes and their meshes.
static void LoadDocument(benchmark::State& state, ESource source)
{
	const ByteVector& bytes = fixture().Document;
	unsigned long long allocations = 0;
	for (auto _ : state)
	{
		const unsigned long long allocationsBefore = AllocationCount;
		io::IReadFile* file = openDocument(source);
		CDravelDocument* document = new CDravelDocument(fixture().Device, 0);
		const s32 result = document->load(file);
		state.PauseTiming();
		allocations += AllocationCount - allocationsBefore;
		if (result != CDravelDocument::ELR_LOADED || document->getSceneCount() != 1)
			state.SkipWithError("document did not load");
		else if (document->getScene(0)
		             ->getSceneManager()
		             ->getRootSceneNode()
		             ->getChildren()
		             .size() != NodeCount)
			state.SkipWithError("wrong node count");
		document->drop();
		if (file)
			file->drop();
		state.ResumeTiming();
	}
	reportSize(state, bytes);
	reportAllocations(state, allocations);
}

// The engine reading the same geometry from one of its own formats, from memory.
static void EngineLoader(benchmark::State& state, const char* extension)
{
	const ByteVector& bytes = engineFile(extension);
	if (bytes.empty())
	{
		state.SkipWithError("the engine wrote nothing for this format");
		return;
	}
	const std::string name = std::string("bench.") + extension;
	scene::ISceneManager* smgr = fixture().Device->getSceneManager();
	for (auto _ : state)
	{
		io::IReadFile* file = openInMemory(bytes, name.c_str());
		scene::IAnimatedMesh* mesh = smgr->getMesh(file);
		state.PauseTiming();
		file->drop();
		if (!mesh)
		{
			state.SkipWithError("the engine could not load its own file");
			state.ResumeTiming();
			break;
		}
		smgr->getMeshCache()->removeMesh(mesh);
		state.ResumeTiming();
	}
	reportSize(state, bytes);
}

BENCHMARK_CAPTURE(RawReadAndBuildBuffers, memory, ES_MEMORY)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK_CAPTURE(RawReadAndBuildBuffers, executable, ES_EXECUTABLE)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(ReadStaticMeshRecords)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(LoadDocument, memory, ES_MEMORY)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(LoadDocument, executable, ES_EXECUTABLE)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK_CAPTURE(EngineLoader, irrmesh, "irrmesh")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(EngineLoader, obj, "obj")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(EngineLoader, ply, "ply")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(EngineLoader, stl, "stl")->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
	// Freed heap memory stays mapped between iterations: otherwise glibc returns the 50 MB
	// of buffers to the kernel after every iteration, and each variant would mostly measure
	// page faults whose cost depends on the heap layout left by the previous benchmark.
	mallopt(M_TRIM_THRESHOLD, 1 << 30);
	mallopt(M_MMAP_THRESHOLD, 32 << 20);

	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	remove(executablePath().c_str());
	return 0;
}
