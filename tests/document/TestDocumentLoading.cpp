// Document loading: header and version, the document record and its settings, script,
// scene list and start scene. The fixtures below are assembled by hand, field by field,
// so that a reader and a writer that agree on a mistake are still caught.
#include "DocumentTestSupport.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "document/CDravelPanoramaScene.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

#include <gtest/gtest.h>

using namespace irr;

namespace
{
//! Settings with every sub-record at its defaults, caption "Demo", script "x=1",
//! start index 0, no scenes, and an archive with one sound entry.
const ByteVector SettingsDocument = {
    'd',  'r',  'v',  'l',  '0',  '2',  '2',  '0',  0x00, 0x00, 0x00,
    0x00, 0x01, 0x00, 0xB5, 0x00, 0x00, 0x00,       // record 1, 181 bytes
    0x14, 0x00, 0x94, 0x00, 0x00, 0x00,             //  settings 20, 148 bytes
    0x01, 0x00, 0x00, 0x00,                         //   first word 1
    0x04, 0x00, 0x00, 0x00, 'D',  'e',  'm',  'o',  //   caption
    0x15, 0x00, 0x20, 0x00, 0x00, 0x00,             //   21, 32 bytes
    0x80, 0x02, 0x00, 0x00, 0xE0, 0x01, 0x00, 0x00, //    640, 480
    0x04, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, //    4, 16
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, //    0, 16
    0x00, 0x00, 0x00, 0x00,                         //    0
    0x00, 0x00, 0x00, 0x00,                         //    four flags
    0x16, 0x00, 0x14, 0x00, 0x00, 0x00,             //   22, 20 bytes
    0x00, 0x02, 0x00, 0x00, 0xA4, 0x01, 0x00, 0x00, //    512, 420
    0x28, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, //    40, 1
    0x00, 0x00, 0x00, 0x00,                         //    0: no texture
    0x23, 0x00, 0x1C, 0x00, 0x00, 0x00,             //   35, 28 bytes
    0x80, 0x02, 0x00, 0x00, 0xE0, 0x01, 0x00, 0x00, //    640, 480
    0x28, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, //    40, 1
    0x00, 0x00, 0x00, 0x00,                         //    0
    0x00, 0x00, 0x00, 0x00,                         //    empty text
    0x00, 0x00, 0x00, 0x00,                         //    last integer
    0x24, 0x00, 0x20, 0x00, 0x00, 0x00,             //   36, 32 bytes
    0x80, 0x02, 0x00, 0x00, 0xE0, 0x01, 0x00, 0x00, //    640, 480
    0x05, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, //    5, 16
    0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, //    0, 16
    0x00, 0x00, 0x00, 0x00,                         //    0
    0x00, 0x00, 0x00, 0x00,                         //    four flags
    0x1C, 0x00, 0x0B, 0x00, 0x00, 0x00,             //  script 28, 11 bytes
    0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'x',  '=',  '1',
    0xEC, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //  start 1004: 0
    0x0C, 0x00, 0x1A, 0x00, 0x00, 0x00,                         // archive 12, 26 bytes
    0x0D, 0x00, 0x14, 0x00, 0x00, 0x00,                         //  entry 13, 20 bytes
    0x02, 0x00, 0x00, 0x00,                                     //   kind: sound
    0x05, 0x00, 0x00, 0x00, 's',  '.',  'w',  'a',  'v',        //   name
    0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03,                   //   size and data
};

//! "drvL", an older version, a non-zero reserved word; scenes "one" (3D), a scene of
//! unknown type 7, "two" (panorama) and "six" (3D); start index 2; then a closing
//! record the loader ignores.
const ByteVector SceneDocument = {
    'd',  'r',  'v',  'L',  '0',  '1',  '0',  '0',  0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00,
    0x76, 0x00, 0x00, 0x00,                                     // record 1, 118 bytes
    0x02, 0x00, 0x15, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //  scene, type 0
    0x1A, 0x00, 0x0B, 0x00, 0x00, 0x00,                         //   name record 26
    0x03, 0x00, 0x00, 0x00, 'o',  'n',  'e',  0x30, 0x20, 0x10, 0xFF, 0x02, 0x00, 0x15,
    0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, //  scene, type 7
    0x1A, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'b',  'a',  'd',  0x00,
    0x00, 0x00, 0xFF, 0x02, 0x00, 0x15, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, //  scene, type 1
    0x1A, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 't',  'w',  'o',  0x00,
    0x00, 0x00, 0xFF, 0x02, 0x00, 0x15, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, //  scene, type 0
    0x1A, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 's',  'i',  'x',  0x00,
    0x00, 0x00, 0xFF, 0xEC, 0x03, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, //  start 1004: 2
    0x17, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // closing record 23
};

// Each test gets a fresh document. load wraps the bytes in a read file with the given name and
// returns the document's result code.
class DocumentLoading : public ::testing::Test
{
protected:
	// The document is built in the initializer because it needs Device, which is declared and
	// constructed first.
	DocumentLoading() : Document(new CDravelDocument(Device.get(), 0)) {}
	~DocumentLoading() override { Document->drop(); }

