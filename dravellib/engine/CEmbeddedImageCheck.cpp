#include "CEmbeddedImageCheck.h"

#include <cstring>

using namespace irr;

namespace
{
//! The extensions by which a loader shows which format it reads.
struct SFormatExtension
{
	CEmbeddedImageCheck::EImageFormat Format;
	const char* Name;
};

const SFormatExtension FormatExtensions[] = {
    {CEmbeddedImageCheck::EIF_PNG, "x.png"},     {CEmbeddedImageCheck::EIF_JPEG, "x.jpg"},
    {CEmbeddedImageCheck::EIF_JPEG, "x.jpeg"},   {CEmbeddedImageCheck::EIF_BMP, "x.bmp"},
    {CEmbeddedImageCheck::EIF_TGA, "x.tga"},     {CEmbeddedImageCheck::EIF_PCX, "x.pcx"},
    {CEmbeddedImageCheck::EIF_PNM, "x.ppm"},     {CEmbeddedImageCheck::EIF_PNM, "x.pgm"},
    {CEmbeddedImageCheck::EIF_PNM, "x.pbm"},     {CEmbeddedImageCheck::EIF_PSD, "x.psd"},
    {CEmbeddedImageCheck::EIF_SGI, "x.rgb"},     {CEmbeddedImageCheck::EIF_SGI, "x.sgi"},
    {CEmbeddedImageCheck::EIF_WAL, "x.wal"},     {CEmbeddedImageCheck::EIF_LMP, "x.lmp"},
    {CEmbeddedImageCheck::EIF_MIPTEX, "x.wal2"},
};

//! Reads count bytes at pos; false when they are not all there.
bool readAt(io::IReadFile* file, long pos, void* out, s32 count)
{
	if (pos < 0 || count < 0 || pos > file->getSize() - count)
		return false;
	return file->seek(pos) && file->read(out, count) == count;
}

u16 readBE16(const u8* p)
{
	return (u16)((p[0] << 8) | p[1]);
}
u32 readBE32(const u8* p)
{
	return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
}
u16 readLE16(const u8* p)
{
	return (u16)(p[0] | (p[1] << 8));
}
u32 readLE32(const u8* p)
{
	return p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}

//! A picture of this many pixels is one the program is willing to hold.
bool isSaneSize(u64 width, u64 height)
{
	return width >= 1 && height >= 1 && width <= CEmbeddedImageCheck::MaxSide &&
	       height <= CEmbeddedImageCheck::MaxSide &&
	       width * height * 4 <= CEmbeddedImageCheck::MaxImageBytes;
}

//! Bytes of the file from pos to its end (0 when pos lies beyond).
u64 bytesFrom(io::IReadFile* file, u64 pos)
{
	const u64 size = (u64)file->getSize();
	return pos < size ? size - pos : 0;
}

//! Run-length coded data of these many bytes can yield at most ratio bytes per byte:
//! a longer picture would make the decoder work on bytes that are not there.
bool fitsRunLength(u64 decodedBytes, u64 codedBytes, u64 ratio)
{
	return decodedBytes <= codedBytes * ratio;
}

//! Reads a file's bytes one by one through a block buffer, up to a given end.
class CByteCursor
{
public:
	CByteCursor(io::IReadFile* file, long start, long end)
	    : File(file), Pos(start), End(end), BlockStart(start), BlockFill(0)
	{
	}

	//! The next byte; false when the end is reached or the file gave nothing.
	bool next(u8& value)
	{
		if (Pos >= End)
			return false;
		if (Pos >= BlockStart + BlockFill)
		{
			BlockStart = Pos;
			BlockFill = (s32)core::min_((long)sizeof(Block), End - Pos);
			if (!readAt(File, BlockStart, Block, BlockFill))
				return false;
		}
		value = Block[Pos - BlockStart];
		++Pos;
		return true;
	}

