/*
 * Moves a node along a path scene node found by name, mapping the time since the way began to a
 * path parameter that runs from 0 to 1 over TimeNeeded ms. Each frame animateNode takes the same
 * steps: record a new node, refresh the path, hold an inactive camera at the path's first point,
 * fix the start time, and handle the end of an open path. It then places the node and can turn it
 * to face along the path. The path node is grabbed while held and dropped when replaced or on
 * destruction. Start time, node and switching state are run state, neither stored nor cloned.
 */
#include "CDravelAnimatorFollowPath.h"
#include "IBehaviourSceneHost.h"
#include "engine/FiniteVector.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelPathSceneNode.h"

#include <cmath>

using namespace irr;

namespace
{
//! Literals of the end action, in the order of its values.
const c8* const EndActionNames[] = {"Start Again", "Stop", "Switch To Camera", 0};

//! How far ahead on the path the direction of movement is taken.
const f32 LookAhead = 0.001f;
//! Length of the direction the node looks along.
const f32 LookDistance = 100.f;
} // namespace

CDravelAnimatorFollowPath::CDravelAnimatorFollowPath(scene::ISceneManager* sceneManager)
    : SceneManager(sceneManager), SceneHost(0), TimeNeeded(5000), LookIntoMovementDirection(false),
      OnlyMoveWhenCameraActive(true), TimeDisplacement(0), WhenEndReached(EEA_START_AGAIN),
      StartTime(0), Node(0), NodeIsCamera(false), Path(0), WasInactive(true), Switched(false)
{
}

// Releases the grab taken in findPath or createClone.
CDravelAnimatorFollowPath::~CDravelAnimatorFollowPath()
{
	if (Path)
		Path->drop();
}

// Runs each frame, so a renamed or newly added path is picked up. An empty name or a missing node
// keeps the path already held. The same node again returns early, so grabs do not build up.
void CDravelAnimatorFollowPath::findPath()
{
	if (PathToFollow.empty())
		return;
	scene::ISceneNode* found = SceneManager->getSceneNodeFromName(PathToFollow.c_str());
	if (!found || found->getType() != DravelNodeType::Path || found == Path)
		return;
	CDravelPathSceneNode* path = dynamic_cast<CDravelPathSceneNode*>(found);
	if (!path)
		return;
	// Grab before drop, then restart the way on the new path.
	path->grab();
	if (Path)
		Path->drop();
	Path = path;
	StartTime = 0;
}

void CDravelAnimatorFollowPath::switchCamera()
{
	if (IDravelBehaviour::isEditor(SceneManager))
		return;
	scene::ISceneNode* found = SceneManager->getSceneNodeFromName(Camera.c_str());
	if (!found || found->getType() != DravelNodeType::Camera)
		return;
	if (scene::ICameraSceneNode* camera = dynamic_cast<scene::ICameraSceneNode*>(found))
		SceneManager->setActiveCamera(camera);
}

