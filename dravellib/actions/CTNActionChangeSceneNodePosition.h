#pragma once

#include "CTNNodeSelection.h"
#include "ITNAction.h"

//! Sets or moves a node's position relative to its parent (type 1): to a fixed point, by
//! a vector, relative to another node, or along the node's own X axis as seen in the
//! world. Animated moves go through an animator that removes itself on arrival.
class CTNActionChangeSceneNodePosition : public ITNAction
{
public:
	static const irr::u32 TypeId = 1;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	CTNActionChangeSceneNodePosition();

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
		SetFixedPosition = 0,
		MoveByVector = 1,
		SetRelativeToNode = 2,
		MoveIntoFacingDirection = 3
	};

	//! The position the node gets from the settings, from where it is now.
	irr::core::vector3df computeDestination(irr::scene::ISceneNode* target,
	                                        irr::scene::ISceneNode* currentNode,
	                                        irr::scene::ISceneManager* sceneManager) const;

	//! One of EMode; other values leave the node where it is.
	irr::u32 Mode;
	CTNNodeSelection Target;
	irr::core::vector3df Vector;
	//! The node of mode 2.
	CTNNodeSelection RelativeNode;
	bool Animated;
	//! Milliseconds; moves shorter than 1 ms happen at once.
	irr::u32 TimeMs;
};
