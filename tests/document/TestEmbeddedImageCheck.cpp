// Embedded images reach the engine's decoders only with a plausible header of the
// decoder's format: ordinary images decode as before, headers that declare huge pictures
// or more data than the entry holds are refused before anything is allocated for them.
#include "DocumentTestSupport.h"
#include "document/CDravelDocument.h"
#include "engine/CEmbeddedImageCheck.h"
#include "format/CDravelSerializer.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace irr;

namespace
{
void putLE16(ByteVector& out, u32 v)
{
	// Little-endian: low byte first, e.g. 0x1234 becomes 0x34, 0x12.
	put(out, {(u8)v, (u8)(v >> 8)});
}
void putBE16(ByteVector& out, u32 v)
{
	put(out, {(u8)(v >> 8), (u8)v});
}
void putBE32(ByteVector& out, u32 v)
{
	put(out, {(u8)(v >> 24), (u8)(v >> 16), (u8)(v >> 8), (u8)v});
}
void putZeros(ByteVector& out, size_t count)
{
	out.insert(out.end(), count, 0);
}

//! A 5x3 picture written by the engine's writer for the name's extension.
ByteVector writeImage(IrrlichtDevice* device, const char* name)
{
	video::IVideoDriver* driver = device->getVideoDriver();
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(5, 3));
	image->fill(video::SColor(255, 90, 60, 30));
	// A 64 KiB buffer is enough for a 5x3 picture in any format here. It is cut to the written
	// length, or emptied if writing fails, which the tests assert against.
	ByteVector buffer(65536);
	io::IWriteFile* out =
	    device->getFileSystem()->createMemoryWriteFile(buffer.data(), (s32)buffer.size(), name);
	const bool written = driver->writeImageToFile(image, out);
	buffer.resize(written ? (size_t)out->getPos() : 0);
	out->drop();
	image->drop();
	return buffer;
}

//! Replaces the big-endian 16-bit value at pos.
void patchBE16(ByteVector& bytes, size_t pos, u32 v)
{
	bytes[pos] = (u8)(v >> 8);
	bytes[pos + 1] = (u8)v;
}

//! Position of the JPEG frame header marker (baseline).
size_t findJpegFrame(const ByteVector& bytes)
{
	// Starts after the 2-byte start-of-image marker; 0 is returned when no frame is found, since a
	// frame can never sit at position 0.
	for (size_t i = 2; i + 1 < bytes.size(); ++i)
		if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0)
			return i;
	return 0;
}

ByteVector bmpHeader(s32 width, s32 height, u32 bitsPerPixel, u32 compression, u32 dataSize,
                     u32 dataOffset = 54)
{
	ByteVector b;
	putText(b, "BM");
	// The default offset of 54 is the 14-byte file header plus the 40-byte info header.
	putU32(b, dataOffset + dataSize);
	putU32(b, 0);
	putU32(b, dataOffset);
	putU32(b, 40);
	// A negative height is stored as its two's-complement value, which marks a top-down picture.
	putU32(b, (u32)width);
	putU32(b, (u32)height);
	putLE16(b, 1);
	putLE16(b, bitsPerPixel);
	putU32(b, compression);
	putU32(b, dataSize);
	putZeros(b, 16);
	return b;
}

ByteVector tgaHeader(u8 imageType, u32 width, u32 height, u8 pixelBits)
{
	ByteVector b;
	put(b, {0, 0, imageType});
	// The header is 18 bytes: width sits at offset 12, height at 14, then pixel depth and
	// descriptor.
	putZeros(b, 9);
	putLE16(b, width);
	putLE16(b, height);
	put(b, {pixelBits, 0});
	return b;
}

//! A run-length coded 24-bit picture: one run of the row's width per row.
ByteVector runLengthTga(u32 width, u32 height)
{
	ByteVector b = tgaHeader(10, width, height, 24);
	for (u32 row = 0; row < height; ++row)
		put(b, {(u8)(0x80 | (width - 1)), 10, 20, 30});
	return b;
}

ByteVector pngHeader(u32 width, u32 height)
{
	ByteVector b;
	put(b, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});
	putText(b, "IHDR");
	putBE32(b, width);
	putBE32(b, height);
	put(b, {8, 6, 0, 0, 0});
	putZeros(b, 4);
	return b;
}

