#pragma once

#include <irrlicht.h>

class CDravelDocument;
class ITNControlInterface;

namespace irr
{
class IScriptEngine;
namespace sound
{
class ISoundEngine;
}
namespace physics
{
class IPhysicsSimulation;
}

namespace stagehand
{

//! The running program as seen from objects read out of a document: the document, the
//! player's control interface, the device and the sound engine, a few factories and a
//! per-user settings store. Fetched through getStagehandServices().
class StagehandServices : public virtual IReferenceCounted
{
public:
	//! The newest services object alive is the one getStagehandServices() returns;
	//! destroying it hands that role back to the newest object still alive, so the
	//! accessor never returns a destroyed object.
	StagehandServices();
	~StagehandServices() override;

	//! The document is not grabbed; the player keeps it for the whole run.
	virtual void setDocument(CDravelDocument* document) = 0;
	//! Null until setDocument.
	virtual CDravelDocument* getDocument() const = 0;
	//! Null until setControlInterface.
	virtual ITNControlInterface* getControlInterface() const = 0;
	//! Not grabbed.
	virtual void setControlInterface(ITNControlInterface* controlInterface) = 0;
	virtual IrrlichtDevice* getDevice() const = 0;
	virtual sound::ISoundEngine* getSoundEngine() const = 0;

	//! A new rigid-body simulation owned by the caller; null when disabled is true.
	virtual physics::IPhysicsSimulation* createPhysicsSimulation(bool disabled) = 0;
	//! A new script engine over the device without sound, owned by the caller.
	virtual IScriptEngine* createScriptEngine(bool registerLibraries, bool registerApi) = 0;

	// --- settings store: values keyed by a key path and a value name ------------------
	//! False (value unchanged) when the key or value does not exist or is not an integer.
	virtual bool getSettingInt(const c8* keyPath, const c8* valueName, s32& value) = 0;
	//! Copies the text with its terminating zero. False (buffer unchanged) when the key
	//! or value does not exist, is not a text, or does not fit into bufferSize bytes.
	virtual bool getSettingString(const c8* keyPath, const c8* valueName, c8* buffer,
	                              u32 bufferSize) = 0;
	//! Creates the key when needed; false when the value cannot be written.
	virtual bool setSettingInt(const c8* keyPath, const c8* valueName, s32 value) = 0;
	virtual bool setSettingString(const c8* keyPath, const c8* valueName, const c8* text) = 0;
};

//! The most recently created services object that is still alive, or null.
StagehandServices* getStagehandServices();

} // end namespace stagehand
} // end namespace irr