void CDravelAnimatorFollowPath::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	// A TimeNeeded of 0 would divide by zero below.
	if (!node || !SceneManager || TimeNeeded == 0)
		return;
	// The first frame with a new node only records it, so movement begins one frame later.
	if (node != Node)
	{
		Node = node;
		NodeIsCamera = node->getType() == DravelNodeType::Camera;
		return;
	}

	findPath();
	if (!Path)
		return;

	// An inactive camera is parked at the first point, and WasInactive makes its first active
	// frame restart the way.
	if (NodeIsCamera && OnlyMoveWhenCameraActive)
	{
		if (SceneManager->getActiveCamera() != node)
		{
			if (Path->getPointCount())
			{
				const core::vector3df first = Path->getPoint(0);
				if (isFiniteVector(first))
					node->setPosition(first);
			}
			WasInactive = true;
			return;
		}
		if (StartTime == 0 || WasInactive)
			StartTime = timeMs;
		WasInactive = false;
	}

	// While the host has no first draw time, start is this frame's time but StartTime stays 0.
	// Elapsed is then only TimeDisplacement, and the host is asked again next frame. Without a
	// host, this frame's time becomes StartTime for good.
	u32 start = StartTime;
	if (start == 0)
	{
		// Until the scene has been drawn the way has not begun: the node waits at its
		// start. Outside a running scene the first frame seen starts the way.
		IBehaviourSceneHost* host = SceneHost ? SceneHost : IBehaviourSceneHost::find(SceneManager);
		if (!host)
			StartTime = start = timeMs;
		else if (!host->getFirstDrawTime(start))
			start = timeMs;
	}

	// Example: TimeNeeded 5000 and elapsed 7500 give f 1.5. A closed path or Start Again uses 0.5,
	// while Stop and Switch To Camera hold 1.0. A negative TimeDisplacement wraps as unsigned and
	// shifts the way back.
	const u32 elapsed = (u32)(timeMs + (u32)TimeDisplacement - start);
	f64 f = (f64)elapsed / (f64)TimeNeeded;
	if (Path->isClosed())
	{
		// A closed path repeats every unit; one round in double keeps the precision.
		f = std::fmod(f, 1.0);
	}
	else if (f > 1.0)
	{
		// End values above 2 fall to the last branch and start again.
		if (WhenEndReached == EEA_STOP)
			f = 1.0;
		else if (WhenEndReached == EEA_SWITCH_TO_CAMERA)
		{
			f = 1.0;
			if (!Switched)
			{
				Switched = true;
				switchCamera();
			}
		}
		else
			f = std::fmod(f, 1.0);
	}
	else
		Switched = false;

	const core::vector3df position = Path->getPathPoint((f32)f);
	if (!isFiniteVector(position))
		return;
	node->setPosition(position);

	if (!LookIntoMovementDirection || Path->getPointCount() == 0)
		return;
	// Equal points give no direction, so the facing stays as it was.
	const core::vector3df ahead = Path->getPathPoint((f32)f + LookAhead);
	if (!isFiniteVector(ahead) || ahead.equals(position, 0.000001f))
		return;
	core::vector3df direction = ahead - position;
	// A camera looks at a point LookDistance units ahead.
	direction.setLength(LookDistance);
	if (NodeIsCamera)
	{
		static_cast<scene::ICameraSceneNode*>(node)->setTarget(position + direction);
		return;
	}
	// AdditionalRotation is applied first, in the node's own frame, and the facing rotation after
	// it.
	core::matrix4 facing;
	facing.setRotationDegrees(direction.getHorizontalAngle());
	core::matrix4 additional;
	additional.setRotationDegrees(AdditionalRotation);
	const core::vector3df rotation = (facing * additional).getRotationDegrees();
	if (isFiniteVector(rotation))
		node->setRotation(rotation);
}

// The path is shared with an extra grab. SceneHost is not copied, so the clone looks its host up.
scene::ISceneNodeAnimator* CDravelAnimatorFollowPath::createClone(scene::ISceneNode*,
                                                                  scene::ISceneManager* newManager)
{
	// The clone keeps the settings and the path, and starts its way afresh.
	CDravelAnimatorFollowPath* clone =
	    new CDravelAnimatorFollowPath(newManager ? newManager : SceneManager);
	clone->TimeNeeded = TimeNeeded;
	clone->LookIntoMovementDirection = LookIntoMovementDirection;
	clone->OnlyMoveWhenCameraActive = OnlyMoveWhenCameraActive;
	clone->PathToFollow = PathToFollow;
	clone->TimeDisplacement = TimeDisplacement;
	clone->AdditionalRotation = AdditionalRotation;
	clone->WhenEndReached = WhenEndReached;
	clone->Camera = Camera;
	clone->Path = Path;
	if (Path)
		Path->grab();
	return clone;
}

