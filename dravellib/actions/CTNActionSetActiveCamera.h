#pragma once

#include "CTNNodeSelection.h"
#include "ITNAction.h"

//! Asks the player to make a camera of the scene the active one (type 11). The camera is
//! chosen by identifier only; it becomes active after the next drawn frame, once it is
//! part of the current scene.
class CTNActionSetActiveCamera : public ITNAction
{
public:
	static const irr::u32 TypeId = 11;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	CTNActionSetActiveCamera();

	irr::u32 getType() const override { return TypeId; }
	ITNAction* clone() const override;
	void execute(irr::scene::ISceneNode* currentNode,
	             irr::scene::ISceneManager* sceneManager) override;
	//! "New active Camera".
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options) override;
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	//! Never offers the current node.
	CTNNodeSelection Camera;
};
