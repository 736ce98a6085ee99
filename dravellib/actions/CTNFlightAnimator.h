#pragma once

#include <irrlicht.h>

//! A one-way straight move started by an action: the node's position, or a camera's
//! target, goes from Start to End in Duration ms beginning at StartTime, rests at End
//! and the animator then removes itself from the node. It is not a document behaviour
//! and is never written with the node.
//!
//! Without a start time (no timer at hand when the action ran) the move starts at the
//! first time the node is animated.
class CTNFlightAnimator : public irr::scene::ISceneNodeAnimator
{
public:
	//! What the move changes.
	enum EMoved
	{
		MovesPosition,
		MovesCameraTarget
	};

	CTNFlightAnimator(EMoved moved, const irr::core::vector3df& start,
	                  const irr::core::vector3df& end, irr::u32 duration, bool hasStartTime,
	                  irr::u32 startTime);

	//! The running device's time, false when there is no device timer (a move then starts
	//! at its first frame).
	static bool readDeviceTime(irr::u32& now);
	//! Attaches a move of the given duration that starts now to the node.
	static void startOn(irr::scene::ISceneNode* node, EMoved moved,
	                    const irr::core::vector3df& start, const irr::core::vector3df& end,
	                    irr::u32 duration);

	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
	                                            irr::scene::ISceneManager* newManager = 0) override;
	irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override
	{
		return irr::scene::ESNAT_FLY_STRAIGHT;
	}
	bool hasFinished() const override { return Finished; }

	EMoved getMoved() const { return Moved; }
	const irr::core::vector3df& getStart() const { return Start; }
	const irr::core::vector3df& getEnd() const { return End; }
	irr::u32 getDuration() const { return Duration; }

private:
	EMoved Moved;
	irr::core::vector3df Start;
	irr::core::vector3df End;
	irr::u32 Duration;
	bool HasStartTime;
	irr::u32 StartTime;
	bool Finished;
};