scene::ISceneNodeAnimator* CDravelAnimatorFollowPath::create(scene::ISceneManager* sceneManager,
                                                             gui::ICursorControl*, u32)
{
	return new CDravelAnimatorFollowPath(sceneManager);
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorFollowPath::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorFollowPath::serializeAttributes(io::IAttributes* out,
                                                    io::SAttributeReadWriteOptions*) const
{
	if (!out)
		return;
	out->addString("PathToFollow", PathToFollow.c_str());
	out->addInt("TimeNeeded(ms)", (s32)TimeNeeded);
	out->addBool("LookIntoMovementDirection", LookIntoMovementDirection);
	// NodeIsCamera reflects the node last animated, so the fields written depend on it.
	if (LookIntoMovementDirection && !NodeIsCamera)
		out->addVector3d("AdditionalRotation", AdditionalRotation);
	if (NodeIsCamera)
	{
		out->addBool("OnlyMoveWhenCameraActive", OnlyMoveWhenCameraActive);
		out->addInt("TimeDisplacement", TimeDisplacement);
	}
	// An out-of-range value is written as Start Again, which keeps the array index valid.
	const u32 end = WhenEndReached <= (u8)EEA_SWITCH_TO_CAMERA ? (u32)WhenEndReached : 0u;
	out->addEnum("WhenEndReached", EndActionNames[end], EndActionNames);
	out->addString("Camera", Camera.c_str());
}

void CDravelAnimatorFollowPath::deserializeAttributes(io::IAttributes* in,
                                                      io::SAttributeReadWriteOptions*)
{
	if (!in)
		return;
	if (in->existsAttribute("PathToFollow"))
		PathToFollow = in->getAttributeAsString("PathToFollow");
	if (in->existsAttribute("TimeNeeded(ms)"))
		TimeNeeded = (u32)in->getAttributeAsInt("TimeNeeded(ms)");
	if (in->existsAttribute("LookIntoMovementDirection"))
		LookIntoMovementDirection = in->getAttributeAsBool("LookIntoMovementDirection");
	if (in->existsAttribute("AdditionalRotation"))
		AdditionalRotation = in->getAttributeAsVector3d("AdditionalRotation");
	if (in->existsAttribute("OnlyMoveWhenCameraActive"))
		OnlyMoveWhenCameraActive = in->getAttributeAsBool("OnlyMoveWhenCameraActive");
	if (in->existsAttribute("TimeDisplacement"))
		TimeDisplacement = in->getAttributeAsInt("TimeDisplacement");
	if (in->existsAttribute("WhenEndReached"))
	{
		// An unknown literal gives a negative value and keeps the current setting.
		const s32 end = in->getAttributeAsEnumeration("WhenEndReached", EndActionNames);
		if (end >= 0)
			WhenEndReached = (u8)end;
	}
	if (in->existsAttribute("Camera"))
		Camera = in->getAttributeAsString("Camera");
}

void CDravelAnimatorFollowPath::writePayload(CDravelSerializer* writer)
{
	writer->writeUInt(TimeNeeded);
	writer->writeBool(LookIntoMovementDirection);
	writer->writeString(PathToFollow);
	writer->writeBool(OnlyMoveWhenCameraActive);
	writer->writeVector3(AdditionalRotation);
	writer->writeByte(WhenEndReached);
	writer->writeString(Camera);
	// A zero word that readPayload reads and discards.
	writer->writeUInt(0);
}

void CDravelAnimatorFollowPath::readPayload(CDravelDeserializer* reader)
{
	TimeNeeded = reader->readUInt();
	LookIntoMovementDirection = reader->readBool();
	reader->readString(PathToFollow);
	OnlyMoveWhenCameraActive = reader->readBool();
	AdditionalRotation = reader->readVector3();
	// Not range checked; values above 2 start again in animateNode.
	WhenEndReached = reader->readByte();
	reader->readString(Camera);
	reader->readUInt();
	// Documents always play their paths without displacement.
	TimeDisplacement = 0;
}
