#pragma once

#include "ITNAction.h"

//! Carries a script text for other targets of the authoring tool (type 7). The player
//! keeps, copies and writes the text; running the action does nothing.
class CTNActionExecuteJavaScript : public ITNAction
{
public:
	static const irr::u32 TypeId = 7;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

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

	irr::core::stringc Script;
};
