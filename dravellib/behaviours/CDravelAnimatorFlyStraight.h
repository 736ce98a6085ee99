#pragma once

#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! Moves a node along a straight line from Start to End in TimeForWay ms (type id 101),
//! again and again when looping, else once, resting at End afterwards.
//!
//! Moving the camera target instead of the node serves the camera actions. When the way
//! is done the behaviour can remove itself and queue its node for deletion.
class CDravelAnimatorFlyStraight : public irr::scene::ISceneNodeAnimator,
                                   public IDravelSerializationSupport,
                                   public IDravelAnimationDrawerSupport,
                                   public IDravelBehaviour
{
public:
	//! The behaviour type id stored in documents.
	static const irr::s32 TypeId = 101;

	//! A behaviour with default settings, for the behaviour factory.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);

	explicit CDravelAnimatorFlyStraight(
	    irr::u32 now, const irr::core::vector3df& start = irr::core::vector3df(0.f, 0.f, 0.f),
	    const irr::core::vector3df& end = irr::core::vector3df(100.f, 100.f, 100.f),
	    irr::u32 timeForWay = 10000, bool loop = true, bool removeWhenDone = false,
	    bool moveCameraTarget = false, bool deleteNodeWhenDone = true,
	    irr::scene::ISceneManager* sceneManager = 0);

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

	const irr::core::vector3df& getStart() const { return Start; }
	const irr::core::vector3df& getEnd() const { return End; }
	irr::u32 getTimeForWay() const { return TimeForWay; }
	bool isLooping() const { return Loop; }

private:
	//! Direction, length and speed from Start, End and TimeForWay.
	void recalculate();

	irr::core::vector3df Start;
	irr::core::vector3df End;
	irr::core::vector3df Direction;
	irr::f32 Length;
	//! Units per ms.
	irr::f32 Speed;
	irr::u32 StartTime;
	irr::u32 TimeForWay;
	bool Loop;
	bool RemoveWhenDone;
	bool MoveCameraTarget;
	bool DeleteNodeWhenDone;
	irr::scene::ISceneManager* SceneManager;
};
