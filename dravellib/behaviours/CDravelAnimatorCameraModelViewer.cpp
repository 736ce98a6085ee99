#include "CDravelAnimatorCameraModelViewer.h"
#include "engine/FiniteVector.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "nodes/CDravelCameraSceneNode.h"

#include <cmath>

using namespace irr;

namespace
{
//! A release this far (in window widths, in both directions) from the press ends a drag.
const f32 DragThreshold = 2.f / 600.f;
//! Turns smaller than this count as none.
const f32 NoTurn = 0.000001f;
} // namespace

CDravelAnimatorCameraModelViewer::CDravelAnimatorCameraModelViewer(
    scene::ISceneManager* sceneManager, gui::ICursorControl* cursorControl)
    : CursorControl(cursorControl), RotateSpeed(300.f), Radius(100.f), LastTime(0),
      FirstUpdate(true), NoVerticalMovement(false), WasInactive(true), LookOnlyWhenMouseDown(true),
      MouseDown(false), SceneManager(sceneManager)
{
	if (CursorControl)
		CursorControl->grab();
}

scene::ISceneNodeAnimator*
CDravelAnimatorCameraModelViewer::create(scene::ISceneManager* sceneManager,
                                         gui::ICursorControl* cursorControl, u32 now)
{
	return new CDravelAnimatorCameraModelViewer(sceneManager, cursorControl);
}

CDravelAnimatorCameraModelViewer::~CDravelAnimatorCameraModelViewer()
{
	if (CursorControl)
		CursorControl->drop();
}

void CDravelAnimatorCameraModelViewer::setRotateSpeed(f32 rotateSpeed)
{
	if (std::isfinite(rotateSpeed))
		RotateSpeed = rotateSpeed;
}

void CDravelAnimatorCameraModelViewer::setRadius(f32 radius)
{
	if (std::isfinite(radius))
		Radius = radius;
}

void CDravelAnimatorCameraModelViewer::centreCursor()
{
	CursorControl->setPosition(0.5f, 0.5f);
	CenterCursor = CursorControl->getRelativePosition();
	CursorPos = CenterCursor;
}

bool CDravelAnimatorCameraModelViewer::OnEvent(const SEvent& event)
{
	if (event.EventType != EET_MOUSE_INPUT_EVENT)
		return false;
	switch (event.MouseInput.Event)
	{
	case EMIE_MOUSE_MOVED:
		if (CursorControl)
			CursorPos = CursorControl->getRelativePosition();
		return true;
	case EMIE_LMOUSE_PRESSED_DOWN:
	{
		const bool wasUp = !MouseDown;
		DragPos = CursorPos;
		PressPos = CursorPos;
		MouseDown = true;
		return wasUp && LookOnlyWhenMouseDown;
	}
	case EMIE_LMOUSE_LEFT_UP:
	{
		const bool wasDown = MouseDown;
		MouseDown = false;
		// Only the end of a drag is consumed; a click without motion goes on to the
		// behaviours that react to clicks.
		return wasDown && LookOnlyWhenMouseDown &&
		       fabsf(PressPos.X - CursorPos.X) > DragThreshold &&
		       fabsf(PressPos.Y - CursorPos.Y) > DragThreshold;
	}
	default:
		return false;
	}
}

