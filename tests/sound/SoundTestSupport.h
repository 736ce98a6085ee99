#pragma once

#include "sound/ISoundEngine.h"

#include <functional>
#include <string>
#include <vector>

namespace soundtest
{

//! Points OpenAL Soft at its wave-file writer, writing to a file of this process. Must run
//! before the first OpenAL call of the process (OpenAL reads its configuration once).
//! Returns the path of the wave file the next opened device writes.
const std::string& useWaveOutput();
//! Points OpenAL Soft at a backend that does not exist, so no device can open.
void useNoOutput();

//! A fresh directory for the files of one test process.
const std::string& scratchDirectory();

//! Encodings the tests write sound files in.
enum ESoundFormat
{
	WAV_PCM16,
	WAV_FLOAT,
	OGG_VORBIS,
	FLAC_PCM16,
	MP3
};
const char* extensionOf(ESoundFormat format);
//! False when the installed libsndfile cannot write the format.
bool canWrite(ESoundFormat format);

//! The bytes of a sound file holding a sine tone at half of full scale.
std::vector<unsigned char> makeTone(ESoundFormat format, double seconds, int channels = 1,
                                    int sampleRate = 44100, double frequency = 440.0);
//! Writes bytes to a file in the scratch directory and returns its path.
std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes);

//! A decoded wave file, interleaved float samples.
struct SRecording
{
	int SampleRate = 0;
	int Channels = 0;
	std::vector<float> Samples;

	size_t frames() const { return Channels ? Samples.size() / Channels : 0; }
	double seconds() const { return SampleRate ? double(frames()) / SampleRate : 0.0; }
	//! RMS level in dB full scale of one channel (or of all channels with -1) over
	//! [from, to) seconds; -200 for silence.
	double levelDb(int channel, double from, double to) const;
	//! Levels of consecutive 10 ms windows, all channels together.
	std::vector<double> windowLevels() const;
	//! Total time in windows louder than threshold.
	double audibleSeconds(double thresholdDb = -50.0) const;
	//! Runs of loud windows separated by at least 40 ms of quiet ones.
	int countBursts(double thresholdDb = -50.0) const;
	//! End of the last loud window, in seconds.
	double lastAudibleTime(double thresholdDb = -50.0) const;
	//! Median level of the loud windows of one channel (or all with -1).
	double medianLoudLevelDb(int channel = -1, double thresholdDb = -50.0) const;
};

//! Runs body while the wave writer is the output and returns what the devices opened
//! meanwhile wrote (the last one to close wins).
SRecording recordOutput(const std::function<void()>& body);

//! Opens an engine on the wave writer, runs body with it, drops the engine (which closes
//! the wave file) and returns what was written. The engine pointer is null when the
//! device could not be opened.
SRecording
record(const std::function<void(irr::sound::ISoundEngine*)>& body,
       const irr::sound::SSoundEngineOptions& options = irr::sound::SSoundEngineOptions());

//! Sleeps, calling the engine's update every 10 ms.
void pump(irr::sound::ISoundEngine* engine, double seconds);
//! Calls isFinished every 10 ms until it is true or the timeout passes; returns the time
//! it took, or a negative value on timeout.
double waitUntilFinished(irr::sound::ISound* sound, double timeoutSeconds = 5.0);

} // end namespace soundtest
