/*
 * Moves and turns the active camera from keys and mouse. OnEvent records which mapped actions are
 * held and where the cursor is. animateNode then turns the view, either by the cursor's offset
 * from the centre (recentring every frame) or, in look-only-when-down mode, by the drag since the
 * last frame. It moves the position by the held keys in proportion to the elapsed milliseconds.
 * KeyMap, with up to two keys per action, is mirrored into EngineKeyMap; every place that changes
 * KeyMap then calls rebuildEngineKeyMap. Position and target are written only when both are
 * finite.
 */
#include "CDravelAnimatorCameraFPS.h"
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
} // namespace

CDravelAnimatorCameraFPS::CDravelAnimatorCameraFPS(scene::ISceneManager* sceneManager,
                                                   gui::ICursorControl* cursorControl)
    : CursorControl(cursorControl), MaxVerticalAngle(88.f), MoveSpeed(0.1f), RotateSpeed(300.f),
      JumpSpeed(4.f), LastAnimationTime(0), FirstUpdate(true), MouseDown(false),
      NoVerticalMovement(false), LookOnlyWhenMouseDown(false), SceneManager(sceneManager)
{
	// The cursor control is grabbed here and dropped in the destructor; each clone grabs it again
	// through this constructor.
	if (CursorControl)
		CursorControl->grab();
	for (bool& state : KeyStates)
		state = false;
	setDefaultKeyMap();
}

scene::ISceneNodeAnimator* CDravelAnimatorCameraFPS::create(scene::ISceneManager* sceneManager,
                                                            gui::ICursorControl* cursorControl,
                                                            u32 now)
{
	return new CDravelAnimatorCameraFPS(sceneManager, cursorControl);
}

CDravelAnimatorCameraFPS::~CDravelAnimatorCameraFPS()
{
	if (CursorControl)
		CursorControl->drop();
}

void CDravelAnimatorCameraFPS::setDefaultKeyMap()
{
	// Jump has a single key; a second key code of 0 means none.
	const SCamKeyMap defaults[] = {
	    {ActionForward, KEY_UP, KEY_KEY_W},
	    {ActionBackward, KEY_DOWN, KEY_KEY_S},
	    {ActionStrafeLeft, KEY_LEFT, KEY_KEY_A},
	    {ActionStrafeRight, KEY_RIGHT, KEY_KEY_D},
	    {ActionJump, KEY_SPACE, 0},
	};
	KeyMap.clear();
	for (const SCamKeyMap& entry : defaults)
		KeyMap.push_back(entry);
	rebuildEngineKeyMap();
}

void CDravelAnimatorCameraFPS::rebuildEngineKeyMap()
{
	EngineKeyMap.clear();
	for (u32 i = 0; i < KeyMap.size(); ++i)
	{
		SKeyMap key;
		key.Action = (EKEY_ACTION)KeyMap[i].Action;
		key.KeyCode = (EKEY_CODE)KeyMap[i].KeyCode;
		EngineKeyMap.push_back(key);
		// Each entry gives one engine entry, plus a second one for a non-zero second key: forward
		// gives UP and W, while jump gives SPACE alone.
		if (KeyMap[i].SecondKeyCode != 0)
		{
			key.KeyCode = (EKEY_CODE)KeyMap[i].SecondKeyCode;
			EngineKeyMap.push_back(key);
		}
	}
}

void CDravelAnimatorCameraFPS::setKeyMap(SKeyMap* map, u32 count)
{
	KeyMap.clear();
	for (u32 i = 0; map && i < count; ++i)
	{
		const s32 action = (s32)map[i].Action;
		// Entries whose action lies outside [0, ActionCount) are dropped, which keeps KeyStates
		// indexing in range; a null map leaves the key map empty.
		if (action < 0 || action >= ActionCount)
			continue;
		SCamKeyMap entry = {action, (s32)map[i].KeyCode, 0};
		KeyMap.push_back(entry);
	}
	rebuildEngineKeyMap();
}

