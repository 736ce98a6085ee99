#include "CSoundSynthesis.h"

#include <cmath>

using namespace irr;

namespace
{
const f32 TwoPi = 2.f * core::PI;

//! A small linear congruential generator, so the sounds do not depend on the C library.
class CNoise
{
public:
	explicit CNoise(u32 seed) : State(seed) {}
	//! Uniform in [0, 1).
	f32 next()
	{
		State = State * 1664525u + 1013904223u;
		return (f32)(State >> 8) / 16777216.f;
	}
	//! Uniform in [-1, 1).
	f32 nextSigned() { return next() * 2.f - 1.f; }

private:
	u32 State;
};

//! Coefficient of a one-pole low-pass filter with the given corner frequency.
f32 onePole(f32 cornerHz)
{
	return 1.f - expf(-TwoPi * cornerHz / (f32)CSoundSynthesis::SampleRate);
}
} // namespace

std::vector<u8> CSoundSynthesis::encodeWave(const std::vector<f32>& samples)
{
	const u32 dataBytes = (u32)samples.size() * 2;
	std::vector<u8> file;
	file.reserve(44 + dataBytes);
	const auto put32 = [&](u32 v)
	{
		for (u32 i = 0; i < 4; ++i)
			file.push_back((u8)(v >> (8 * i)));
	};
	const auto put16 = [&](u32 v)
	{
		file.push_back((u8)v);
		file.push_back((u8)(v >> 8));
	};
	const auto tag = [&](const char* four) { file.insert(file.end(), four, four + 4); };
	tag("RIFF");
	put32(36 + dataBytes);
	tag("WAVE");
	tag("fmt ");
	put32(16);
	put16(1); // integer samples
	put16(1); // one channel
	put32(SampleRate);
	put32(SampleRate * 2);
	put16(2);
	put16(16);
	tag("data");
	put32(dataBytes);
	for (f32 sample : samples)
		put16((u32)(u16)(s16)(32767.f * core::clamp(sample, -1.f, 1.f)));
	return file;
}

void CSoundSynthesis::addBubble(std::vector<f32>& loop, u32 start, f32 pitch, f32 level)
{
	const u32 length = SampleRate / 25;
	f32 phase = 0.f;
	for (u32 i = 0; i < length; ++i)
	{
		const f32 t = (f32)i / (f32)SampleRate;
		// A drop falling into water rings and rises in pitch as it dies away.
		phase += TwoPi * pitch * (1.f + 12.f * t) / (f32)SampleRate;
		loop[(start + i) % loop.size()] += level * expf(-t * 90.f) * sinf(phase);
	}
}

std::vector<u8> CSoundSynthesis::createFountainLoop()
{
	const u32 count = SampleRate * 4;
	std::vector<f32> loop(count, 0.f);
	CNoise noise(20261213u);

	// Noise through a low-pass at 2.5 kHz and a high-pass at 250 Hz: the rush of water.
	// The filters run over the loop twice so that their state at the start of the kept pass
	// is the state at its end: the loop has no seam.
	const f32 lowPass = onePole(2500.f);
	const f32 highPass = onePole(250.f);
	std::vector<f32> white(count);
	for (f32& sample : white)
		sample = noise.nextSigned();
	f32 low = 0.f;
	f32 floor = 0.f;
	for (u32 pass = 0; pass < 2; ++pass)
	{
		for (u32 i = 0; i < count; ++i)
		{
			low += lowPass * (white[i] - low);
			floor += highPass * (low - floor);
			loop[i] = low - floor;
		}
	}
	// Swells of whole cycles per loop, so the level at the end meets the start.
	for (u32 i = 0; i < count; ++i)
	{
		const f32 cycle = TwoPi * (f32)i / (f32)count;
		const f32 swell = 1.f + 0.25f * sinf(3.f * cycle) + 0.15f * sinf(7.f * cycle + 1.f);
		loop[i] *= 0.7f * swell;
	}
	for (u32 drop = 0; drop < 40; ++drop)
	{
		const u32 at = (u32)(noise.next() * (f32)count);
		addBubble(loop, at, 500.f + 700.f * noise.next(), 0.15f + 0.2f * noise.next());
	}
	return encodeWave(loop);
}

void CSoundSynthesis::addChirp(std::vector<f32>& song, f32 startSeconds, f32 lengthSeconds,
                               f32 fromHz, f32 toHz, f32 level)
{
	const u32 first = (u32)(startSeconds * (f32)SampleRate);
	const u32 length = (u32)(lengthSeconds * (f32)SampleRate);
	f32 phase = 0.f;
	for (u32 i = 0; i < length && first + i < song.size(); ++i)
	{
		const f32 along = (f32)i / (f32)length;
		const f32 pitch = fromHz + (toHz - fromHz) * along;
		phase += TwoPi * pitch / (f32)SampleRate;
		const f32 envelope = sinf(core::PI * along);
		song[first + i] += level * envelope * envelope * sinf(phase);
	}
}

std::vector<u8> CSoundSynthesis::createBirdSong()
{
	std::vector<f32> song((size_t)(SampleRate * 7 / 10), 0.f);
	addChirp(song, 0.00f, 0.09f, 2600.f, 3900.f, 0.6f);
	addChirp(song, 0.13f, 0.09f, 2800.f, 4200.f, 0.6f);
	addChirp(song, 0.26f, 0.09f, 3000.f, 4500.f, 0.6f);
	// The trill: short notes falling and rising around one pitch.
	for (u32 note = 0; note < 8; ++note)
	{
		const f32 base = note % 2 ? 3300.f : 3700.f;
		addChirp(song, 0.40f + 0.035f * (f32)note, 0.03f, base, base - 300.f, 0.45f);
	}
	return encodeWave(song);
}
