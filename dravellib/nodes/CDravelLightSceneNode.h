#pragma once

#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! A dynamic light (type code dlgh). Each frame it refreshes its position and direction
//! from its absolute transformation and hands its light record to the video driver.
class CDravelLightSceneNode : public irr::scene::ILightSceneNode, public IDravelSerializationSupport
{
public:
	//! The specular colour is the given colour taken 60 % of the way towards white.
	CDravelLightSceneNode(void* editorHook, irr::scene::ISceneNode* parent,
	                      irr::scene::ISceneManager* mgr, irr::s32 id,
	                      const irr::core::vector3df& position, irr::video::SColorf color,
	                      irr::f32 radius);

	void setLightData(const irr::video::SLight& light) override;
	const irr::video::SLight& getLightData() const override;
	irr::video::SLight& getLightData() override;
	void setVisible(bool isVisible) override;
	//! Also sets attenuation to (0, 1/radius, 0).
	void setRadius(irr::f32 radius) override;
	irr::f32 getRadius() const override;
	void setLightType(irr::video::E_LIGHT_TYPE type) override;
	irr::video::E_LIGHT_TYPE getLightType() const override;
	void enableCastShadow(bool shadow = true) override;
	bool getCastShadow() const override;

	void OnRegisterSceneNode() override;
	void render() override;
	const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override;
	irr::scene::ESCENE_NODE_TYPE getType() const override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;
	irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
	                              irr::scene::ISceneManager* newManager = 0) override;

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	//! Refreshes direction, position, box and culling from the light type and the
	//! absolute transformation.
	void updateLight();

private:
	irr::video::SLight LightData;
	irr::core::aabbox3d<irr::f32> Box;
};
