#pragma once

#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! First-person steering of a document camera (behaviour type 104): keys move the camera
//! forward, backward and sideways and make it jump through a collision response on the
//! same camera; the mouse turns it. In free look the cursor is put back to the window
//! centre every frame and its distance from there is the turn; in drag look the camera
//! turns only while the left button is held, by the cursor's travel since the last frame.
//!
//! Acts only on a document camera that is its scene manager's active camera. Input comes
//! through the camera's OnEvent and is only recorded there; the camera moves in the next
//! animateNode.
class CDravelAnimatorCameraFPS : public irr::scene::ISceneNodeAnimatorCameraFPS,
                                 public IDravelSerializationSupport,
                                 public IDravelAnimationDrawerSupport,
                                 public IDravelBehaviour
{
public:
	static const irr::s32 TypeId = 104;

	//! Key actions of the key map.
	enum EAction
	{
		ActionForward = 0,
		ActionBackward,
		ActionStrafeLeft,
		ActionStrafeRight,
		ActionJump,
		ActionCount
	};

	//! One key map entry: an action and up to two keys (second key 0 = none).
	struct SCamKeyMap
	{
		irr::s32 Action;
		irr::s32 KeyCode;
		irr::s32 SecondKeyCode;
	};

	//! Default settings and key map (arrows plus W/S/A/D, space to jump), flying allowed.
	CDravelAnimatorCameraFPS(irr::scene::ISceneManager* sceneManager,
	                         irr::gui::ICursorControl* cursorControl);
	~CDravelAnimatorCameraFPS() override;

	//! The factory's creator: a behaviour with default settings for the scene being read.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursorControl,
	                                              irr::u32 now);

	// --- animator ------------------------------------------------------------------------
	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	bool OnEvent(const irr::SEvent& event) override;
	bool isEventReceiverEnabled() const override { return true; }
	irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override
	{
		return (irr::scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
	}
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
	                                            irr::scene::ISceneManager* newManager = 0) override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;

	// --- first-person camera -------------------------------------------------------------
	irr::f32 getMoveSpeed() const override { return MoveSpeed; }
	//! A value that is not a finite number is ignored.
	void setMoveSpeed(irr::f32 moveSpeed) override;
	irr::f32 getRotateSpeed() const override { return RotateSpeed; }
	//! A value that is not a finite number is ignored.
	void setRotateSpeed(irr::f32 rotateSpeed) override;
	//! Replaces the key map with one entry per given entry of a known action (0 to 4),
	//! each with a single key; entries of other actions are left out.
	void setKeyMap(irr::SKeyMap* map, irr::u32 count) override;
	void setKeyMap(const irr::core::array<irr::SKeyMap>& keymap) override;
	//! Every key of the key map as one engine entry (an action with two keys gives two).
	const irr::core::array<irr::SKeyMap>& getKeyMap() const override { return EngineKeyMap; }
	void setVerticalMovement(bool allow) override { NoVerticalMovement = !allow; }
	//! Documents have no inverted look; the request is ignored.
	void setInvertMouse(bool invert) override {}
	//! A value that is not a finite number is ignored.
	void setJumpSpeed(irr::f32 jumpSpeed);
	irr::f32 getJumpSpeed() const { return JumpSpeed; }
	bool getLookOnlyWhenMouseDown() const { return LookOnlyWhenMouseDown; }
	void setLookOnlyWhenMouseDown(bool dragLook) { LookOnlyWhenMouseDown = dragLook; }
	irr::f32 getMaxVerticalAngle() const { return MaxVerticalAngle; }
	//! A value that is not a finite number is ignored.
	void setMaxVerticalAngle(irr::f32 angle);
	bool getVerticalMovement() const { return !NoVerticalMovement; }
	const irr::core::array<SCamKeyMap>& getCamKeyMap() const { return KeyMap; }

	// --- document ------------------------------------------------------------------------
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;
	bool hidesCursor() const override { return !LookOnlyWhenMouseDown; }

private:
	void setDefaultKeyMap();
	void rebuildEngineKeyMap();
	//! Puts the cursor back to the window centre and notes where it now is.
	void centreCursor();

	irr::gui::ICursorControl* CursorControl;
	irr::f32 MaxVerticalAngle;
	irr::f32 MoveSpeed;
	irr::f32 RotateSpeed;
	irr::f32 JumpSpeed;
	irr::u32 LastAnimationTime;
	irr::core::array<SCamKeyMap> KeyMap;
	irr::core::array<irr::SKeyMap> EngineKeyMap;
	irr::core::position2df CenterCursor;
	irr::core::position2df CursorPos;
	irr::core::position2df DragPos;
	//! Where the left button went down: a release far enough from it ends a drag.
	irr::core::position2df PressPos;
	bool KeyStates[ActionCount];
	bool FirstUpdate;
	bool MouseDown;
	bool NoVerticalMovement;
	bool LookOnlyWhenMouseDown;
	irr::scene::ISceneManager* SceneManager;
};
