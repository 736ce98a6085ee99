#pragma once

#include <irrlicht.h>
#include <string>

class CDravelDocument;
class CDravelPanoramaScene;

//! Builds the panorama example with the program's own writer: two panorama scenes, a
//! garden under a blue sky and a tower terrace at dusk. The visitor stands in the middle
//! of each and looks around by dragging with the left mouse button. In front of the
//! visitor a round sign (a hotspot) leads to the other scene when clicked.
//!
//! The six faces of each cube carry generated pictures (sky and ground gradients, and a
//! row of dots near the horizon counting the faces, so that the visitor can tell where
//! they look); the pictures and the signs are stored in the document's archive.
class CPanoramaDocument
{
public:
	CPanoramaDocument();
	~CPanoramaDocument();

	//! Builds the document and writes it to the path. False when it cannot be written.
	bool write(const std::string& path);

	//! What a scene looks like: the colours of its sky and ground and of its sign.
	struct SLook
	{
		const char* Name;
		irr::video::SColor SkyTop, SkyHorizon, GroundHorizon, GroundBottom, Dots;
		irr::video::SColor SignFill;
		//! The sign's arrow points right when true, left otherwise.
		bool ArrowRight;
	};

private:
	//! A panorama scene named after the look, with its cube, camera, help line and a sign
	//! at the position that switches to the named scene.
	void buildScene(const SLook& look, const irr::core::vector3df& signPosition,
	                const char* signCaption, const char* nextScene);
	void paintCube(CDravelPanoramaScene* scene, const SLook& look);
	void addCamera(irr::scene::ISceneManager* smgr);
	void addSign(irr::scene::ISceneManager* smgr, const SLook& look,
	             const irr::core::vector3df& position, const char* caption, const char* next);
	void addHelp(irr::scene::ISceneManager* smgr, const char* text);

	//! Makes a texture from the image, registers it under the name and stores the image
	//! as a PNG file of that name in the document's archive.
	irr::video::ITexture* addTexture(const std::string& name, irr::video::IImage* image);
	//! A side face: sky above the horizon (the middle row), ground below it, and as many
	//! dots just below the horizon as the face's number.
	irr::video::IImage* createSideFace(const SLook& look, irr::u32 number);
	irr::video::IImage* createPlainFace(irr::video::SColor colour);
	//! A round sign with a white rim and an arrow, transparent around the disc.
	irr::video::IImage* createSign(const SLook& look);

	irr::IrrlichtDevice* Device;
	CDravelDocument* Document;
};
