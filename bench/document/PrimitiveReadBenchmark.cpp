// Primitive reads of the chunk reader through the engine's limit-read window, the way
// the player reads its document, against a plain copy of the same bytes.
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <cstring>
#include <vector>

using namespace irr;

namespace
{
const int Count = 100000;

// Creates the device once, on the first call, and reuses it after that. It uses the null driver
// with logging off, so no window or display is needed.
IrrlichtDevice* device()
{
	static IrrlichtDevice* d = []
	{
		SIrrlichtCreationParameters params;
		params.DriverType = video::EDT_NULL;
		params.LoggingLevel = ELL_NONE;
		return createDeviceEx(params);
	}();
	return d;
}

//! A reader over a window of the given bytes, as the player opens its document.
CDravelDeserializer* openWindow(std::vector<u8>& bytes)
{
	io::IFileSystem* fs = device()->getFileSystem();
	// The memory file reads the vector's own buffer and, given false, does not free it when
	// dropped, so the vector must outlive the reader.
	io::IReadFile* file = fs->createMemoryReadFile(bytes.data(), (s32)bytes.size(), "exe", false);
	// A window from offset 0 over all the bytes; it keeps its own reference to the memory file, so
	// dropping the file next leaves the window usable.
	io::IReadFile* window = fs->createLimitReadFile("archive", file, 0, (long)bytes.size());
	file->drop();
	CDravelDeserializer* reader = new CDravelDeserializer(window, device(), 0);
	window->drop();
	return reader;
}

std::vector<u8> vectors()
{
	CDravelSerializer w;
	// X counts up with i, so each of the Count vectors written differs.
	for (int i = 0; i < Count; ++i)
		w.writeVector3(core::vector3df((f32)i, 1.f, 2.f));
	return w.getBytes();
}

std::vector<u8> strings()
{
	CDravelSerializer w;
	for (int i = 0; i < Count; ++i)
		w.writeString("a node name of moderate length");
	return w.getBytes();
}

std::vector<u8> records()
{
	CDravelSerializer w;
	for (int i = 0; i < Count; ++i)
	{
		// Tags cycle through 100 to 106; each record holds one int and one float.
		w.beginRecord((u16)(100 + i % 7));
		w.writeInt(i);
		w.writeFloat(0.5f);
		w.endRecord();
	}
	return w.getBytes();
}
} // namespace

static void BM_ReadVector3(benchmark::State& state)
{
	std::vector<u8> bytes = vectors();
	for (auto _ : state)
	{
		// The reader is opened inside the timed loop, so each iteration's figure includes setting
		// up the window.
		CDravelDeserializer* reader = openWindow(bytes);
		f32 sum = 0.f;
		// Reads exactly as many vectors as were written; summing X gives DoNotOptimize a value
		// that depends on every read.
		for (int i = 0; i < Count; ++i)
			sum += reader->readVector3().X;
		benchmark::DoNotOptimize(sum);
		reader->drop();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_ReadVector3);

static void BM_ReadString(benchmark::State& state)
{
	std::vector<u8> bytes = strings();
	for (auto _ : state)
	{
		CDravelDeserializer* reader = openWindow(bytes);
		core::stringc text;
		for (int i = 0; i < Count; ++i)
			reader->readString(text);
		benchmark::DoNotOptimize(text.size());
		reader->drop();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_ReadString);

static void BM_RecordLoopSkippingEverything(benchmark::State& state)
{
	std::vector<u8> bytes = records();
	for (auto _ : state)
	{
		CDravelDeserializer* reader = openWindow(bytes);
		int n = 0;
		// Reads each tag and skips its payload unread; n should end at Count.
		while (!reader->isAtEnd())
		{
			reader->readTag();
			reader->skipToRecordEnd();
			++n;
		}
		benchmark::DoNotOptimize(n);
		reader->drop();
	}
	// Items are reported as Count per iteration, not as the n the loop counted.
	state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_RecordLoopSkippingEverything);

static void BM_PlainCopyOfTheSameBytes(benchmark::State& state)
{
	// The same vector bytes as BM_ReadVector3, so the copy's throughput compares directly.
	std::vector<u8> bytes = vectors();
	std::vector<u8> target(bytes.size());
	for (auto _ : state)
	{
		memcpy(target.data(), bytes.data(), bytes.size());
		benchmark::DoNotOptimize(target.data());
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_PlainCopyOfTheSameBytes);

BENCHMARK_MAIN();
