#pragma once

#include <irrTypes.h>
#include <memory>
#include <vector>

struct sf_private_tag;

namespace irr
{
namespace sound
{

//! Reads a sound file (any format libsndfile decodes) from bytes in memory or from a file
//! on disk and hands out its samples as interleaved signed 16-bit frames with one or two
//! channels. Files with more channels are mixed down; samples outside the full scale are
//! clipped. Memory use is bounded by a fixed scratch block regardless of the input.
class CSoundDecoder
{
public:
	//! Most channels a file may have.
	static const u32 MaxSourceChannels = 8;

	//! Opens the bytes, which stay shared with the caller. Null when they do not decode.
	static std::unique_ptr<CSoundDecoder> openMemory(std::shared_ptr<const std::vector<u8>> bytes);
	//! Opens a file on disk. Null when it is missing or does not decode.
	static std::unique_ptr<CSoundDecoder> openFile(const char* path);

	~CSoundDecoder();

	u32 getSampleRate() const { return SampleRate; }
	//! Channels of the samples handed out when the caller does not ask for mono: 1 or 2.
	u32 getChannelCount() const { return SourceChannels > 1 ? 2 : 1; }
	//! Frames the file announces; 0 when unknown. Only a hint: the file may hold fewer.
	u64 getAnnouncedFrameCount() const { return AnnouncedFrames; }

	//! Reads up to maxFrames frames into out (maxFrames * channels samples, channels 1 or
	//! 2). Returns the frames read, 0 at the end of the data or on a decoding error.
	u32 read(s16* out, u32 maxFrames, u32 channels);
	//! Goes back to the first frame. False when the file cannot seek.
	bool rewind();

	//! Memory window libsndfile reads through; public for the callbacks only.
	struct SMemoryView
	{
		std::shared_ptr<const std::vector<u8>> Bytes;
		s64 Position = 0;
	};

private:
	CSoundDecoder();
	bool probe();
	void mixFrames(const f32* in, u32 frames, s16* out, u32 channels) const;

	sf_private_tag* File;
	int Descriptor;
	SMemoryView Memory;
	u32 SampleRate;
	u32 SourceChannels;
	u64 AnnouncedFrames;
	std::vector<f32> Scratch;
};

} // end namespace sound
} // end namespace irr
