// The embedded file archive: textures into the driver's cache, sounds into the sound
// engine, skinned meshes into the mesh cache, each under its archive name.
#include "DocumentTestSupport.h"
#include "document/CDravelDocument.h"
#include "format/CDravelSerializer.h"
#include "sound/ISoundEngine.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace irr;

namespace
{
// An archive entry as the tests write it; StoredSize is kept apart from Data so a case can declare
// a size that disagrees with the bytes actually written.
struct SEntry
{
	s32 Kind;
	std::string Name;
	ByteVector Data;
	s32 StoredSize;
};

// Builds an entry whose declared size matches its bytes, e.g. a 40-byte Data gives StoredSize 40.
SEntry entry(s32 kind, const std::string& name, const ByteVector& data)
{
	return SEntry{kind, name, data, (s32)data.size()};
}

class EmbeddedFiles : public ::testing::Test
{
protected:
	// Device is declared before Png, so it is constructed first; makePngBytes needs the device, so
	// that member order must not change.
	EmbeddedFiles() : Png(makePngBytes(Device.get())), Folder(makeTempFolder("tenvara_archive_")) {}
	~EmbeddedFiles() override { removeTree(Folder); }

	//! A document with an empty document record followed by an archive of the entries.
	ByteVector document(const std::vector<SEntry>& entries, bool recordBetween = false)
	{
		// Record 1 is opened and closed empty, then record 12 holds one nested record 13 per
		// entry: kind, name, declared size and the raw bytes, in that order.
		CDravelSerializer w;
		w.writeHeader();
		w.beginRecord(1);
		w.endRecord();
		// With recordBetween, a 4-byte record 23 sits between record 1 and the archive, so the
		// archive no longer follows record 1 directly.
		if (recordBetween)
			w.writeRecord(23, "\0\0\0\0", 4);
		w.beginRecord(12);
		for (const SEntry& e : entries)
		{
			w.beginRecord(13);
			w.writeInt(e.Kind);
			w.writeString(e.Name.c_str());
			w.writeInt(e.StoredSize);
			w.writeBytes(e.Data.data(), e.Data.size());
			w.endRecord();
		}
		w.endRecord();
		return w.getBytes();
	}

	// Returns the document's load status; the tests expect 0. File and document are dropped at
	// once, and later lookups still find what was loaded, so registrations outlive the document.
	s32 load(const ByteVector& bytes, sound::ISoundEngine* soundEngine = 0)
	{
		CDravelDocument* doc = new CDravelDocument(Device.get(), soundEngine);
		io::IReadFile* file = createReadFile(Device.get(), bytes);
		const s32 result = doc->load(file);
		file->drop();
		doc->drop();
		return result;
	}

	// Entries are written in mixed case while these lookups use lowercase names; the tests expect
	// both to match.
	video::ITexture* find(const char* name) { return Device->getVideoDriver()->findTexture(name); }
	u32 textureCount() { return Device->getVideoDriver()->getTextureCount(); }

	CTestDevice Device;
	ByteVector Png;
	std::string Folder;
};
} // namespace

TEST_F(EmbeddedFiles, TexturesRegisterUnderTheirArchiveNameWhateverTheLetterCase)
{
	ASSERT_FALSE(Png.empty());
	// No file exists at this path, so a texture under this name can only come from the embedded
	// bytes.
	const std::string onlyInArchive = Folder + "/Art/Stone.PNG";
	ASSERT_EQ(0, load(document({entry(1, "#Wall.PNG", Png), entry(1, onlyInArchive, Png)})));
	EXPECT_NE(nullptr, find("#wall.png"));
	EXPECT_NE(nullptr, find((Folder + "/art/stone.png").c_str()));

	// A texture reference read later by name finds the archive's texture.
	CDravelSerializer w;
	w.writeHeader();
	w.beginRecord(1);
	// Record 20 inside record 1 carries a record 22 whose last field is a texture name in a third
	// spelling, "#WALL.png"; here the archive comes after the document record that refers to it.
	w.beginRecord(20);
	w.writeInt(1);
	w.writeString("");
	w.beginRecord(22);
	for (s32 v : {0, 0, 0, 0, 1})
		w.writeInt(v);
	w.writeString("#WALL.png");
	w.endRecord();
	w.endRecord();
	w.endRecord();
	w.beginRecord(12);
	CDravelDocument::writeEmbeddedFileEntry(&w, 1, "#Wall.PNG", Png.data(), (u32)Png.size());
	w.endRecord();
	CDravelDocument* doc = new CDravelDocument(Device.get(), 0);
	io::IReadFile* file = createReadFile(Device.get(), w.getBytes());
	ASSERT_EQ(0, doc->load(file));
	file->drop();
	// The name read from the document record is expected to take the archive's spelling, not the
	// one written in record 22.
	EXPECT_EQ(core::stringc("#Wall.PNG"), doc->getSettings().TextureName22);
	doc->drop();
}

