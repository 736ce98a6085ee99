#pragma once

#include "format/IDravelBehaviourFactory.h"

#include <irrlicht.h>

class IDravelSerializationSupport;

//! Creates document behaviours (node animators) from their type ids. Registered with the
//! device's scene manager at start-up; every scene manager a document reads into shares it.
class CDravelBehaviourFactory : public IDravelBehaviourFactory
{
public:
	irr::scene::ISceneNodeAnimator* createBehaviour(irr::s32 typeId,
	                                                irr::scene::ISceneManager* sceneManager,
	                                                irr::gui::ICursorControl* cursorControl,
	                                                irr::u32 now,
	                                                IDravelSerializationSupport*& payload) override;

	//! The engine's factory interface: by type or name, with default settings, attached
	//! to target when it is not null. The caller owns the behaviour.
	irr::scene::ISceneNodeAnimator*
	createSceneNodeAnimator(irr::scene::ESCENE_NODE_ANIMATOR_TYPE type,
	                        irr::scene::ISceneNode* target) override;
	irr::scene::ISceneNodeAnimator*
	createSceneNodeAnimator(const irr::c8* typeName, irr::scene::ISceneNode* target) override;
	irr::u32 getCreatableSceneNodeAnimatorTypeCount() const override;
	irr::scene::ESCENE_NODE_ANIMATOR_TYPE
	getCreateableSceneNodeAnimatorType(irr::u32 idx) const override;
	const irr::c8* getCreateableSceneNodeAnimatorTypeName(irr::u32 idx) const override;
	const irr::c8* getCreateableSceneNodeAnimatorTypeName(
	    irr::scene::ESCENE_NODE_ANIMATOR_TYPE type) const override;

	//! Registers a new behaviour factory with the scene manager unless one is registered.
	static void registerWith(irr::scene::ISceneManager* sceneManager);
};
