#include "CDravelWin32FontManager.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

using namespace irr;

namespace
{
//! Fonts made for one GUI environment, under their keys. Kept as an invisible element of
//! the environment's root so that it lives exactly as long as the environment and the
//! fonts it made.
class CFontCacheElement : public gui::IGUIElement
{
public:
	static const gui::EGUI_ELEMENT_TYPE Type;

	explicit CFontCacheElement(gui::IGUIEnvironment* environment)
	    : IGUIElement(Type, environment, environment->getRootGUIElement(), -1,
	                  core::recti(0, 0, 0, 0))
	{
		setVisible(false);
		setEnabled(false);
		setTabStop(false);
	}

	const c8* getTypeName() const override { return "tenvaraFontCache"; }

	//! The cache of the environment, made on first use.
	static CFontCacheElement* of(gui::IGUIEnvironment* environment)
	{
		gui::IGUIElement* root = environment->getRootGUIElement();
		if (!root)
			return 0;
		for (gui::IGUIElement* child : root->getChildren())
		{
			if (child->getType() == Type)
				return static_cast<CFontCacheElement*>(child);
		}
		CFontCacheElement* cache = new CFontCacheElement(environment);
		cache->drop(); // the root element holds it
		return cache;
	}

	//! Ordered with a comparison that also takes views, so that a key built in a buffer
	//! finds its font without being copied into a string.
	std::map<std::string, CRef<gui::IGUIFont>, std::less<>> Fonts;
};

const gui::EGUI_ELEMENT_TYPE CFontCacheElement::Type =
    (gui::EGUI_ELEMENT_TYPE)MAKE_IRR_ID('t', 'v', 'f', 'c');

//! A read-only archive of one file held in memory, mounted just long enough for the
//! engine's font loader to read the glyph image from it.
class CMemoryFileArchive : public io::IFileArchive
{
public:
	CMemoryFileArchive(io::IFileSystem* fileSystem, const io::path& name, std::vector<u8> bytes)
	    : FileSystem(fileSystem), Name(name), Bytes(std::move(bytes)),
	      Files(CRef<io::IFileList>::adopt(fileSystem->createEmptyFileList("", true, true)))
	{
		Files->addItem(Name, 0, (u32)Bytes.size(), false, 0);
		Files->sort();
	}

	io::IReadFile* createAndOpenFile(const io::path& filename) override
	{
		return Files->findFile(filename) < 0 ? 0 : createAndOpenFile(0u);
	}

	io::IReadFile* createAndOpenFile(u32 index) override
	{
		if (index != 0)
			return 0;
		c8* copy = new c8[Bytes.size() ? Bytes.size() : 1];
		if (!Bytes.empty())
			memcpy(copy, Bytes.data(), Bytes.size());
		return FileSystem->createMemoryReadFile(copy, (s32)Bytes.size(), Name, true);
	}

	const io::IFileList* getFileList() const override { return Files.get(); }

private:
	io::IFileSystem* FileSystem;
	io::path Name;
	std::vector<u8> Bytes;
	CRef<io::IFileList> Files;
};

bool isBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

//! The text without the blanks around it.
std::string_view trimmedView(std::string_view text)
{
	size_t begin = 0, end = text.size();
	while (begin < end && isBlank(text[begin]))
		++begin;
	while (end > begin && isBlank(text[end - 1]))
		--end;
	return text.substr(begin, end - begin);
}

//! Writes the cache key of the text into the buffer (which holds at least as many
//! characters as the text) and returns it: the trimmed text with A to Z in lower case.
std::string_view writeKey(std::string_view text, char* buffer)
{
	const std::string_view kept = trimmedView(text);
	for (size_t i = 0; i < kept.size(); ++i)
	{
		const char c = kept[i];
		buffer[i] = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
	}
	return std::string_view(buffer, kept.size());
}

std::string trimmed(const std::string& text)
{
	return std::string(trimmedView(text));
}

bool equalsIgnoringCase(const std::string& a, const char* b)
{
	return core::stringc(a.c_str()).equals_ignore_case(core::stringc(b));
}

u32 nextPowerOfTwo(u32 value)
{
	u32 result = 1;
	while (result < value)
		result <<= 1;
	return result;
}

u32 RasterisedCount = 0;
u32 ArchiveCounter = 0;

//! FreeType's library and one face, released on every path.
class CFace
{
public:
	explicit CFace(const std::string& file)
	{
		if (FT_Init_FreeType(&Library) != 0)
		{
			Library = 0;
			return;
		}
		if (FT_New_Face(Library, file.c_str(), 0, &Face) != 0)
			Face = 0;
	}
	~CFace()
	{
		if (Face)
			FT_Done_Face(Face);
		if (Library)
			FT_Done_FreeType(Library);
	}
	CFace(const CFace&) = delete;
	CFace& operator=(const CFace&) = delete;

