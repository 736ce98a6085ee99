#include "CSoundDecoder.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace irr
{
namespace sound
{

namespace
{

//! Frames decoded per libsndfile call; bounds the scratch memory.
const u32 ScratchFrames = 4096;
const u32 MaxSampleRate = 384000;

sf_count_t memoryLength(void* user)
{
	const CSoundDecoder::SMemoryView* view = static_cast<CSoundDecoder::SMemoryView*>(user);
	return static_cast<sf_count_t>(view->Bytes->size());
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
	CSoundDecoder::SMemoryView* view = static_cast<CSoundDecoder::SMemoryView*>(user);
	const s64 size = static_cast<s64>(view->Bytes->size());
	s64 base = 0;
	if (whence == SEEK_CUR)
		base = view->Position;
	else if (whence == SEEK_END)
		base = size;
	else if (whence != SEEK_SET)
		return -1;
	// Offsets come from the file's own headers: keep the sum from overflowing.
	if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
		return -1;
	view->Position = base + offset;
	return view->Position;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user)
{
	CSoundDecoder::SMemoryView* view = static_cast<CSoundDecoder::SMemoryView*>(user);
	const s64 size = static_cast<s64>(view->Bytes->size());
	if (count <= 0 || view->Position >= size)
		return 0;
	const s64 available = size - view->Position;
	const s64 n = count < available ? count : available;
	memcpy(out, view->Bytes->data() + view->Position, static_cast<size_t>(n));
	view->Position += n;
	return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*)
{
	return 0;
}

sf_count_t memoryTell(void* user)
{
	return static_cast<CSoundDecoder::SMemoryView*>(user)->Position;
}

s16 toSample(f32 value)
{
	if (!(value == value))
		return 0;
	if (value >= 1.f)
		return 32767;
	if (value <= -1.f)
		return -32767;
	return static_cast<s16>(lrintf(value * 32767.f));
}

} // end anonymous namespace

CSoundDecoder::CSoundDecoder()
    : File(0), Descriptor(-1), SampleRate(0), SourceChannels(0), AnnouncedFrames(0)
{
}

CSoundDecoder::~CSoundDecoder()
{
	if (File)
		sf_close(File);
	if (Descriptor >= 0)
		::close(Descriptor);
}

std::unique_ptr<CSoundDecoder>
CSoundDecoder::openMemory(std::shared_ptr<const std::vector<u8>> bytes)
{
	if (!bytes || bytes->empty())
		return nullptr;
	std::unique_ptr<CSoundDecoder> decoder(new CSoundDecoder());
	decoder->Memory.Bytes = bytes;
	static SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
	SF_INFO info;
	memset(&info, 0, sizeof(info));
	decoder->File = sf_open_virtual(&io, SFM_READ, &info, &decoder->Memory);
	if (!decoder->File || !decoder->probe())
		return nullptr;
	return decoder;
}

std::unique_ptr<CSoundDecoder> CSoundDecoder::openFile(const char* path)
{
	if (!path || !*path)
		return nullptr;
	std::unique_ptr<CSoundDecoder> decoder(new CSoundDecoder());
	// Only regular files: a name that leads to a pipe or a device must not block. Opened
	// by descriptor so that libsndfile reads the content alone, as it does for bytes in
	// memory, and does not guess headerless formats from the file name's extension.
	const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	decoder->Descriptor = fd;
	struct stat status;
	if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
		return nullptr;
	SF_INFO info;
	memset(&info, 0, sizeof(info));
	decoder->File = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
	if (!decoder->File || !decoder->probe())
		return nullptr;
	return decoder;
}

bool CSoundDecoder::probe()
{
	SF_INFO info;
	memset(&info, 0, sizeof(info));
	if (sf_command(File, SFC_GET_CURRENT_SF_INFO, &info, sizeof(info)) != 0)
		return false;
	if (info.channels < 1 || static_cast<u32>(info.channels) > MaxSourceChannels)
		return false;
	if (info.samplerate < 1 || static_cast<u32>(info.samplerate) > MaxSampleRate)
		return false;
	SampleRate = static_cast<u32>(info.samplerate);
	SourceChannels = static_cast<u32>(info.channels);
	AnnouncedFrames =
	    info.frames > 0 && info.frames < SF_COUNT_MAX ? static_cast<u64>(info.frames) : 0;
	// Integer files are read as floats in -1..1; float files keep their values and are
	// clipped when converted.
	sf_command(File, SFC_SET_NORM_FLOAT, 0, SF_TRUE);
	Scratch.resize(ScratchFrames * SourceChannels);
	return true;
}

u32 CSoundDecoder::read(s16* out, u32 maxFrames, u32 channels)
{
	if (!File || !out || (channels != 1 && channels != 2))
		return 0;
	u32 done = 0;
	while (done < maxFrames)
	{
		const u32 want = maxFrames - done < ScratchFrames ? maxFrames - done : ScratchFrames;
		const sf_count_t got = sf_readf_float(File, Scratch.data(), want);
		if (got <= 0)
			break;
		const u32 frames = static_cast<u32>(got > want ? want : got);
		mixFrames(Scratch.data(), frames, out + static_cast<size_t>(done) * channels, channels);
		done += frames;
		if (frames < want)
			break;
	}
	return done;
}

bool CSoundDecoder::rewind()
{
	return File && sf_seek(File, 0, SEEK_SET) == 0;
}

void CSoundDecoder::mixFrames(const f32* in, u32 frames, s16* out, u32 channels) const
{
	const u32 n = SourceChannels;
	for (u32 f = 0; f < frames; ++f)
	{
		const f32* frame = in + static_cast<size_t>(f) * n;
		if (channels == 1)
		{
			f32 sum = 0.f;
			for (u32 c = 0; c < n; ++c)
				sum += frame[c];
			out[f] = toSample(sum / n);
		}
		else if (n == 1)
		{
			out[2 * f] = out[2 * f + 1] = toSample(frame[0]);
		}
		else
		{
			// Even channels go left, odd ones right: exact for stereo, a fair fold-down for
			// the interleaved layouts of surround files.
			f32 left = 0.f, right = 0.f;
			for (u32 c = 0; c < n; c += 2)
				left += frame[c];
			for (u32 c = 1; c < n; c += 2)
				right += frame[c];
			out[2 * f] = toSample(left / ((n + 1) / 2));
			out[2 * f + 1] = toSample(right / (n / 2));
		}
	}
}

} // end namespace sound
} // end namespace irr