	bool skip(long count)
	{
		if (count > End - Pos)
			return false;
		Pos += count;
		return true;
	}

private:
	io::IReadFile* File;
	long Pos;
	long End;
	long BlockStart;
	s32 BlockFill;
	u8 Block[4096];
};

bool isWhiteSpace(u8 c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

video::IImage* CEmbeddedImageCheck::loadImage(video::IVideoDriver* driver, io::IReadFile* file)
{
	if (!driver || !file)
		return 0;
	const io::path& name = file->getFileName();
	const s32 count = (s32)driver->getImageLoaderCount();

	// By the name's extension first, newest loader first, as the engine picks.
	for (s32 i = count - 1; i >= 0; --i)
	{
		const video::IImageLoader* loader = driver->getImageLoader((u32)i);
		if (!loader || !loader->isALoadableFileExtension(name) || !isLoaderApproved(loader, file))
			continue;
		video::IImage* image = decode(loader, file);
		if (image)
			return image;
	}

	// Then by content.
	for (s32 i = count - 1; i >= 0; --i)
	{
		const video::IImageLoader* loader = driver->getImageLoader((u32)i);
		if (!loader)
			continue;
		// The header check first: some loaders' own content tests read header fields
		// that a short file never filled.
		if (!isLoaderApproved(loader, file))
			continue;
		file->seek(0);
		if (!loader->isALoadableFileFormat(file))
			continue;
		video::IImage* image = decode(loader, file);
		if (image)
			return image;
	}
	file->seek(0);
	return 0;
}

bool CEmbeddedImageCheck::isLoaderApproved(const video::IImageLoader* loader, io::IReadFile* file)
{
	return isPlausible(getLoaderFormat(loader), file);
}

video::IImage* CEmbeddedImageCheck::decode(const video::IImageLoader* loader, io::IReadFile* file)
{
	file->seek(0);
	return loader->loadImage(file);
}

CEmbeddedImageCheck::EImageFormat
CEmbeddedImageCheck::getLoaderFormat(const video::IImageLoader* loader)
{
	if (!loader)
		return EIF_UNKNOWN;
	for (const SFormatExtension& entry : FormatExtensions)
		if (loader->isALoadableFileExtension(entry.Name))
			return entry.Format;
	return EIF_UNKNOWN;
}

bool CEmbeddedImageCheck::isPlausible(EImageFormat format, io::IReadFile* file)
{
	if (!file)
		return false;
	bool plausible = false;
	switch (format)
	{
	case EIF_PNG:
		plausible = checkPng(file);
		break;
	case EIF_JPEG:
		plausible = checkJpeg(file);
		break;
	case EIF_BMP:
		plausible = checkBmp(file);
		break;
	case EIF_TGA:
		plausible = checkTga(file);
		break;
	case EIF_PCX:
		plausible = checkPcx(file);
		break;
	case EIF_PNM:
		plausible = checkPnm(file);
		break;
	case EIF_PSD:
		plausible = checkPsd(file);
		break;
	case EIF_SGI:
		plausible = checkSgi(file);
		break;
	case EIF_WAL:
		plausible = checkWal(file);
		break;
	case EIF_LMP:
		plausible = checkLmp(file);
		break;
	case EIF_MIPTEX:
		plausible = checkMiptex(file);
		break;
	default:
		break;
	}
	file->seek(0);
	return plausible;
}

bool CEmbeddedImageCheck::checkPng(io::IReadFile* file)
{
	// Signature, then the first chunk, which must be the 13-byte image header.
	static const u8 Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	u8 h[24];
	if (!readAt(file, 0, h, sizeof(h)) || memcmp(h, Signature, 8) != 0)
		return false;
	if (readBE32(h + 8) != 13 || memcmp(h + 12, "IHDR", 4) != 0)
		return false;
	return isSaneSize(readBE32(h + 16), readBE32(h + 20));
}

bool CEmbeddedImageCheck::checkJpeg(io::IReadFile* file)
{
	// The decoder skips marker segments it does not read by their stated length without
	// looking where that ends, and reads on past the end of the data when the image stops
	// before its end marker. So every segment must end inside the file and the end marker
	// must be there. The walk finds markers as the decoder does: bytes between segments
	// are passed over up to the next 0xFF, and coded data after a scan header runs up to a
	// 0xFF that is followed by neither 0x00 (a coded 0xFF) nor a restart marker. The frame
	// header gives the size.
	const long size = file->getSize();
	u8 h[4];
	if (!readAt(file, 0, h, 2) || h[0] != 0xFF || h[1] != 0xD8)
		return false;
	bool frameSeen = false;
	bool inCodedData = false;
	long pos = 2;
	u8 block[4096];
	long blockStart = 0;
	s32 blockFill = 0;
	while (pos < size)
	{
		// Reads go through a block buffer: coded data is walked byte by byte.
		if (pos < blockStart || pos + 1 >= blockStart + blockFill)
		{
			blockStart = pos;
			blockFill = (s32)core::min_((long)sizeof(block), size - pos);
			if (!readAt(file, blockStart, block, blockFill))
				return false;
		}
		const u8 byte = block[pos - blockStart];
		if (byte != 0xFF || pos + 1 >= size)
		{
			++pos;
			continue;
		}
		const u8 marker = block[pos + 1 - blockStart];
		if (marker == 0xFF)
		{
			++pos; // fill byte
			continue;
		}
		if (inCodedData && (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)))
		{
			pos += 2;
			continue;
		}
		if (marker == 0xD9)
			return frameSeen;
		if (marker == 0x00 || marker == 0x01 || marker == 0xD8 ||
		    (marker >= 0xD0 && marker <= 0xD7))
		{
			pos += 2;
			continue;
		}
		if (!readAt(file, pos + 2, h, 2))
			return false;
		const long length = readBE16(h);
		if (length < 2 || pos + 2 + length > size)
			return false;
		const bool frame =
		    marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
		if (frame)
		{
			u8 f[6];
			if (frameSeen || length < 8 || !readAt(file, pos + 4, f, sizeof(f)))
				return false;
			const u32 height = readBE16(f + 1);
			const u32 width = readBE16(f + 3);
			const u32 components = f[5];
			if (components < 1 || components > 4 || !isSaneSize(width, height))
				return false;
			frameSeen = true;
		}
		if (marker == 0xDA && !frameSeen)
			return false;
		inCodedData = marker == 0xDA;
		pos += 2 + length;
	}
	return false;
}

bool CEmbeddedImageCheck::checkBmp(io::IReadFile* file)
{
	// File header (14 bytes) and an information header of at least 40 bytes.
	u8 h[54];
	if (!readAt(file, 0, h, sizeof(h)) || h[0] != 'B' || h[1] != 'M')
		return false;
	const u32 dataOffset = readLE32(h + 10);
	const u32 headerSize = readLE32(h + 14);
	const s32 width = (s32)readLE32(h + 18);
	const s32 height = (s32)readLE32(h + 22);
	const u16 bitsPerPixel = readLE16(h + 28);
	const u32 compression = readLE32(h + 30);
	const u32 dataSize = readLE32(h + 34);

	if (headerSize < 40 || dataOffset < sizeof(h) || dataOffset > (u32)file->getSize())
		return false;
	if (width <= 0 || height <= 0 || !isSaneSize((u32)width, (u32)height))
		return false;
	if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
	    bitsPerPixel != 24 && bitsPerPixel != 32)
		return false;

