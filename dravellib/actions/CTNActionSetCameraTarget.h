#pragma once

#include "CTNNodeSelection.h"
#include "ITNAction.h"

//! Sets or moves the target of a camera, at once or over a time (type 12). The payload
//! has the layout of the position action.
class CTNActionSetCameraTarget : public ITNAction
{
public:
	static const irr::u32 TypeId = 12;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	//! How the new target is found.
	enum EMode
	{
		//! The vector is the target.
		SetFixedPosition = 0,
		//! The camera's own position (relative to its parent) plus the vector.
		MoveByVector = 1,
		//! The relative node's position plus the vector; without that node nothing moves.
		RelativeToNode = 2
	};

	CTNActionSetCameraTarget();

	irr::u32 getType() const override { return TypeId; }
	ITNAction* clone() const override;
	void execute(irr::scene::ISceneNode* currentNode,
	             irr::scene::ISceneManager* sceneManager) override;
	//! "Change which Camera", "Set position type", "Vector" (mode 1) or "Position",
	//! "Relative to which SceneNode" (mode 2), "Move Animated", "Time to move (ms)" (only
	//! when animated).
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options) override;
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	irr::u32 Mode;
	CTNNodeSelection Camera;
	irr::core::vector3df Vector;
	CTNNodeSelection RelativeNode;
	bool Animated;
	irr::u32 TimeMs;
};
