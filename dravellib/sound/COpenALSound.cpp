/*
 * Plays one sound on a pooled voice of the device. create takes a voice, and start sets every
 * voice parameter and either attaches the source's shared buffer or opens a private decoder and
 * queues chunk buffers. Afterwards update, run by the engine, setIsPaused and isFinished, recycles
 * processed chunks and restarts a voice that drained before it was refilled. Once the voice stops
 * with nothing queued, end gives it back. After that Voice is 0: the setters only store their
 * value, and setPosition not even that. Device and source stay grabbed for the sound's whole life.
 */
#include "COpenALSound.h"

#include <cmath>

namespace irr
{
namespace sound
{

namespace
{

const f32 DefaultMinDistance = 1.f;
// With the clamped inverse distance model the gain stops falling only past this distance, so by
// default attenuation is not cut off.
const f32 DefaultMaxDistance = 1000000000.f;
// Bounds for one streamed chunk: at 44100 Hz, 10 ms gives 441 frames and 5000 ms gives 220500.
const u32 MinChunkMilliseconds = 10;
const u32 MaxChunkMilliseconds = 5000;

bool isFinite(const core::vector3df& v)
{
	return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

} // end anonymous namespace

COpenALSound* COpenALSound::create(COpenALDevice* device, COpenALSoundSource* source, bool is3D,
                                   const core::vector3df& position, bool looped, bool startPaused,
                                   u32 chunkMilliseconds)
{
	if (!device || !source)
		return 0;
	// 0 when the pool has no free voice and may not grow.
	const ALuint voice = device->acquireVoice();
	if (!voice)
		return 0;
	COpenALSound* sound = new COpenALSound(device, source, voice, is3D, looped);
	// On failure drop runs the destructor, whose end() gives the voice back and deletes any stream
	// buffers.
	if (!sound->start(position, startPaused, chunkMilliseconds))
	{
		sound->drop();
		return 0;
	}
	return sound;
}

COpenALSound::COpenALSound(COpenALDevice* device, COpenALSoundSource* source, ALuint voice,
                           bool is3D, bool looped)
    : Device(device), Source(source), Voice(voice), Is3D(is3D), Looped(looped), Paused(false),
      Volume(1.f), MinDistance(DefaultMinDistance), MaxDistance(DefaultMaxDistance),
      DecoderEnded(false), QueuedBuffers(0), ChunkFrames(0)
{
	// Zeroed so end() can tell from StreamBuffers[0] whether stream buffers were generated.
	for (u32 i = 0; i < StreamBufferCount; ++i)
		StreamBuffers[i] = 0;
	Device->grab();
	Source->grab();
}

COpenALSound::~COpenALSound()
{
	end();
	Source->drop();
	Device->drop();
}

bool COpenALSound::start(const core::vector3df& position, bool startPaused, u32 chunkMilliseconds)
{
	Device->makeCurrent();
	// Clears older errors so the check after the setup reflects only these calls.
	alGetError();
	// Every parameter is set because pooled voices are reused and releaseVoice resets only the
	// buffer and looping.
	alSourcef(Voice, AL_GAIN, Volume);
	alSourcef(Voice, AL_PITCH, 1.f);
	alSourcef(Voice, AL_REFERENCE_DISTANCE, MinDistance);
	alSourcef(Voice, AL_MAX_DISTANCE, MaxDistance);
	alSource3f(Voice, AL_VELOCITY, 0.f, 0.f, 0.f);
	if (Is3D)
	{
		alSourcei(Voice, AL_SOURCE_RELATIVE, AL_FALSE);
		alSourcef(Voice, AL_ROLLOFF_FACTOR, 1.f);
		// A non-finite position is replaced by the origin and remembered, so setPosition can skip
		// repeats.
		Position = isFinite(position) ? position : core::vector3df();
		alSource3f(Voice, AL_POSITION, Position.X, Position.Y, toListenerSpace(Position.Z));
	}
	else
	{
		// A 2D sound sits on the listener and ignores distances.
		alSourcei(Voice, AL_SOURCE_RELATIVE, AL_TRUE);
		alSourcef(Voice, AL_ROLLOFF_FACTOR, 0.f);
		alSource3f(Voice, AL_POSITION, 0.f, 0.f, 0.f);
	}

	if (Source->getIsStreamed())
	{
		// A streamed sound loops by rewinding its decoder in fillChunk; the voice must not replay
		// its queue.
		alSourcei(Voice, AL_LOOPING, AL_FALSE);
		if (!startStream(chunkMilliseconds))
			return false;
	}
	else
	{
		const ALuint buffer = Source->getBuffer(Is3D);
		if (!buffer)
			return false;
		alSourcei(Voice, AL_BUFFER, static_cast<ALint>(buffer));
		alSourcei(Voice, AL_LOOPING, Looped ? AL_TRUE : AL_FALSE);
	}
	if (alGetError() != AL_NO_ERROR)
		return false;

	// A sound started paused stays in its initial state; setIsPaused(false) then plays it, since
	// it is not AL_PLAYING.
	Paused = startPaused;
	if (!Paused)
		alSourcePlay(Voice);
	return true;
}

bool COpenALSound::startStream(u32 chunkMilliseconds)
{
	Decoder = Source->openDecoder();
	if (!Decoder)
		return false;
	// Example: 22050 Hz and 100 ms give 2205 frames; the u64 product keeps large rates from
	// overflowing.
	const u32 ms = core::clamp(chunkMilliseconds, MinChunkMilliseconds, MaxChunkMilliseconds);
	const u32 channels = Is3D ? 1 : Source->getChannelCount();
	ChunkFrames =
	    core::max_(1u, static_cast<u32>(static_cast<u64>(Source->getSampleRate()) * ms / 1000));
	Chunk.resize(static_cast<size_t>(ChunkFrames) * channels);

	alGenBuffers(StreamBufferCount, StreamBuffers);
	if (alGetError() != AL_NO_ERROR)
	{
		for (u32 i = 0; i < StreamBufferCount; ++i)
			StreamBuffers[i] = 0;
		return false;
	}
	// Pushed in reverse so back() hands out StreamBuffers[0] first.
	for (u32 i = StreamBufferCount; i > 0; --i)
		FreeStreamBuffers.push_back(StreamBuffers[i - 1]);
	refillStream();
	// Fails when not even one chunk decoded.
	return QueuedBuffers > 0;
}

bool COpenALSound::fillChunk(ALuint buffer)
{
	const u32 channels = Is3D ? 1 : Source->getChannelCount();
	u32 frames = Decoder->read(Chunk.data(), ChunkFrames, channels);
	// At the end of the data a looped sound rewinds once and reads again; if that also yields
	// nothing, the decoder counts as ended.
	if (frames == 0 && Looped && Decoder->rewind())
		frames = Decoder->read(Chunk.data(), ChunkFrames, channels);
	if (frames == 0)
	{
		DecoderEnded = true;
		return false;
	}
	// Example size: 441 stereo frames are 441 * 2 * 2 = 1764 bytes.
	alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, Chunk.data(),
	             static_cast<ALsizei>(static_cast<size_t>(frames) * channels * sizeof(s16)),
	             static_cast<ALsizei>(Source->getSampleRate()));
	alSourceQueueBuffers(Voice, 1, &buffer);
	++QueuedBuffers;
	return true;
}

void COpenALSound::refillStream()
{
	ALint processed = 0;
	alGetSourcei(Voice, AL_BUFFERS_PROCESSED, &processed);
	for (; processed > 0 && QueuedBuffers > 0; --processed)
	{
		ALuint buffer = 0;
		alSourceUnqueueBuffers(Voice, 1, &buffer);
		--QueuedBuffers;
		FreeStreamBuffers.push_back(buffer);
	}
	// Stops at the first failed fill, and DecoderEnded keeps later passes from reading again.
	while (!DecoderEnded && !FreeStreamBuffers.empty())
	{
		if (!fillChunk(FreeStreamBuffers.back()))
			break;
		// Popped only on success, so a buffer that got no data stays free.
		FreeStreamBuffers.pop_back();
	}
}

void COpenALSound::update()
{
	if (!Voice)
		return;
	Device->makeCurrent();
	if (Decoder)
		refillStream();
	ALint state = AL_STOPPED;
	alGetSourcei(Voice, AL_SOURCE_STATE, &state);
	if (state != AL_STOPPED)
		return;
	// Stopped with chunks still queued means an underrun, not the end; a paused sound is not
	// replayed.
	if (Decoder && QueuedBuffers > 0)
	{
		// The queue ran dry before it was refilled: carry on with the new chunks.
		if (!Paused)
			alSourcePlay(Voice);
		return;
	}
	end();
}

void COpenALSound::end()
{
	if (!Voice)
		return;
	// The voice is released first: releaseVoice stops it and detaches its buffers before the
	// stream buffers are deleted.
	Device->releaseVoice(Voice);
	Voice = 0;
	if (StreamBuffers[0])
	{
		alDeleteBuffers(StreamBufferCount, StreamBuffers);
		for (u32 i = 0; i < StreamBufferCount; ++i)
			StreamBuffers[i] = 0;
	}
	FreeStreamBuffers.clear();
	QueuedBuffers = 0;
	Decoder.reset();
	Chunk.clear();
}

void COpenALSound::setVolume(f32 volume)
{
	if (!std::isfinite(volume))
		return;
	// Example: 1.5 becomes 1; non-finite values were ignored above.
	Volume = core::clamp(volume, 0.f, 1.f);
	if (!Voice)
		return;
	Device->makeCurrent();
	alSourcef(Voice, AL_GAIN, Volume);
}

void COpenALSound::setMinDistance(f32 distance)
{
	// Zero, negative and non-finite distances are ignored.
	if (!std::isfinite(distance) || distance <= 0.f)
		return;
	MinDistance = distance;
	if (!Voice)
		return;
	Device->makeCurrent();
	alSourcef(Voice, AL_REFERENCE_DISTANCE, MinDistance);
}

void COpenALSound::setMaxDistance(f32 distance)
{
	if (!std::isfinite(distance) || distance <= 0.f)
		return;
	MaxDistance = distance;
	if (!Voice)
		return;
	Device->makeCurrent();
	alSourcef(Voice, AL_MAX_DISTANCE, MaxDistance);
}

void COpenALSound::setPosition(const core::vector3df& position)
{
	if (!Is3D || !Voice || !isFinite(position) || position == Position)
		return;
	Position = position;
	Device->makeCurrent();
	alSource3f(Voice, AL_POSITION, position.X, position.Y, toListenerSpace(position.Z));
}

void COpenALSound::setIsPaused(bool paused)
{
	// An ended sound must not be restarted by unpausing it.
	update();
	if (!Voice)
		return;
	// Stored even when the voice's state already matches, so getIsPaused reports the request.
	Paused = paused;
	ALint state = AL_STOPPED;
	alGetSourcei(Voice, AL_SOURCE_STATE, &state);
	if (paused)
	{
		if (state == AL_PLAYING)
			alSourcePause(Voice);
	}
	else if (state != AL_PLAYING)
		alSourcePlay(Voice);
}

bool COpenALSound::isFinished()
{
	update();
	return Voice == 0;
}

void COpenALSound::stop()
{
	end();
}

} // end namespace sound
} // end namespace irr
