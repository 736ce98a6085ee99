/*
 * Loads a document from a chunked file and writes one back in the same record order. load checks
 * the header and version, then makes a first pass to the archive record after the document record,
 * putting embedded textures, sounds and meshes into the engine's caches. It then rewinds and reads
 * the document record: settings, script, start scene index and scenes. Each scene gets a new scene
 * manager that shares the document factories of the device's manager. The document holds one
 * reference to each scene, to the device and to the sound engine, released in the destructor.
 */
#include "CDravelDocument.h"
#include "CDravel3DScene.h"
#include "CDravelPanoramaScene.h"
#include "engine/CEmbeddedImageCheck.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "format/IDravelBehaviourFactory.h"
#include "format/IDravelSceneNodeFactory.h"
#include "sound/ISoundEngine.h"

#include <new>

using namespace irr;

namespace
{
using namespace DravelFormat;

//! A new scene manager starts with the engine's own factories only. It gets the
//! document factories registered with the device's scene manager (the program
//! registers its behaviour factories there); the scene adds the node factory when
//! none of them builds nodes.
void shareDocumentFactories(scene::ISceneManager* from, scene::ISceneManager* to)
{
	for (u32 i = 0; i < from->getRegisteredSceneNodeFactoryCount(); ++i)
	{
		scene::ISceneNodeFactory* factory = from->getSceneNodeFactory(i);
		// In Irrlicht, registering a factory grabs it, so both managers hold the same factory
		// objects.
		if (dynamic_cast<IDravelSceneNodeFactory*>(factory))
			to->registerSceneNodeFactory(factory);
	}
	for (u32 i = 0; i < from->getRegisteredSceneNodeAnimatorFactoryCount(); ++i)
	{
		scene::ISceneNodeAnimatorFactory* factory = from->getSceneNodeAnimatorFactory(i);
		if (dynamic_cast<IDravelBehaviourFactory*>(factory))
			to->registerSceneNodeAnimatorFactory(factory);
	}
}

// Scene type numbers stored first in a scene record; readSceneRecord skips a record with any other
// number.
const s32 SceneType3D = 0;
const s32 SceneTypePanorama = 1;
} // namespace

const char CDravelDocument::CurrentVersion[4] = {
    DravelFormat::CurrentVersion[0], DravelFormat::CurrentVersion[1],
    DravelFormat::CurrentVersion[2], DravelFormat::CurrentVersion[3]};

// StartSceneIndex starts at -1, so getStartScene returns null and save writes no start-scene
// record until an index is set or read.
CDravelDocument::CDravelDocument(IrrlichtDevice* device, sound::ISoundEngine* soundEngine)
    : StartSceneIndex(-1), Device(device), SoundEngine(soundEngine)
{
	if (Device)
		Device->grab();
	if (SoundEngine)
		SoundEngine->grab();
}

CDravelDocument::~CDravelDocument()
{
	// Each entry carries one reference, from the grab in addScene or from the new in
	// readSceneRecord.
	for (u32 i = 0; i < Scenes.size(); ++i)
		Scenes[i]->drop();
	if (SoundEngine)
		SoundEngine->drop();
	if (Device)
		Device->drop();
}

CDravelScene* CDravelDocument::getScene(s32 index) const
{
	if (index < 0 || (u32)index >= Scenes.size())
		return 0;
	return Scenes[index];
}

// Example with made-up bytes: stored {1,2,0,0} against current {1,1,9,9} differs first at position
// 1, where 2 > 1, so it is newer whatever follows. Equal versions return false. As signed bytes,
// 0x80 counts as -128 and sorts below 0x7F.
bool CDravelDocument::isNewerVersion(const char version[4])
{
	// Compared position by position as signed bytes; the first difference decides.
	for (int i = 0; i < 4; ++i)
	{
		const s8 stored = (s8)version[i];
		const s8 current = (s8)CurrentVersion[i];
		if (stored != current)
			return stored > current;
	}
	return false;
}

// --- loading -----------------------------------------------------------------------------

