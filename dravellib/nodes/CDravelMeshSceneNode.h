#pragma once

#include "CDravelMetaDataContainer.h"
#include "format/IDravelMetaDataCarrier.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! A node drawing static geometry (type code dmsh).
//!
//! It works in one of three material regimes:
//! - shared mesh with its own copies of the buffer materials (after setMesh),
//! - shared mesh with read-only materials (materials come from the mesh buffers),
//! - owned mesh (after setOwnedMesh): the node's private mesh, whose buffer materials
//!   are the node's materials.
//! The regime decides where getMaterial, registration and drawing take materials from.
//!
//! Besides the geometry it carries the document flags other parts read (collision,
//! occludes light) and is a metadata container whose entries its clones share. The
//! container's payload pair is not virtual, so readPayload / writePayload called on the
//! node read and write the node payload, and called through getMetaDataContainer() (or
//! the payload getMetaDataPayload hands to the node tree reader and writer) the metadata
//! record.
class CDravelMeshSceneNode : public irr::scene::IMeshSceneNode,
                             public IDravelSerializationSupport,
                             public CDravelMetaDataContainer,
                             public IDravelMetaDataCarrier
{
public:
	//! The editor hook is unused by the player. A given mesh is installed as with setMesh.
	CDravelMeshSceneNode(void* editorHook, irr::scene::ISceneNode* parent,
	                     irr::scene::ISceneManager* mgr, irr::s32 id,
	                     const irr::core::vector3df& position = irr::core::vector3df(0, 0, 0),
	                     const irr::core::vector3df& rotation = irr::core::vector3df(0, 0, 0),
	                     const irr::core::vector3df& scale = irr::core::vector3df(1, 1, 1),
	                     irr::scene::IMesh* mesh = 0);
	~CDravelMeshSceneNode() override;

	// --- mesh --------------------------------------------------------------------------
	//! Shares the mesh and copies its buffer materials; a null mesh is ignored.
	void setMesh(irr::scene::IMesh* mesh) override;
	irr::scene::IMesh* getMesh() override;
	//! Makes the mesh the node's private mesh (null leaves the node without a mesh).
	virtual void setOwnedMesh(irr::scene::IMesh* mesh);
	//! True: give the node a new, empty private mesh (unless it owns one already).
	//! False: drop an owned mesh, leaving the node without a mesh.
	void setOwnedEmptyMesh(bool own);
	bool ownsMesh() const { return OwnedMesh != 0; }

	void setReadOnlyMaterials(bool readonly) override;
	bool isReadOnlyMaterials() const override;
	//! Shadow volumes are not offered by this node.
	irr::scene::IShadowVolumeSceneNode*
	addShadowVolumeSceneNode(const irr::scene::IMesh* shadowMesh = 0, irr::s32 id = -1,
	                         bool zfailmethod = true, irr::f32 infinity = 1000.0f) override;

	// --- document flags ------------------------------------------------------------------
	//! The mesh takes part in the scene's collision world.
	bool getCollision() const { return Collision; }
	void setCollision(bool collision) { Collision = collision; }
	bool getOccludesLight() const { return OccludesLight; }
	void setOccludesLight(bool occludes) { OccludesLight = occludes; }
	//! A flag the document stores and writes back without further meaning.
	bool getFourthFlag() const { return FourthFlag; }
	void setFourthFlag(bool flag) { FourthFlag = flag; }
	//! The name of the file the geometry came from, kept for writing back.
	const irr::core::stringc& getSourceName() const { return SourceName; }
	void setSourceName(const irr::core::stringc& name) { SourceName = name; }

	//! The node's metadata entries.
	CDravelMetaDataContainer* getMetaDataContainer() { return this; }
	//! The metadata record of a mesh node; null for derived kinds (the sky box keeps its
	//! container empty and reads no metadata record).
	IDravelSerializationSupport* getMetaDataPayload() override;

	// --- scene node ------------------------------------------------------------------------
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

	// --- payload -------------------------------------------------------------------------
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

protected:
	//! The container's payload pair, which is not virtual, as a record payload. Writes
	//! nothing when the container holds no entry.
	class CMetaDataPayload : public IDravelSerializationSupport
	{
	public:
		explicit CMetaDataPayload(CDravelMetaDataContainer& container) : Container(container) {}
		void writePayload(CDravelSerializer* writer) override;
		void readPayload(CDravelDeserializer* reader) override;

	private:
		CDravelMetaDataContainer& Container;
	};
	CMetaDataPayload MetaDataPayload;

	//! True when materials are taken from the mesh buffers themselves.
	bool usesBufferMaterials() const;
	//! The material a buffer is drawn with, or null for a missing buffer.
	const irr::video::SMaterial* getDrawMaterial(irr::u32 i) const;
	//! Finds which passes the node's materials need.
	void findMaterialKinds(bool& solid, bool& transparent) const;
	void dropMeshes();
	void rebuildMaterials();
	//! Copies flags and materials from another node; deep-copies an owned mesh.
	void copyMeshState(CDravelMeshSceneNode* from);

	irr::scene::IMesh* Mesh;
	irr::scene::IMesh* OwnedMesh;
	irr::core::array<irr::video::SMaterial> Materials;
	irr::core::aabbox3d<irr::f32> Box;
	irr::video::SMaterial ScratchMaterial;
	bool ReadOnlyMaterials;
	bool OccludesLight;
	bool Collision;
	bool FourthFlag;
	irr::core::stringc SourceName;
};
