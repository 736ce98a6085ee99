#pragma once

#include "IDravelAnimationDrawerSupport.h"
#include "IDravelBehaviour.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! Flips the first texture layer of a node's materials through a list of textures
//! (type id 109), one texture per TimePerFrame ms from the scene's first drawing; once
//! through and resting on the last texture, or over and over when looping.
class CDravelAnimatorAnimateTextures : public irr::scene::ISceneNodeAnimator,
                                       public IDravelSerializationSupport,
                                       public IDravelAnimationDrawerSupport,
                                       public IDravelBehaviour
{
public:
	//! The behaviour type id stored in documents.
	static const irr::s32 TypeId = 109;

	//! A behaviour with default settings, for the behaviour factory.
	static irr::scene::ISceneNodeAnimator* create(irr::scene::ISceneManager* sceneManager,
	                                              irr::gui::ICursorControl* cursor, irr::u32 now);

	//! Which materials of the node change.
	enum E_CHANGE_MODE
	{
		ECM_ALL_MATERIALS = 0,
		ECM_MATERIAL_WITH_INDEX = 1
	};

	explicit CDravelAnimatorAnimateTextures(irr::scene::ISceneManager* sceneManager);
	~CDravelAnimatorAnimateTextures() override;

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

	//! The next frame starts the textures again from the first.
	void restart() override;

	//! Replaces the textures; each one held is grabbed. Null entries are kept as empty
	//! frames.
	void setTextures(const irr::core::array<irr::video::ITexture*>& textures);
	const irr::core::array<irr::video::ITexture*>& getTextures() const { return Textures; }
	void setLoop(bool loop) { Loop = loop; }
	void setTimePerFrame(irr::s32 ms) { TimePerFrame = ms; }
	void setChangeMode(E_CHANGE_MODE mode) { ChangeMode = (irr::u32)mode; }
	void setMaterialIndex(irr::s32 index) { MaterialIndex = index; }

private:
	void clearTextures();

	irr::scene::ISceneManager* SceneManager;
	IBehaviourSceneHost* SceneHost;
	irr::core::array<irr::video::ITexture*> Textures;
	bool Loop;
	irr::s32 TimePerFrame;
	irr::u32 ChangeMode;
	irr::s32 MaterialIndex;
	//! Valid while HasStart; without one the scene's first drawing is the start.
	irr::u32 StartTime;
	bool HasStart;
	//! Set by restart: the next frame's time becomes the start.
	bool RestartPending;
};
