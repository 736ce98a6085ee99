#pragma once

#include <irrlicht.h>
#include <string>

class CDravelDocument;
class CDravel3DScene;
class CDravel2DOverlayNode;
class CTNActionHandler;

//! Builds the arena document with the program's own writer: a walled yard with two
//! fighters, red and blue, that stand their ground and shoot bullets at each other. Each
//! hit is counted in the fighter's own overlay; a fighter that falls disappears and the
//! message in the middle names the winner. The visitor walks among them with a
//! first-person camera that is itself a game character (the player's), and shoots where
//! it looks with F or the right mouse button.
class CArenaDocument
{
public:
	CArenaDocument();
	~CArenaDocument();

	//! Builds the document and writes it to the path. False when it cannot be written.
	bool write(const std::string& path);

	//! Node ids that tests and actions name.
	static const irr::s32 RedId = 20;
	static const irr::s32 BlueId = 21;
	static const irr::s32 RedBulletId = 30;
	static const irr::s32 BlueBulletId = 31;
	static const irr::s32 PlayerBulletId = 32;
	static const irr::s32 CameraId = 40;
	static const irr::s32 RedCountId = 50;
	static const irr::s32 BlueCountId = 51;
	static const irr::s32 MessageId = 52;
	static const irr::s32 HelpId = 53;

private:
	void buildArena(CDravel3DScene* scene);
	void addFloor(irr::scene::ISceneManager* smgr);
	void addWalls(irr::scene::ISceneManager* smgr);
	//! The hidden nodes whose clones fly as bullets.
	void addBulletModels(irr::scene::ISceneManager* smgr);
	//! A fighter: a body with a visor on its front (+Z), a game character that stands
	//! still, attacks the other colour's tag with bullets of its colour, counts the hits
	//! it takes, and when it falls vanishes and shows the defeat message.
	void addFighter(irr::scene::ISceneManager* smgr, irr::s32 id, const char* name,
	                const irr::core::vector3df& position, irr::video::SColor colour,
	                const char* tag, const char* enemyTag, irr::s32 bulletId, irr::s32 damage,
	                irr::s32 countId, const char* defeat);
	void addCamera(irr::scene::ISceneManager* smgr);
	void addOverlays(irr::scene::ISceneManager* smgr);
	CDravel2DOverlayNode* addTextOverlay(irr::scene::ISceneManager* smgr, irr::s32 id,
	                                     const irr::core::rectf& placement, const char* text,
	                                     const char* font);

	//! Makes a texture from the image, registers it under the name and stores the image as
	//! a PNG file of that name in the document's archive.
	irr::video::ITexture* addTexture(const char* name, irr::video::IImage* image);
	irr::video::IImage* createChecker(irr::u32 size, irr::video::SColor a, irr::video::SColor b);

	irr::IrrlichtDevice* Device;
	CDravelDocument* Document;
};
