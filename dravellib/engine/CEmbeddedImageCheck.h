#pragma once

#include <irrlicht.h>

//! Guards the engine's image decoders against images embedded in a document.
/** The engine's image loaders size their pictures and buffers from the fields of the
image header and trust them. Before a loader sees an embedded image, this check reads
the image's header itself and lets the loader run only when the header is one of the
loader's format and describes a picture of sane size whose data fits the bytes that
are there. Loaders are tried in the engine's own order (by the name's extension first,
then by content, the newest loader first), so an image that passes decodes exactly as
the engine would decode it. */
class CEmbeddedImageCheck
{
public:
	//! The image formats whose headers the check reads.
	enum EImageFormat
	{
		EIF_UNKNOWN = 0,
		EIF_PNG,
		EIF_JPEG,
		EIF_BMP,
		EIF_TGA,
		EIF_PCX,
		EIF_PNM,
		EIF_PSD,
		EIF_SGI,
		//! 8-bit texture with four mip levels, a 32-character name and flags (".wal").
		EIF_WAL,
		//! Width, height and 8-bit pixels (".lmp").
		EIF_LMP,
		//! 8-bit texture with a 16-character name, four mip levels and its own palette (".wal2").
		EIF_MIPTEX
	};

	//! Longest side accepted, in pixels.
	static const irr::u32 MaxSide = 16384;
	//! Largest picture accepted, in bytes at four bytes per pixel.
	static const irr::u64 MaxImageBytes = 256u << 20;

	//! Decodes the image in file with the first engine loader that would take it and
	//! whose format check the file's header passes.
	/** The file is the image alone (its size is the image's byte count); its name picks
	loaders by extension as the engine does. Returns 0 when no loader both applies and
	passes; one reference for the caller otherwise. */
	static irr::video::IImage* loadImage(irr::video::IVideoDriver* driver,
	                                     irr::io::IReadFile* file);

	//! True when the file starts with a plausible header of the format, describing a
	//! picture within the limits whose data fits the file. Leaves the file at position 0.
	static bool isPlausible(EImageFormat format, irr::io::IReadFile* file);

	//! The format an image loader reads, judged by the file extensions it accepts.
	static EImageFormat getLoaderFormat(const irr::video::IImageLoader* loader);

private:
	static bool isLoaderApproved(const irr::video::IImageLoader* loader, irr::io::IReadFile* file);
	static irr::video::IImage* decode(const irr::video::IImageLoader* loader,
	                                  irr::io::IReadFile* file);

	static bool checkPng(irr::io::IReadFile* file);
	static bool checkJpeg(irr::io::IReadFile* file);
	static bool checkBmp(irr::io::IReadFile* file);
	static bool isBmpCodingContained(irr::io::IReadFile* file, long start, long length,
	                                 irr::u32 width, irr::u32 height, bool fourBit);
	static bool checkTga(irr::io::IReadFile* file);
	static bool isTgaCodingComplete(irr::io::IReadFile* file, long start, irr::u64 pixels,
	                                irr::u32 pixelBytes);
	static bool checkPcx(irr::io::IReadFile* file);
	static bool isPcxCodingContained(irr::io::IReadFile* file, long start, irr::u64 decoded);
	static bool checkPnm(irr::io::IReadFile* file);
	static bool checkPsd(irr::io::IReadFile* file);
	static bool checkSgi(irr::io::IReadFile* file);
	static bool checkWal(irr::io::IReadFile* file);
	static bool checkLmp(irr::io::IReadFile* file);
	static bool checkMiptex(irr::io::IReadFile* file);
};
