#pragma once

#include "ITNAction.h"

//! Makes another scene of the document current, by its exact name (type 10). The switch
//! happens at once; the rest of the running list still runs with the old scene's node
//! and scene manager.
class CTNActionSwitchToScene : public ITNAction
{
public:
	static const irr::u32 TypeId = 10;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	irr::u32 getType() const override { return TypeId; }
	ITNAction* clone() const override;
	void execute(irr::scene::ISceneNode* currentNode,
	             irr::scene::ISceneManager* sceneManager) override;
	//! "Scene": the document's scene names as an enumeration when the document is known,
	//! otherwise a text.
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options) override;
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	irr::core::stringc SceneName;
};
