/*
 * Routes OpenAL Soft's output for the tests and measures what it writes. writeConfig points the
 * library at a generated configuration in a per-process scratch directory, selecting either the
 * wave-file writer or a backend name that cannot open. libsndfile writes the test tones and reads
 * the recorded wave back into an SRecording, whose 10 ms window levels drive the burst, duration
 * and median measures. recordOutput deletes the old wave file, runs the body and decodes whatever
 * the closed devices left behind; pump and waitUntilFinished poll in 10 ms steps.
 */
#include "SoundTestSupport.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace soundtest
{

namespace
{

void writeConfig(const std::string& text)
{
	// Both output modes write this one file, so each call replaces the configuration of the
	// previous one.
	const std::string path = scratchDirectory() + "/alsoft.conf";
	std::ofstream(path) << text;
	setenv("ALSOFT_CONF", path.c_str(), 1);
	// A user or system setting of the driver list would win over the file.
	unsetenv("ALSOFT_DRIVERS");
}

int sndfileFormat(ESoundFormat format)
{
	switch (format)
	{
	case WAV_PCM16:
		return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
	case WAV_FLOAT:
		return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	case OGG_VORBIS:
		return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
	case FLAC_PCM16:
		return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
	case MP3:
		return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
	}
	return 0;
}

std::vector<unsigned char> readFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
	                                  std::istreambuf_iterator<char>());
}

double toDb(double rms)
{
	// Below an RMS of 1e-10 the logarithm heads toward minus infinity, so silence is clamped to
	// -200 dB. An RMS of 0.5 gives about -6.02 dB.
	return rms > 1e-10 ? 20.0 * std::log10(rms) : -200.0;
}

} // end anonymous namespace

//! A directory that is removed with everything in it when the process ends.
struct SScratchDirectory
{
	std::string Path;
	SScratchDirectory()
	{
		// mkdtemp replaces the trailing X characters in place, so the pattern must be a writable
		// array.
		char pattern[] = "/tmp/tenvara-sound-XXXXXX";
		const char* made = mkdtemp(pattern);
		if (!made)
			throw std::runtime_error("cannot create a scratch directory");
		Path = made;
	}
	~SScratchDirectory()
	{
		std::error_code ignored;
		// The error_code overload keeps a failed removal from throwing out of a destructor that
		// runs at process exit.
		std::filesystem::remove_all(Path, ignored);
	}
};

const std::string& scratchDirectory()
{
	// The function-local static creates the directory on first use and removes it, with its
	// contents, when the process ends.
	static const SScratchDirectory dir;
	return dir.Path;
}

const std::string& useWaveOutput()
{
	static const std::string wave = []
	{
		const std::string path = scratchDirectory() + "/output.wav";
		// Plain panning (no head-related filters) so channel levels follow the position.
		writeConfig("[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\n"
		            "stereo-mode = speakers\nhrtf = false\nperiod_size = 512\n"
		            "[wave]\nfile = " +
		            path + "\n");
		return path;
	}();
	return wave;
}

void useNoOutput()
{
	// A driver list that names only an unknown backend leaves OpenAL no device to open, so engine
	// creation fails.
	writeConfig("[general]\ndrivers = tenvara-no-such-backend\n");
}

const char* extensionOf(ESoundFormat format)
{
	switch (format)
	{
	case WAV_PCM16:
		return "wav";
	case WAV_FLOAT:
		return "wav";
	case OGG_VORBIS:
		return "ogg";
	case FLAC_PCM16:
		return "flac";
	case MP3:
		return "mp3";
	}
	return "";
}

bool canWrite(ESoundFormat format)
{
	SF_INFO info = {};
	info.samplerate = 44100;
	info.channels = 1;
	info.format = sndfileFormat(format);
	return sf_format_check(&info) != 0;
}

std::vector<unsigned char> makeTone(ESoundFormat format, double seconds, int channels,
                                    int sampleRate, double frequency)
{
	// The counter gives each tone its own temporary file name. The file is removed once its bytes
	// have been read back.
	static int counter = 0;
	const std::string path =
	    scratchDirectory() + "/tone" + std::to_string(counter++) + "." + extensionOf(format);
	SF_INFO info = {};
	info.samplerate = sampleRate;
	info.channels = channels;
	info.format = sndfileFormat(format);
	SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
	if (!file)
		throw std::runtime_error(std::string("cannot write ") + path + ": " + sf_strerror(0));
	// The frame count is truncated: 0.2 s at 44100 Hz gives 8820 frames, and every channel of a
	// frame carries the same sample.
	const sf_count_t frames = static_cast<sf_count_t>(seconds * sampleRate);
	std::vector<float> samples(static_cast<size_t>(frames) * channels);
	for (sf_count_t f = 0; f < frames; ++f)
	{
		const float v =
		    0.5f * static_cast<float>(std::sin(2.0 * M_PI * frequency * f / sampleRate));
		for (int c = 0; c < channels; ++c)
			samples[static_cast<size_t>(f) * channels + c] = v;
	}
	sf_writef_float(file, samples.data(), frames);
	sf_close(file);
	std::vector<unsigned char> bytes = readFile(path);
	std::remove(path.c_str());
	return bytes;
}

