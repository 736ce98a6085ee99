#pragma once

#include "ITNAction.h"

//! The attack of a game character (type 13): a direct hit or a cloned bullet node, with
//! damage, bullet speed, weapon range and where the shot starts. The action's settings
//! are read, written, copied and edited here; running it does nothing yet.
class CTNActionShoot : public ITNAction
{
public:
	static const irr::u32 TypeId = 13;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	CTNActionShoot();

	irr::u32 getType() const override { return TypeId; }
	ITNAction* clone() const override;
	void execute(irr::scene::ISceneNode* currentNode,
	             irr::scene::ISceneManager* sceneManager) override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options) override;
	//! The shoot-from block (its node, camera-target flag and rotation) is written only
	//! when a shoot-from node is set.
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	//! 0 hits directly, 1 flies a clone of the bullet node.
	irr::u32 Bullet;
	irr::s32 Damage;
	//! Units per millisecond.
	irr::f32 BulletSpeed;
	irr::s32 BulletNodeId;
	irr::f32 WeaponRange;
	irr::s32 ShootFromNodeId;
	bool ShootToCameraTarget;
	//! Degrees.
	irr::core::vector3df AdditionalShootRotation;
};
