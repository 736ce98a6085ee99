#pragma once

#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! Spins a node at a constant speed (type id 100), or turns it once from a start
//! rotation to a target rotation by a given end time.
//!
//! The speed is in degrees per 10 ms on each axis. In to-target mode the node's
//! rotation is the spherical interpolation between the two rotations; once the end time
//! has passed the behaviour removes itself and the last rotation stays.
class CDravelAnimatorRotation : public irr::scene::ISceneNodeAnimator,
                                public IDravelSerializationSupport,
                                public IDravelAnimationDrawerSupport,
                                public IDravelBehaviour
{
public:
	//! The behaviour type id stored in documents.
	static const irr::s32 TypeId = 100;

	//! A behaviour with default settings, for the behaviour factory.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);

	explicit CDravelAnimatorRotation(
	    irr::u32 now, const irr::core::vector3df& rotation = irr::core::vector3df(0.3f, 0.f, 0.f));

	//! Switches to to-target mode: from start (at the creation time) to target at end.
	virtual void setTargetRotation(const irr::core::vector3df& start,
	                               const irr::core::vector3df& target, irr::u32 endTime);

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

	const irr::core::vector3df& getRotationSpeed() const { return Rotation; }
	bool isToTarget() const { return ToTarget; }

private:
	void animateToTarget(irr::scene::ISceneNode* node, irr::u32 timeMs);

	//! Degrees per 10 ms; the start rotation in to-target mode.
	irr::core::vector3df Rotation;
	irr::u32 LastTime;
	irr::u32 StartTime;
	bool ToTarget;
	irr::u32 EndTime;
	irr::core::vector3df TargetRotation;
};