	FT_Face get() const { return Face; }

private:
	FT_Library Library = 0;
	FT_Face Face = 0;
};

//! Loads the glyph of the character into the face's slot, with bold and slant made up
//! when the face file lacks them. False when FreeType refuses.
bool loadGlyph(FT_Face face, u32 character, bool bold, bool italic, bool render)
{
	if (FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_NO_BITMAP) != 0)
		return false;
	if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
	{
		if (bold && !(face->style_flags & FT_STYLE_FLAG_BOLD))
			FT_GlyphSlot_Embolden(face->glyph);
		if (italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC))
			FT_GlyphSlot_Oblique(face->glyph);
	}
	if (render && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
		return false;
	return true;
}

struct SCell
{
	s32 X, Y, Width;
};

// The reference colours of the engine's bitmap-font image.
const u32 TopLeftMarker = 0xffffff00;
const u32 LowerRightMarker = 0xffff0000;
const u32 Background = 0xff000000;
} // namespace

CDravelWin32FontManager::CDravelWin32FontManager(video::IVideoDriver* driver,
                                                 gui::IGUIEnvironment* environment)
    : Driver(driver), Environment(environment)
{
}

std::string CDravelWin32FontManager::makeKey(const c8* description)
{
	const std::string_view text(description ? description : "");
	std::string key(text.size(), '\0');
	key.resize(writeKey(text, &key[0]).size());
	return key;
}

bool CDravelWin32FontManager::parseDescription(const c8* description, SFontRequest& request)
{
	if (!description || strlen(description) > MaxDescriptionLength)
		return false;
	std::string text = trimmed(description);
	if (text.size() >= 5 && equalsIgnoringCase(text.substr(0, 5), "#fnt_"))
		text = trimmed(text.substr(5));

	std::vector<std::string> fields;
	size_t start = 0;
	for (;;)
	{
		const size_t separator = text.find(';', start);
		fields.push_back(trimmed(text.substr(start, separator - start)));
		if (separator == std::string::npos)
			break;
		start = separator + 1;
	}
	if (fields.size() < 6)
		return false;

	// The size is a number of points, truncated; anything that is not a positive finite
	// number up to the limit makes no font.
	const char* sizeText = fields[0].c_str();
	char* end = 0;
	const double points = strtod(sizeText, &end);
	if (end == sizeText || !std::isfinite(points) || points < 1.0 || points > MaxPoints)
		return false;

	request.Points = (s32)points;
	request.Face = fields[2];
	request.Italic = equalsIgnoringCase(fields[3], "italic");
	request.Bold = equalsIgnoringCase(fields[4], "bold");
	return !request.Face.empty();
}

std::string CDravelWin32FontManager::resolveFace(const std::string& face, bool bold, bool italic)
{
	FcPattern* pattern = FcPatternCreate();
	if (!pattern)
		return std::string();
	FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)face.c_str());
	// The generic face stands behind the named one, so a name nothing knows still finds
	// a font.
	FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)"sans-serif");
	FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
	FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
	FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	FcConfigSubstitute(0, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);

	std::string file;
	FcResult result = FcResultNoMatch;
	FcPattern* match = FcFontMatch(0, pattern, &result);
	if (match)
	{
		FcChar8* path = 0;
		if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
			file = (const char*)path;
		FcPatternDestroy(match);
	}
	FcPatternDestroy(pattern);
	return file;
}

