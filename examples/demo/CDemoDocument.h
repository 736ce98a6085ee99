#pragma once

#include <irrlicht.h>
#include <string>

class CDravelDocument;
class CDravel3DScene;
class CDravel2DOverlayNode;

//! Builds the demo document with the program's own writer: a caption and a start scene, a
//! walled courtyard under a sky box with a light-mapped floor and textured blocks. In it a
//! lit block spins under a glowing billboard and a light, another circles it, and a
//! skinned character walks a path around them. The visitor walks the courtyard with a
//! first-person camera that stands on the floor and stops at walls and blocks.
//!
//! The courtyard answers its visitor: a click on a block turns it, a click on the spinner
//! hides it, both with a click sound and counted in an overlay ("Clicks: $clicks$"); the
//! lamp's timer brings the spinner back and blinks the glow every three seconds; walking
//! up to the pedestal shows a message; Tab goes to a second scene, a gallery of turning
//! blocks, and back. Textures, the click sound and the character's mesh are generated
//! here and stored in the document's archive.
class CDemoDocument
{
public:
	CDemoDocument();
	~CDemoDocument();

	//! Builds the document and writes it to the path. False when it cannot be written.
	bool write(const std::string& path);

private:
	void buildStartScene(CDravel3DScene* scene);
	void addSkyBox(irr::scene::ISceneManager* smgr);
	void addFloor(irr::scene::ISceneManager* smgr);
	void addBlocks(irr::scene::ISceneManager* smgr);
	void addWalls(irr::scene::ISceneManager* smgr);
	void addMovers(irr::scene::ISceneManager* smgr);
	void addWalker(irr::scene::ISceneManager* smgr);
	void addCamera(irr::scene::ISceneManager* smgr);
	//! The click counter, the help line and the message near the pedestal.
	void addOverlays(irr::scene::ISceneManager* smgr);
	//! The behaviours and action lists of the courtyard (after its nodes exist).
	void addInteraction(irr::scene::ISceneManager* smgr);
	//! The second scene, reached and left with Tab.
	void buildGallery(CDravel3DScene* scene);
	//! An overlay with a line of text at a fraction placement (left, top, right, bottom).
	CDravel2DOverlayNode* addTextOverlay(irr::scene::ISceneManager* smgr, irr::s32 id,
	                                     const irr::core::rectf& placement, const char* text,
	                                     const char* font);

	//! The character: a body and head on a root joint, arms and legs on joints of their
	//! own that swing through the named range "Walk". One reference for the caller.
	irr::scene::ISkinnedMesh* createWalkerMesh(irr::scene::ISceneManager* smgr);
	//! Stores the skinned mesh in the document's archive under the name.
	void addSkinnedMeshFile(const char* name, irr::scene::ISkinnedMesh* mesh);

	//! Makes a texture from the image, registers it under the name and stores the
	//! image as a PNG file of that name in the document's archive.
	irr::video::ITexture* addTexture(const char* name, irr::video::IImage* image);
	irr::video::IImage* createChecker(irr::u32 size, irr::video::SColor a, irr::video::SColor b);
	irr::video::IImage* createGlow(irr::u32 size);
	//! A round glow fading to black at the rim, for additive blending.
	irr::video::IImage* createOrb(irr::u32 size);
	irr::video::IImage* createSkyFace(irr::u32 size, irr::video::SColor top,
	                                  irr::video::SColor bottom);

	irr::IrrlichtDevice* Device;
	CDravelDocument* Document;
};
