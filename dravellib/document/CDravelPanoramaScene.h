#pragma once

#include "CDravelScene.h"
#include "engine/CRef.h"
#include "nodes/CDravelHotspotNode.h"

#include <vector>

//! A view from inside a textured cube. The scene keeps what its record holds (name,
//! stored values, panorama texture, node tree) and finds its cube node and its hotspots
//! after reading the tree. Both lists are made once: nodes added or removed later are
//! not reflected, and the hotspots found stay alive as long as the scene.
class CDravelPanoramaScene : public CDravelScene
{
public:
	explicit CDravelPanoramaScene(irr::scene::ISceneManager* sceneManager);
	~CDravelPanoramaScene() override;

	irr::s32 getSceneType() const override { return 1; }
	//! Empties the scene manager and builds a new cube of six faces, 100 units wide,
	//! whose faces are seen from inside.
	void createDefaultContent() override;
	//! Writes the name record, the stored values, the panorama texture and the node tree.
	void writePayload(CDravelSerializer* writer) override;
	//! Reads the name record and the scene's sub-records; importOnly has no effect here.
	void readPayload(CDravelDeserializer* reader, bool importOnly) override;

	//! The first mesh node of the scene, found after its node tree was read; may be null.
	irr::scene::ISceneNode* getCubeNode() const { return CubeNode; }
	//! Every hotspot node of the scene in the order of the search by type, found after
	//! its node tree was read.
	const std::vector<CRef<CDravelHotspotNode>>& getHotspots() const { return Hotspots; }
	irr::video::ITexture* getPanoramaTexture() const { return PanoramaTexture; }
	void setPanoramaTexture(irr::video::ITexture* texture);

	//! Values the document stores with a panorama (records 1002 and 1005); the player
	//! keeps and writes them back without acting on them.
	irr::s32 R1 = 32;
	irr::s32 R2 = 32;
	irr::s32 S1 = 1;
	irr::s32 S2 = 100;
	bool S3 = true;

private:
	void findCubeNode();
	void findHotspots();
	void setCubeNode(irr::scene::ISceneNode* node);

	irr::scene::ISceneNode* CubeNode;
	irr::video::ITexture* PanoramaTexture;
	std::vector<CRef<CDravelHotspotNode>> Hotspots;
};
