#pragma once

#include <irrlicht.h>
#include <string>
#include <vector>

#include "SDocumentSettings.h"

namespace irr
{
namespace sound
{
class ISoundEngine;
}
} // namespace irr
class CDravelScene;
class CDravelSerializer;
class CDravelDeserializer;

//! Everything read from one document: the ordered scene list, the start scene index,
//! the settings record and the document script. Loaded once from a read file and kept
//! for the whole run.
class CDravelDocument : public virtual irr::IReferenceCounted
{
public:
	//! Results of load().
	enum E_LOAD_RESULT
	{
		ELR_LOADED = 0,
		ELR_NEWER_VERSION = 1,
		ELR_NOT_A_DOCUMENT = 2,
		ELR_NO_FILE = 3
	};

	//! Kinds of embedded files, a bit set.
	enum E_EMBEDDED_KIND
	{
		EEK_TEXTURE = 1,
		EEK_SOUND = 2,
		EEK_SKINNED_MESH = 4
	};

	//! The format version this program writes and the newest it reads.
	static const char CurrentVersion[4];

	//! Grabs every non-null argument.
	CDravelDocument(irr::IrrlichtDevice* device, irr::sound::ISoundEngine* soundEngine);
	~CDravelDocument() override;

	//! Reads the embedded files, then the scenes, settings, script and start index.
	//! Returns one of E_LOAD_RESULT; a document that ends early keeps what was read.
	irr::s32 load(irr::io::IReadFile* file);

	//! Reads one archive record; the reader stands at its payload.
	void loadEmbeddedFiles(CDravelDeserializer* reader);

	//! True when the stored version is newer than CurrentVersion.
	static bool isNewerVersion(const char version[4]);

	// --- content ---------------------------------------------------------------------
	irr::u32 getSceneCount() const { return (irr::u32)Scenes.size(); }
	//! Null for an index outside the list.
	CDravelScene* getScene(irr::s32 index) const;
	CDravelScene* getStartScene() const { return getScene(StartSceneIndex); }
	irr::s32 getStartSceneIndex() const { return StartSceneIndex; }
	void setStartSceneIndex(irr::s32 index) { StartSceneIndex = index; }

	const SDocumentSettings& getSettings() const { return Settings; }
	void setSettings(const SDocumentSettings& settings) { Settings = settings; }
	const irr::core::stringc& getScriptText() const { return ScriptText; }
	void setScriptText(const irr::core::stringc& text) { ScriptText = text; }
	//! Name of the read file last loaded.
	const irr::core::stringc& getFileName() const { return FileName; }

	irr::IrrlichtDevice* getDevice() const { return Device; }
	irr::sound::ISoundEngine* getSoundEngine() const { return SoundEngine; }

	// --- writing (tools, tests, the demo; the player never writes) ----------------------
	//! Appends a scene; the document grabs it.
	void addScene(CDravelScene* scene);
	//! Keeps a copy of a file to be stored in the archive record on save().
	void addEmbeddedFile(irr::s32 kind, const irr::core::stringc& name, const void* data,
	                     irr::u32 size);
	//! Writes the whole document: header, document record, then the archive record
	//! when files were added.
	void save(CDravelSerializer* writer);

	//! One archive entry record (tag 13) with the given fields.
	static void writeEmbeddedFileEntry(CDravelSerializer* writer, irr::s32 kind,
	                                   const irr::core::stringc& name, const void* data,
	                                   irr::u32 size);

private:
	struct SEmbeddedFile
	{
		irr::s32 Kind;
		irr::core::stringc Name;
		std::vector<irr::u8> Data;
	};

	void readDocumentRecord(CDravelDeserializer* reader);
	void readSceneRecord(CDravelDeserializer* reader);
	void readEmbeddedFile(CDravelDeserializer* reader);
	bool loadEmbeddedTexture(CDravelDeserializer* reader, const irr::core::stringc& name,
	                         irr::s32 size);
	bool loadEmbeddedSound(CDravelDeserializer* reader, const irr::core::stringc& name,
	                       irr::s32 size);
	bool loadEmbeddedMesh(CDravelDeserializer* reader, const irr::core::stringc& name,
	                      irr::s32 size);

	static void readSettings(CDravelDeserializer* reader, SDocumentSettings& settings);
	static void writeSettings(CDravelSerializer* writer, const SDocumentSettings& settings);

	irr::core::stringc FileName;
	irr::core::array<CDravelScene*> Scenes;
	irr::s32 StartSceneIndex;
	SDocumentSettings Settings;
	irr::core::stringc ScriptText;
	irr::IrrlichtDevice* Device;
	irr::sound::ISoundEngine* SoundEngine;
	std::vector<SEmbeddedFile> EmbeddedFiles;
};