void CDravelAnimatorCameraFPS::setKeyMap(const core::array<SKeyMap>& keymap)
{
	// The engine's array is not changed; the copy only gives a pointer the other form takes.
	core::array<SKeyMap> copy(keymap);
	setKeyMap(copy.pointer(), copy.size());
}

void CDravelAnimatorCameraFPS::setMoveSpeed(f32 moveSpeed)
{
	// A non-finite value is ignored and the previous speed stays.
	if (std::isfinite(moveSpeed))
		MoveSpeed = moveSpeed;
}

void CDravelAnimatorCameraFPS::setRotateSpeed(f32 rotateSpeed)
{
	if (std::isfinite(rotateSpeed))
		RotateSpeed = rotateSpeed;
}

void CDravelAnimatorCameraFPS::setJumpSpeed(f32 jumpSpeed)
{
	if (std::isfinite(jumpSpeed))
		JumpSpeed = jumpSpeed;
}

void CDravelAnimatorCameraFPS::setMaxVerticalAngle(f32 angle)
{
	if (std::isfinite(angle))
		MaxVerticalAngle = angle;
}

void CDravelAnimatorCameraFPS::centreCursor()
{
	// Both callers check CursorControl first. The centre is read back from the cursor control
	// rather than assumed to be 0.5, so comparisons with CursorPos use the value the control
	// reports.
	CursorControl->setPosition(0.5f, 0.5f);
	CenterCursor = CursorControl->getRelativePosition();
	CursorPos = CenterCursor;
}

