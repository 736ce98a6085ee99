#pragma once

#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

class ITNActionHandler;

//! Behaviour 108: runs its action list when a target comes within Distance of the node
//! (or, by its setting, when it moves away again). The target is the active camera or
//! the node with a given id; the list runs with the target as the current node.
//!
//! Each frame compares the distance with the previous frame's answer, so the list runs
//! once per crossing; a target inside the radius at the first frame counts as entering.
class CDravelAnimatorOnCollide : public irr::scene::ISceneNodeAnimator,
                                 public IDravelSerializationSupport,
                                 public IDravelAnimationDrawerSupport,
                                 public IDravelBehaviour
{
public:
	//! The behaviour type id stored in documents.
	static const irr::s32 TypeId = 108;

	//! When the list runs.
	enum E_TRIGGER
	{
		ET_ENTERS_RADIUS = 0,
		ET_LEAVES_RADIUS = 1
	};
	//! What is watched.
	enum E_NEAR_TO
	{
		ENT_ACTIVE_CAMERA = 0,
		ENT_SCENE_NODE = 1
	};

	//! A behaviour with default settings, for the behaviour factory.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);

	explicit CDravelAnimatorOnCollide(irr::scene::ISceneManager* sceneManager);
	~CDravelAnimatorOnCollide() override;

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
	void setTriggeredWhen(irr::u32 when) { TriggeredWhen = when; }
	irr::u32 getTriggeredWhen() const { return TriggeredWhen; }
	void setNearToWhat(irr::u32 what) { NearToWhat = what; }
	irr::u32 getNearToWhat() const { return NearToWhat; }
	void setDistance(irr::f32 distance) { Distance = distance; }
	irr::f32 getDistance() const { return Distance; }
	//! The id of the watched node; -1 for none.
	void setTargetNodeId(irr::s32 id) { TargetNodeId = id; }
	irr::s32 getTargetNodeId() const { return TargetNodeId; }

private:
	irr::u32 TriggeredWhen;
	irr::u32 NearToWhat;
	irr::f32 Distance;
	irr::s32 TargetNodeId;
	ITNActionHandler* Actions;
	bool WasNear;
	irr::scene::ISceneManager* SceneManager;
};
