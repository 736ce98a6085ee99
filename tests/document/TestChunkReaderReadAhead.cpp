// The chunk reader's read-ahead: reads of every length and seeks in every direction give
// the file's bytes at the reader's position, over plain files and windows, and the file
// handed out for nested reading hands its position back.
#include "DocumentTestSupport.h"
#include "format/CDravelDeserializer.h"

#include <gtest/gtest.h>

using namespace irr;

namespace
{
//! A recognisable byte for every position, repeating only every 251 * 256 bytes.
u8 patternAt(long pos)
{
	return (u8)((pos % 251) ^ (pos / 251));
}

ByteVector makePattern(long size, long offset = 0)
{
	ByteVector bytes((size_t)size);
	for (long i = 0; i < size; ++i)
		bytes[(size_t)i] = patternAt(i - offset);
	return bytes;
}

//! Small deterministic pseudo-random numbers, so a failure always repeats.
struct SSequence
{
	u32 State;
	u32 next(u32 below)
	{
		State = State * 1664525u + 1013904223u;
		return (State >> 8) % below;
	}
};

const long PatternSize = 300000;
const long WindowOffset = 4099;

//! One kind of read file over the pattern: on its own, or as a window inside a larger file.
io::IReadFile* openPattern(IrrlichtDevice* device, bool window)
{
	if (!window)
		return createReadFile(device, makePattern(PatternSize));
	io::IReadFile* outer =
	    createReadFile(device, makePattern(PatternSize + 2 * WindowOffset, WindowOffset));
	io::IReadFile* inner =
	    device->getFileSystem()->createLimitReadFile("archive", outer, WindowOffset, PatternSize);
	outer->drop();
	return inner;
}

//! Checks that count bytes just read from pos hold the pattern.
::testing::AssertionResult holdsPattern(const ByteVector& got, long pos, s32 count)
{
	for (s32 i = 0; i < count; ++i)
	{
		if (got[(size_t)i] != patternAt(pos + i))
			return ::testing::AssertionFailure() << "byte " << (pos + i) << " differs";
	}
	return ::testing::AssertionSuccess();
}
} // namespace

TEST(ChunkReaderReadAhead, MixedReadsAndSeeksMatchAPlainModelOfTheFile)
{
	CTestDevice device;
	for (bool window : {false, true})
	{
		SCOPED_TRACE(window ? "window inside a larger file" : "plain file");
		io::IReadFile* file = openPattern(device.get(), window);
		CDravelDeserializer* reader = new CDravelDeserializer(file, device.get(), 0);
		file->drop();

		// Lengths from single bytes to blocks longer than the read-ahead, seeks inside and
		// outside the bytes read last, before the start and past the end.
		const u32 lengths[] = {1, 2, 4, 7, 16, 41, 300, 4096, 65535, 65536, 65537, 140000};
		SSequence random = {12345u};
		long model = 0;
		ByteVector got(140000);
		for (int step = 0; step < 3000; ++step)
		{
			if (random.next(4) == 0)
			{
				const long jump = (long)random.next(200000) - 100000;
				long target =
				    random.next(8) == 0 ? (long)random.next(PatternSize + 1) : model + jump / 50;
				if (random.next(30) == 0)
					target = random.next(2) ? -5 : PatternSize + 5;
				ASSERT_TRUE(reader->seek(target));
				model = target < 0 ? 0 : (target > PatternSize ? PatternSize : target);
			}
			else
			{
				const u32 count = lengths[random.next(sizeof(lengths) / sizeof(lengths[0]))];
				const s32 read = reader->readBytes(got.data(), count);
				const long expected =
				    PatternSize - model < (long)count ? PatternSize - model : (long)count;
				ASSERT_EQ(expected, read) << "step " << step;
				ASSERT_TRUE(holdsPattern(got, model, read)) << "step " << step;
				model += read;
			}
			ASSERT_EQ(model, reader->getPos()) << "step " << step;
			ASSERT_EQ(PatternSize - model, reader->getBytesLeft());
			ASSERT_EQ(model == PatternSize, reader->isAtEnd());
		}
		reader->drop();
	}
}

TEST(ChunkReaderReadAhead, FileHandedOutStandsAtTheReaderAndItsMovesCarryBack)
{
	CTestDevice device;
	for (bool window : {false, true})
	{
		SCOPED_TRACE(window ? "window inside a larger file" : "plain file");
		io::IReadFile* file = openPattern(device.get(), window);
		CDravelDeserializer* reader = new CDravelDeserializer(file, device.get(), 0);

		// The read-ahead has taken the file far beyond the ten bytes the reader used.
		ByteVector got(16);
		reader->readBytes(got.data(), 10);
		io::IReadFile* lent = reader->getFile();
		EXPECT_EQ(10, lent->getPos());
		lent->read(got.data(), 4);
		EXPECT_TRUE(holdsPattern(got, 10, 4));
		EXPECT_EQ(14, reader->getPos());
		EXPECT_EQ(patternAt(14), reader->readByte());

		// A nested window over the handed-out file, as embedded images are decoded.
		io::IReadFile* nested =
		    device->getFileSystem()->createLimitReadFile("image", reader->getFile(), 200000, 1000);
		nested->read(got.data(), 16);
		EXPECT_TRUE(holdsPattern(got, 200000, 16));
		nested->drop();
		ASSERT_TRUE(reader->seek(15));
		EXPECT_EQ(patternAt(15), reader->readByte());

		// A reader starts where its file stands.
		file->seek(777);
		CDravelDeserializer* second = new CDravelDeserializer(file, device.get(), 0);
		EXPECT_EQ(777, second->getPos());
		EXPECT_EQ(patternAt(777), second->readByte());
		second->drop();

		reader->drop();
		file->drop();
	}
}