	// Tests compare this result both with ELR_LOADED and with the plain values 0 and 1.
	s32 load(const ByteVector& bytes, const char* name = "archive")
	{
		io::IReadFile* file = createReadFile(Device.get(), bytes, name);
		const s32 result = Document->load(file);
		file->drop();
		return result;
	}

	CTestDevice Device;
	CDravelDocument* Document;
};

//! A document record built with the writer: settings, script and scene records are
//! appended by the caller between begin() and end().
struct DocumentBuilder
{
	CDravelSerializer Writer;
	// The header and the opening document record, tag 1, are written at once. The version is
	// "0220" unless another is given.
	DocumentBuilder(const char* version = "0220")
	{
		Writer.writeHeader("drvl", version);
		Writer.beginRecord(1);
	}
	// A scene record, tag 2, holds the type and a nested name record, tag 26, which carries the
	// name and an opaque black background.
	void scene(s32 type, const char* name)
	{
		Writer.beginRecord(2);
		Writer.writeInt(type);
		Writer.beginRecord(26);
		Writer.writeString(name);
		Writer.writeColor(video::SColor(0xFF000000));
		Writer.endRecord();
		Writer.endRecord();
	}
	void intRecord(u16 tag, s32 value)
	{
		Writer.beginRecord(tag);
		Writer.writeInt(value);
		Writer.endRecord();
	}
	// Closes every open record so that all sizes are filled in. The returned reference stays valid
	// only while the builder lives.
	const ByteVector& end()
	{
		while (Writer.getOpenRecordCount())
			Writer.endRecord();
		return Writer.getBytes();
	}
};
} // namespace

TEST_F(DocumentLoading, SettingsFixtureLoadsAndOurWriterProducesItByteForByte)
{
	ASSERT_EQ(CDravelDocument::ELR_LOADED, load(SettingsDocument));
	const SDocumentSettings& s = Document->getSettings();
	EXPECT_EQ(core::stringc("Demo"), s.Caption);
	EXPECT_EQ(1, s.FirstWord);
	EXPECT_EQ(core::stringc("x=1"), Document->getScriptText());
	EXPECT_EQ(0u, Document->getSceneCount());
	EXPECT_EQ(0, Document->getStartSceneIndex());
	// With no scenes, start index 0 still gives no start scene.
	EXPECT_EQ(nullptr, Document->getStartScene());
	// The document's file name is the read file's name.
	EXPECT_EQ(core::stringc("archive"), Document->getFileName());

	// Built without a device, because only saving is used.
	CDravelDocument* written = new CDravelDocument(0, 0);
	SDocumentSettings settings;
	settings.Caption = "Demo";
	written->setSettings(settings);
	written->setScriptText("x=1");
	written->setStartSceneIndex(0);
	const u8 sound[] = {1, 2, 3};
	// The embedded sound becomes the archive record that follows the document record in the
	// fixture.
	written->addEmbeddedFile(CDravelDocument::EEK_SOUND, "s.wav", sound, sizeof(sound));
	CDravelSerializer writer;
	written->save(&writer);
	written->drop();
	// Every byte must match, so the default settings written by save must equal the fixture's
	// defaults.
	EXPECT_EQ(SettingsDocument, writer.getBytes());
}

