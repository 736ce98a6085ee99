#pragma once

#include <irrlicht.h>

//! A one-way turn started by an action: the node's rotation goes from Start to Target
//! (spherical interpolation) between StartTime and EndTime, ends exactly at Target, and
//! the animator then removes itself from the node. It is not a document behaviour and is
//! never written with the node.
class CTNRotationAnimator : public irr::scene::ISceneNodeAnimator
{
public:
	CTNRotationAnimator(const irr::core::vector3df& start, const irr::core::vector3df& target,
	                    irr::u32 startTime, irr::u32 endTime);

	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
	                                            irr::scene::ISceneManager* newManager = 0) override;
	irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override
	{
		return irr::scene::ESNAT_ROTATION;
	}
	bool hasFinished() const override { return Finished; }

	const irr::core::vector3df& getStart() const { return Start; }
	const irr::core::vector3df& getTarget() const { return Target; }
	irr::u32 getStartTime() const { return StartTime; }
	irr::u32 getEndTime() const { return EndTime; }

private:
	irr::core::vector3df Start;
	irr::core::vector3df Target;
	irr::u32 StartTime;
	irr::u32 EndTime;
	bool Finished;
};