s32 CDravelDocument::load(io::IReadFile* file)
{
	if (!file)
		return ELR_NO_FILE;

	// The reader grabs the file, device and sound engine; every return path below drops it.
	CDravelDeserializer* reader = new CDravelDeserializer(file, Device, SoundEngine);
	char version[4];
	if (!reader->readHeader(version))
	{
		reader->drop();
		return ELR_NOT_A_DOCUMENT;
	}
	// The version is checked before any record is read, so a newer layout is never parsed.
	if (isNewerVersion(version))
	{
		reader->drop();
		return ELR_NEWER_VERSION;
	}
	// readTag leaves the reader at the document payload, with the record's end in getCurrentEnd.
	if (reader->readTag() != EDRT_DOCUMENT)
	{
		reader->drop();
		return ELR_NOT_A_DOCUMENT;
	}

	// Embedded files go into the engine's caches before any scene refers to them.
	reader->skipToRecordEnd();
	// Skipping the document record brings the reader to where save puts the archive record. A
	// document without embedded files has none there, and readTag returns another tag, or 0 at the
	// end of the data.
	if (reader->readTag() == EDRT_ARCHIVE)
		loadEmbeddedFiles(reader);
	// Rewinding and reading the header and the document tag again puts the reader back at the
	// document payload, with CurrentEnd set to the document record's end, which readDocumentRecord
	// uses as its limit.
	reader->rewind();
	reader->readHeader(version);
	reader->readTag();

	readDocumentRecord(reader);
	reader->drop();

	// A start index past the list falls back to 0. With no scenes, 0 >= 0 also gives 0 and
	// getScene returns null. A negative index stays as read, so getStartScene returns null.
	if (StartSceneIndex >= (s32)Scenes.size())
		StartSceneIndex = 0;
	FileName = file->getFileName();
	return ELR_LOADED;
}

void CDravelDocument::readDocumentRecord(CDravelDeserializer* reader)
{
	// The end is taken before the loop because each readTag replaces CurrentEnd with the end of
	// the inner record.
	const long end = reader->getCurrentEnd();
	while (!reader->isAtEnd() && reader->getPos() < end)
	{
		const u16 tag = reader->readTag();
		// Saved per record so the seeks below land on the next record, whether the handler read
		// fewer or more bytes than the record holds.
		const long recordEnd = reader->getCurrentEnd();
		switch (tag)
		{
		case EDRT_SCENE:
			// The scene's own record loop ends at the end of the scene record.
			readSceneRecord(reader);
			break;
		case EDRT_SETTINGS:
		{
			// A settings record replaces every field, also those it does not carry.
			SDocumentSettings settings;
			readSettings(reader, settings);
			Settings = settings;
			reader->seek(recordEnd);
			break;
		}
		case EDRT_SCRIPT:
			// The leading int is discarded; save writes 0 there.
			reader->readInt();
			reader->readString(ScriptText);
			reader->seek(recordEnd);
			break;
		case EDRT_START_SCENE:
			// Any value is taken here; load clamps it once the whole record is read.
			StartSceneIndex = reader->readInt();
			reader->seek(recordEnd);
			break;
		default:
			reader->skipToRecordEnd();
			break;
		}
	}
}

void CDravelDocument::readSceneRecord(CDravelDeserializer* reader)
{
	const s32 type = reader->readInt();
	if (type != SceneType3D && type != SceneTypePanorama)
	{
		reader->skipToRecordEnd();
		return;
	}

	scene::ISceneManager* sceneManager = 0;
	if (Device && Device->getSceneManager())
	{
		// Passing false asks Irrlicht for an empty manager that does not clone the device
		// manager's scene.
		sceneManager = Device->getSceneManager()->createNewSceneManager(false);
		if (sceneManager)
			shareDocumentFactories(Device->getSceneManager(), sceneManager);
	}

	CDravelScene* scene = 0;
	if (type == SceneType3D)
		scene = new CDravel3DScene(sceneManager);
	else
		scene = new CDravelPanoramaScene(sceneManager);
	if (sceneManager)
		sceneManager->drop();

	// The scene reads up to the end of its record. The reference from new is the one Scenes keeps.
	scene->readPayload(reader, false);
	Scenes.push_back(scene);
}

void CDravelDocument::readSettings(CDravelDeserializer* reader, SDocumentSettings& settings)
{
	// FirstWord and Caption come first; the nested sub-records follow them up to this end.
	const long end = reader->getCurrentEnd();
	settings.FirstWord = reader->readInt();
	reader->readString(settings.Caption);

	while (!reader->isAtEnd() && reader->getPos() < end)
	{
		const u16 tag = reader->readTag();
		const long recordEnd = reader->getCurrentEnd();
		switch (tag)
		{
		case EDRT_SETTINGS_21:
			for (s32& value : settings.Ints21)
				value = reader->readInt();
			for (bool& flag : settings.Flags21)
				flag = reader->readBool();
			break;
		case EDRT_SETTINGS_22:
			for (s32& value : settings.Ints22)
				value = reader->readInt();
			// The texture reference is present only when hasTexture22 holds for the Ints22 just
			// read; writeSettings applies the same test. Only the resolved texture's path is kept,
			// and an unresolved reference leaves the name empty.
			if (settings.hasTexture22())
			{
				video::ITexture* texture = reader->readTextureReference();
				settings.TextureName22 =
				    texture ? core::stringc(texture->getName().getPath()) : core::stringc();
			}
			break;
		case EDRT_SETTINGS_35:
			for (s32& value : settings.Ints35)
				value = reader->readInt();
			reader->readString(settings.Text35);
			settings.LastInt35 = reader->readInt();
			break;
		case EDRT_SETTINGS_36:
			for (s32& value : settings.Ints36)
				value = reader->readInt();
			for (bool& flag : settings.Flags36)
				flag = reader->readBool();
			break;
		default:
			break;
		}
		// Seeking to each sub-record's end skips unknown tags and any bytes a known handler left
		// unread.
		reader->seek(recordEnd);
	}
}