TEST_F(DocumentLoading, SceneFixtureKeepsFileOrderSkipsUnknownTypesAndStartsWithTheStoredIndex)
{
	ASSERT_EQ(CDravelDocument::ELR_LOADED, load(SceneDocument));
	// There are four scene records but three scenes: the type 7 scene is skipped, and the rest
	// keep file order.
	ASSERT_EQ(3u, Document->getSceneCount());
	const char* names[] = {"one", "two", "six"};
	const s32 types[] = {0, 1, 0};
	for (s32 i = 0; i < 3; ++i)
	{
		EXPECT_EQ(core::stringc(names[i]), Document->getScene(i)->getName());
		EXPECT_EQ(types[i], Document->getScene(i)->getSceneType());
		EXPECT_NE(Device->getSceneManager(), Document->getScene(i)->getSceneManager())
		    << "every scene gets a scene manager of its own";
	}
	// The background of "one" comes from the colour stored after its name.
	EXPECT_EQ(0xFF102030u, Document->getScene(0)->getBackgroundColor().color);
	// The stored index 2 counts loaded scenes, so it names "six" and not the skipped scene.
	EXPECT_EQ(Document->getScene(2), Document->getStartScene());
	// Indexes outside 0 to 2 give null.
	EXPECT_EQ(nullptr, Document->getScene(-1));
	EXPECT_EQ(nullptr, Document->getScene(3));
	EXPECT_EQ(0u, Document->getSettings().Caption.size()) << "no settings record: defaults";
}

TEST_F(DocumentLoading, StartSceneIndexRules)
{
	// Index 2 is kept. Indexes 3 and 99 are past the three scenes and fall back to 0. No stored
	// index gives -1. A stored -5 is kept as it is, with no start scene.
	const struct
	{
		bool stored;
		s32 index;
		s32 expected;
	} cases[] = {
	    {true, 2, 2}, {true, 3, 0}, {true, 99, 0}, {false, 0, -1}, {true, -5, -5},
	};
	for (const auto& c : cases)
	{
		DocumentBuilder b;
		b.scene(0, "a");
		b.scene(0, "b");
		b.scene(1, "c");
		if (c.stored)
			b.intRecord(1004, c.index);
		CDravelDocument* document = new CDravelDocument(Device.get(), 0);
		io::IReadFile* file = createReadFile(Device.get(), b.end());
		EXPECT_EQ(0, document->load(file));
		file->drop();
		EXPECT_EQ(c.expected, document->getStartSceneIndex()) << c.index;
		EXPECT_EQ(document->getScene(c.expected), document->getStartScene());
		// The start scene is null exactly when the index is negative.
		EXPECT_EQ(c.expected < 0, document->getStartScene() == nullptr);
		document->drop();
	}
}

