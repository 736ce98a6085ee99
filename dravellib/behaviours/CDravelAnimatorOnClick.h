#pragma once

#include "CInputRegistration.h"

#include "CEventClock.h"
#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

class ITNActionHandler;

//! Behaviour 107: runs its action list when the node it is attached to is clicked.
//!
//! The release of the left mouse button is recorded in OnEvent (time and position);
//! the next frame of the node tests whether the node is under that position and, if so,
//! runs the list there, inside the frame cycle. A click older than ClickTimeout is never
//! acted on. The behaviour is in its scene's input registry while it has a node.
class CDravelAnimatorOnClick : public irr::scene::ISceneNodeAnimator,
                               public IDravelSerializationSupport,
                               public IDravelAnimationDrawerSupport,
                               public IDravelBehaviour
{
public:
	//! The behaviour type id stored in documents.
	static const irr::s32 TypeId = 107;
	//! A click is acted on only by a frame less than this many ms after it.
	static const irr::u32 ClickTimeout = 1500;

	//! A behaviour with default settings, for the behaviour factory.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);

	//! With a node, the behaviour registers for input at once when its scene runs.
	explicit CDravelAnimatorOnClick(irr::scene::ISceneManager* sceneManager,
	                                irr::scene::ISceneNode* node = 0);
	~CDravelAnimatorOnClick() override;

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

	// --- document behaviour -------------------------------------------------------------
	void setWorldSelector(irr::scene::ITriangleSelector* selector) override { setWorld(selector); }
	//! Registers with the new running scene (and leaves the old one) while a node is known.
	void setSceneHost(IBehaviourSceneHost* host) override;

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	// --- on click -----------------------------------------------------------------------
	//! The world the occlusion test looks at; grabs the new one, releases the old one.
	virtual void setWorld(irr::scene::ITriangleSelector* world);
	virtual irr::scene::ITriangleSelector* getWorld() const { return World; }
	//! Stores the node; registers for input when a node is set, unregisters when it is
	//! set to nothing.
	virtual void setNode(irr::scene::ISceneNode* node);
	irr::scene::ISceneNode* getNode() const { return Node; }

	//! Shares the list (null for none).
	void setActionList(ITNActionHandler* list);
	ITNActionHandler* getActionList() const { return Actions; }
	void setBoundingBoxTestOnly(bool enable) { BoundingBoxTestOnly = enable; }
	bool getBoundingBoxTestOnly() const { return BoundingBoxTestOnly; }
	void setNoClickWhenOccluded(bool enable) { NoClickWhenOccluded = enable; }
	bool getNoClickWhenOccluded() const { return NoClickWhenOccluded; }
	bool isRegistered() const { return Registration.isRegistered(); }
	//! The clock clicks are stamped with (the device timer's real time by default).
	CEventClock& getClock() { return Clock; }

protected:
	//! Registers with the scene's input registry, or leaves it; no-op when already so.
	void updateRegistration();
	//! Copies the settings both kinds share into a clone.
	void copySettingsTo(CDravelAnimatorOnClick* clone) const;

	irr::scene::ISceneNode* Node;
	irr::scene::ISceneManager* SceneManager;
	irr::scene::ITriangleSelector* World;
	//! The host this behaviour is registered with, or null.
	CInputRegistration Registration;
	bool ClickPending;
	irr::u32 ClickTime;
	irr::core::position2di ClickPosition;
	bool BoundingBoxTestOnly;
	bool NoClickWhenOccluded;
	ITNActionHandler* Actions;
	CEventClock Clock;
};
