// The published sound garden played by the real player under the X server, its sound
// going through OpenAL Soft's wave-file writer: the fountain's loop is heard from the
// first frame and grows louder as the visitor walks up to it; without any sound output
// the same player runs, draws and ends as usual.
#include "support/WindowTestSupport.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace irr;

namespace
{
const u32 Width = 320;
const u32 Height = 240;

bool hasDisplay()
{
	return getenv("DISPLAY") != 0;
}

Bytes readWholeFile(const std::string& path)
{
	Bytes bytes;
	if (FILE* f = fopen(path.c_str(), "rb"))
	{
		u8 buffer[4096];
		size_t got;
		while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
			bytes.insert(bytes.end(), buffer, buffer + got);
		fclose(f);
	}
	return bytes;
}

u32 little32(const Bytes& bytes, size_t at)
{
	return (u32)bytes[at] | (u32)bytes[at + 1] << 8 | (u32)bytes[at + 2] << 16 |
	       (u32)bytes[at + 3] << 24;
}

//! What the wave writer wrote: 16-bit samples, all channels interleaved.
struct SWave
{
	u32 Rate = 0;
	u32 Channels = 0;
	std::vector<s16> Samples;

	double seconds() const
	{
		return Rate && Channels ? double(Samples.size()) / Channels / Rate : 0;
	}

	//! Levels in dB full scale of consecutive 50 ms windows, all channels together.
	std::vector<double> windowLevels() const
	{
		std::vector<double> levels;
		const size_t window = (size_t)Rate / 20 * Channels;
		for (size_t start = 0; window && start + window <= Samples.size(); start += window)
		{
			double sum = 0;
			for (size_t i = start; i < start + window; ++i)
				sum += double(Samples[i]) * Samples[i];
			const double rms = std::sqrt(sum / window) / 32768.0;
			levels.push_back(rms > 1e-9 ? 20 * std::log10(rms) : -180.0);
		}
		return levels;
	}
};

//! Reads a 16-bit wave file; a data chunk whose size was never filled in runs to the end.
SWave readWave(const std::string& path)
{
	SWave wave;
	const Bytes bytes = readWholeFile(path);
	size_t at = 12;
	u32 bits = 0;
	while (at + 8 <= bytes.size())
	{
		const u32 size = little32(bytes, at + 4);
		if (memcmp(&bytes[at], "fmt ", 4) == 0 && at + 24 <= bytes.size())
		{
			wave.Channels = (u32)bytes[at + 10] | (u32)bytes[at + 11] << 8;
			wave.Rate = little32(bytes, at + 12);
			bits = (u32)bytes[at + 22] | (u32)bytes[at + 23] << 8;
		}
		if (memcmp(&bytes[at], "data", 4) == 0)
		{
			size_t end = at + 8 + size;
			if (size == 0 || end > bytes.size())
				end = bytes.size();
			if (bits == 16)
				for (size_t i = at + 8; i + 1 < end; i += 2)
					wave.Samples.push_back((s16)(bytes[i] | bytes[i + 1] << 8));
			break;
		}
		at += 8 + (size_t)size + (size & 1);
	}
	return wave;
}

//! The median of the levels from one index to another.
double medianLevel(std::vector<double> levels, size_t from, size_t to)
{
	to = std::min(to, levels.size());
	if (from >= to)
		return -180.0;
	std::vector<double> part(levels.begin() + (long)from, levels.begin() + (long)to);
	std::nth_element(part.begin(), part.begin() + (long)part.size() / 2, part.end());
	return part[part.size() / 2];
}

//! Points OpenAL Soft of the players started meanwhile at a configuration of its own (the
//! wave writer, or a backend that does not exist); puts the previous setting back.
class CSoundOutput
{
public:
	explicit CSoundOutput(bool toWave) : Config("garden-alsoft.conf"), Wave("garden-output.wav")
	{
		if (const char* old = getenv("ALSOFT_CONF"))
			Previous.reset(new std::string(old));
		if (const char* old = getenv("ALSOFT_DRIVERS"))
			PreviousDrivers.reset(new std::string(old));
		Config.write(toWave ? "[general]\ndrivers = wave\nchannels = stereo\nfrequency = 44100\n"
		                      "sample-type = int16\nhrtf = false\n[wave]\nfile = " +
		                          Wave.Path + "\n"
		                    : std::string("[general]\ndrivers = tenvara-no-such-backend\n"));
		setenv("ALSOFT_CONF", Config.Path.c_str(), 1);
		unsetenv("ALSOFT_DRIVERS");
	}
	~CSoundOutput()
	{
		if (Previous)
			setenv("ALSOFT_CONF", Previous->c_str(), 1);
		else
			unsetenv("ALSOFT_CONF");
		if (PreviousDrivers)
			setenv("ALSOFT_DRIVERS", PreviousDrivers->c_str(), 1);
	}
	SWave recording() const { return readWave(Wave.Path); }

private:
	TempFile Config;
	TempFile Wave;
	std::unique_ptr<std::string> Previous;
	std::unique_ptr<std::string> PreviousDrivers;
};

//! The published sound garden, republished for the software renderer at a small size.
Bytes soundGarden()
{
	return readWholeFile(std::string(TENVARA_BIN_DIR) + "/tenvara-sound");
}

//! Whether the picture shows the garden: sky above, lawn below.
bool showsGarden(const SWindowShot& p)
{
	const video::SColor sky = p.at(Width / 2, Height / 5);
	const video::SColor lawn = p.at(Width / 8, Height * 3 / 4);
	return sky.getBlue() > sky.getRed() + 40 && lawn.getGreen() > lawn.getRed() + 30 &&
	       lawn.getGreen() > lawn.getBlue() + 30;
}

void endWithEscape(CWindowedPlayer& player)
{
	EXPECT_TRUE(player.key("Escape"));
	int status = -1;
	ASSERT_TRUE(player.waitForExit(60000, status)) << "the player did not end on Escape";
	EXPECT_EQ(0, status);
}
} // namespace