std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes)
{
	const std::string path = scratchDirectory() + "/" + name;
	std::ofstream(path, std::ios::binary)
	    .write(reinterpret_cast<const char*>(bytes.data()),
	           static_cast<std::streamsize>(bytes.size()));
	return path;
}

double SRecording::levelDb(int channel, double from, double to) const
{
	// Both ends are clamped at zero, and the end is also clamped to the recorded length. From 0.1
	// to 0.2 s at 44100 Hz this covers frames 4410 to 8819. An empty range yields -200.
	const size_t first = static_cast<size_t>(std::max(0.0, from) * SampleRate);
	const size_t last = std::min(frames(), static_cast<size_t>(std::max(0.0, to) * SampleRate));
	double sum = 0.0;
	size_t count = 0;
	for (size_t f = first; f < last; ++f)
	{
		for (int c = 0; c < Channels; ++c)
		{
			if (channel >= 0 && c != channel)
				continue;
			const double v = Samples[f * Channels + c];
			sum += v * v;
			++count;
		}
	}
	return count ? toDb(std::sqrt(sum / count)) : -200.0;
}

std::vector<double> SRecording::windowLevels() const
{
	std::vector<double> levels;
	// Only whole windows are kept: a 0.255 s recording yields 25 windows, and its last 5 ms is
	// dropped.
	for (double t = 0.0; t + 0.01 <= seconds(); t += 0.01)
		levels.push_back(levelDb(-1, t, t + 0.01));
	return levels;
}

double SRecording::audibleSeconds(double thresholdDb) const
{
	const std::vector<double> levels = windowLevels();
	// Each loud window counts as 10 ms, so a 0.2 s tone that fills about 20 windows measures about
	// 0.2.
	return 0.01 *
	       std::count_if(levels.begin(), levels.end(), [&](double l) { return l > thresholdDb; });
}

int SRecording::countBursts(double thresholdDb) const
{
	const std::vector<double> levels = windowLevels();
	int bursts = 0;
	// The high start value lets the first loud window open a burst. After that, a new burst needs
	// at least four quiet windows (40 ms) before it, so shorter dips stay inside one burst.
	int quiet = 1000;
	for (double level : levels)
	{
		if (level > thresholdDb)
		{
			if (quiet >= 4)
				++bursts;
			quiet = 0;
		}
		else
			++quiet;
	}
	return bursts;
}

double SRecording::lastAudibleTime(double thresholdDb) const
{
	const std::vector<double> levels = windowLevels();
	for (size_t i = levels.size(); i > 0; --i)
	{
		if (levels[i - 1] > thresholdDb)
			return 0.01 * i;
	}
	return 0.0;
}

double SRecording::medianLoudLevelDb(int channel, double thresholdDb) const
{
	std::vector<double> loud;
	const std::vector<double> levels = windowLevels();
	for (size_t i = 0; i < levels.size(); ++i)
	{
		// Loudness is judged on all channels together, but the level collected is that of the
		// requested channel. The quieter side of a panned sound therefore still contributes its
		// windows.
		if (levels[i] > thresholdDb)
			loud.push_back(levelDb(channel, 0.01 * i, 0.01 * (i + 1)));
	}
	if (loud.empty())
		return -200.0;
	std::sort(loud.begin(), loud.end());
	// With an even count this picks the upper of the two middle values instead of averaging them.
	return loud[loud.size() / 2];
}

SRecording record(const std::function<void(irr::sound::ISoundEngine*)>& body,
                  const irr::sound::SSoundEngineOptions& options)
{
	return recordOutput(
	    [&]
	    {
		    // The engine is created inside the recording body, after the wave configuration is
		    // written. Dropping it before recordOutput reads the file closes the device and
		    // finishes the wave file.
		    irr::sound::ISoundEngine* engine = irr::sound::createSoundEngine(options);
		    body(engine);
		    if (engine)
			    engine->drop();
	    });
}

SRecording recordOutput(const std::function<void()>& body)
{
	const std::string& path = useWaveOutput();
	// The previous file is deleted first. A body that opens no device then yields an empty
	// recording rather than an earlier test's audio.
	std::remove(path.c_str());
	body();

	SRecording recording;
	SF_INFO info = {};
	SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
	if (!file)
		return recording;
	recording.SampleRate = info.samplerate;
	recording.Channels = info.channels;
	recording.Samples.resize(static_cast<size_t>(info.frames) * info.channels);
	const sf_count_t got = sf_readf_float(file, recording.Samples.data(), info.frames);
	// Fewer frames than the header announced may be read, so the buffer is shrunk to what was
	// read. A negative count is treated as zero.
	recording.Samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
	sf_close(file);
	return recording;
}

void pump(irr::sound::ISoundEngine* engine, double seconds)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	while (std::chrono::steady_clock::now() < end)
	{
		engine->update();
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

double waitUntilFinished(irr::sound::ISound* sound, double timeoutSeconds)
{
	const auto start = std::chrono::steady_clock::now();
	for (;;)
	{
		const double elapsed =
		    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		// isFinished is checked before the timeout, so a sound that ends on the last poll still
		// reports its time instead of -1.
		if (sound->isFinished())
			return elapsed;
		if (elapsed > timeoutSeconds)
			return -1.0;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

} // end namespace soundtest