	// The pixel data is read as one block of the stated size, or up to the end when none is stated.
	const u64 available = bytesFrom(file, dataOffset);
	if (dataSize > available)
		return false;
	const u64 data = dataSize ? dataSize : available;
	const u64 pixels = (u64)width * (u64)height;
	switch (compression)
	{
	case 0:
	case 3:
	{
		// Rows are padded to four bytes.
		const u64 rowBytes = (((u64)width * bitsPerPixel + 31) / 32) * 4;
		return rowBytes * (u64)height <= data;
	}
	case 1:
		return bitsPerPixel == 8 && fitsRunLength(pixels, data, 128) &&
		       isBmpCodingContained(file, dataOffset, (long)data, (u32)width, (u32)height, false);
	case 2:
		return bitsPerPixel == 4 && fitsRunLength(pixels, data, 256) &&
		       isBmpCodingContained(file, dataOffset, (long)data, (u32)width, (u32)height, true);
	default:
		return false;
	}
}

bool CEmbeddedImageCheck::isBmpCodingContained(io::IReadFile* file, long start, long length,
                                               u32 width, u32 height, bool fourBit)
{
	// The decoder does not keep runs, literal strings and position jumps inside the
	// picture, so every one of them must stay on its line and above the last row, and
	// the coding must close with its end-of-picture code inside the data.
	CByteCursor cursor(file, start, start + length);
	u32 x = 0;
	u32 y = 0;
	u8 count;
	u8 value;
	while (cursor.next(count) && cursor.next(value))
	{
		if (count > 0)
		{
			if (y >= height || x + count > width)
				return false;
			x += count;
			continue;
		}
		switch (value)
		{
		case 0: // end of line
			x = 0;
			if (++y > height)
				return false;
			break;
		case 1: // end of picture
			return true;
		case 2: // move right and up
		{
			u8 dx;
			u8 dy;
			if (!cursor.next(dx) || !cursor.next(dy))
				return false;
			x += dx;
			y += dy;
			if (x > width || y >= height)
				return false;
			break;
		}
		default: // a string of literal pixels, padded to two bytes
		{
			if (y >= height || x + value > width)
				return false;
			const u32 bytes = fourBit ? (value + 1u) / 2 : value;
			if (!cursor.skip((long)(bytes + (bytes & 1))))
				return false;
			x += value;
			break;
		}
		}
	}
	return false;
}