TEST_F(EmbeddedFiles, EntriesThatRegisterNothingAreSkippedByTheirSize)
{
	SEntry negative = entry(1, "#negative", Png);
	negative.StoredSize = -5;
	SEntry oversized = entry(1, "#oversized", Png);
	oversized.StoredSize = 0x7FFFFFFF;
	// Every case is followed by a valid "#next" entry, which shows whether reading resumes after
	// the bad entry.
	const struct
	{
		const char* what;
		SEntry bad;
		bool registers;
	} cases[] = {
	    {"size 0", entry(1, "#empty", ByteVector()), false},
	    {"negative size", negative, false},
	    {"kind 8", entry(8, "#kind8", Png), false},
	    {"sound without a sound engine", entry(2, "#sound", Png), false},
	    {"undecodable image", entry(1, "#junk", ByteVector(40, 0xAB)), false},
	    {"size beyond the entry", oversized, true},
	};
	for (const auto& c : cases)
	{
		const u32 before = textureCount();
		ASSERT_EQ(0, load(document({c.bad, entry(1, "#next", Png)}))) << c.what;
		// Finding "#next" shows the reader skipped the bad entry's bytes and reached the following
		// one.
		EXPECT_NE(nullptr, find("#next")) << c.what << ": the following entry is read";
		EXPECT_EQ(c.registers, find(c.bad.Name.c_str()) != nullptr) << c.what;
		// Each case adds one texture for "#next", plus one more only in the oversized case.
		EXPECT_EQ(before + 1 + (c.registers ? 1 : 0), textureCount()) << c.what;
		// Clearing the cache keeps one case's "#next" from satisfying the next case's lookup.
		Device->getVideoDriver()->removeAllTextures();
	}
}

TEST_F(EmbeddedFiles, TheFirstHolderOfANameWins)
{
	video::IVideoDriver* driver = Device->getVideoDriver();
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(4, 4));
	// "#Taken" exists before the load, so the archive's "#TAKEN" collides with it.
	video::ITexture* taken = driver->addTexture("#Taken", image);
	image->drop();
	const u32 before = textureCount();

	ASSERT_EQ(
	    0, load(document({entry(1, "#TAKEN", Png), entry(1, "#dup", Png), entry(1, "#DUP", Png)})));
	EXPECT_EQ(taken, find("#taken"));
	// Only one texture is added: "#TAKEN" leaves the existing texture in place, and of "#dup" and
	// "#DUP" only one registers.
	EXPECT_EQ(before + 1, textureCount());
}

TEST_F(EmbeddedFiles, AFileOnDiskTakesPrecedenceExceptForNamesWithAHash)
{
	const std::string onDisk = Folder + "/ondisk.png";
	const std::string hashed = Folder + "/#hashed.png";
	// Both disk files hold a valid PNG while the embedded copies are 40 junk bytes, so a found
	// texture must have come from disk.
	ASSERT_TRUE(writeFileBytes(onDisk, Png));
	ASSERT_TRUE(writeFileBytes(hashed, Png));
	const ByteVector junk(40, 0xAB);

	ASSERT_EQ(0, load(document({entry(1, onDisk, junk), entry(1, hashed, junk)})));
	EXPECT_NE(nullptr, find(onDisk.c_str()))
	    << "loaded from disk although the embedded copy is junk";
	EXPECT_EQ(nullptr, find(hashed.c_str())) << "a name with '#' only ever uses the embedded copy";
}

