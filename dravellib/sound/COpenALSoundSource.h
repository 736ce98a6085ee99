#pragma once

#include "COpenALDevice.h"
#include "CSoundDecoder.h"
#include "ISoundEngine.h"

#include <memory>
#include <vector>

namespace irr
{
namespace sound
{

//! Sound data under a name: the bytes of a sound file (kept as a private copy) or a file
//! on disk. Short data is decoded once into an OpenAL buffer that every sound of the source
//! shares; data that would decode to more than the stream threshold is decoded in chunks by
//! each sound that plays it. Stereo data gets a second, mono buffer on first 3D use, since
//! only single-channel sounds can be placed in space.
class COpenALSoundSource : public ISoundSource
{
public:
	//! Copies the bytes. Null when they do not decode.
	static COpenALSoundSource* createFromMemory(COpenALDevice* device, const char* name,
	                                            const void* data, u32 size,
	                                            u32 streamThresholdBytes);
	//! Reads the file lazily (streamed) or at once (decoded). Null when it does not decode.
	static COpenALSoundSource* createFromFile(COpenALDevice* device, const char* name,
	                                          const char* path, u32 streamThresholdBytes);

	~COpenALSoundSource() override;

	const char* getName() const override { return Name.c_str(); }
	u32 getPlayLength() const override { return PlayLength; }
	bool getIsStreamed() const override { return Streamed; }

	u32 getSampleRate() const { return SampleRate; }
	//! 1 or 2: channels a 2D sound of this source plays with.
	u32 getChannelCount() const { return Channels; }
	//! The shared buffer, mono for 3D sounds; 0 for a streamed source or on failure.
	ALuint getBuffer(bool mono);
	//! A fresh decoder at the first frame, for a sound that streams this source.
	std::unique_ptr<CSoundDecoder> openDecoder() const;

private:
	COpenALSoundSource(COpenALDevice* device, const char* name);
	bool load(u32 streamThresholdBytes);
	ALuint decodeIntoBuffer(CSoundDecoder& decoder, u32 channels, u32 maxBytes, bool& tooLong,
	                        u64& frames);
	static u32 toMilliseconds(u64 frames, u32 sampleRate);

	COpenALDevice* Device;
	core::stringc Name;
	std::shared_ptr<const std::vector<u8>> Bytes;
	core::stringc Path;
	u32 SampleRate;
	u32 Channels;
	u32 PlayLength;
	bool Streamed;
	ALuint Buffer;
	ALuint MonoBuffer;
	bool MonoFailed;
	u32 StreamThreshold;
};

} // end namespace sound
} // end namespace irr
