#pragma once

#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! Moves a node on a circle around Center in the plane normal to Direction
//! (type id 102); Speed is in radians per ms.
class CDravelAnimatorFlyCircle : public irr::scene::ISceneNodeAnimator,
                                 public IDravelSerializationSupport,
                                 public IDravelAnimationDrawerSupport,
                                 public IDravelBehaviour
{
public:
	//! The behaviour type id stored in documents.
	static const irr::s32 TypeId = 102;

	//! A behaviour with default settings, for the behaviour factory.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);

	explicit CDravelAnimatorFlyCircle(
	    irr::u32 now, const irr::core::vector3df& center = irr::core::vector3df(0.f, 0.f, 0.f),
	    irr::f32 radius = 10.f, irr::f32 speed = 0.001f,
	    const irr::core::vector3df& direction = irr::core::vector3df(0.f, 1.f, 0.f));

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

	const irr::core::vector3df& getCenter() const { return Center; }
	const irr::core::vector3df& getDirection() const { return Direction; }
	irr::f32 getRadius() const { return Radius; }
	irr::f32 getSpeed() const { return Speed; }

private:
	//! Normalises Direction (a zero or non-finite one becomes +Y) and derives U and V.
	void recalculate();

	irr::core::vector3df Center;
	irr::core::vector3df Direction;
	irr::core::vector3df U;
	irr::core::vector3df V;
	irr::f32 Radius;
	irr::f32 Speed;
	irr::u32 StartTime;
};
