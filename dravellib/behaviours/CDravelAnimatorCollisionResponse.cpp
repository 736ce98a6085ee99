/*
 * Moves a node through the world's triangles each frame with the scene collision manager, adds
 * gravity that grows while the node falls, and carries out jumps as a push against gravity that
 * fades over a run of milliseconds. The behaviour binds to the first node it animates; each later
 * frame feeds the node's own movement since the last frame, plus gravity, to the collision query
 * and sets the node to the result shifted by the ellipsoid translation. setWorld, setTargetNode
 * and restart reset the clock; when no timer is reachable, TimePending makes the next frame's time
 * the new start. A camera's target is carried along by the same displacement unless the camera
 * also has behaviour type 105.
 */
#include "CDravelAnimatorCollisionResponse.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"
#include "services/StagehandServices.h"

#include <cmath>

using namespace irr;

namespace
{
//! Type id of the model viewer camera behaviour, which steers the camera target itself.
const s32 ModelViewerTypeId = 105;
//! Beyond this magnitude a coordinate is treated as broken: the collision query would
//! lose all precision and its results could overflow.
const f32 MaxCoordinate = 1.0e15f;

bool isUsable(const core::vector3df& v)
{
	return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z) &&
	       std::fabs(v.X) < MaxCoordinate && std::fabs(v.Y) < MaxCoordinate &&
	       std::fabs(v.Z) < MaxCoordinate;
}

//! The device time when a services object with a device is around.
bool currentTime(u32& now)
{
	// Returns false and leaves now untouched when there is no services object, device or timer;
	// setTargetNode relies on that to keep its fallback time.
	stagehand::StagehandServices* services = stagehand::getStagehandServices();
	IrrlichtDevice* device = services ? services->getDevice() : 0;
	if (!device || !device->getTimer())
		return false;
	now = device->getTimer()->getTime();
	return true;
}
} // namespace

CDravelAnimatorCollisionResponse::CDravelAnimatorCollisionResponse(
    scene::ISceneManager* sceneManager)
    : Radius(6.f, 12.f, 6.f), Gravity(0.f, -1.f, 0.f), Translation(0.f, 3.f, 0.f),
      Reserved(0.f, 0.f, 0.f), World(0), Callback(0), Node(0), SceneManager(sceneManager),
      LastTime(0), FallStartTime(0), SlidingValue(0.0005f), JumpRemaining(0.f), Falling(false),
      IsCamera(false), AnimateTarget(true), TimePending(true)
{
}

scene::ISceneNodeAnimator*
CDravelAnimatorCollisionResponse::create(scene::ISceneManager* sceneManager,
                                         gui::ICursorControl* cursor, u32 now)
{
	return new CDravelAnimatorCollisionResponse(sceneManager);
}

CDravelAnimatorCollisionResponse::~CDravelAnimatorCollisionResponse()
{
	if (World)
		World->drop();
	if (Callback)
		Callback->drop();
}

void CDravelAnimatorCollisionResponse::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
	if (!out)
		return;
	out->addVector3d("Size", Radius);
	out->addVector3d("Gravity", Gravity);
	out->addVector3d("RelativePosition", Translation);
}

void CDravelAnimatorCollisionResponse::deserializeAttributes(
    io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
	if (!in)
		return;
	if (in->existsAttribute("Size"))
		Radius = in->getAttributeAsVector3d("Size");
	if (in->existsAttribute("Gravity"))
		Gravity = in->getAttributeAsVector3d("Gravity");
	if (in->existsAttribute("RelativePosition"))
		Translation = in->getAttributeAsVector3d("RelativePosition");
}

// Starting from the node's current position makes the first frame's movement zero. IsCamera is
// decided only here, and animateNode's static_cast to a camera depends on it.
void CDravelAnimatorCollisionResponse::takeNode(scene::ISceneNode* node, u32 now)
{
	Node = node;
	if (Node)
	{
		LastPosition = Node->getPosition();
		IsCamera = Node->getType() == DravelNodeType::Camera;
	}
	LastTime = now;
	TimePending = false;
}

bool CDravelAnimatorCollisionResponse::hasModelViewer(scene::ISceneNode* node) const
{
	for (scene::ISceneNodeAnimator* behaviour : node->getAnimators())
	{
		if ((s32)behaviour->getType() == ModelViewerTypeId)
			return true;
	}
	return false;
}