TEST_F(DocumentLoading, VersionCheckComparesSignedBytesPositionByPosition)
{
	// Bytes are compared as signed chars, position by position. 0x80 is negative, so "\x80999" is
	// older than "0220" despite its high first byte. "022a" is newer because 'a' is greater than
	// '0' in the last place.
	const struct
	{
		const char* version;
		bool newer;
	} cases[] = {
	    {"0220", false}, {"0219", false}, {"0100", false}, {"\x80\x39\x39\x39", false},
	    {"0221", true},  {"1000", true},  {"022a", true},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.newer, CDravelDocument::isNewerVersion(c.version)) << c.version;

	for (const auto& c : cases)
	{
		DocumentBuilder b(c.version);
		b.scene(0, "a");
		CDravelDocument* document = new CDravelDocument(Device.get(), 0);
		io::IReadFile* file = createReadFile(Device.get(), b.end());
		// A newer version returns 1 and loads no scenes; an equal or older version loads the one
		// scene.
		EXPECT_EQ(c.newer ? 1 : 0, document->load(file)) << c.version;
		EXPECT_EQ(c.newer ? 0u : 1u, document->getSceneCount()) << c.version;
		file->drop();
		document->drop();
	}
}

TEST_F(DocumentLoading, ResultCodesForWhatIsNotADocument)
{
	// A null file gives ELR_NO_FILE.
	EXPECT_EQ(CDravelDocument::ELR_NO_FILE, Document->load(0));

	const ByteVector firstRecordIsAScene = {
	    'd',  'r',  'v',  'l',  '0',  '2',  '2',  '0',  0x00, 0x00, 0x00,
	    0x00, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
	};
	const ByteVector capitalMagic = {'D', 'R', 'V', 'L', '0', '2', '2', '0', 0, 0, 0, 0};
	const ByteVector headerOnly = {'d', 'r', 'v', 'l', '0', '2', '2', '0', 0, 0, 0, 0};
	// A scene as the first record, an uppercase magic, a header with no record, and no bytes at
	// all are each rejected.
	for (const ByteVector& bytes : {firstRecordIsAScene, capitalMagic, headerOnly, ByteVector()})
		EXPECT_EQ(CDravelDocument::ELR_NOT_A_DOCUMENT, load(bytes));
	// Rejected loads leave no scenes and a start index of -1.
	EXPECT_EQ(0u, Document->getSceneCount());
	EXPECT_EQ(-1, Document->getStartSceneIndex());
}

TEST_F(DocumentLoading, ALaterSettingsRecordReplacesEveryField)
{
	DocumentBuilder b;
	CDravelSerializer& w = b.Writer;
	// The first settings record carries sub-records 21 and 35 with non-default values; the second
	// has only the first word and the caption.
	w.beginRecord(20);
	w.writeInt(7);
	w.writeString("first");
	w.beginRecord(21);
	for (s32 i = 0; i < 7; ++i)
		w.writeInt(100 + i);
	for (s32 i = 0; i < 4; ++i)
		w.writeBool(true);
	w.endRecord();
	w.beginRecord(35);
	for (s32 i = 0; i < 5; ++i)
		w.writeInt(i);
	w.writeString("text");
	w.writeInt(-9);
	w.endRecord();
	w.endRecord();
	w.beginRecord(20);
	w.writeInt(1);
	w.writeString("second");
	w.endRecord();
	ASSERT_EQ(0, load(b.end()));

	// Every field from the first record is back at its default, so a later record resets the
	// settings instead of merging into them.
	const SDocumentSettings& s = Document->getSettings();
	const SDocumentSettings defaults;
	EXPECT_EQ(core::stringc("second"), s.Caption);
	for (s32 i = 0; i < 7; ++i)
		EXPECT_EQ(defaults.Ints21[i], s.Ints21[i]);
	EXPECT_FALSE(s.Flags21[0]);
	EXPECT_EQ(0u, s.Text35.size());
	EXPECT_EQ(0, s.LastInt35);
}

