#pragma once

#include "CDravelMeshSceneNode.h"

//! A six-face cube drawn around the active camera (type code dsky).
//!
//! It is stored in documents exactly like a mesh node; its faces come as the owned
//! mesh of the payload, which replaces the cube built at construction. The cube has six
//! buffers in the order front, left, back, right, top, bottom.
//!
//! With a perspective camera the cube is centred on the camera and scaled to half the
//! sum of its clip distances; with an orthogonal camera the face the camera looks at
//! is drawn as a 2D image over the whole render target.
class CDravelSkyBoxSceneNode : public CDravelMeshSceneNode
{
public:
	//! Built at the origin with rotation zero and scale one; positions never apply.
	CDravelSkyBoxSceneNode(void* editorHook, irr::scene::ISceneNode* parent,
	                       irr::scene::ISceneManager* mgr, irr::s32 id);

	//! Installs the mesh as the mesh node does, then clamps the first texture layer of
	//! every buffer material to the edge.
	void setOwnedMesh(irr::scene::IMesh* mesh) override;

	void OnRegisterSceneNode() override;
	void render() override;
	irr::scene::ESCENE_NODE_TYPE getType() const override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;
	irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
	                              irr::scene::ISceneManager* newManager = 0) override;

	//! Buffer index of each face in the cube.
	enum EFace
	{
		FACE_FRONT = 0,
		FACE_LEFT,
		FACE_BACK,
		FACE_RIGHT,
		FACE_TOP,
		FACE_BOTTOM
	};

	//! The face an orthogonal camera sees when looking along the direction.
	static EFace getFaceForDirection(const irr::core::vector3df& direction);

	//! A new cube mesh of six faces (one reference for the caller).
	static irr::scene::SMesh* createCubeMesh();

private:
	void renderAroundCamera(irr::video::IVideoDriver* driver, irr::scene::ICameraSceneNode* camera);
	void renderOrthogonalFace(irr::video::IVideoDriver* driver,
	                          irr::scene::ICameraSceneNode* camera);
};