ByteVector psdImage(u32 width, u32 height, size_t dataBytes)
{
	ByteVector b;
	putText(b, "8BPS");
	putBE16(b, 1);
	putZeros(b, 6);
	putBE16(b, 3);
	putBE32(b, height);
	putBE32(b, width);
	putBE16(b, 8);
	putBE16(b, 3);
	putZeros(b, 12); // colour mode data, resources, layers: all empty
	// Compression 0 means raw planes follow; a 5x3 picture with 3 8-bit channels needs 45 bytes.
	putBE16(b, 0);
	putZeros(b, dataBytes);
	return b;
}

ByteVector sgiImage(u32 width, u32 height, size_t dataBytes)
{
	ByteVector b;
	putBE16(b, 474);
	put(b, {0, 1});
	putBE16(b, 3);
	putBE16(b, width);
	putBE16(b, height);
	putBE16(b, 3);
	putBE32(b, 0);
	putBE32(b, 255);
	// The header is padded to 512 bytes; raw pixel data for 5x3 with 3 channels is 45 bytes.
	putZeros(b, 512 - b.size());
	putZeros(b, dataBytes);
	return b;
}

//! An 8-bit texture with a 32-character name and four mip levels.
ByteVector walImage(u32 width, u32 height, size_t dataBytes)
{
	ByteVector b;
	putZeros(b, 32);
	putU32(b, width);
	putU32(b, height);
	for (u32 level = 0; level < 4; ++level)
		putU32(b, 100);
	putZeros(b, 44);
	putZeros(b, dataBytes);
	return b;
}

ByteVector lmpImage(u32 width, u32 height, size_t dataBytes)
{
	ByteVector b;
	putU32(b, width);
	putU32(b, height);
	// For 5x3 at one byte per pixel, 15 data bytes cover the picture.
	putZeros(b, dataBytes);
	return b;
}

//! An 8-bit texture with a 16-character name, four mip levels and a 256-colour palette.
ByteVector miptexImage(u32 width, u32 height)
{
	ByteVector b;
	putZeros(b, 16);
	putU32(b, width);
	putU32(b, height);
	// For 5x3 the levels hold 15, 2, 0 and 0 bytes, so the offsets are 40, 55, 57 and 57, and 17
	// data bytes follow the 40-byte header.
	const u32 levels[4] = {width * height, (width / 2) * (height / 2), (width / 4) * (height / 4),
	                       (width / 8) * (height / 8)};
	u32 offset = 40;
	for (u32 level : levels)
	{
		putU32(b, offset);
		offset += level;
	}
	putZeros(b, offset - 40);
	putLE16(b, 256);
	// 768 bytes are a 256-entry palette of three bytes each.
	putZeros(b, 768 + 2);
	return b;
}

ByteVector prefix(const ByteVector& bytes, size_t count)
{
	// Clamped to the buffer's size, so asking for more bytes than there are returns a copy of the
	// whole buffer.
	return ByteVector(bytes.begin(), bytes.begin() + std::min(count, bytes.size()));
}

class EmbeddedImageCheck : public ::testing::Test
{
protected:
	//! Decodes the bytes as an embedded image of that name; the picture's size, or 0x0.
	core::dimension2du decode(const ByteVector& bytes, const char* name)
	{
		io::IReadFile* file = createReadFile(Device.get(), bytes, name);
		video::IImage* image = CEmbeddedImageCheck::loadImage(Device->getVideoDriver(), file);
		file->drop();
		if (!image)
			return core::dimension2du(0, 0);
		const core::dimension2du size = image->getDimension();
		image->drop();
		return size;
	}

	CTestDevice Device;
};
} // namespace

TEST_F(EmbeddedImageCheck, EveryLoaderOfTheEngineHasAHeaderCheck)
{
	video::IVideoDriver* driver = Device->getVideoDriver();
	// A check that returns EIF_UNKNOWN for any registered loader fails the test, so adding a
	// loader requires a matching header check.
	ASSERT_GT(driver->getImageLoaderCount(), 0u);
	for (u32 i = 0; i < driver->getImageLoaderCount(); ++i)
		EXPECT_NE(CEmbeddedImageCheck::EIF_UNKNOWN,
		          CEmbeddedImageCheck::getLoaderFormat(driver->getImageLoader(i)))
		    << "loader " << i;
}

