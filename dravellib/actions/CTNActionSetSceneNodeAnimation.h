#pragma once

#include "CTNNodeSelection.h"
#include "ITNAction.h"

//! Plays a named animation of an animated mesh node whose mesh is skinned (type 9):
//! one of the mesh's named ranges (letter case ignored), "All" for every frame or
//! "None" for the first frame only. Unknown names change nothing.
class CTNActionSetSceneNodeAnimation : public ITNAction
{
public:
	static const irr::u32 TypeId = 9;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	CTNActionSetSceneNodeAnimation();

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

	CTNNodeSelection Target;
	bool Loop;
	irr::core::stringc AnimationName;
};
