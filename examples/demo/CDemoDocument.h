#pragma once

#include <irrlicht.h>
#include <string>

class CDravelDocument;
class CDravel3DScene;

//! Builds the demo document with the program's own writer: a caption, a start scene
//! with a sky box, a light-mapped floor and textured blocks seen through an active
//! camera, all textures generated here and stored in the document's archive.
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
	void addCamera(irr::scene::ISceneManager* smgr);

	//! Makes a texture from the image, registers it under the name and stores the
	//! image as a PNG file of that name in the document's archive.
	irr::video::ITexture* addTexture(const char* name, irr::video::IImage* image);
	irr::video::IImage* createChecker(irr::u32 size, irr::video::SColor a, irr::video::SColor b);
	irr::video::IImage* createGlow(irr::u32 size);
	irr::video::IImage* createSkyFace(irr::u32 size, irr::video::SColor top,
	                                  irr::video::SColor bottom);

	irr::IrrlichtDevice* Device;
	CDravelDocument* Document;
};
