#include "CTNActionShoot.h"
#include "CTNNodeSelection.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

namespace
{
const c8* const BulletLiterals[] = {"Directly hit, no bullet", "Use a scene node clone as bullet",
                                    0};
} // namespace

ITNAction* CTNActionShoot::create(sound::ISoundEngine* /*soundEngine*/, IrrlichtDevice* /*device*/)
{
	return new CTNActionShoot();
}

CTNActionShoot::CTNActionShoot()
    : Bullet(0), Damage(10), BulletSpeed(0.1f), BulletNodeId(-1), WeaponRange(1000.f),
      ShootFromNodeId(-1), ShootToCameraTarget(false), AdditionalShootRotation(0.f, 0.f, 0.f)
{
}

ITNAction* CTNActionShoot::clone() const
{
	// Field by field: copying the whole object would copy its reference count too.
	CTNActionShoot* copy = new CTNActionShoot();
	copy->Bullet = Bullet;
	copy->Damage = Damage;
	copy->BulletSpeed = BulletSpeed;
	copy->BulletNodeId = BulletNodeId;
	copy->WeaponRange = WeaponRange;
	copy->ShootFromNodeId = ShootFromNodeId;
	copy->ShootToCameraTarget = ShootToCameraTarget;
	copy->AdditionalShootRotation = AdditionalShootRotation;
	return copy;
}

void CTNActionShoot::execute(scene::ISceneNode* /*currentNode*/,
                             scene::ISceneManager* /*sceneManager*/)
{
	// Shots are fired by the game character behaviour, which is not built yet.
}

void CTNActionShoot::serializeAttributes(io::IAttributes* out,
                                         io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	out->addEnum("Bullet", Bullet <= 1 ? BulletLiterals[Bullet] : "", BulletLiterals);
	if (Bullet == 1)
	{
		CTNNodeSelection bulletNode(false);
		bulletNode.NodeId = BulletNodeId;
		bulletNode.serializeAttribute(out, "Which SceneNode as Bullet");
		out->addFloat("BulletSpeed", BulletSpeed);
	}
	out->addInt("Damage", Damage);
	out->addFloat("WeaponRange", WeaponRange);
	CTNNodeSelection shootFrom(false);
	shootFrom.NodeId = ShootFromNodeId;
	shootFrom.serializeAttribute(out, "Shoot from which SceneNode");
	if (ShootFromNodeId != -1)
		out->addBool("Shoot to camera target", ShootToCameraTarget);
	if (!ShootToCameraTarget)
		out->addVector3d("Additional Shoot Rotation", AdditionalShootRotation);
}

void CTNActionShoot::deserializeAttributes(io::IAttributes* in,
                                           io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	if (in->existsAttribute("Bullet"))
	{
		const s32 bullet = in->getAttributeAsEnumeration("Bullet", BulletLiterals);
		if (bullet >= 0)
			Bullet = (u32)bullet;
	}
	CTNNodeSelection bulletNode(false);
	bulletNode.NodeId = BulletNodeId;
	bulletNode.deserializeAttribute(in, "Which SceneNode as Bullet");
	BulletNodeId = bulletNode.NodeId;
	if (in->existsAttribute("BulletSpeed"))
		BulletSpeed = in->getAttributeAsFloat("BulletSpeed");
	if (in->existsAttribute("Damage"))
		Damage = in->getAttributeAsInt("Damage");
	if (in->existsAttribute("WeaponRange"))
		WeaponRange = in->getAttributeAsFloat("WeaponRange");
	CTNNodeSelection shootFrom(false);
	shootFrom.NodeId = ShootFromNodeId;
	shootFrom.deserializeAttribute(in, "Shoot from which SceneNode");
	ShootFromNodeId = shootFrom.NodeId;
	if (in->existsAttribute("Shoot to camera target"))
		ShootToCameraTarget = in->getAttributeAsBool("Shoot to camera target");
	if (in->existsAttribute("Additional Shoot Rotation"))
		AdditionalShootRotation = in->getAttributeAsVector3d("Additional Shoot Rotation");
}

void CTNActionShoot::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	writer->writeUInt(Bullet);
	writer->writeUInt((u32)Damage);
	writer->writeFloat(BulletSpeed);
	writer->writeInt(BulletNodeId);
	writer->writeFloat(WeaponRange);
	const bool shootFrom = ShootFromNodeId != -1;
	writer->writeUInt(shootFrom ? 1u : 0u);
	if (!shootFrom)
		return;
	writer->writeInt(ShootFromNodeId);
	writer->writeBool(ShootToCameraTarget);
	writer->writeVector3(AdditionalShootRotation);
}

void CTNActionShoot::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Bullet = reader->readUInt();
	Damage = (s32)reader->readUInt();
	BulletSpeed = reader->readFloat();
	BulletNodeId = reader->readInt();
	WeaponRange = reader->readFloat();
	if ((reader->readUInt() & 1u) == 0)
	{
		ShootFromNodeId = -1;
		return;
	}
	ShootFromNodeId = reader->readInt();
	ShootToCameraTarget = reader->readBool();
	AdditionalShootRotation = reader->readVector3();
}
