#pragma once

#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! Orbits a document camera around its target at a fixed radius as the mouse moves
//! (behaviour type 105). Horizontal cursor travel circles the target; vertical travel
//! raises or lowers the camera when vertical movement is allowed, never over the top or
//! the bottom of the target. The target itself never moves. In free look the cursor is
//! put back to the window centre every frame; in drag look (the default) the camera
//! turns only while the left button is held.
//!
//! Acts only on a document camera; while the camera is not its scene manager's active
//! camera it only keeps its time, so the camera does not jump when it becomes active.
class CDravelAnimatorCameraModelViewer : public irr::scene::ISceneNodeAnimator,
                                         public IDravelSerializationSupport,
                                         public IDravelAnimationDrawerSupport,
                                         public IDravelBehaviour
{
public:
	static const irr::s32 TypeId = 105;

	CDravelAnimatorCameraModelViewer(irr::scene::ISceneManager* sceneManager,
	                                 irr::gui::ICursorControl* cursorControl);
	~CDravelAnimatorCameraModelViewer() override;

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
	//! The clone keeps the rotation speed and the cursor; the other settings start over
	//! from their defaults.
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
	                                            irr::scene::ISceneManager* newManager = 0) override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;

	// --- model viewer --------------------------------------------------------------------
	irr::f32 getRotateSpeed() const { return RotateSpeed; }
	//! A value that is not a finite number is ignored.
	void setRotateSpeed(irr::f32 rotateSpeed);
	irr::f32 getRadius() const { return Radius; }
	//! A value that is not a finite number is ignored.
	void setRadius(irr::f32 radius);
	bool getVerticalMovementAllowed() const { return !NoVerticalMovement; }
	void setVerticalMovementAllowed(bool allowed) { NoVerticalMovement = !allowed; }
	bool getLookOnlyWhenMouseDown() const { return LookOnlyWhenMouseDown; }
	void setLookOnlyWhenMouseDown(bool dragLook) { LookOnlyWhenMouseDown = dragLook; }

	// --- document ------------------------------------------------------------------------
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;
	bool hidesCursor() const override { return !LookOnlyWhenMouseDown; }

private:
	//! Puts the cursor back to the window centre and notes where it now is.
	void centreCursor();

	irr::gui::ICursorControl* CursorControl;
	irr::f32 RotateSpeed;
	irr::f32 Radius;
	irr::u32 LastTime;
	irr::core::position2df CenterCursor;
	irr::core::position2df CursorPos;
	irr::core::position2df DragPos;
	//! Where the left button went down: a release far enough from it ends a drag.
	irr::core::position2df PressPos;
	bool FirstUpdate;
	bool NoVerticalMovement;
	bool WasInactive;
	bool LookOnlyWhenMouseDown;
	bool MouseDown;
	irr::scene::ISceneManager* SceneManager;
};
