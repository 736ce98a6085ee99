#pragma once

#include <irrlicht.h>
#include <string>

class CDravelDocument;
class CDravel3DScene;

//! Builds the sound garden with the program's own writer: a tiled lawn with a fountain in
//! the middle that splashes without pause, and a tree with a bird circling above it that
//! sings now and then. The fountain carries a looping positional sound, the bird a sound
//! at random intervals that flies with it. The visitor walks with a first-person camera and
//! hears the fountain grow louder on the way to it, and the bird from the side it is on.
//! Both sounds are generated here and stored in the document's archive.
class CSoundDocument
{
public:
	CSoundDocument();
	~CSoundDocument();

	//! Builds the document and writes it to the path. False when it cannot be written.
	bool write(const std::string& path);

	//! Where the fountain's sound comes from, and the visitor's first place and target.
	static const irr::core::vector3df FountainSound;
	static const irr::core::vector3df CameraPosition;
	static const irr::core::vector3df CameraTarget;

private:
	void buildGarden(CDravel3DScene* scene);
	void addLawn(irr::scene::ISceneManager* smgr);
	void addFountain(irr::scene::ISceneManager* smgr);
	void addTreeAndBird(irr::scene::ISceneManager* smgr);
	void addCamera(irr::scene::ISceneManager* smgr);
	void addOverlays(irr::scene::ISceneManager* smgr);
	//! A mesh node at the position showing the mesh (the node keeps its own copy).
	irr::scene::ISceneNode* addSolid(irr::scene::ISceneManager* smgr,
	                                 irr::scene::ISceneNode* parent, irr::s32 id, const char* name,
	                                 irr::scene::IMesh* mesh, const irr::core::vector3df& position,
	                                 bool collision);
	//! A text overlay at a fraction placement (left, top, right, bottom).
	void addTextOverlay(irr::scene::ISceneManager* smgr, irr::s32 id, const char* name,
	                    const irr::core::rectf& placement, const char* text, const char* font);

	irr::IrrlichtDevice* Device;
	CDravelDocument* Document;
};
