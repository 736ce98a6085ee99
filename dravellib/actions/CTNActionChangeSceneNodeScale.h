/*
 * Declares the scale action: a node selection, a mode and a vector, created by the factory under
 * TypeId 3 and run, copied and stored through the ITNAction overrides. Mode is a plain u32, so
 * values read from a payload may lie outside EMode.
 */
#pragma once

#include "CTNNodeSelection.h"
#include "ITNAction.h"

//! Sets a node's scale or multiplies it component-wise (type 3).
class CTNActionChangeSceneNodeScale : public ITNAction
{
public:
	static const irr::u32 TypeId = 3;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	CTNActionChangeSceneNodeScale();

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

	enum EMode
	{
		SetAbsoluteScale = 0,
		ScaleBy = 1
	};

	irr::u32 Mode;
	CTNNodeSelection Target;
	irr::core::vector3df Scale;
};
