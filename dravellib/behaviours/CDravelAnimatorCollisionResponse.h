#pragma once

#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! Behaviour 103: the node collides with the scene's world geometry, slides along it and
//! falls under gravity; it also carries out jumps. Without a world it does nothing.
class CDravelAnimatorCollisionResponse : public irr::scene::ISceneNodeAnimatorCollisionResponse,
                                         public IDravelSerializationSupport,
                                         public IDravelAnimationDrawerSupport,
                                         public IDravelBehaviour
{
public:
	static const irr::s32 TypeId = 103;
	//! Longest frame the behaviour moves for; longer frames count as this many ms.
	static const irr::u32 MaxFrameMs = 150;

	explicit CDravelAnimatorCollisionResponse(irr::scene::ISceneManager* sceneManager);
	//! The behaviour factory's creator: default settings, bound to the scene manager.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);
	~CDravelAnimatorCollisionResponse() override;

	// --- engine animator ----------------------------------------------------------------
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;
	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
	                                            irr::scene::ISceneManager* newManager = 0) override;
	irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override;

	// --- collision response -------------------------------------------------------------
	bool isFalling() const override { return Falling; }
	void setEllipsoidRadius(const irr::core::vector3df& radius) override { Radius = radius; }
	irr::core::vector3df getEllipsoidRadius() const override { return Radius; }
	void setGravity(const irr::core::vector3df& gravity) override { Gravity = gravity; }
	irr::core::vector3df getGravity() const override { return Gravity; }
	//! Starts an upward push of speed × 100 ms unless a jump is still running.
	void jump(irr::f32 jumpSpeed) override;
	void setAnimateTarget(bool enable) override { AnimateTarget = enable; }
	bool getAnimateTarget() const override { return AnimateTarget; }
	void setEllipsoidTranslation(const irr::core::vector3df& translation) override
	{
		Translation = translation;
	}
	irr::core::vector3df getEllipsoidTranslation() const override { return Translation; }
	//! Grabs the selector, releases the old one, clears falling and restarts the clock.
	void setWorld(irr::scene::ITriangleSelector* newWorld) override;
	irr::scene::ITriangleSelector* getWorld() const override { return World; }
	//! Takes the node as if the behaviour met it for the first time.
	void setTargetNode(irr::scene::ISceneNode* node) override;
	irr::scene::ISceneNode* getTargetNode() const override { return Node; }
	bool collisionOccurred() const override { return false; }
	const irr::core::vector3df& getCollisionPoint() const override { return ResultPosition; }
	const irr::core::triangle3df& getCollisionTriangle() const override { return Triangle; }
	const irr::core::vector3df& getCollisionResultPosition() const override
	{
		return ResultPosition;
	}
	irr::scene::ISceneNode* getCollisionNode() const override { return 0; }
	//! Kept for the engine interface; the behaviour never calls it.
	void setCollisionCallback(irr::scene::ICollisionCallback* callback) override;

	void setSlidingSpeed(irr::f32 value) { SlidingValue = value; }
	irr::f32 getSlidingSpeed() const { return SlidingValue; }
	const irr::core::vector3df& getReserved() const { return Reserved; }

	// --- document ------------------------------------------------------------------------
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;
	void setWorldSelector(irr::scene::ITriangleSelector* selector) override { setWorld(selector); }
	//! Forgets the node, so the next frame starts from wherever the node then stands.
	void restart() override;

private:
	void takeNode(irr::scene::ISceneNode* node, irr::u32 now);
	bool hasModelViewer(irr::scene::ISceneNode* node) const;

	irr::core::vector3df Radius;
	irr::core::vector3df Gravity;
	irr::core::vector3df Translation;
	irr::core::vector3df Reserved;
	irr::core::vector3df LastPosition;
	irr::core::vector3df ResultPosition;
	irr::core::triangle3df Triangle;
	irr::scene::ITriangleSelector* World;
	irr::scene::ICollisionCallback* Callback;
	irr::scene::ISceneNode* Node;
	irr::scene::ISceneManager* SceneManager;
	irr::u32 LastTime;
	irr::u32 FallStartTime;
	irr::f32 SlidingValue;
	irr::f32 JumpRemaining;
	bool Falling;
	bool IsCamera;
	bool AnimateTarget;
	//! Set when the clock was restarted without a timer at hand: the next frame's time is
	//! then taken as the last time.
	bool TimePending;
};
