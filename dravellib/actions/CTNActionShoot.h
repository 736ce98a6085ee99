#pragma once

#include "ITNAction.h"

//! The attack of a game character (type 13): a direct hit or a cloned bullet node, with
//! damage, bullet speed, weapon range and where the shot starts.
//!
//! A shot runs along a line from its shooter: the acting character's attack line while
//! it attacks, the line from a shoot-from node (turned by its rotation, or aimed at what
//! the active camera looks at), or the active camera's line of sight. The line is as long
//! as the weapon's range and ends at the world of the scene's first game character. A
//! direct hit damages the nearest living character on the line; a bullet is a clone of
//! the bullet node that flies the line and damages the first character it meets.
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

	//! Appends every node of the scene manager's tree that has a game character, hidden
	//! ones included, in the order of the tree.
	static void collectCharacterNodes(irr::scene::ISceneManager* sceneManager,
	                                  irr::core::array<irr::scene::ISceneNode*>& nodes);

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

private:
	//! A line the shot runs along and the node it leaves from (never hit by it).
	struct SShot
	{
		irr::core::line3df Line;
		irr::scene::ISceneNode* Shooter;
	};
	//! What the scene offers a shot: its manager and its game characters.
	struct SScene
	{
		irr::scene::ISceneManager* Manager;
		irr::core::array<irr::scene::ISceneNode*> Characters;
	};

	//! The line before it gets the weapon's length; false when there is nothing to shoot
	//! from.
	bool aim(irr::scene::ISceneNode* currentNode, const SScene& scene, SShot& shot) const;
	//! From the active camera to its target, the camera shooting.
	static bool aimFromCamera(irr::scene::ISceneManager* sceneManager, SShot& shot);
	//! Where the active camera looks, as far as the weapon reaches: cut at the world and
	//! at the first character on the way.
	irr::core::vector3df cameraAimPoint(const SScene& scene, irr::scene::ICameraSceneNode* camera,
	                                    const irr::scene::ISceneNode* shooter) const;
	//! (1, 0, 0) turned by the additional rotation and then by the node's own.
	irr::core::vector3df shootingDirection(const irr::scene::ISceneNode* from) const;
	//! Makes the line as long as the weapon's range and cuts it at the world; direction
	//! receives its unit vector. False when the line has no direction or leaves finite
	//! numbers.
	bool reach(const SScene& scene, irr::core::line3df& line,
	           irr::core::vector3df& direction) const;
	//! The line ends where it first meets the world of the first character, when that is
	//! closer than the weapon's range.
	void stopAtWorld(const SScene& scene, irr::core::line3df& line,
	                 const irr::core::vector3df& direction) const;
	//! The nearest living character hit by the line, closer than the weapon's range, other
	//! than the excluded nodes. distance receives the distance to its centre.
	irr::scene::ISceneNode* findHit(const SScene& scene, const irr::core::line3df& line,
	                                const irr::scene::ISceneNode* excluded,
	                                const irr::scene::ISceneNode* alsoExcluded,
	                                irr::f32& distance) const;
	void hitDirectly(const SScene& scene, const SShot& shot) const;
	void fireBullet(const SScene& scene, const SShot& shot) const;
	//! Milliseconds the bullet needs for the way, within what 32 bits of ms hold.
	irr::u32 flightTime(irr::f32 length) const;
};