// The visitor stands still for a while, walks up to the fountain and stands there again.
// The fountain sounds from the first frame on, and near it clearly louder than from the
// place where the visitor started.
TEST(SoundPlayer, TheFountainIsHeardAndGrowsLouderOnTheWayToIt)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	const Bytes garden = soundGarden();
	ASSERT_FALSE(garden.empty()) << "the sound garden was not published";
	SWave wave;
	{
		CSoundOutput output(true);
		CWindowedPlayer player(garden, Width, Height, "sound-garden");
		ASSERT_EQ("", player.start());
		bool shown = false;
		player.waitFor(showsGarden, shown);
		ASSERT_TRUE(shown) << "the garden was never drawn";
		std::this_thread::sleep_for(std::chrono::seconds(3));
		// Straight ahead to the fountain; its basin stops the visitor.
		ASSERT_TRUE(player.xdotool("keydown Up"));
		std::this_thread::sleep_for(std::chrono::seconds(6));
		ASSERT_TRUE(player.xdotool("keyup Up"));
		std::this_thread::sleep_for(std::chrono::seconds(3));
		endWithEscape(player);
		wave = output.recording();
	}
	ASSERT_EQ(2u, wave.Channels);
	ASSERT_GT(wave.seconds(), 8.0) << "the wave writer wrote too little";

	// Silence until the first frame started the loop, then sound without a gap.
	const std::vector<double> levels = wave.windowLevels();
	size_t first = 0;
	while (first < levels.size() && levels[first] < -60.0)
		++first;
	ASSERT_LT(first, levels.size()) << "nothing was heard";
	const size_t last = levels.size() - 1 - 4; // clear of the fade at the end
	size_t quiet = 0;
	for (size_t i = first; i < last; ++i)
		quiet += levels[i] < -60.0 ? 1 : 0;
	EXPECT_LE(quiet, 2u) << "the loop fell silent while the player ran";

	// The first two seconds at the starting place against the last two seconds beside
	// the fountain (windows of 50 ms).
	const double far = medianLevel(levels, first + 2, first + 40);
	const double near = medianLevel(levels, last - 40, last);
	EXPECT_GT(far, -55.0) << "the fountain is not heard from the starting place";
	EXPECT_GT(near, far + 10.0) << "the fountain did not grow louder on the way to it";
}

// Without any sound output the player draws the garden and ends on Escape with status 0.
TEST(SoundPlayer, TheGardenRunsWithoutAnySoundOutput)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	const Bytes garden = soundGarden();
	ASSERT_FALSE(garden.empty()) << "the sound garden was not published";
	CSoundOutput output(false);
	CWindowedPlayer player(garden, Width, Height, "silent-garden");
	ASSERT_EQ("", player.start());
	bool shown = false;
	player.waitFor(showsGarden, shown);
	ASSERT_TRUE(shown) << "the garden was never drawn";
	// Walking still works, the picture changes as the visitor moves.
	const SWindowShot before = player.shot();
	ASSERT_TRUE(player.xdotool("keydown Up"));
	bool moved = false;
	player.waitFor([&](const SWindowShot& p) { return p.Rgb != before.Rgb; }, moved, 20000);
	ASSERT_TRUE(player.xdotool("keyup Up"));
	EXPECT_TRUE(moved) << "the visitor could not walk";
	endWithEscape(player);
}
