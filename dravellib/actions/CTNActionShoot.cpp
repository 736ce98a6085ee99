/*
 * Fires a shot from the current character, a chosen node or the active camera. The shot either
 * damages the nearest living character on its line at once or sends a cloned node along the line
 * as a bullet. execute gathers the nodes that carry a game character into an SScene, and aim then
 * builds the shot's line and shooter. reach turns the line into a unit direction, stretches it to
 * WeaponRange and cuts it where it meets the world geometry of the first collected character.
 * hitDirectly or fireBullet then acts on the result. findHit serves both the direct hit and the
 * camera aiming, and picks the nearest candidate within WeaponRange.
 */
#include "CTNActionShoot.h"
#include "CTNBulletAnimator.h"
#include "CTNFlightAnimator.h"
#include "CTNNodeSelection.h"
#include "ITNGameCharacter.h"
#include "engine/CRef.h"
#include "engine/FiniteVector.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "nodes/CNodePicking.h"

#include <cmath>

using namespace irr;

namespace
{
// Indexed by Bullet, which holds DirectHit or CloneBullet. The null ends the list.
const c8* const BulletLiterals[] = {"Directly hit, no bullet", "Use a scene node clone as bullet",
                                    0};

const u32 DirectHit = 0;
const u32 CloneBullet = 1;

//! The unit vector along the line, false when it has no finite direction.
bool directionOf(const core::line3df& line, core::vector3df& direction)
{
	// In double precision, so that the longest finite lines keep their direction.
	const core::vector3df way = line.end - line.start;
	// Example: a line from (0,0,0) to (3,4,0) has length 5 and direction (0.6,0.8,0).
	const f64 length = std::sqrt((f64)way.X * way.X + (f64)way.Y * way.Y + (f64)way.Z * way.Z);
	// A line with zero length, or whose length overflows or is not a number, has no direction.
	if (!(length > 0.0) || !std::isfinite(length))
		return false;
	direction.set((f32)(way.X / length), (f32)(way.Y / length), (f32)(way.Z / length));
	return true;
}

//! The distance from the line's start to its first meeting with the world, or a negative
//! value when it does not meet it.
f32 distanceToWorld(scene::ISceneManager* sceneManager, scene::ITriangleSelector* world,
                    const core::line3df& line)
{
	scene::ISceneCollisionManager* collision = sceneManager->getSceneCollisionManager();
	// A missing world selector or collision manager counts as not meeting the world.
	if (!world || !collision)
		return -1.f;
	core::vector3df point;
	core::triangle3df triangle;
	scene::ISceneNode* hit = 0;
	if (!collision->getCollisionPoint(line, world, point, triangle, hit))
		return -1.f;
	return (f32)line.start.getDistanceFrom(point);
}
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

void CTNActionShoot::collectCharacterNodes(scene::ISceneManager* sceneManager,
                                           core::array<scene::ISceneNode*>& nodes)
{
	if (!sceneManager)
		return;
	core::array<scene::ISceneNode*> all;
	// Every node under the root is checked, and only nodes with a game character attached are
	// kept, in the order the manager returns them.
	sceneManager->getSceneNodesFromType(scene::ESNT_ANY, all, sceneManager->getRootSceneNode());
	for (u32 i = 0; i < all.size(); ++i)
		if (ITNGameCharacter::findOn(all[i]))
			nodes.push_back(all[i]);
}

void CTNActionShoot::execute(scene::ISceneNode* currentNode, scene::ISceneManager* sceneManager)
{
	if (!currentNode || !sceneManager)
		return;
	SScene scene;
	scene.Manager = sceneManager;
	// Built once per run, so aim, reach and the hit search all see the same character list.
	collectCharacterNodes(sceneManager, scene.Characters);
	SShot shot;
	core::vector3df direction;
	if (!aim(currentNode, scene, shot) || !reach(scene, shot.Line, direction))
		return;
	// Bullet values other than 0 and 1 fire nothing.
	if (Bullet == CloneBullet)
		fireBullet(scene, shot);
	else if (Bullet == DirectHit)
		hitDirectly(scene, shot);
}

bool CTNActionShoot::aim(scene::ISceneNode* currentNode, const SScene& scene, SShot& shot) const
{
	// -1 means no source node. In that case an attacking character on the current node shoots
	// along its attack line, and otherwise the active camera shoots.
	if (ShootFromNodeId == -1)
	{
		const ITNGameCharacter* own = ITNGameCharacter::findOn(currentNode);
		if (own && own->isExecutingAttack())
		{
			shot.Line = own->getAttackLine();
			shot.Shooter = currentNode;
			return true;
		}
		return aimFromCamera(scene.Manager, shot);
	}
	scene::ISceneNode* from = scene.Manager->getSceneNodeFromId(ShootFromNodeId);
	// An identifier that names no node also falls back to the camera.
	if (!from)
		return aimFromCamera(scene.Manager, shot);
	shot.Shooter = from;
	// The shot starts at the centre of the node's world-space bounding box.
	shot.Line.start = from->getTransformedBoundingBox().getCenter();
	scene::ICameraSceneNode* camera = scene.Manager->getActiveCamera();
	if (ShootToCameraTarget && camera)
		shot.Line.end = cameraAimPoint(scene, camera, from);
	else
		shot.Line.end = shot.Line.start + shootingDirection(from);
	return true;
}

bool CTNActionShoot::aimFromCamera(scene::ISceneManager* sceneManager, SShot& shot)
{
	scene::ICameraSceneNode* camera = sceneManager->getActiveCamera();
	// Fails only when there is no active camera.
	if (!camera)
		return false;
	shot.Shooter = camera;
	shot.Line.setLine(camera->getAbsolutePosition(), camera->getTarget());
	return true;
}

core::vector3df CTNActionShoot::cameraAimPoint(const SScene& scene, scene::ICameraSceneNode* camera,
                                               const scene::ISceneNode* shooter) const
{
	core::line3df sight(camera->getAbsolutePosition(), camera->getTarget());
	core::vector3df direction;
	// When the sight line has no direction, the camera's target itself is the aim point.
	if (!reach(scene, sight, direction))
		return sight.end;
	// The camera's own box holds the start of its line of sight: a camera that is a
	// character would otherwise always be the first one the aim meets.
	f32 distance = 0.f;
	// When no character is hit, the aim point is where the stretched sight line meets the world or
	// where WeaponRange ends.
	if (findHit(scene, sight, shooter, camera, distance))
		sight.end = sight.start + direction * distance;
	return sight.end;
}

core::vector3df CTNActionShoot::shootingDirection(const scene::ISceneNode* from) const
{
	core::vector3df direction(1.f, 0.f, 0.f);
	core::matrix4 additional;
	// The additional rotation turns +X first and the node's world rotation is applied after it, so
	// the additional rotation acts in the node's own frame.
	additional.setRotationDegrees(AdditionalShootRotation);
	additional.rotateVect(direction);
	core::matrix4 own;
	own.setRotationDegrees(from->getAbsoluteTransformation().getRotationDegrees());
	own.rotateVect(direction);
	return direction;
}

bool CTNActionShoot::reach(const SScene& scene, core::line3df& line,
                           core::vector3df& direction) const
{
	if (!directionOf(line, direction))
		return false;
	// Example: direction (0.6,0.8,0) with WeaponRange 1000 puts the end 600 units along X and 800
	// along Y from the start.
	line.end = line.start + direction * WeaponRange;
	// A very large start or range can overflow to infinity here, and that cancels the shot.
	if (!isFiniteVector(line.start) || !isFiniteVector(line.end))
		return false;
	stopAtWorld(scene, line, direction);
	return true;
}

void CTNActionShoot::stopAtWorld(const SScene& scene, core::line3df& line,
                                 const core::vector3df& direction) const
{
	// Without characters there is no world selector to test, so the line keeps its full range.
	if (scene.Characters.empty())
		return;
	const ITNGameCharacter* first = ITNGameCharacter::findOn(scene.Characters[0]);
	// The world selector comes from the first collected character. The line is cut only when it
	// meets the world nearer than WeaponRange.
	const f32 distance = distanceToWorld(scene.Manager, first->getWorld(), line);
	if (distance >= 0.f && distance < WeaponRange)
		line.end = line.start + direction * distance;
}

scene::ISceneNode* CTNActionShoot::findHit(const SScene& scene, const core::line3df& line,
                                           const scene::ISceneNode* excluded,
                                           const scene::ISceneNode* alsoExcluded,
                                           f32& distance) const
{
	scene::ISceneNode* nearest = 0;
	for (u32 i = 0; i < scene.Characters.size(); ++i)
	{
		scene::ISceneNode* node = scene.Characters[i];
		// Skips the shooter, the second excluded node and any dead characters.
		if (node == excluded || node == alsoExcluded)
			continue;
		const ITNGameCharacter* character = ITNGameCharacter::findOn(node);
		if (character && !character->isAlive())
			continue;
		f32 hitDistance = 0.f;
		// distance is written only when a nearer hit within WeaponRange is found, so callers may
		// read it only when the result is not null.
		if (!CNodePicking::hitNode(scene.Manager, node, line, false, false, 0, hitDistance))
			continue;
		if (hitDistance < WeaponRange && (!nearest || hitDistance < distance))
		{
			nearest = node;
			distance = hitDistance;
		}
	}
	return nearest;
}

void CTNActionShoot::hitDirectly(const SScene& scene, const SShot& shot) const
{
	f32 distance = 0.f;
	// No second exclusion is passed, so only the shooter is skipped.
	scene::ISceneNode* hit = findHit(scene, shot.Line, shot.Shooter, 0, distance);
	if (ITNGameCharacter* character = ITNGameCharacter::findOn(hit))
		character->takeDamage(Damage);
}

void CTNActionShoot::fireBullet(const SScene& scene, const SShot& shot) const
{
	// Identifier -1 would name the root, which is no bullet.
	scene::ISceneNode* model =
	    BulletNodeId == -1 ? 0 : scene.Manager->getSceneNodeFromId(BulletNodeId);
	if (!model)
		return;
	// The clone goes under the root, so the position set below is in world space whatever the
	// model's parent is.
	scene::ISceneNode* bullet = model->clone(scene.Manager->getRootSceneNode(), scene.Manager);
	if (!bullet)
		return;
	bullet->setPosition(shot.Line.start);
	bullet->updateAbsolutePosition();
	// The model may be hidden, but the clone is shown regardless.
	bullet->setVisible(true);
	// The clone drops the model's identifier and name, so lookups by BulletNodeId or by name keep
	// finding the model rather than a bullet.
	bullet->setID(-1);
	bullet->setName("");

	u32 now = 0;
	// When no device time is available, the animator is told so through hasStartTime.
	const bool hasStartTime = CTNFlightAnimator::readDeviceTime(now);
	const u32 duration = flightTime((f32)shot.Line.getLength());
	// adopt gives the new animator to flight. addAnimator takes its own reference, so the animator
	// stays with the bullet after flight releases its reference.
	CRef<scene::ISceneNodeAnimator> flight =
	    CRef<scene::ISceneNodeAnimator>::adopt(new CTNBulletAnimator(
	        shot.Line.start, shot.Line.end, duration, hasStartTime, now, shot.Shooter, Damage));
	bullet->addAnimator(flight.get());
}

u32 CTNActionShoot::flightTime(f32 length) const
{
	// Speeds within 1e-6 of zero count as 1 unit per millisecond. Example: a length of 50 at speed
	// 0.1 gives 499.99999..., which rounds to 500 ms.
	const f64 speed = std::fabs(BulletSpeed) < 0.000001f ? 1.0 : (f64)BulletSpeed;
	const f64 time = (f64)length / speed;
	// Not a number and negative speeds arrive at once; the rest within 32 bits of ms,
	// to the nearest ms (0.1 in single precision is a little more than a tenth).
	if (!(time > 0.0))
		return 0;
	// Times at or above this bound saturate at the u32 maximum, so adding 0.5 for rounding cannot
	// overflow the cast.
	if (time >= 4294967294.5)
		return 0xFFFFFFFFu;
	return (u32)(time + 0.5);
}

void CTNActionShoot::serializeAttributes(io::IAttributes* out,
                                         io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	// Bullet values above 1 are written as an empty choice. The bullet node and speed appear only
	// for clone bullets.
	out->addEnum("Bullet", Bullet <= 1 ? BulletLiterals[Bullet] : "", BulletLiterals);
	if (Bullet == 1)
	{
		// A temporary selection lets a plain identifier field use the node-selection attribute
		// format.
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
	// The camera-target option appears only with a source node, and the rotation appears only when
	// not aiming at the camera target.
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
	// The selection is seeded with the current identifier and copied back afterwards, so the
	// selection's reading decides the new value.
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
	// Damage travels as a u32 bit pattern and is cast back to s32 on reading.
	writer->writeUInt((u32)Damage);
	writer->writeFloat(BulletSpeed);
	writer->writeInt(BulletNodeId);
	writer->writeFloat(WeaponRange);
	const bool shootFrom = ShootFromNodeId != -1;
	// A flag word: the source identifier, the camera-target option and the rotation follow only
	// when it is 1.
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
	// Only bit 0 of the flag is tested. When it is clear, the source resets to -1, and the
	// camera-target option and rotation keep their current values.
	if ((reader->readUInt() & 1u) == 0)
	{
		ShootFromNodeId = -1;
		return;
	}
	ShootFromNodeId = reader->readInt();
	ShootToCameraTarget = reader->readBool();
	AdditionalShootRotation = reader->readVector3();
}
