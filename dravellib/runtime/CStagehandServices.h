/*
 * Declares the concrete services object: a device and sound engine it keeps referenced, a document
 * and control interface it only points to, and a settings store kept in one file. The getters hand
 * out the stored pointers, and the create methods build new objects on demand.
 */
#pragma once

#include "CSettingsStore.h"
#include "services/StagehandServices.h"

#include <string>

namespace irr
{
namespace stagehand
{

//! The services object the player creates once at start-up.
class CStagehandServices : public StagehandServices
{
public:
	//! Grabs every non-null argument. The settings store lives in the given file, by
	//! default the per-user one.
	CStagehandServices(IrrlichtDevice* device, sound::ISoundEngine* soundEngine,
	                   const std::string& settingsPath = CSettingsStore::getDefaultPath());
	~CStagehandServices() override;

	// Stored without a grab, so the caller must keep the document alive while it is set, or set
	// null before destroying it.
	void setDocument(CDravelDocument* document) override { Document = document; }
	CDravelDocument* getDocument() const override { return Document; }
	ITNControlInterface* getControlInterface() const override { return ControlInterface; }
	// Like the document, this is held as a plain pointer with no reference taken.
	void setControlInterface(ITNControlInterface* controlInterface) override
	{
		ControlInterface = controlInterface;
	}
	// Returned without a new reference; the pointer stays valid while this object lives, because
	// the constructor grabbed it.
	IrrlichtDevice* getDevice() const override { return Device; }
	sound::ISoundEngine* getSoundEngine() const override { return SoundEngine; }

	physics::IPhysicsSimulation* createPhysicsSimulation(bool disabled) override;
	IScriptEngine* createScriptEngine(bool registerLibraries, bool registerApi) override;

	bool getSettingInt(const c8* keyPath, const c8* valueName, s32& value) override;
	bool getSettingString(const c8* keyPath, const c8* valueName, c8* buffer,
	                      u32 bufferSize) override;
	bool setSettingInt(const c8* keyPath, const c8* valueName, s32 value) override;
	bool setSettingString(const c8* keyPath, const c8* valueName, const c8* text) override;

private:
	IrrlichtDevice* Device;
	sound::ISoundEngine* SoundEngine;
	CDravelDocument* Document;
	ITNControlInterface* ControlInterface;
	// Held by value, so its file path is fixed for this object's whole life.
	CSettingsStore Settings;
};

} // end namespace stagehand
} // end namespace irr