TEST_F(EmbeddedFiles, AnArchiveNotDirectlyBehindTheDocumentRecordIsNotRead)
{
	// The document is the same as in other tests except for record 23 before the archive.
	ASSERT_EQ(0, load(document({entry(1, "#late", Png)}, true)));
	EXPECT_EQ(nullptr, find("#late"));
}

TEST_F(EmbeddedFiles, SkinnedMeshesGoToTheMeshCacheOnceAndKindsFallThrough)
{
	scene::ISceneManager* smgr = Device->getSceneManager();
	scene::ISkinnedMesh* skinned = smgr->createSkinnedMesh();
	scene::SSkinMeshBuffer* buffer = skinned->addMeshBuffer();
	buffer->Vertices_Standard.push_back(
	    video::S3DVertex(0, 0, 0, 0, 1, 0, video::SColor(0xFFFFFFFF), 0, 0));
	buffer->Vertices_Standard.push_back(
	    video::S3DVertex(1, 0, 0, 0, 1, 0, video::SColor(0xFFFFFFFF), 1, 0));
	buffer->Vertices_Standard.push_back(
	    video::S3DVertex(0, 1, 0, 0, 1, 0, video::SColor(0xFFFFFFFF), 0, 1));
	for (u16 i : {0, 1, 2})
		buffer->Indices.push_back(i);
	// The three vertices and one triangle are finalized before writing, so the serializer gets a
	// complete skinned mesh.
	skinned->finalize();
	CDravelSerializer meshWriter;
	meshWriter.writeSkinnedMesh(skinned);
	skinned->drop();
	const ByteVector meshBytes = meshWriter.getBytes();
	ASSERT_FALSE(meshBytes.empty());

	// "#present" is in the mesh cache before the load, so the archive's "#PRESENT" collides with
	// it.
	scene::SAnimatedMesh* present = new scene::SAnimatedMesh();
	smgr->getMeshCache()->addMesh("#present", present);
	present->drop();
	const u32 before = smgr->getMeshCache()->getMeshCount();

	// Kind 5 under a name the texture cache already holds falls through to the mesh.
	video::IImage* image =
	    Device->getVideoDriver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	Device->getVideoDriver()->addTexture("#both", image);
	image->drop();

	ASSERT_EQ(0,
	          load(document({entry(4, "#Char.mesh", meshBytes), entry(4, "#CHAR.MESH", meshBytes),
	                         entry(4, "#PRESENT", meshBytes), entry(5, "#both", meshBytes)})));
	scene::IMeshCache* cache = smgr->getMeshCache();
	// Two meshes are added: "#char.mesh" once for its two spellings and "#both"; "#PRESENT"
	// replaces nothing.
	EXPECT_EQ(before + 2, cache->getMeshCount());
	EXPECT_EQ(present, cache->getMeshByName("#present"));
	scene::IAnimatedMesh* loaded = cache->getMeshByName("#char.mesh");
	ASSERT_NE(nullptr, loaded);
	// The cached mesh is expected to be the skinned type, i.e. read with the skinned-mesh reader.
	EXPECT_EQ(scene::EAMT_SKINNED, loaded->getMeshType());
	EXPECT_NE(nullptr, cache->getMeshByName("#both"));
}

