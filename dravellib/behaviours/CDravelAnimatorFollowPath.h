#pragma once

#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

class CDravelPathSceneNode;

//! Moves a node along a path node found by name (type id 106), once in TimeNeeded ms.
//!
//! The way starts at the scene's first drawing. A camera that follows a path only while
//! it is the active camera waits at the path's first point otherwise, and starts the
//! path again each time it becomes active. At the end of an open path the node starts
//! again, stops, or stops and hands the view to another camera. The node can look into
//! its direction of movement.
class CDravelAnimatorFollowPath : public irr::scene::ISceneNodeAnimator,
                                  public IDravelSerializationSupport,
                                  public IDravelAnimationDrawerSupport,
                                  public IDravelBehaviour
{
public:
	//! The behaviour type id stored in documents.
	static const irr::s32 TypeId = 106;

	//! A behaviour with default settings, for the behaviour factory.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);

	//! What happens when an open path is done.
	enum E_END_ACTION
	{
		EEA_START_AGAIN = 0,
		EEA_STOP = 1,
		EEA_SWITCH_TO_CAMERA = 2
	};

	explicit CDravelAnimatorFollowPath(irr::scene::ISceneManager* sceneManager);
	~CDravelAnimatorFollowPath() override;

	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
	                                            irr::scene::ISceneManager* newManager = 0) override;
	irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;

	//! The running scene, whose first drawing starts the behaviour; not owned.
	void setSceneHost(IBehaviourSceneHost* host) override { SceneHost = host; }

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	const irr::core::stringc& getPathToFollow() const { return PathToFollow; }
	void setPathToFollow(const irr::core::stringc& name) { PathToFollow = name; }
	irr::u32 getTimeNeeded() const { return TimeNeeded; }
	void setTimeNeeded(irr::u32 ms) { TimeNeeded = ms; }
	void setLookIntoMovementDirection(bool look) { LookIntoMovementDirection = look; }
	void setOnlyMoveWhenCameraActive(bool only) { OnlyMoveWhenCameraActive = only; }
	void setAdditionalRotation(const irr::core::vector3df& r) { AdditionalRotation = r; }
	void setWhenEndReached(E_END_ACTION action) { WhenEndReached = (irr::u8)action; }
	void setCamera(const irr::core::stringc& name) { Camera = name; }
	//! The path node in use; null before one was found.
	CDravelPathSceneNode* getPath() const { return Path; }

private:
	//! Takes the path node named PathToFollow when it differs from the one held.
	void findPath();
	//! Makes the node named Camera the active camera when it is a document camera.
	void switchCamera();

	irr::scene::ISceneManager* SceneManager;
	IBehaviourSceneHost* SceneHost;
	irr::u32 TimeNeeded;
	bool LookIntoMovementDirection;
	bool OnlyMoveWhenCameraActive;
	irr::core::stringc PathToFollow;
	irr::s32 TimeDisplacement;
	irr::core::vector3df AdditionalRotation;
	irr::u8 WhenEndReached;
	irr::core::stringc Camera;
	//! 0 while the way has not started.
	irr::u32 StartTime;
	irr::scene::ISceneNode* Node;
	bool NodeIsCamera;
	CDravelPathSceneNode* Path;
	bool WasInactive;
	bool Switched;
};