TEST_F(DocumentLoading, SettingsSubRecord22CarriesATextureReferenceOnlyForTheLowThreeBits)
{
	video::IVideoDriver* driver = Device->getVideoDriver();
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	driver->addTexture("#Logo", image);
	image->drop();

	const struct
	{
		// Only the low three bits decide. 32 and 8 have none set, so no texture is kept. 33 has
		// bit 0 set and 4 has bit 2 set, so the reference is read.
		s32 b5;
		const char* kept;
	} cases[] = {
	    {32, ""},
	    {33, "#Logo"},
	    {4, "#Logo"},
	    {8, ""},
	};
	for (const auto& c : cases)
	{
		DocumentBuilder b;
		CDravelSerializer& w = b.Writer;
		w.beginRecord(20);
		w.writeInt(1);
		w.writeString("");
		w.beginRecord(22);
		for (s32 v : {1, 2, 3, 4})
			w.writeInt(v);
		w.writeInt(c.b5);
		// Stored as "#LOGO" but kept as the cached name "#Logo", so the reference resolves through
		// the texture cache regardless of case.
		w.writeString("#LOGO");
		w.endRecord();
		w.endRecord();
		ASSERT_EQ(0, load(b.end()));
		// The integer itself is kept whether or not a texture follows.
		EXPECT_EQ(c.b5, Document->getSettings().Ints22[4]);
		EXPECT_EQ(core::stringc(c.kept), Document->getSettings().TextureName22) << c.b5;
	}
}

TEST_F(DocumentLoading, ScriptRecordAndSetScriptText)
{
	DocumentBuilder b;
	b.Writer.beginRecord(28);
	// The leading integer of a script record is not part of the script text.
	b.Writer.writeInt(12345);
	b.Writer.writeString("print(\"hi\");");
	b.Writer.endRecord();
	b.Writer.beginRecord(28);
	b.Writer.writeInt(0);
	b.Writer.writeString("local a = 1;");
	b.Writer.endRecord();
	ASSERT_EQ(0, load(b.end()));
	EXPECT_EQ(core::stringc("local a = 1;"), Document->getScriptText())
	    << "the last script record wins";
	Document->setScriptText("replaced");
	EXPECT_EQ(core::stringc("replaced"), Document->getScriptText());
}

TEST_F(DocumentLoading, ADocumentThatEndsEarlyKeepsTheScenesReadSoFar)
{
	ByteVector bytes = SceneDocument;
	// The cut leaves the 12-byte header, the 6-byte document record header and two 27-byte scenes,
	// then 10 bytes into "two", just past its type.
	bytes.resize(12 + 6 + 27 + 27 + 10);
	EXPECT_EQ(0, load(bytes));
	// "one" and the cut-off "two" are both expected to be kept, while the start record is lost,
	// leaving the index at -1.
	ASSERT_EQ(2u, Document->getSceneCount());
	EXPECT_EQ(core::stringc("one"), Document->getScene(0)->getName());
	EXPECT_EQ(-1, Document->getStartSceneIndex());
}

TEST_F(DocumentLoading, SavedScenesLoadBackInOrder)
{
	CDravelDocument* source = new CDravelDocument(Device.get(), 0);
	scene::ISceneManager* smgr = Device->getSceneManager()->createNewSceneManager();
	CDravelScene* first = new CDravel3DScene(smgr);
	first->setName("outside");
	CDravelScene* second = new CDravelPanoramaScene(smgr);
	second->setName("view");
	// The local reference is dropped once both scenes have been constructed with it.
	smgr->drop();
	source->addScene(first);
	source->addScene(second);
	// The source document keeps the scenes, so the local references are released.
	first->drop();
	second->drop();
	// Index 1 names the panorama scene "view".
	source->setStartSceneIndex(1);
	CDravelSerializer writer;
	source->save(&writer);
	source->drop();

	// Loading gives new scenes in the saved order, with the panorama type and the start scene
	// preserved.
	ASSERT_EQ(0, load(writer.getBytes()));
	ASSERT_EQ(2u, Document->getSceneCount());
	EXPECT_EQ(core::stringc("outside"), Document->getScene(0)->getName());
	EXPECT_EQ(1, Document->getScene(1)->getSceneType());
	EXPECT_EQ(core::stringc("view"), Document->getStartScene()->getName());
}
