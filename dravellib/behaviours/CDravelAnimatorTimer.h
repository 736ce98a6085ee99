#pragma once

#include "CEventClock.h"
#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

class ITNActionHandler;

//! Behaviour 111: runs its action list every IntervalMS ms of real time, from the time
//! it was made. A frame runs the list at most once, however late it comes; an interval
//! of 0 or less never runs it.
class CDravelAnimatorTimer : public irr::scene::ISceneNodeAnimator,
                             public IDravelSerializationSupport,
                             public IDravelAnimationDrawerSupport,
                             public IDravelBehaviour
{
public:
	//! The behaviour type id stored in documents.
	static const irr::s32 TypeId = 111;

	//! A behaviour with default settings, for the behaviour factory.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);

	//! The interval starts now by the timer (the device's, when timer is null).
	explicit CDravelAnimatorTimer(irr::scene::ISceneManager* sceneManager, irr::ITimer* timer = 0);
	~CDravelAnimatorTimer() override;

	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
	                                            irr::scene::ISceneManager* newManager = 0) override;
	irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	//! Shares the list (null for none).
	void setActionList(ITNActionHandler* list);
	ITNActionHandler* getActionList() const { return Actions; }
	void setInterval(irr::s32 ms) { IntervalMS = ms; }
	irr::s32 getInterval() const { return IntervalMS; }

private:
	CEventClock Clock;
	irr::u32 LastTime;
	irr::s32 IntervalMS;
	irr::scene::ISceneManager* SceneManager;
	ITNActionHandler* Actions;
};
