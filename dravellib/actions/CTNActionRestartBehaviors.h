#pragma once

#include "CTNNodeSelection.h"
#include "ITNAction.h"

//! Starts every behaviour of a node again at the current time, in attachment order
//! (type 18). Behaviours are reached through ITNRestartable; other animators are left
//! alone.
class CTNActionRestartBehaviors : public ITNAction
{
public:
	static const irr::u32 TypeId = 18;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	irr::u32 getType() const override { return TypeId; }
	ITNAction* clone() const override;
	void execute(irr::scene::ISceneNode* currentNode,
	             irr::scene::ISceneManager* sceneManager) override;
	//! "Change which SceneNode".
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options) override;
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	CTNNodeSelection Target;
};
