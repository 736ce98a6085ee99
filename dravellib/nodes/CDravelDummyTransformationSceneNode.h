/*
 * Declares the stored-matrix grouping node for the scene and for both serialization routes. Scene
 * code and the payload reader reach the matrix through getRelativeTransformationMatrix. The box is
 * fixed at construction and changes only through readPayload or clone.
 */
#pragma once

#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! An invisible grouping node whose whole relative transformation is a stored matrix
//! (type code ddyt); position, rotation and scale play no part in it.
class CDravelDummyTransformationSceneNode : public irr::scene::IDummyTransformationSceneNode,
                                            public IDravelSerializationSupport
{
public:
	CDravelDummyTransformationSceneNode(void* editorHook, irr::scene::ISceneNode* parent,
	                                    irr::scene::ISceneManager* mgr, irr::s32 id);

	// The reference is writable, so callers change the transformation without any setter.
	irr::core::matrix4& getRelativeTransformationMatrix() override;
	irr::core::matrix4 getRelativeTransformation() const override;

	void OnRegisterSceneNode() override;
	// Empty on purpose, because the node never registers itself for rendering.
	void render() override {}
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

private:
	irr::core::matrix4 RelativeTransformationMatrix;
	irr::core::aabbox3d<irr::f32> Box;
};
