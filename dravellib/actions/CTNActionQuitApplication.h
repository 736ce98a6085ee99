#pragma once

#include "ITNAction.h"

//! Ends the program by closing the engine device it was created with (type 14). It runs
//! whatever node and scene manager it is given; the rest of the list still runs and the
//! main loop ends after the frame.
class CTNActionQuitApplication : public ITNAction
{
public:
	static const irr::u32 TypeId = 14;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	//! The device is not held: it outlives every document object.
	explicit CTNActionQuitApplication(irr::IrrlichtDevice* device = 0) : Device(device) {}

	irr::u32 getType() const override { return TypeId; }
	ITNAction* clone() const override;
	void execute(irr::scene::ISceneNode* currentNode,
	             irr::scene::ISceneManager* sceneManager) override;
	//! The action has no settings.
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options) override;
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	irr::IrrlichtDevice* getDevice() const { return Device; }

private:
	irr::IrrlichtDevice* Device;
};