// --- embedded files ----------------------------------------------------------------------

void CDravelDocument::loadEmbeddedFiles(CDravelDeserializer* reader)
{
	const long end = reader->getCurrentEnd();
	while (!reader->isAtEnd() && reader->getPos() < end)
	{
		const u16 tag = reader->readTag();
		const long entryEnd = reader->getCurrentEnd();
		if (tag == EDRT_ARCHIVE_ENTRY)
			readEmbeddedFile(reader);
		// Every entry ends at its own record end, whatever its handler read.
		reader->seek(entryEnd);
	}
}

void CDravelDocument::readEmbeddedFile(CDravelDeserializer* reader)
{
	// Taken before the fields are read, because the entry's end bounds the data size below.
	const long entryEnd = reader->getCurrentEnd();
	const s32 kind = reader->readInt();
	const core::stringc name = reader->readString();
	s32 size = reader->readInt();

	// The data never reaches past its entry: a size larger than the entry holds would
	// otherwise read the following entries or allocate for bytes that are not there.
	const long available = core::min_(entryEnd, reader->getSize()) - reader->getPos();
	if ((long)size > available)
		size = (s32)core::max_(available, 0L);
	if (size <= 0)
		return;

	// The first kind whose cache does not hold the name yet takes the entry.
	if ((kind & EEK_TEXTURE) && loadEmbeddedTexture(reader, name, size))
		return;
	if ((kind & EEK_SOUND) && loadEmbeddedSound(reader, name, size))
		return;
	if (kind & EEK_SKINNED_MESH)
		loadEmbeddedMesh(reader, name, size);
}

bool CDravelDocument::loadEmbeddedTexture(CDravelDeserializer* reader, const core::stringc& name,
                                          s32 size)
{
	video::IVideoDriver* driver = Device ? Device->getVideoDriver() : 0;
	if (!driver || driver->findTexture(name))
		return false;

	// A file present on the playing machine takes precedence over the embedded copy.
	io::IFileSystem* fileSystem = Device->getFileSystem();
	// A name containing '#' never takes the disk path.
	if (name.findFirst('#') < 0 && fileSystem->existFile(name) && driver->getTexture(name))
		return true;

	// The window covers size bytes from the current position of the document file, so the decoder
	// cannot read into the following entries.
	io::IReadFile* window =
	    fileSystem->createLimitReadFile(name, reader->getFile(), reader->getPos(), size);
	if (!window)
		return true;
	// The engine's decoders trust the sizes in image headers, so only an image whose
	// header passes the check reaches them; any other is an image that cannot be decoded.
	// A picture too large to allocate is one as well, not the end of the program.
	try
	{
		video::IImage* image = CEmbeddedImageCheck::loadImage(driver, window);
		if (image)
		{
			if (driver->addTexture(name, image))
				Device->getLogger()->log("Loaded texture", name.c_str(), ELL_INFORMATION);
			image->drop();
		}
	}
	catch (const std::bad_alloc&)
	{
	}
	window->drop();
	return true;
}

bool CDravelDocument::loadEmbeddedSound(CDravelDeserializer* reader, const core::stringc& name,
                                        s32 size)
{
	if (!SoundEngine || SoundEngine->hasSoundSource(name.c_str()))
		return false;

	// size is positive here, since readEmbeddedFile returns on size <= 0. A failed allocation
	// skips the sound but still reports the entry as handled.
	u8* data = new (std::nothrow) u8[size];
	if (!data)
		return true;
	// Near the end of the file readBytes may return fewer bytes than size; only the bytes actually
	// read are passed on.
	const s32 got = reader->readBytes(data, (u32)size);
	if (got > 0)
		SoundEngine->addSoundSourceFromMemory(data, (u32)got, name.c_str());
	delete[] data;
	return true;
}