void CDravelAnimatorCollisionResponse::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	// A node other than the bound one (the first call, or the call after restart) is only taken
	// on; it does not move that frame.
	if (node != Node)
	{
		takeNode(node, timeMs);
		return;
	}
	if (!node || !World)
		return;
	if (TimePending)
	{
		LastTime = timeMs;
		TimePending = false;
	}

	// Unsigned difference: a timer that wrapped or went back counts as a long frame.
	u32 elapsed = timeMs - LastTime;
	// A timer that went back 10 ms gives an elapsed time near 4294967286, which is clamped to 150
	// ms.
	if (elapsed > MaxFrameMs)
		elapsed = MaxFrameMs;
	LastTime = timeMs;
	const f32 dt = (f32)elapsed;

	const core::vector3df pos = node->getPosition();
	const core::vector3df movement = pos - LastPosition;
	scene::ICameraSceneNode* camera = IsCamera ? static_cast<scene::ICameraSceneNode*>(node) : 0;
	const core::vector3df targetOffset = camera ? camera->getTarget() - pos : core::vector3df();

	// With Gravity (0,-1,0) and a 20 ms frame, a standing node gets g = (0,-0.02,0); after 2 s of
	// falling g = (0,-40,0). The fall time is capped at 5 s, so g is at most (0,-100,0).
	core::vector3df g = Gravity * dt;
	if (Falling)
	{
		f32 seconds = (f32)(timeMs - FallStartTime) / 1000.f;
		if (seconds > 5.f)
			seconds = 5.f;
		g *= seconds;
	}
	else
		g *= 0.001f;

	if (JumpRemaining > 0.f)
	{
		// jump(1) sets JumpRemaining to 100; a first 20 ms frame adds 20 × 100 × 0.001 = 2 upward,
		// so g becomes (0,1.98,0), and the push shrinks as JumpRemaining counts down.
		g -= Gravity * dt * JumpRemaining * 0.001f;
		JumpRemaining -= dt;
		if (JumpRemaining < 0.f)
			JumpRemaining = 0.f;
	}

	const core::vector3df step = movement + g;
	const bool still = std::fabs(step.X) <= 0.000001f && std::fabs(step.Y) <= 0.000001f &&
	                   std::fabs(step.Z) <= 0.000001f;
	// Broken settings (non-finite or huge gravity, radius or translation) or a broken
	// position leave the node where it is rather than spreading NaN through the scene.
	const bool usable = isUsable(pos) && isUsable(LastPosition) && isUsable(step) && isUsable(g) &&
	                    isUsable(Radius) && isUsable(Translation);
	if (!still && usable && SceneManager && SceneManager->getSceneCollisionManager())
	{
		// The sliding value is recomputed from the step each frame, so a value set through
		// setSlidingSpeed or readPayload only holds until the next query.
		SlidingValue = 0.0001f * step.getLength();
		core::triangle3df triangle;
		core::vector3df hit;
		bool falling = Falling;
		scene::ISceneNode* hitNode = 0;
		// The ellipsoid centre is the last position minus the translation; the node's own movement
		// is the velocity and g is the gravity argument. falling comes back from the query.
		const core::vector3df result =
		    SceneManager->getSceneCollisionManager()->getCollisionResultPosition(
		        World, LastPosition - Translation, Radius, movement, triangle, hit, falling,
		        hitNode, SlidingValue, g);
		const core::vector3df newPosition = result + Translation;
		if (isUsable(newPosition))
		{
			Triangle = triangle;
			ResultPosition = newPosition;
			if (falling)
			{
				// FallStartTime is set only when a fall begins, so the fall time keeps growing
				// over the frames of the same fall.
				if (!Falling)
					FallStartTime = timeMs;
				Falling = true;
			}
			else
				Falling = false;
			node->setPosition(newPosition);
		}
	}

	if (camera && !hasModelViewer(node))
		camera->setTarget(node->getPosition() + targetOffset);
	// Taken after this frame's move, so the next frame's movement is only what other code did to
	// the node in between.
	LastPosition = node->getPosition();
}

scene::ISceneNodeAnimator*
CDravelAnimatorCollisionResponse::createClone(scene::ISceneNode* node,
                                              scene::ISceneManager* newManager)
{
	CDravelAnimatorCollisionResponse* clone =
	    new CDravelAnimatorCollisionResponse(newManager ? newManager : SceneManager);
	clone->setWorld(World);
	// The clone shares the node, so it does not treat that node as new. It starts without a fall
	// or a jump, and setWorld has already reset its clock.
	clone->Node = Node;
	clone->LastPosition = LastPosition;
	clone->IsCamera = IsCamera;
	clone->Radius = Radius;
	clone->Gravity = Gravity;
	clone->Translation = Translation;
	clone->Reserved = Reserved;
	clone->SlidingValue = SlidingValue;
	return clone;
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorCollisionResponse::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorCollisionResponse::jump(f32 jumpSpeed)
{
	if (std::fabs(JumpRemaining) > 0.000001f || !std::isfinite(jumpSpeed))
		return;
	// Keeps the push's length finite; a jump this long never ends in practice anyway.
	const f32 limit = 1.0e30f;
	JumpRemaining = jumpSpeed * 100.f;
	if (JumpRemaining > limit)
		JumpRemaining = limit;
	else if (JumpRemaining < -limit)
		JumpRemaining = -limit;
}

void CDravelAnimatorCollisionResponse::setWorld(scene::ITriangleSelector* newWorld)
{
	// A fall begun in the old world does not carry into the new one.
	Falling = false;
	u32 now = 0;
	if (currentTime(now))
	{
		LastTime = now;
		TimePending = false;
	}
	else
		TimePending = true;
	if (newWorld)
		newWorld->grab();
	if (World)
		World->drop();
	World = newWorld;
}

void CDravelAnimatorCollisionResponse::setTargetNode(scene::ISceneNode* node)
{
	// Starting from LastTime keeps the old time when no timer is reachable; TimePending then lets
	// the next frame take its own time.
	u32 now = LastTime;
	const bool known = currentTime(now);
	takeNode(node, now);
	TimePending = !known;
}

void CDravelAnimatorCollisionResponse::setCollisionCallback(scene::ICollisionCallback* callback)
{
	if (callback)
		callback->grab();
	if (Callback)
		Callback->drop();
	Callback = callback;
}

void CDravelAnimatorCollisionResponse::restart()
{
	// The next frame meets the node anew: it takes its position and that frame's time.
	Node = 0;
	u32 now = 0;
	if (currentTime(now))
		LastTime = now;
}

// The field order here must match readPayload.
void CDravelAnimatorCollisionResponse::writePayload(CDravelSerializer* writer)
{
	writer->writeVector3(Radius);
	writer->writeVector3(Gravity);
	writer->writeVector3(Translation);
	writer->writeVector3(Reserved);
	writer->writeFloat(SlidingValue);
}

void CDravelAnimatorCollisionResponse::readPayload(CDravelDeserializer* reader)
{
	Radius = reader->readVector3();
	Gravity = reader->readVector3();
	Translation = reader->readVector3();
	Reserved = reader->readVector3();
	SlidingValue = reader->readFloat();
}