bool CEmbeddedImageCheck::checkTga(io::IReadFile* file)
{
	// No signature: the 18-byte header must make sense as a whole.
	u8 h[18];
	if (!readAt(file, 0, h, sizeof(h)))
		return false;
	const u8 idLength = h[0];
	const u8 colorMapType = h[1];
	const u8 imageType = h[2];
	const u16 colorMapLength = readLE16(h + 5);
	const u8 colorMapEntryBits = h[7];
	const u16 width = readLE16(h + 12);
	const u16 height = readLE16(h + 14);
	const u8 pixelBits = h[16];

	if (colorMapType > 1 || !isSaneSize(width, height))
		return false;
	const bool runLength = imageType >= 9;
	const u8 baseType = runLength ? (u8)(imageType - 8) : imageType;
	if (baseType < 1 || baseType > 3)
		return false;
	if (pixelBits != 8 && pixelBits != 15 && pixelBits != 16 && pixelBits != 24 && pixelBits != 32)
		return false;
	if (baseType == 1 && (colorMapType != 1 || pixelBits != 8))
		return false;

	u64 dataStart = sizeof(h) + idLength;
	if (colorMapType == 1)
	{
		if (colorMapEntryBits != 15 && colorMapEntryBits != 16 && colorMapEntryBits != 24 &&
		    colorMapEntryBits != 32)
			return false;
		dataStart += (u64)colorMapLength * ((colorMapEntryBits + 7) / 8);
	}
	const u64 available = bytesFrom(file, dataStart);
	const u64 pixels = (u64)width * height;
	const u64 pixelBytes = (pixelBits + 7) / 8;
	if (runLength)
	{
		// A packet of one header byte and one pixel repeats it at most 128 times.
		if (available == 0 || pixels > (available / (1 + pixelBytes) + 1) * 128)
			return false;
		return isTgaCodingComplete(file, (long)dataStart, pixels, (u32)pixelBytes);
	}
	return pixels * pixelBytes <= available;
}

bool CEmbeddedImageCheck::isTgaCodingComplete(io::IReadFile* file, long start, u64 pixels,
                                              u32 pixelBytes)
{
	// The decoder writes whole packets into a buffer of the picture's size, so the
	// packets must add up to exactly that many pixels, and all of them must be in the file.
	const long size = file->getSize();
	long pos = start;
	u64 produced = 0;
	while (produced < pixels)
	{
		u8 packet;
		if (!readAt(file, pos, &packet, 1))
			return false;
		const u64 count = (u64)(packet & 0x7F) + 1;
		const u64 valueBytes = (packet & 0x80) ? pixelBytes : count * pixelBytes;
		if ((u64)(size - pos - 1) < valueBytes)
			return false;
		pos += 1 + (long)valueBytes;
		produced += count;
	}
	return produced == pixels;
}

bool CEmbeddedImageCheck::checkPcx(io::IReadFile* file)
{
	u8 h[128];
	if (!readAt(file, 0, h, sizeof(h)) || h[0] != 0x0A || h[2] > 1)
		return false;
	const u8 bitsPerPixel = h[3];
	const u16 xMin = readLE16(h + 4);
	const u16 yMin = readLE16(h + 6);
	const u16 xMax = readLE16(h + 8);
	const u16 yMax = readLE16(h + 10);
	const u8 planes = h[65];
	const u16 bytesPerLine = readLE16(h + 66);

	if (xMax < xMin || yMax < yMin)
		return false;
	const u64 width = (u64)xMax - xMin + 1;
	const u64 height = (u64)yMax - yMin + 1;
	if (!isSaneSize(width, height))
		return false;
	// Only 8-bit pictures with a palette or three colour planes: the decoder reads and
	// writes past its buffers for the other layouts.
	if (bitsPerPixel != 8 || (planes != 1 && planes != 3) || bytesPerLine < width)
		return false;

	// Scan lines are run-length coded: a two-byte pair yields at most 63 bytes.
	const u64 decoded = (u64)bytesPerLine * planes * height;
	if (decoded > MaxImageBytes || !fitsRunLength(decoded, bytesFrom(file, sizeof(h)), 63))
		return false;
	return isPcxCodingContained(file, sizeof(h), decoded);
}