bool CDravelAnimatorCameraFPS::OnEvent(const SEvent& event)
{
	if (event.EventType == EET_MOUSE_INPUT_EVENT)
	{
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
			// The press is consumed only when it starts a press in look-only-when-down mode.
			return wasUp && LookOnlyWhenMouseDown;
		}
		case EMIE_LMOUSE_LEFT_UP:
		{
			// Both axes must move past the threshold, so a release 0.01 to the right at the same
			// height is not a drag.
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
	if (event.EventType == EET_KEY_INPUT_EVENT)
	{
		const s32 key = (s32)event.KeyInput.Key;
		for (u32 i = 0; i < KeyMap.size(); ++i)
		{
			if (KeyMap[i].KeyCode == key ||
			    (KeyMap[i].SecondKeyCode != 0 && KeyMap[i].SecondKeyCode == key))
			{
				// The first matching entry wins, and its action stays held until the same key is
				// released.
				KeyStates[KeyMap[i].Action] = event.KeyInput.PressedDown;
				return true;
			}
		}
	}
	return false;
}

void CDravelAnimatorCameraFPS::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	CDravelCameraSceneNode* camera = dynamic_cast<CDravelCameraSceneNode*>(node);
	if (!camera)
		return;
	// Only the active camera moves; without a scene manager, any camera does.
	if (SceneManager && SceneManager->getActiveCamera() != camera)
		return;
	if (isEditor(SceneManager))
		return;

	if (FirstUpdate)
	{
		// The first frame recentres the cursor in free look and sets LastAnimationTime, so that
		// frame neither turns nor moves.
		camera->updateAbsolutePosition();
		if (CursorControl && !LookOnlyWhenMouseDown)
			centreCursor();
		LastAnimationTime = timeMs;
		FirstUpdate = false;
	}

	// Unsigned difference: correct across the wrap of the millisecond counter.
	const f32 timeDiff = (f32)(timeMs - LastAnimationTime);
	LastAnimationTime = timeMs;

	core::vector3df pos = camera->getPosition();
	// Yaw and pitch start from the current look direction, so turns add to whatever set the
	// target.
	core::vector3df rotation =
	    (camera->getTarget() - camera->getAbsolutePosition()).getHorizontalAngle();

	if (CursorControl)
	{
		CursorPos = CursorControl->getRelativePosition();
		if (LookOnlyWhenMouseDown)
		{
			if (MouseDown)
			{
				// In drag mode, the turn is the cursor movement since the last frame times
				// RotateSpeed: a move of 0.01 to the right at 300 adds 3 degrees of yaw.
				rotation.Y -= (DragPos.X - CursorPos.X) * RotateSpeed;
				rotation.X -= (DragPos.Y - CursorPos.Y) * RotateSpeed;
				DragPos = CursorPos;
			}
		}
		else
		{
			// In free look, the offset from the centre turns the view: a cursor at X 0.52 with
			// RotateSpeed 300 adds 6 degrees of yaw.
			if (CursorPos != CenterCursor)
				rotation.Y -= (0.5f - CursorPos.X) * RotateSpeed;
			// Pitch limit. The pitch is taken as a signed angle (negative looks up) before
			// the turn is added, so that a fast flick past the limit in one frame stops at the
			// limit instead of coming out on the far side looking the other way.
			f32 pitch = rotation.X >= 180.f ? rotation.X - 360.f : rotation.X;
			if (CursorPos != CenterCursor)
				pitch -= (0.5f - CursorPos.Y) * RotateSpeed;
			// A stored pitch of 350 counts as -10. A MaxVerticalAngle of 88 keeps pitch within
			// -88..88, and the limit itself is held within 0..180.
			const f32 limit = core::clamp(MaxVerticalAngle, 0.f, 180.f);
			rotation.X = core::clamp(pitch, -limit, limit);
			// Recentring every frame makes the next offset measure only new movement.
			centreCursor();
		}
	}

	// The look vector's length is the position's distance from the origin, but at least 1, so a
	// camera at the origin still gets a direction.
	const f32 length = core::max_(1.f, pos.getLength());
	core::vector3df target(0, 0, length);
	core::matrix4 turn;
	turn.setRotationDegrees(core::vector3df(rotation.X, rotation.Y, 0));
	turn.transformVect(target);

	core::vector3df moveDir = target;
	// Without vertical movement, forward and back follow the yaw alone, so looking down does not
	// move the camera down.
	if (NoVerticalMovement)
	{
		moveDir.set(0, 0, length);
		core::matrix4 yaw;
		yaw.setRotationDegrees(core::vector3df(0, rotation.Y, 0));
		yaw.transformVect(moveDir);
	}
	moveDir.normalize();

	// A frame of 16 ms at MoveSpeed 0.1 moves 1.6 units; opposite keys held together cancel.
	const f32 step = timeDiff * MoveSpeed;
	if (KeyStates[ActionForward])
		pos += moveDir * step;
	if (KeyStates[ActionBackward])
		pos -= moveDir * step;

	// Strafing runs across the look vector and the camera's up vector; left adds it and right
	// subtracts it.
	core::vector3df strafe = target.crossProduct(camera->getUpVector());
	if (NoVerticalMovement)
		strafe.Y = 0;
	strafe.normalize();
	if (KeyStates[ActionStrafeLeft])
		pos += strafe * step;
	if (KeyStates[ActionStrafeRight])
		pos -= strafe * step;

	if (KeyStates[ActionJump])
	{
		// Each animator of type 103 that is a collision response and not falling gets a jump, on
		// every frame the key is held.
		for (scene::ISceneNodeAnimator* behaviour : camera->getAnimators())
		{
			if ((s32)behaviour->getType() != 103)
				continue;
			scene::ISceneNodeAnimatorCollisionResponse* response =
			    dynamic_cast<scene::ISceneNodeAnimatorCollisionResponse*>(behaviour);
			if (response && !response->isFalling())
				response->jump(JumpSpeed);
		}
	}

	// Speeds and positions at the edge of the float range must not turn the camera into
	// a point at infinity or NaN, which would spoil the view for good: keep the last view.
	const core::vector3df newTarget = target + pos;
	if (!isFiniteVector(pos) || !isFiniteVector(newTarget))
		return;
	camera->setPosition(pos);
	camera->setTarget(newTarget);
}