bool CDravelDocument::loadEmbeddedMesh(CDravelDeserializer* reader, const core::stringc& name,
                                       s32 size)
{
	scene::ISceneManager* sceneManager = Device ? Device->getSceneManager() : 0;
	if (!sceneManager || sceneManager->getMeshCache()->getMeshByName(name))
		return false;

	// The mesh comes with one reference for this caller. In Irrlicht, addMesh grabs, so after the
	// drop the cache owns the mesh. A null mesh adds nothing.
	scene::ISkinnedMesh* mesh = reader->readSkinnedMesh(size);
	if (mesh)
	{
		sceneManager->getMeshCache()->addMesh(name, mesh);
		mesh->drop();
	}
	return true;
}

// --- writing -----------------------------------------------------------------------------

void CDravelDocument::addScene(CDravelScene* scene)
{
	if (!scene)
		return;
	// This grab balances the drop in the destructor.
	scene->grab();
	Scenes.push_back(scene);
}

void CDravelDocument::addEmbeddedFile(s32 kind, const core::stringc& name, const void* data,
                                      u32 size)
{
	SEmbeddedFile file;
	file.Kind = kind;
	file.Name = name;
	const u8* bytes = static_cast<const u8*>(data);
	// The bytes are copied, so the caller may free its buffer. Null data or a zero size stores an
	// empty entry, which save writes with size 0 and a later load skips.
	if (bytes && size)
		file.Data.assign(bytes, bytes + size);
	EmbeddedFiles.push_back(file);
}

void CDravelDocument::save(CDravelSerializer* writer)
{
	// load finds the archive by skipping the document record, so the archive must be written after
	// it.
	writer->writeHeader(DravelFormat::Magic, CurrentVersion);

	writer->beginRecord(EDRT_DOCUMENT);
	writer->beginRecord(EDRT_SETTINGS);
	writeSettings(writer, Settings);
	writer->endRecord();

	writer->beginRecord(EDRT_SCRIPT);
	// Matches the int that readDocumentRecord reads and discards.
	writer->writeInt(0);
	writer->writeString(ScriptText);
	writer->endRecord();

	for (u32 i = 0; i < Scenes.size(); ++i)
	{
		writer->beginRecord(EDRT_SCENE);
		writer->writeInt(Scenes[i]->getSceneType());
		Scenes[i]->writePayload(writer);
		writer->endRecord();
	}

	if (StartSceneIndex >= 0)
	{
		writer->beginRecord(EDRT_START_SCENE);
		writer->writeInt(StartSceneIndex);
		writer->endRecord();
	}
	writer->endRecord();

	// Without files no archive record is written, and load's check after the document record finds
	// none.
	if (EmbeddedFiles.empty())
		return;
	writer->beginRecord(EDRT_ARCHIVE);
	for (const SEmbeddedFile& file : EmbeddedFiles)
		writeEmbeddedFileEntry(writer, file.Kind, file.Name, file.Data.data(),
		                       (u32)file.Data.size());
	writer->endRecord();
}

void CDravelDocument::writeEmbeddedFileEntry(CDravelSerializer* writer, s32 kind,
                                             const core::stringc& name, const void* data, u32 size)
{
	writer->beginRecord(EDRT_ARCHIVE_ENTRY);
	writer->writeInt(kind);
	writer->writeString(name);
	// The size goes before the data so readEmbeddedFile can bound it by the entry's end.
	writer->writeInt((s32)size);
	writer->writeBytes(data, size);
	writer->endRecord();
}

void CDravelDocument::writeSettings(CDravelSerializer* writer, const SDocumentSettings& settings)
{
	writer->writeInt(settings.FirstWord);
	writer->writeString(settings.Caption);

	writer->beginRecord(EDRT_SETTINGS_21);
	for (s32 value : settings.Ints21)
		writer->writeInt(value);
	for (bool flag : settings.Flags21)
		writer->writeBool(flag);
	writer->endRecord();

	writer->beginRecord(EDRT_SETTINGS_22);
	for (s32 value : settings.Ints22)
		writer->writeInt(value);
	// Same test as readSettings uses, so the name is written exactly when the reader expects a
	// texture reference.
	if (settings.hasTexture22())
		writer->writeString(settings.TextureName22);
	writer->endRecord();

	writer->beginRecord(EDRT_SETTINGS_35);
	for (s32 value : settings.Ints35)
		writer->writeInt(value);
	writer->writeString(settings.Text35);
	writer->writeInt(settings.LastInt35);
	writer->endRecord();

	writer->beginRecord(EDRT_SETTINGS_36);
	for (s32 value : settings.Ints36)
		writer->writeInt(value);
	for (bool flag : settings.Flags36)
		writer->writeBool(flag);
	writer->endRecord();
}