void CDravelAnimatorCameraModelViewer::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	CDravelCameraSceneNode* camera = dynamic_cast<CDravelCameraSceneNode*>(node);
	if (!camera)
		return;
	const bool inactive = SceneManager && SceneManager->getActiveCamera() != camera;

	if (FirstUpdate)
	{
		camera->updateAbsolutePosition();
		LastTime = timeMs;
		FirstUpdate = false;
	}

	if (inactive)
		WasInactive = true;
	else if (WasInactive)
	{
		if (CursorControl && !LookOnlyWhenMouseDown)
			centreCursor();
		WasInactive = false;
	}

	// Unsigned difference: correct across the wrap of the millisecond counter.
	const f32 timeDiff = (f32)(timeMs - LastTime);
	LastTime = timeMs;

	core::vector3df pos = camera->getPosition();
	const core::vector3df target = camera->getTarget();
	const core::vector3df dir = target - camera->getAbsolutePosition();

	f32 turnH = 0;
	f32 turnV = 0;
	if (CursorControl && !inactive)
	{
		CursorPos = CursorControl->getRelativePosition();
		if (!LookOnlyWhenMouseDown)
		{
			if (CursorPos != CenterCursor)
			{
				turnH = (0.5f - CursorPos.X) * RotateSpeed;
				turnV = (0.5f - CursorPos.Y) * RotateSpeed;
				centreCursor();
			}
		}
		else if (MouseDown)
		{
			turnH = RotateSpeed * (DragPos.X - CursorPos.X) * (-640.f) / 2500.f;
			turnV = (DragPos.Y - CursorPos.Y) * (-480.f) * RotateSpeed / 2500.f;
			DragPos = CursorPos;
		}
	}

	const core::vector3df up = camera->getUpVector();
	if (fabsf(turnH) > NoTurn)
	{
		core::vector3df side = dir.crossProduct(up);
		side.Y = 0;
		side.normalize();
		pos += side * timeDiff * turnH;
	}

	if (!NoVerticalMovement && fabsf(turnV) > NoTurn)
	{
		core::vector3df lift = up;
		lift.normalize();
		const core::vector3df candidate = pos + lift * timeDiff * turnV;
		// Never over the top or the bottom of the target: the camera keeps a tenth of the
		// radius of horizontal distance from it.
		const f32 minDistance = Radius / 10.f;
		if (pos.getDistanceFrom(target) > minDistance &&
		    core::vector3df(candidate.X, target.Y, candidate.Z).getDistanceFrom(target) >
		        minDistance)
			pos = candidate;
	}

	core::vector3df offset = pos - target;
	offset.normalize();
	// A camera standing on its target has no direction to keep; it steps back along -Z.
	if (offset.getLengthSQ() == 0)
		offset.set(0, 0, -1);
	pos = target + offset * Radius;

	// Speeds at the edge of the float range must not send the camera to infinity or NaN,
	// which would spoil the view for good: keep the last position.
	if (!isFiniteVector(pos))
		return;
	camera->setPosition(pos);
}

scene::ISceneNodeAnimator*
CDravelAnimatorCameraModelViewer::createClone(scene::ISceneNode* node,
                                              scene::ISceneManager* newManager)
{
	CDravelAnimatorCameraModelViewer* clone =
	    new CDravelAnimatorCameraModelViewer(newManager ? newManager : SceneManager, CursorControl);
	clone->RotateSpeed = RotateSpeed;
	return clone;
}

void CDravelAnimatorCameraModelViewer::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
	if (!out)
		return;
	out->addFloat("RotateSpeed", RotateSpeed);
	out->addFloat("Radius", Radius);
	out->addBool("VerticalMovementAllowed", !NoVerticalMovement);
	out->addBool("LookOnlyWhenMouseDown", LookOnlyWhenMouseDown);
}

void CDravelAnimatorCameraModelViewer::deserializeAttributes(
    io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
	if (!in)
		return;
	// Attributes that are missing keep their current value.
	if (in->existsAttribute("RotateSpeed"))
		setRotateSpeed(in->getAttributeAsFloat("RotateSpeed"));
	if (in->existsAttribute("Radius"))
		setRadius(in->getAttributeAsFloat("Radius"));
	if (in->existsAttribute("VerticalMovementAllowed"))
		NoVerticalMovement = !in->getAttributeAsBool("VerticalMovementAllowed");
	if (in->existsAttribute("LookOnlyWhenMouseDown"))
		LookOnlyWhenMouseDown = in->getAttributeAsBool("LookOnlyWhenMouseDown");
}

void CDravelAnimatorCameraModelViewer::writePayload(CDravelSerializer* writer)
{
	writer->writeFloat(Radius);
	writer->writeFloat(RotateSpeed);
	writer->writeBool(NoVerticalMovement);
	writer->writeUInt(LookOnlyWhenMouseDown ? 1 : 0);
}

void CDravelAnimatorCameraModelViewer::readPayload(CDravelDeserializer* reader)
{
	// A value that is not a finite number leaves the default in place.
	setRadius(reader->readFloat());
	setRotateSpeed(reader->readFloat());
	NoVerticalMovement = reader->readBool();
	LookOnlyWhenMouseDown = (reader->readUInt() & 1) != 0;
}
