#pragma once

#include "CDravelAnimatorOnClick.h"

//! Behaviour 110: runs one action list when the mouse cursor comes over the node and
//! another when it leaves it.
//!
//! The cursor is polled in the node's frames, at most every CheckInterval ms, with the
//! screen pick test of the click behaviour. The first check only learns where the cursor
//! is, so nothing runs for a cursor that starts over the node. The behaviour never
//! registers for input.
class CDravelAnimatorOnMouseMove : public CDravelAnimatorOnClick
{
public:
	//! The behaviour type id stored in documents.
	static const irr::s32 TypeId = 110;
	//! A check follows the previous one only after more than this many ms.
	static const irr::u32 CheckInterval = 200;

	//! A behaviour with default settings, for the behaviour factory.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);

	//! The cursor is grabbed; without one the behaviour does nothing.
	CDravelAnimatorOnMouseMove(irr::scene::ISceneManager* sceneManager,
	                           irr::gui::ICursorControl* cursor);
	~CDravelAnimatorOnMouseMove() override;

	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
	                                            irr::scene::ISceneManager* newManager = 0) override;
	irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override;
	//! The cursor is polled: events are not looked at.
	bool OnEvent(const irr::SEvent& event) override { return false; }
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;

	//! Hovering is tested without the world: the scene's world goes to click behaviours
	//! only, so NoActionWhenOccluded hides nothing (as documents were made to expect).
	void setWorldSelector(irr::scene::ITriangleSelector* selector) override {}
	//! Never registers for input.
	void setSceneHost(IBehaviourSceneHost* host) override {}
	//! A plain store: the next check is a first check again.
	void setNode(irr::scene::ISceneNode* node) override;

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	//! Share the lists (null for none).
	void setEnterActionList(ITNActionHandler* list);
	void setLeaveActionList(ITNActionHandler* list);
	ITNActionHandler* getEnterActionList() const { return EnterActions; }
	ITNActionHandler* getLeaveActionList() const { return LeaveActions; }
	void setNoActionWhenOccluded(bool enable) { NoClickWhenOccluded = enable; }
	bool getNoActionWhenOccluded() const { return NoClickWhenOccluded; }
	irr::gui::ICursorControl* getCursorControl() const { return Cursor; }
	//! Whether the cursor was over the node at the last check.
	bool isInside() const { return Inside; }

private:
	ITNActionHandler* EnterActions;
	ITNActionHandler* LeaveActions;
	bool Checked;
	irr::u32 LastCheckTime;
	bool Inside;
	irr::gui::ICursorControl* Cursor;
};