namespace
{
//! A mono 16-bit wave file of n silent samples.
ByteVector makeWave(u32 samples)
{
	ByteVector w;
	// Samples are 16-bit, so 64 samples give 128 data bytes.
	const u32 dataSize = samples * 2;
	putText(w, "RIFF");
	// The RIFF size counts everything after its own 8-byte tag and size: 36 header bytes plus
	// data, e.g. 164 for 64 samples.
	putU32(w, 36 + dataSize);
	putText(w, "WAVEfmt ");
	putU32(w, 16);
	put(w, {1, 0, 1, 0}); // PCM, one channel
	putU32(w, 22050);
	// Byte rate 44100 is 22050 samples per second times 2 bytes per mono 16-bit sample.
	putU32(w, 44100);
	put(w, {2, 0, 16, 0}); // block align, bits
	putText(w, "data");
	putU32(w, dataSize);
	w.resize(w.size() + dataSize, 0);
	return w;
}

//! A sound engine writing to a wave file instead of a sound card; null without OpenAL.
sound::ISoundEngine* createWaveOutputEngine(const std::string& folder)
{
	const std::string config = folder + "/alsoft.conf";
	// The OpenAL Soft configuration selects its wave-file driver, writing into the test folder
	// instead of to a device.
	std::ofstream(config) << "[general]\ndrivers = wave\n[wave]\nfile = " << folder << "/out.wav\n";
	setenv("ALSOFT_CONF", config.c_str(), 1);
	// ALSOFT_DRIVERS is cleared so a driver list inherited from the environment cannot override
	// the configured one; both variables stay set for the rest of the process.
	unsetenv("ALSOFT_DRIVERS");
	return sound::createSoundEngine();
}
} // namespace

TEST_F(EmbeddedFiles, SoundsGoToTheSoundEngineOnceAndKindsFallThrough)
{
	sound::ISoundEngine* engine = createWaveOutputEngine(Folder);
	if (!engine)
		GTEST_SKIP() << "no sound output could be opened";
	const ByteVector wave = makeWave(64);
	video::IImage* image =
	    Device->getVideoDriver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	Device->getVideoDriver()->addTexture("#texture-and-sound", image);
	image->drop();

	// The second "#beep" holds 20 junk bytes; with a count of 2 below, it must not add a second
	// source or replace the first one.
	ASSERT_EQ(0, load(document({entry(2, "#beep", wave), entry(2, "#beep", ByteVector(20, 0x55)),
	                            entry(3, "#texture-and-sound", wave), entry(1, "#after", Png)}),
	                  engine));
	EXPECT_TRUE(engine->hasSoundSource("#beep"));
	// "#texture-and-sound" is already a texture, so this kind-3 entry is expected to fall through
	// and still reach the sound engine.
	EXPECT_TRUE(engine->hasSoundSource("#texture-and-sound"));
	EXPECT_EQ(2u, engine->getSoundSourceCount());
	EXPECT_NE(nullptr, find("#after"));
	engine->drop();
}

TEST_F(EmbeddedFiles, LoadsThroughAWindowInsideALargerFileAsThePlayerDoes)
{
	// No device is passed; this document is only used to build and save the bytes.
	CDravelDocument* source = new CDravelDocument(0, 0);
	SDocumentSettings settings;
	settings.Caption = "Windowed";
	source->setSettings(settings);
	source->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, "#first", Png.data(), (u32)Png.size());
	source->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, "#second", Png.data(), (u32)Png.size());
	CDravelSerializer writer;
	source->save(&writer);
	source->drop();

	// Executable bytes before the document and a trailer after it.
	ByteVector executable(333, 0xCC);
	// The document starts 333 bytes into the buffer, after bytes that are not part of it.
	const long offset = (long)executable.size();
	executable.insert(executable.end(), writer.getBytes().begin(), writer.getBytes().end());
	executable.resize(executable.size() + 48, 0xEE);

	io::IFileSystem* fs = Device->getFileSystem();
	io::IReadFile* exe = createReadFile(Device.get(), executable, "player");
	// The window exposes only the document's bytes, from its offset for exactly writer.getSize()
	// bytes, so the 48 trailing bytes are outside it.
	io::IReadFile* window = fs->createLimitReadFile("archive", exe, offset, (long)writer.getSize());
	exe->drop();
	CDravelDocument* doc = new CDravelDocument(Device.get(), 0);
	EXPECT_EQ(0, doc->load(window));
	window->drop();
	EXPECT_EQ(core::stringc("Windowed"), doc->getSettings().Caption);
	// The document takes the window's name, not the name of the enclosing file.
	EXPECT_EQ(core::stringc("archive"), doc->getFileName());
	doc->drop();
	EXPECT_NE(nullptr, find("#first"));
	// Finding "#second" shows reading continues at the right position after the first texture was
	// decoded through the window.
	EXPECT_NE(nullptr, find("#second")) << "the entry after a decoded texture is found again";
}