video::IImage* CDravelWin32FontManager::createGlyphImage(video::IVideoDriver* driver,
                                                         const SFontRequest& request)
{
	if (!driver || request.Points < 1 || request.Points > MaxPoints)
		return 0;
	const std::string file = resolveFace(request.Face, request.Bold, request.Italic);
	if (file.empty())
		return 0;
	CFace holder(file);
	FT_Face face = holder.get();
	if (!face)
		return 0;

	const u32 pixels = ((u32)request.Points * PixelsPerInch + 36) / 72;
	if (FT_Set_Pixel_Sizes(face, 0, pixels ? pixels : 1) != 0)
		return 0;
	const s32 ascent = (s32)((face->size->metrics.ascender + 63) >> 6);
	const s32 descent = (s32)((-face->size->metrics.descender + 63) >> 6);
	const s32 height = core::max_(ascent + descent, 1);
	const s32 width = (s32)ImageWidth;

	// Cells left to right, a new row when a cell would end beyond the image width.
	std::vector<SCell> cells;
	cells.reserve(LastCharacter - FirstCharacter + 1);
	s32 x = 0, y = 0;
	for (u32 c = FirstCharacter; c <= LastCharacter; ++c)
	{
		s32 advance = 1;
		if (loadGlyph(face, c, request.Bold, request.Italic, false))
			advance = (s32)((face->glyph->advance.x + 63) >> 6);
		// The first cell holds the image's reference pixels, so it is at least three wide.
		advance = core::clamp(advance, c == FirstCharacter ? 2 : 1, width - 1);
		if (x + advance + 1 > width)
		{
			y += height + 1;
			x = 0;
		}
		if (y + height + 1 > (s32)MaxImageHeight)
			return 0;
		cells.push_back(SCell{x, y, advance});
		x += advance + 1;
	}
	const u32 imageHeight = nextPowerOfTwo((u32)(y + height + 1));

	video::IImage* image =
	    driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>((u32)width, imageHeight));
	if (!image)
		return 0;
	u32* data = (u32*)image->lock();
	const u32 pitch = image->getPitch() / 4;
	for (u32 i = 0; i < pitch * imageHeight; ++i)
		data[i] = Background;

	for (u32 c = FirstCharacter; c <= LastCharacter; ++c)
	{
		const SCell& cell = cells[c - FirstCharacter];
		if (loadGlyph(face, c, request.Bold, request.Italic, true))
		{
			// White glyphs whose coverage is their alpha, clipped to the cell.
			const FT_Bitmap& bitmap = face->glyph->bitmap;
			const s32 left = cell.X + face->glyph->bitmap_left;
			const s32 top = cell.Y + ascent - face->glyph->bitmap_top;
			for (s32 row = 0; row < (s32)bitmap.rows; ++row)
			{
				const s32 py = top + row;
				if (py < cell.Y || py >= cell.Y + height)
					continue;
				const u8* source = bitmap.buffer + (ptrdiff_t)row * bitmap.pitch;
				for (s32 column = 0; column < (s32)bitmap.width; ++column)
				{
					const s32 px = left + column;
					if (px < cell.X || px >= cell.X + cell.Width)
						continue;
					const u32 coverage = source[column];
					if (coverage)
						data[(u32)py * pitch + (u32)px] = (coverage << 24) | 0x00ffffff;
				}
			}
		}
		data[(u32)cell.Y * pitch + (u32)cell.X] = TopLeftMarker;
		data[(u32)(cell.Y + height) * pitch + (u32)(cell.X + cell.Width)] = LowerRightMarker;
	}
	data[0] = TopLeftMarker;
	data[1] = LowerRightMarker;
	data[2] = Background;
	image->unlock();
	++RasterisedCount;
	return image;
}

u32 CDravelWin32FontManager::getRasterisedCount()
{
	return RasterisedCount;
}

gui::IGUIFont* CDravelWin32FontManager::loadFont(video::IImage* image)
{
	io::IFileSystem* fileSystem = Environment->getFileSystem();
	if (!fileSystem || !Driver)
		return 0;
	const core::dimension2du size = image->getDimension();
	const u32 capacity = size.Width * size.Height * 4 + 4096;
	std::vector<u8> bytes(capacity);
	// Each image gets a name of its own: the engine names the font's texture and sprite
	// bank after it.
	const io::path name = io::path("tenvara-font-") + io::path(++ArchiveCounter) + ".tga";
	CRef<io::IWriteFile> out = CRef<io::IWriteFile>::adopt(
	    fileSystem->createMemoryWriteFile(bytes.data(), (s32)capacity, name, false));
	if (!out || !Driver->writeImageToFile(image, out.get()))
		return 0;
	const long written = out->getPos();
	if (written <= 0 || (u32)written > capacity)
		return 0;
	bytes.resize((size_t)written);

	CRef<CMemoryFileArchive> archive =
	    CRef<CMemoryFileArchive>::adopt(new CMemoryFileArchive(fileSystem, name, std::move(bytes)));
	// The file system takes over one reference when it mounts an archive and drops it
	// when the archive is removed; the holder keeps one of its own.
	archive->grab();
	if (!fileSystem->addFileArchive(archive.get()))
	{
		archive->drop();
		return 0;
	}
	gui::IGUIFont* font = Environment->getFont(name);
	fileSystem->removeFileArchive(archive.get());
	return font;
}

gui::IGUIFont* CDravelWin32FontManager::getFont(const c8* description)
{
	if (!Environment || !description)
		return 0;
	const size_t length = strnlen(description, MaxDescriptionLength + 1);
	if (length > MaxDescriptionLength)
		return 0;
	// Fonts are asked for far more often than made: the key of a hit is built on the
	// stack and looked up as it is, with nothing allocated.
	char buffer[MaxDescriptionLength];
	const std::string_view key = writeKey(std::string_view(description, length), buffer);
	CFontCacheElement* cache = CFontCacheElement::of(Environment.get());
	if (!cache)
		return 0;
	auto found = cache->Fonts.find(key);
	if (found != cache->Fonts.end())
		return found->second.get();

	SFontRequest request;
	if (!parseDescription(description, request))
		return 0;
	CRef<video::IImage> image = CRef<video::IImage>::adopt(createGlyphImage(Driver.get(), request));
	if (!image)
		return 0;
	gui::IGUIFont* font = loadFont(image.get());
	if (!font)
		return 0;
	cache->Fonts[std::string(key)].reset(font);
	return font;
}
