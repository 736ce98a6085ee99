/*
 * Declares the stop-sound action, which the static create factory builds from a sound engine while
 * ignoring the device; its one public setting, Mode, is the only value written to the payload.
 */
#pragma once

#include "ITNAction.h"
#include "engine/CRef.h"
#include "sound/ISoundEngine.h"

//! Stops every sound the sound engine plays (type 6). Only mode 0 does so; other modes
//! are kept and do nothing.
class CTNActionStopSound : public ITNAction
{
public:
	static const irr::u32 TypeId = 6;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	explicit CTNActionStopSound(irr::sound::ISoundEngine* soundEngine);

	irr::u32 getType() const override { return TypeId; }
	ITNAction* clone() const override;
	void execute(irr::scene::ISceneNode* currentNode,
	             irr::scene::ISceneManager* sceneManager) override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options) override;
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	// Only 0 lets execute act; it is one unsigned word in the payload.
	irr::u32 Mode;

private:
	// A null engine makes execute return without stopping anything.
	CRef<irr::sound::ISoundEngine> SoundEngine;
};
