#pragma once

#include "COpenALDevice.h"
#include "COpenALSoundSource.h"
#include "ISoundEngine.h"

#include <memory>
#include <vector>

namespace irr
{
namespace sound
{

//! One sound playing a source on a voice of the device. A decoded source plays from its
//! shared buffer; a streamed one from a private decoder through a small queue of chunk
//! buffers that update() refills. Once the sound has ended or was stopped it gives its
//! voice back and ignores further changes.
class COpenALSound : public ISound
{
public:
	//! Takes a voice; null when none is free or the source cannot be played.
	static COpenALSound* create(COpenALDevice* device, COpenALSoundSource* source, bool is3D,
	                            const core::vector3df& position, bool looped, bool startPaused,
	                            u32 chunkMilliseconds);

	~COpenALSound() override;

	void setVolume(f32 volume) override;
	f32 getVolume() const override { return Volume; }
	void setMinDistance(f32 distance) override;
	void setMaxDistance(f32 distance) override;
	void setPosition(const core::vector3df& position) override;
	void setIsPaused(bool paused) override;
	bool getIsPaused() const override { return Paused; }
	bool isFinished() override;
	void stop() override;

	//! Refills the stream, restarts it after an underrun and notices the end.
	void update();
	//! True once the voice has been given back.
	bool hasEnded() const { return Voice == 0; }

	//! Number of chunk buffers a streamed sound keeps queued.
	static const u32 StreamBufferCount = 4;

private:
	COpenALSound(COpenALDevice* device, COpenALSoundSource* source, ALuint voice, bool is3D,
	             bool looped);
	bool start(const core::vector3df& position, bool startPaused, u32 chunkMilliseconds);
	bool startStream(u32 chunkMilliseconds);
	void refillStream();
	bool fillChunk(ALuint buffer);
	void end();
	static ALfloat toListenerSpace(f32 z) { return -z; }

	COpenALDevice* Device;
	COpenALSoundSource* Source;
	ALuint Voice;
	bool Is3D;
	bool Looped;
	bool Paused;
	f32 Volume;
	f32 MinDistance;
	f32 MaxDistance;
	//! Where the voice was last placed: placing it there again is not passed on, since
	//! every change of a playing voice costs the mixer an update of its own.
	core::vector3df Position;

	std::unique_ptr<CSoundDecoder> Decoder;
	bool DecoderEnded;
	ALuint StreamBuffers[StreamBufferCount];
	std::vector<ALuint> FreeStreamBuffers;
	u32 QueuedBuffers;
	u32 ChunkFrames;
	std::vector<s16> Chunk;
};

} // end namespace sound
} // end namespace irr
