#pragma once

#include <irrlicht.h>

class CDravelSerializer;
class CDravelDeserializer;

//! One scene of a document: its own scene manager (node tree, active camera, ambient
//! light, selectors) and a name to switch to it by.
class CDravelScene : public virtual irr::IReferenceCounted
{
public:
	//! Grabs the scene manager when not null.
	explicit CDravelScene(irr::scene::ISceneManager* sceneManager);
	~CDravelScene() override;

	//! 0 for a 3D scene (also the base's answer), 1 for a panorama scene.
	virtual irr::s32 getSceneType() const { return 0; }
	//! Empties the scene manager.
	virtual void createDefaultContent();
	//! Writes the scene's sub-records (the writer side; the player never calls it).
	virtual void writePayload(CDravelSerializer* writer);
	//! Reads the name record (tag 26) when it comes first; otherwise pushes the tag back.
	virtual void readPayload(CDravelDeserializer* reader, bool importOnly);

	const irr::core::stringc& getName() const { return Name; }
	void setName(const irr::core::stringc& name) { Name = name; }
	irr::scene::ISceneManager* getSceneManager() const { return SceneManager; }

	//! The scene manager's shadow colour, which holds the background; 0 without one.
	irr::video::SColor getBackgroundColor() const;
	void setBackgroundColor(irr::video::SColor color);
	//! First `dcam` node whose active flag is set, or null.
	irr::scene::ICameraSceneNode* findActiveCamera() const;
	//! Builds the scene's collision world from its collision mesh nodes; caller owns it.
	irr::scene::IMetaTriangleSelector* createCollisionSelector(bool assignToNodes);

protected:
	void writeNameRecord(CDravelSerializer* writer);
	//! A plain selector for small meshes, an octree selector for larger ones.
	irr::scene::ITriangleSelector* createMeshSelector(irr::scene::IMesh* mesh,
	                                                  irr::scene::ISceneNode* node) const;

	irr::core::stringc Name;
	irr::scene::ISceneManager* SceneManager;
};
