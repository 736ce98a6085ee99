#pragma once

#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! A textured quad that always faces the active camera (type code dbll), optionally kept
//! upright.
class CDravelBillboardSceneNode : public irr::scene::IBillboardSceneNode,
                                  public IDravelSerializationSupport
{
public:
	CDravelBillboardSceneNode(void* editorHook, irr::scene::ISceneNode* parent,
	                          irr::scene::ISceneManager* mgr, irr::s32 id,
	                          const irr::core::vector3df& position,
	                          const irr::core::dimension2d<irr::f32>& size,
	                          irr::video::SColor topColor, irr::video::SColor bottomColor);

	//! Stores the size (a zero side becomes 1) and derives the box from the given size.
	void setSize(const irr::core::dimension2d<irr::f32>& size) override;
	//! The quad is a rectangle: the bottom edge width is taken as the width.
	void setSize(irr::f32 height, irr::f32 bottomEdgeWidth, irr::f32 topEdgeWidth) override;
	const irr::core::dimension2d<irr::f32>& getSize() const override;
	void getSize(irr::f32& height, irr::f32& bottomEdgeWidth,
	             irr::f32& topEdgeWidth) const override;
	void setColor(const irr::video::SColor& overallColor) override;
	void setColor(const irr::video::SColor& topColor,
	              const irr::video::SColor& bottomColor) override;
	void getColor(irr::video::SColor& topColor, irr::video::SColor& bottomColor) const override;

	bool getOccludesLight() const { return OccludesLight; }
	void setOccludesLight(bool occludes) { OccludesLight = occludes; }
	bool isVertical() const { return Vertical; }
	void setVertical(bool vertical) { Vertical = vertical; }
	//! The four corners as last placed by render().
	const irr::video::S3DVertex* getVertices() const { return Vertices; }

	void OnRegisterSceneNode() override;
	void render() override;
	const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override;
	irr::video::SMaterial& getMaterial(irr::u32 i) override;
	irr::u32 getMaterialCount() const override;
	irr::scene::ESCENE_NODE_TYPE getType() const override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;
	irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
	                              irr::scene::ISceneManager* newManager = 0) override;

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

private:
	void updateBox(irr::f32 width, irr::f32 height);

	irr::core::dimension2d<irr::f32> Size;
	irr::core::aabbox3d<irr::f32> Box;
	irr::video::SMaterial Material;
	irr::video::S3DVertex Vertices[4];
	irr::u16 Indices[6];
	bool OccludesLight;
	bool Vertical;
};