TEST_F(EmbeddedImageCheck, OrdinaryImagesDecodeByExtensionOrContent)
{
	const ByteVector png = writeImage(Device.get(), "x.png");
	const ByteVector tga = writeImage(Device.get(), "x.tga");
	const struct
	{
		const char* name;
		ByteVector bytes;
	} cases[] = {
	    {"a.png", png},
	    {"#internal_lightmap2", png},
	    {"wrong.bmp", png},
	    {"a.jpg", writeImage(Device.get(), "x.jpg")},
	    {"a.bmp", writeImage(Device.get(), "x.bmp")},
	    {"a.tga", tga},
	    {"#no extension, footer", tga},
	    {"rle.tga", runLengthTga(5, 3)},
	    {"a.pcx", writeImage(Device.get(), "x.pcx")},
	    {"a.ppm", writeImage(Device.get(), "x.ppm")},
	    {"a.psd", psdImage(5, 3, 45)},
	    {"a.rgb", sgiImage(5, 3, 45)},
	    {"a.wal", walImage(5, 3, 15)},
	    {"a.lmp", lmpImage(5, 3, 15)},
	    {"a.wal2", miptexImage(5, 3)},
	};
	for (const auto& c : cases)
	{
		ASSERT_FALSE(c.bytes.empty()) << c.name;
		EXPECT_EQ(core::dimension2du(5, 3), decode(c.bytes, c.name)) << c.name;
	}
}

TEST_F(EmbeddedImageCheck, HeadersDeclaringHugeOrMissingPicturesAreRefused)
{
	ByteVector hugeJpeg = writeImage(Device.get(), "x.jpg");
	const size_t frame = findJpegFrame(hugeJpeg);
	ASSERT_NE(0u, frame);
	// After the 0xFFC0 marker come a 2-byte length and a 1-byte precision, so height is at +5 and
	// width at +7.
	patchBE16(hugeJpeg, frame + 5, 60000);
	patchBE16(hugeJpeg, frame + 7, 60000);
	const ByteVector jpeg = writeImage(Device.get(), "x.jpg");
	ByteVector jpegLongSegment = jpeg;
	// Position 4 is the length of the segment that follows the 2-byte start marker.
	patchBE16(jpegLongSegment, 4, 0xFFF0); // the first segment's length reaches past the end
	ByteVector bmpOffsetBeyond = bmpHeader(5, 3, 24, 0, 48, 4000);
	// The entry holds 54 + 48 bytes, far short of the declared pixel offset of 4000.
	putZeros(bmpOffsetBeyond, 48);
	ByteVector bmpShortRows = bmpHeader(100, 100, 24, 0, 0);
	// 100 rows of 300 bytes at 24 bits need 30000 bytes, but only 1000 follow.
	putZeros(bmpShortRows, 1000);
	ByteVector bmpTopDown = bmpHeader(5, -3, 24, 0, 48);
	// A 5-pixel row of 24 bits is 15 bytes padded to 16, so 3 rows take 48 bytes.
	putZeros(bmpTopDown, 48);
	ByteVector tgaShort = tgaHeader(2, 65535, 65535, 32);
	putZeros(tgaShort, 64);
	ByteVector pcxBackwards = writeImage(Device.get(), "x.pcx");
	pcxBackwards[8] = 0; // right edge left of the left one
	pcxBackwards[9] = 0;
	// Bytes 4 and 8-9 hold the left and right edges: the left becomes 9 while the right becomes 0.
	pcxBackwards[4] = 9;
	ByteVector pcxLongRun = prefix(writeImage(Device.get(), "x.pcx"), 128);
	put(pcxLongRun, {0xFF, 7}); // one run of 63 bytes into a picture of 54
	ByteVector tgaLongPacket = runLengthTga(5, 3);
	// The last row's packet is its final four bytes: the count byte and a 3-byte colour.
	tgaLongPacket[tgaLongPacket.size() - 4] = 0x85; // the last row's run covers six pixels
	ByteVector pbmBitmap;
	// 16 one-bit pixels fill 2 bytes per row, so 2 rows take exactly the 4 bytes that follow.
	putText(pbmBitmap, "P4\n16 2\n");
	put(pbmBitmap, {0xAA, 0x55, 0xAA, 0x55});
	ByteVector ppmHuge;
	// The "# 5 3" line is a comment, so the declared size is 99999 x 99999 with only 45 pixel
	// bytes.
	putText(ppmHuge, "P6\n# 5 3\n99999 99999\n255\n");
	putZeros(ppmHuge, 45);
	ByteVector sgiLongRow = sgiImage(5, 3, 0);
	sgiLongRow[2] = 1; // run-length coded, with a row length far beyond a row
	// Each table has nine entries, one per row of each of the three channels; the first holds row
	// offsets, the second row lengths of 100000, far beyond a 5-pixel row.
	for (u32 table = 0; table < 2; ++table)
		for (u32 row = 0; row < 9; ++row)
			putBE32(sgiLongRow, table == 0 ? 600 : 100000);
	putZeros(sgiLongRow, 64);

	const struct
	{
		const char* what;
		const char* name;
		ByteVector bytes;
	} cases[] = {
	    {"4-byte entry named as a texture with mip levels", "tiny.wal",
	     ByteVector{'a', 'b', 'c', 'd'}},
	    {"4-byte entry whose name ends in a dot", "tiny.", ByteVector{'a', 'b', 'c', 'd'}},
	    {"PNG of 100000 x 100000", "a.png", pngHeader(100000, 100000)},
	    {"PNG of 16384 x 16384 (1 GiB)", "a.png", pngHeader(16384, 16384)},
	    {"PNG cut inside its header", "a.png", prefix(pngHeader(5, 3), 20)},
	    {"JPEG of 60000 x 60000", "a.jpg", hugeJpeg},
	    {"JPEG cut before its frame header", "a.jpg", prefix(jpeg, 20)},
	    {"JPEG cut before its end marker", "a.jpg", prefix(jpeg, jpeg.size() - 2)},
	    {"JPEG with a segment reaching past the end", "a.jpg", jpegLongSegment},
	    {"BMP with data offset beyond the entry", "a.bmp", bmpOffsetBeyond},
	    {"BMP with rows beyond the entry", "a.bmp", bmpShortRows},
	    {"BMP stored top-down", "a.bmp", bmpTopDown},
	    {"BMP cut inside its header", "a.bmp", prefix(writeImage(Device.get(), "x.bmp"), 30)},
	    {"TGA of 65535 x 65535 with 64 data bytes", "a.tga", tgaShort},
	    {"run-length TGA of 16384 x 16384 in one packet", "a.tga",
	     prefix(runLengthTga(16384, 16384), 22)},
	    {"TGA cut inside its header", "a.tga", prefix(tgaHeader(2, 5, 3, 24), 10)},
	    {"PCX with its right edge left of the left one", "a.pcx", pcxBackwards},
	    {"PCX with a run past the picture's end", "a.pcx", pcxLongRun},
	    {"run-length TGA with a packet past the picture's end", "a.tga", tgaLongPacket},
	    {"PPM of 99999 x 99999", "a.ppm", ppmHuge},
	    {"one-bit PBM, whose conversion reads past its buffer", "a.pbm", pbmBitmap},
	    {"PSD with its pixels missing", "a.psd", psdImage(4000, 4000, 100)},
	    {"SGI with a coded row longer than a row", "a.rgb", sgiLongRow},
	    {"WAL of 5 x 3 without its pixels", "a.wal", walImage(5, 3, 2)},
	    {"WAL of 100000 x 100000", "a.wal", walImage(100000, 100000, 16)},
	    {"LMP of 20000 x 20000", "a.lmp", lmpImage(20000, 20000, 16)},
	    {"miptex cut inside its header", "a.wal2", prefix(miptexImage(5, 3), 30)},
	};
	for (const auto& c : cases)
		EXPECT_EQ(core::dimension2du(0, 0), decode(c.bytes, c.name)) << c.what;
}

