#pragma once

#include "CTNNodeSelection.h"
#include "ITNAction.h"
#include "engine/CRef.h"

//! Replaces the first texture layer of every material of a node, or the image of a 2D
//! overlay (type 4). The action holds one reference to its texture, which may be null
//! (clearing the layer).
class CTNActionChangeSceneNodeTexture : public ITNAction
{
public:
	static const irr::u32 TypeId = 4;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	CTNActionChangeSceneNodeTexture();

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

	irr::video::ITexture* getTexture() const { return Texture.get(); }
	void setTexture(irr::video::ITexture* texture) { Texture.reset(texture); }

	CTNNodeSelection Target;

private:
	CRef<irr::video::ITexture> Texture;
};
