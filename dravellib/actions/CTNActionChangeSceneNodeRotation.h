#pragma once

#include "CTNNodeSelection.h"
#include "ITNAction.h"

//! Sets or adds to a node's rotation (type 2), at once or turning over a time through
//! an animator that removes itself at the end.
class CTNActionChangeSceneNodeRotation : public ITNAction
{
public:
	static const irr::u32 TypeId = 2;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	CTNActionChangeSceneNodeRotation();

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
		SetAbsoluteRotation = 0,
		RotateBy = 1
	};

	irr::u32 Mode;
	CTNNodeSelection Target;
	//! Degrees.
	irr::core::vector3df Rotation;
	bool Animated;
	//! Milliseconds; turns shorter than 1 ms happen at once.
	irr::u32 TimeMs;
};