scene::ISceneNodeAnimator* CDravelAnimatorCameraFPS::createClone(scene::ISceneNode* node,
                                                                 scene::ISceneManager* newManager)
{
	// Settings and the key map are copied; key states, cursor positions and the first-update state
	// start fresh.
	CDravelAnimatorCameraFPS* clone =
	    new CDravelAnimatorCameraFPS(newManager ? newManager : SceneManager, CursorControl);
	clone->MaxVerticalAngle = MaxVerticalAngle;
	clone->MoveSpeed = MoveSpeed;
	clone->RotateSpeed = RotateSpeed;
	clone->JumpSpeed = JumpSpeed;
	clone->NoVerticalMovement = NoVerticalMovement;
	clone->LookOnlyWhenMouseDown = LookOnlyWhenMouseDown;
	clone->KeyMap = KeyMap;
	clone->rebuildEngineKeyMap();
	return clone;
}

void CDravelAnimatorCameraFPS::serializeAttributes(io::IAttributes* out,
                                                   io::SAttributeReadWriteOptions* options) const
{
	if (!out)
		return;
	out->addFloat("MoveSpeed", MoveSpeed);
	out->addFloat("RotateSpeed", RotateSpeed);
	out->addFloat("JumpSpeed", JumpSpeed);
	out->addFloat("MaxVerticalAngle", MaxVerticalAngle);
	// CanFly is stored as the inverse of NoVerticalMovement.
	out->addBool("CanFly", !NoVerticalMovement);
	out->addBool("LookOnlyWhenMouseDown", LookOnlyWhenMouseDown);
}

void CDravelAnimatorCameraFPS::deserializeAttributes(io::IAttributes* in,
                                                     io::SAttributeReadWriteOptions* options)
{
	if (!in)
		return;
	// Attributes that are missing keep their current value.
	if (in->existsAttribute("MoveSpeed"))
		setMoveSpeed(in->getAttributeAsFloat("MoveSpeed"));
	if (in->existsAttribute("RotateSpeed"))
		setRotateSpeed(in->getAttributeAsFloat("RotateSpeed"));
	if (in->existsAttribute("JumpSpeed"))
		setJumpSpeed(in->getAttributeAsFloat("JumpSpeed"));
	if (in->existsAttribute("MaxVerticalAngle"))
		setMaxVerticalAngle(in->getAttributeAsFloat("MaxVerticalAngle"));
	if (in->existsAttribute("CanFly"))
		NoVerticalMovement = !in->getAttributeAsBool("CanFly");
	if (in->existsAttribute("LookOnlyWhenMouseDown"))
		LookOnlyWhenMouseDown = in->getAttributeAsBool("LookOnlyWhenMouseDown");
}

void CDravelAnimatorCameraFPS::writePayload(CDravelSerializer* writer)
{
	// The payload order is max vertical angle, then move, rotate and jump speed, then the
	// no-vertical flag, then a u32 whose bit 0 alone is read back as the look-only-when-down flag.
	writer->writeFloat(MaxVerticalAngle);
	writer->writeFloat(MoveSpeed);
	writer->writeFloat(RotateSpeed);
	writer->writeFloat(JumpSpeed);
	writer->writeBool(NoVerticalMovement);
	writer->writeUInt(LookOnlyWhenMouseDown ? 1 : 0);
}

void CDravelAnimatorCameraFPS::readPayload(CDravelDeserializer* reader)
{
	// A value that is not a finite number leaves the default in place.
	setMaxVerticalAngle(reader->readFloat());
	setMoveSpeed(reader->readFloat());
	setRotateSpeed(reader->readFloat());
	setJumpSpeed(reader->readFloat());
	NoVerticalMovement = reader->readBool();
	LookOnlyWhenMouseDown = (reader->readUInt() & 1) != 0;
}