bool CEmbeddedImageCheck::isPcxCodingContained(io::IReadFile* file, long start, u64 decoded)
{
	// The decoder writes whole runs into a buffer of the decoded size until the buffer
	// is full or the data ends, so no run may reach past the buffer's end. Data that
	// ends early is fine: some writers code only the picture's width of each padded line.
	const long size = file->getSize();
	u8 block[4096];
	long blockStart = start;
	s32 blockFill = 0;
	long pos = start;
	u64 produced = 0;
	while (produced < decoded && pos < size)
	{
		if (pos + 1 >= blockStart + blockFill)
		{
			blockStart = pos;
			blockFill = (s32)core::min_((long)sizeof(block), size - pos);
			if (!readAt(file, blockStart, block, blockFill))
				return false;
		}
		const u8 code = block[pos - blockStart];
		u64 run = 1;
		if ((code & 0xC0) == 0xC0)
		{
			if (pos + 1 >= size)
				return false; // the run's value is missing
			run = code & 0x3F;
			pos += 1;
		}
		pos += 1;
		produced += run;
		if (produced > decoded)
			return false;
	}
	return true;
}

bool CEmbeddedImageCheck::checkPnm(io::IReadFile* file)
{
	// "P" and a type digit, then width, height and the largest sample value as decimal
	// numbers between white space and comments, then one white space.
	const s32 HeaderLimit = 1024;
	u8 h[HeaderLimit];
	const s32 length = (s32)core::min_((long)HeaderLimit, file->getSize());
	if (!readAt(file, 0, h, length) || length < 3 || h[0] != 'P' || h[1] < '1' || h[1] > '6')
		return false;
	const u8 type = (u8)(h[1] - '0');
	// The decoder's conversion of one-bit bitmaps reads past its buffer.
	if (type == 1 || type == 4)
		return false;
	const u32 fieldCount = 3;

	u32 fields[3] = {0, 0, 1};
	s32 pos = 2;
	for (u32 f = 0; f < fieldCount; ++f)
	{
		// At least one separator before each number.
		bool separated = false;
		while (pos < length && (isWhiteSpace(h[pos]) || h[pos] == '#'))
		{
			if (h[pos] == '#')
				while (pos < length && h[pos] != '\n' && h[pos] != '\r')
					++pos;
			else
				++pos;
			separated = true;
		}
		if (!separated || pos >= length || h[pos] < '0' || h[pos] > '9')
			return false;
		u32 value = 0;
		s32 digits = 0;
		while (pos < length && h[pos] >= '0' && h[pos] <= '9')
		{
			if (++digits > 9)
				return false;
			value = value * 10 + (u32)(h[pos] - '0');
			++pos;
		}
		fields[f] = value;
	}
	if (pos >= length || !isWhiteSpace(h[pos]))
		return false;
	const u64 dataStart = (u64)pos + 1;

	const u32 width = fields[0];
	const u32 height = fields[1];
	const u32 maxValue = fields[2];
	if (!isSaneSize(width, height) || maxValue < 1 || maxValue > 65535)
		return false;
	const u64 pixels = (u64)width * height;
	const u64 sampleBytes = maxValue > 255 ? 2 : 1;
	const u64 channels = (type == 3 || type == 6) ? 3 : 1;
	u64 needed = 0;
	if (type >= 5)
		needed = pixels * channels * sampleBytes;
	else
		needed = pixels * channels; // text samples take at least one byte each
	return needed <= bytesFrom(file, dataStart);
}

bool CEmbeddedImageCheck::checkPsd(io::IReadFile* file)
{
	// Big-endian header, then three sections skipped by their lengths, then the compression.
	u8 h[26];
	if (!readAt(file, 0, h, sizeof(h)) || memcmp(h, "8BPS", 4) != 0 || readBE16(h + 4) != 1)
		return false;
	const u16 channels = readBE16(h + 12);
	const u32 height = readBE32(h + 14);
	const u32 width = readBE32(h + 18);
	const u16 depth = readBE16(h + 22);
	if (channels < 1 || channels > 56 || !isSaneSize(width, height))
		return false;
	if (depth != 1 && depth != 8 && depth != 16)
		return false;

	u64 pos = sizeof(h);
	for (u32 section = 0; section < 3; ++section)
	{
		u8 l[4];
		if (!readAt(file, (long)pos, l, 4))
			return false;
		pos += 4 + (u64)readBE32(l);
		if (pos > (u64)file->getSize())
			return false;
	}
	u8 c[2];
	if (!readAt(file, (long)pos, c, 2))
		return false;
	const u16 compression = readBE16(c);
	const u64 available = bytesFrom(file, pos + 2);
	const u64 planeBytes = ((u64)width * depth + 7) / 8 * height;
	const u64 decoded = planeBytes * channels;
	if (decoded > MaxImageBytes)
		return false;
	if (compression == 0)
		return decoded <= available;
	if (compression == 1)
	{
		// A table of coded row lengths, then rows in which two bytes yield at most 128.
		const u64 table = (u64)height * channels * 2;
		return table <= available && fitsRunLength(decoded, available - table, 64);
	}
	return false;
}