TEST_F(EmbeddedImageCheck, ARefusedEntryRegistersNothingAndTheNextEntryIsRead)
{
	const ByteVector png = writeImage(Device.get(), "x.png");
	CDravelSerializer w;
	w.writeHeader();
	w.beginRecord(1);
	w.endRecord();
	w.beginRecord(12);
	// A 4-byte entry named as a WAL texture is refused, so "#tiny.wal" must register nothing.
	CDravelDocument::writeEmbeddedFileEntry(&w, 1, "#tiny.wal", "abcd", 4);
	const ByteVector huge = pngHeader(100000, 100000);
	CDravelDocument::writeEmbeddedFileEntry(&w, 1, "#huge.png", huge.data(), (u32)huge.size());
	CDravelDocument::writeEmbeddedFileEntry(&w, 1, "#next.png", png.data(), (u32)png.size());
	w.endRecord();

	video::IVideoDriver* driver = Device->getVideoDriver();
	const u32 before = driver->getTextureCount();
	CDravelDocument* doc = new CDravelDocument(Device.get(), 0);
	io::IReadFile* file = createReadFile(Device.get(), w.getBytes());
	EXPECT_EQ(0, doc->load(file));
	file->drop();
	doc->drop();

	EXPECT_EQ(nullptr, driver->findTexture("#tiny.wal"));
	EXPECT_EQ(nullptr, driver->findTexture("#huge.png"));
	EXPECT_NE(nullptr, driver->findTexture("#next.png"));
	// Only "#next.png" adds a texture; both refused entries leave the cache unchanged.
	EXPECT_EQ(before + 1, driver->getTextureCount());
}
