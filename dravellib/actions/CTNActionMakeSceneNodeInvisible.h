/*
 * Declares the visibility action. create has the factory signature but uses neither the sound
 * engine nor the device, so every instance is alike until Mode and Target are set through
 * attributes, a payload or direct assignment.
 */
#pragma once

#include "CTNNodeSelection.h"
#include "ITNAction.h"

//! Hides, shows or toggles the visibility of a node (type 0).
class CTNActionMakeSceneNodeInvisible : public ITNAction
{
public:
	static const irr::u32 TypeId = 0;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	CTNActionMakeSceneNodeInvisible();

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
		MakeInvisible = 0,
		MakeVisible = 1,
		ToggleVisibility = 2
	};

	//! One of EMode; other values do nothing.
	irr::u32 Mode;
	// The node that execute changes, resolved against the node and scene manager passed to
	// execute.
	CTNNodeSelection Target;
};