bool CEmbeddedImageCheck::checkSgi(io::IReadFile* file)
{
	const u32 HeaderSize = 512;
	u8 h[12];
	if (file->getSize() < (long)HeaderSize || !readAt(file, 0, h, sizeof(h)) || readBE16(h) != 474)
		return false;
	const u8 storage = h[2];
	const u8 bytesPerChannel = h[3];
	const u16 dimension = readBE16(h + 4);
	const u16 width = readBE16(h + 6);
	const u16 height = dimension == 1 ? 1 : readBE16(h + 8);
	const u16 channels = dimension < 3 ? 1 : readBE16(h + 10);
	if (storage > 1 || bytesPerChannel < 1 || bytesPerChannel > 2 || dimension < 1 || dimension > 3)
		return false;
	if (!isSaneSize(width, height) || channels < 1 || channels > 4)
		return false;

	const u64 rows = (u64)height * channels;
	const u64 available = bytesFrom(file, HeaderSize);
	if (storage == 0)
		return rows * width * bytesPerChannel <= available;

	// Run-length coded: a table of row offsets and a table of row lengths, each row
	// inside the file and no longer than a row coded as single-pixel runs can get.
	if (rows * 8 > available)
		return false;
	core::array<u8> tables;
	tables.set_used((u32)(rows * 8));
	if (!readAt(file, HeaderSize, tables.pointer(), (s32)tables.size()))
		return false;
	const u64 longestRow = ((u64)width + width / 127 + 2) * bytesPerChannel;
	for (u32 r = 0; r < rows; ++r)
	{
		const u64 offset = readBE32(tables.pointer() + r * 4);
		const u64 length = readBE32(tables.pointer() + (rows + r) * 4);
		if (length > longestRow || offset + length > (u64)file->getSize())
			return false;
	}
	return true;
}

bool CEmbeddedImageCheck::checkWal(io::IReadFile* file)
{
	// Name (32 bytes), width, height, four mip offsets, next name (32), flags, contents, value.
	u8 h[100];
	if (!readAt(file, 0, h, sizeof(h)))
		return false;
	const u32 width = readLE32(h + 32);
	const u32 height = readLE32(h + 36);
	const u32 firstLevel = readLE32(h + 40);
	return isSaneSize(width, height) && firstLevel >= sizeof(h) &&
	       (u64)width * height <= bytesFrom(file, firstLevel);
}

bool CEmbeddedImageCheck::checkLmp(io::IReadFile* file)
{
	u8 h[8];
	if (!readAt(file, 0, h, sizeof(h)))
		return false;
	const u32 width = readLE32(h);
	const u32 height = readLE32(h + 4);
	return isSaneSize(width, height) && (u64)width * height <= bytesFrom(file, sizeof(h));
}

bool CEmbeddedImageCheck::checkMiptex(io::IReadFile* file)
{
	// Name (16 bytes), width, height, four mip offsets; after the last level a count
	// and the 256-colour palette the decoder reads.
	u8 h[40];
	if (!readAt(file, 0, h, sizeof(h)))
		return false;
	const u32 width = readLE32(h + 16);
	const u32 height = readLE32(h + 20);
	if (!isSaneSize(width, height))
		return false;
	u64 end = 0;
	for (u32 level = 0; level < 4; ++level)
	{
		const u64 offset = readLE32(h + 24 + level * 4);
		const u64 levelBytes = (u64)(width >> level) * (height >> level);
		if (offset < sizeof(h) || levelBytes > bytesFrom(file, offset))
			return false;
		end = offset + levelBytes;
	}
	return 2 + 768 <= bytesFrom(file, end);
}
