#pragma once

#include "CTNNodeSelection.h"
#include "ITNAction.h"
#include "engine/CRef.h"
#include "sound/ISoundEngine.h"

//! Plays a sound file through the sound engine (type 5), in 2D or at a 3D position that
//! may be taken relative to a node's world position when the action runs. Sounds of
//! actions read from documents never loop; the looped flag is set only by property
//! editing and copies. Without a sound engine the action does nothing.
class CTNActionPlaySound : public ITNAction
{
public:
	static const irr::u32 TypeId = 5;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	explicit CTNActionPlaySound(irr::sound::ISoundEngine* soundEngine);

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

	irr::sound::ISoundEngine* getSoundEngine() const { return SoundEngine.get(); }

	//! The world position a 3D sound would play at now.
	irr::core::vector3df getPlayPosition(irr::scene::ISceneNode* currentNode,
	                                     irr::scene::ISceneManager* sceneManager) const;

	//! A sound source name or a file path.
	irr::core::stringc FileName;
	//! 3D only: full volume up to here; values that are not positive are not applied.
	irr::f32 MinDistance;
	//! 3D only: the level stops falling from here; values that are not positive are not
	//! applied.
	irr::f32 MaxDistance;
	//! 0 to 1.
	irr::f32 Volume;
	bool PlayAs2D;
	//! 3D only: the node whose world position is added to Position.
	CTNNodeSelection RelativeNode;
	irr::core::vector3df Position;
	bool Looped;

private:
	CRef<irr::sound::ISoundEngine> SoundEngine;
};
