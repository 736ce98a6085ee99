#pragma once

#include "CInputRegistration.h"

#include "CEventClock.h"
#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

class ITNActionHandler;

//! Behaviour 112: runs its action list when a key goes down or comes up. Key codes 1
//! and 2 stand for the left and right mouse buttons.
//!
//! OnEvent records the time of a matching event; the next frame of the node runs the
//! list when that time is less than TriggerTimeout ms ago. The behaviour is in its
//! scene's input registry while it has a node, after the active camera: a key the
//! camera consumes never reaches it.
class CDravelAnimatorOnKeyPress : public irr::scene::ISceneNodeAnimator,
                                  public IDravelSerializationSupport,
                                  public IDravelAnimationDrawerSupport,
                                  public IDravelBehaviour
{
public:
	//! The behaviour type id stored in documents.
	static const irr::s32 TypeId = 112;
	//! A trigger is acted on only by a frame less than this many ms after it.
	static const irr::u32 TriggerTimeout = 1000;

	//! Which change of the key triggers.
	enum E_KEY_EVENT
	{
		EKE_PRESSED_DOWN = 0,
		EKE_LEFT_UP = 1
	};

	//! A behaviour with default settings, for the behaviour factory.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);

	//! With a node, the behaviour registers for input at once when its scene runs.
	explicit CDravelAnimatorOnKeyPress(irr::scene::ISceneManager* sceneManager,
	                                   irr::scene::ISceneNode* node = 0);
	~CDravelAnimatorOnKeyPress() override;

	// --- engine animator ----------------------------------------------------------------
	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
	                                            irr::scene::ISceneManager* newManager = 0) override;
	irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override;
	bool OnEvent(const irr::SEvent& event) override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;

	//! Registers with the new running scene (and leaves the old one) while a node is known.
	void setSceneHost(IBehaviourSceneHost* host) override;

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	// --- on key press -------------------------------------------------------------------
	//! Stores the node; registers for input when a node is set, unregisters when it is
	//! set to nothing.
	void setNode(irr::scene::ISceneNode* node);
	irr::scene::ISceneNode* getNode() const { return Node; }
	bool isRegistered() const { return Registration.isRegistered(); }

	//! Shares the list (null for none).
	void setActionList(ITNActionHandler* list);
	ITNActionHandler* getActionList() const { return Actions; }
	void setKeyEvent(irr::u32 keyEvent) { KeyEvent = keyEvent; }
	irr::u32 getKeyEvent() const { return KeyEvent; }
	void setKeyCode(irr::u32 keyCode) { KeyCode = keyCode; }
	irr::u32 getKeyCode() const { return KeyCode; }
	//! Kept with the document but not consulted: the behaviour fires whichever camera
	//! is active, as documents were made to expect.
	void setOnlyIfCameraActive(bool enable) { OnlyIfCameraActive = enable; }
	bool getOnlyIfCameraActive() const { return OnlyIfCameraActive; }
	CEventClock& getClock() { return Clock; }

	//! The name offered for a key code ("A", "Space", "Left Mouse Button"), or the
	//! empty text for a code without a name.
	static const irr::c8* getKeyName(irr::u32 keyCode);

private:
	void updateRegistration();

	irr::u32 KeyEvent;
	bool OnlyIfCameraActive;
	irr::u32 KeyCode;
	irr::scene::ISceneNode* Node;
	irr::scene::ISceneManager* SceneManager;
	CInputRegistration Registration;
	bool TriggerPending;
	irr::u32 TriggerTime;
	ITNActionHandler* Actions;
	CEventClock Clock;
};
