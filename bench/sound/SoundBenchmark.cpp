// Decoding speed (seconds of audio per second of work) and the cost of one engine update
// while streamed sounds play. Run with OpenAL Soft configured for any output; without one
// the update benchmark reports an error and the decoding ones still run.
#include "sound/CSoundDecoder.h"
#include "sound/ISoundEngine.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace irr;

namespace
{

const int SampleRate = 44100;
const double ToneSeconds = 10.0;

//! A ten-second stereo chord in the given libsndfile format, as file bytes.
std::shared_ptr<const std::vector<u8>> makeFile(int format, const char* extension)
{
	const std::string path =
	    "/tmp/tenvara-bench-sound-" + std::to_string(getpid()) + "." + extension;
	SF_INFO info = {};
	info.samplerate = SampleRate;
	info.channels = 2;
	info.format = format;
	SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
	if (!file)
		return nullptr;
	const sf_count_t frames = static_cast<sf_count_t>(ToneSeconds * SampleRate);
	std::vector<float> samples(static_cast<size_t>(frames) * 2);
	for (sf_count_t f = 0; f < frames; ++f)
	{
		const double t = double(f) / SampleRate;
		samples[2 * f] =
		    float(0.3 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 660 * t));
		samples[2 * f + 1] = float(0.3 * std::sin(2 * M_PI * 550 * t));
	}
	sf_writef_float(file, samples.data(), frames);
	sf_close(file);
	std::ifstream in(path, std::ios::binary);
	auto bytes = std::make_shared<std::vector<u8>>(std::istreambuf_iterator<char>(in),
	                                               std::istreambuf_iterator<char>());
	std::remove(path.c_str());
	return bytes;
}

void decodeWhole(benchmark::State& state, int format, const char* extension)
{
	const std::shared_ptr<const std::vector<u8>> bytes = makeFile(format, extension);
	if (!bytes)
	{
		state.SkipWithError("format not writable here");
		return;
	}
	std::vector<s16> chunk(2 * 4096);
	u64 frames = 0;
	for (auto _ : state)
	{
		std::unique_ptr<sound::CSoundDecoder> decoder = sound::CSoundDecoder::openMemory(bytes);
		while (const u32 got = decoder->read(chunk.data(), 4096, 2))
			frames += got;
	}
	state.counters["audio_s_per_s"] =
	    benchmark::Counter(double(frames) / SampleRate, benchmark::Counter::kIsRate);
	state.counters["file_bytes"] = double(bytes->size());
}

void BM_DecodeWav(benchmark::State& state)
{
	decodeWhole(state, SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wav");
}
void BM_DecodeOgg(benchmark::State& state)
{
	decodeWhole(state, SF_FORMAT_OGG | SF_FORMAT_VORBIS, "ogg");
}
void BM_DecodeFlac(benchmark::State& state)
{
	decodeWhole(state, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "flac");
}
void BM_DecodeMp3(benchmark::State& state)
{
	decodeWhole(state, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "mp3");
}

//! One engine update with state.range(0) streamed Ogg sounds playing (refills included).
void BM_UpdateWithStreamedSounds(benchmark::State& state)
{
	const std::shared_ptr<const std::vector<u8>> bytes =
	    makeFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, "ogg");
	sound::SSoundEngineOptions options;
	options.StreamThresholdBytes = 64 * 1024;
	sound::ISoundEngine* engine = sound::createSoundEngine(options);
	if (!engine || !bytes)
	{
		state.SkipWithError("no output device");
		if (engine)
			engine->drop();
		return;
	}
	engine->addSoundSourceFromMemory(bytes->data(), u32(bytes->size()), "music.ogg");
	for (int i = 0; i < state.range(0); ++i)
		engine->play3D("music.ogg", core::vector3df(f32(i), 0, 5), true);
	for (auto _ : state)
	{
		// Only the update is timed; the pause lets the mixer consume queued chunks so that
		// refills happen as they would between frames.
		const auto start = std::chrono::steady_clock::now();
		engine->update();
		state.SetIterationTime(
		    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		usleep(2000);
	}
	engine->drop();
}

} // end anonymous namespace

BENCHMARK(BM_DecodeWav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFlac)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateWithStreamedSounds)
    ->Arg(1)
    ->Arg(32)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

BENCHMARK_MAIN();
