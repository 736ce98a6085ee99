/*
 * Holds named sound data for the engine. The factories store the bytes or the path; load then
 * decodes short data into one buffer shared by every sound, and otherwise marks the source
 * streamed once its first frames decode. getBuffer builds a mono copy on the first 3D request and
 * remembers a failure, and openDecoder gives each streamed sound a decoder of its own. The device
 * is grabbed so that the buffers can be deleted in its context.
 */
#include "COpenALSoundSource.h"

#include <cstring>

namespace irr
{
namespace sound
{

namespace
{

//! Frames decoded per step while a whole source is read into memory.
const u32 DecodeStepFrames = 4096;

} // end anonymous namespace

COpenALSoundSource* COpenALSoundSource::createFromMemory(COpenALDevice* device, const char* name,
                                                         const void* data, u32 size,
                                                         u32 streamThresholdBytes)
{
	if (!device || !name || !*name || !data || size == 0)
		return 0;
	COpenALSoundSource* source = new COpenALSoundSource(device, name);
	const u8* bytes = static_cast<const u8*>(data);
	source->Bytes = std::make_shared<const std::vector<u8>>(bytes, bytes + size);
	if (!source->load(streamThresholdBytes))
	{
		source->drop();
		return 0;
	}
	return source;
}

COpenALSoundSource* COpenALSoundSource::createFromFile(COpenALDevice* device, const char* name,
                                                       const char* path, u32 streamThresholdBytes)
{
	if (!device || !name || !*name || !path || !*path)
		return 0;
	COpenALSoundSource* source = new COpenALSoundSource(device, name);
	source->Path = path;
	if (!source->load(streamThresholdBytes))
	{
		source->drop();
		return 0;
	}
	return source;
}

COpenALSoundSource::COpenALSoundSource(COpenALDevice* device, const char* name)
    : Device(device), Name(name), SampleRate(0), Channels(0), PlayLength(0), Streamed(false),
      Buffer(0), MonoBuffer(0), MonoFailed(false), StreamThreshold(0)
{
	Device->grab();
}

COpenALSoundSource::~COpenALSoundSource()
{
	Device->makeCurrent();
	if (Buffer)
		alDeleteBuffers(1, &Buffer);
	if (MonoBuffer)
		alDeleteBuffers(1, &MonoBuffer);
	Device->drop();
}

std::unique_ptr<CSoundDecoder> COpenALSoundSource::openDecoder() const
{
	if (Bytes)
		return CSoundDecoder::openMemory(Bytes);
	return CSoundDecoder::openFile(Path.c_str());
}

bool COpenALSoundSource::load(u32 streamThresholdBytes)
{
	// Kept for the mono decode that getBuffer may run later.
	StreamThreshold = streamThresholdBytes;
	std::unique_ptr<CSoundDecoder> decoder = openDecoder();
	if (!decoder)
		return false;
	SampleRate = decoder->getSampleRate();
	Channels = decoder->getChannelCount();
	const u64 announced = decoder->getAnnouncedFrameCount();
	// Two bytes per sample and channel: a 1000000-byte threshold allows 250000 stereo frames.
	const u64 frameBytes = 2u * Channels;

	// The announced count lets long data go straight to streaming without a trial decode.
	bool tooLong = announced > streamThresholdBytes / frameBytes;
	if (!tooLong)
	{
		u64 frames = 0;
		Buffer = decodeIntoBuffer(*decoder, Channels, streamThresholdBytes, tooLong, frames);
		if (Buffer)
		{
			PlayLength = toMilliseconds(frames, SampleRate);
			// A mono source never needs its bytes again; a stereo one may still be asked
			// for its mono buffer.
			if (Channels == 1)
				Bytes.reset();
			return true;
		}
		// Not too long but no buffer means a decode error or empty data; too long means the
		// decoder was consumed, so a fresh one is opened.
		if (!tooLong)
			return false;
		decoder = openDecoder();
		if (!decoder)
			return false;
	}

	// Streamed: make sure the data decodes at all before accepting the source.
	s16 probe[2 * 256];
	// Reads 256 frames into room for up to two channels.
	if (decoder->read(probe, 256, Channels) == 0)
		return false;
	Streamed = true;
	// Taken from the announced count, since a streamed source is never counted through.
	PlayLength = toMilliseconds(announced, SampleRate);
	return true;
}

ALuint COpenALSoundSource::decodeIntoBuffer(CSoundDecoder& decoder, u32 channels, u32 maxBytes,
                                            bool& tooLong, u64& frames)
{
	tooLong = false;
	frames = 0;
	std::vector<s16> samples;
	for (;;)
	{
		const size_t used = samples.size();
		samples.resize(used + static_cast<size_t>(DecodeStepFrames) * channels);
		const u32 got = decoder.read(samples.data() + used, DecodeStepFrames, channels);
		samples.resize(used + static_cast<size_t>(got) * channels);
		frames += got;
		// Checked after each step, so up to one step past the limit is decoded before giving up.
		if (samples.size() * sizeof(s16) > maxBytes)
		{
			tooLong = true;
			return 0;
		}
		// A short read means the data has ended.
		if (got < DecodeStepFrames)
			break;
	}
	if (frames == 0)
		return 0;

	Device->makeCurrent();
	alGetError();
	ALuint buffer = 0;
	alGenBuffers(1, &buffer);
	if (alGetError() != AL_NO_ERROR)
		return 0;
	alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
	             static_cast<ALsizei>(samples.size() * sizeof(s16)),
	             static_cast<ALsizei>(SampleRate));
	if (alGetError() != AL_NO_ERROR)
	{
		alDeleteBuffers(1, &buffer);
		return 0;
	}
	return buffer;
}

ALuint COpenALSoundSource::getBuffer(bool mono)
{
	if (Streamed)
		return 0;
	if (!mono || Channels == 1)
		return Buffer;
	// A remembered failure keeps each 3D play from decoding the data again.
	if (MonoBuffer || MonoFailed)
		return MonoBuffer;
	std::unique_ptr<CSoundDecoder> decoder = openDecoder();
	bool tooLong = false;
	u64 frames = 0;
	if (decoder)
		MonoBuffer = decodeIntoBuffer(*decoder, 1, StreamThreshold, tooLong, frames);
	MonoFailed = MonoBuffer == 0;
	return MonoBuffer;
}

u32 COpenALSoundSource::toMilliseconds(u64 frames, u32 sampleRate)
{
	if (sampleRate == 0)
		return 0;
	// Split so that frames * 1000 cannot overflow: 100000 frames at 44100 Hz give 2000 + 11800000
	// / 44100 = 2267 ms, capped at the u32 maximum.
	const u64 ms = frames / sampleRate * 1000 + frames % sampleRate * 1000 / sampleRate;
	return ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(ms);
}

} // end namespace sound
} // end namespace irr
