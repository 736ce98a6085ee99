#pragma once

#include "engine/CRef.h"
#include "format/IDravelSerializationSupport.h"

#include <irrlicht.h>

//! A clickable image of a panorama (type code hspt): the image is drawn on the screen,
//! centred on where the node's position shows, at a size given in viewport pixels.
//!
//! Clicks are not the node's own business: an on-click behaviour attached to it tests the
//! click against the rectangle from the screen position to the screen position plus the
//! node's width and height. The node keeps a caption and three click settings (open a
//! website, run a script, go to a scene) only to show them as properties and to write
//! them back; nothing performs them.
class CDravelHotspotNode : public irr::scene::ISceneNode, public IDravelSerializationSupport
{
public:
	//! The screen position of a hotspot that is not in front of the camera.
	static const irr::core::position2di OffScreen;

	//! The collision manager is the scene manager's; it is kept for the node's lifetime.
	CDravelHotspotNode(void* editorHook, irr::scene::ISceneNode* parent,
	                   irr::scene::ISceneManager* mgr, irr::s32 id,
	                   irr::scene::ISceneCollisionManager* collision,
	                   const irr::core::vector3df& position = irr::core::vector3df(0, 0, 0));

	//! The node's absolute position projected to screen pixels through the camera (the
	//! active camera when none is given); OffScreen without a camera or behind it.
	irr::core::position2di getScreenPosition(irr::scene::ICameraSceneNode* camera = 0) const;
	//! Width and height of the image on the screen, in viewport pixels.
	irr::core::dimension2di getSize() const { return irr::core::dimension2di(Width, Height); }
	void setSize(irr::s32 width, irr::s32 height)
	{
		Width = width;
		Height = height;
	}

	irr::video::ITexture* getImage() const { return Image.get(); }
	//! Releases the previous image and takes the new one (null allowed).
	void setImage(irr::video::ITexture* texture) { Image.reset(texture); }
	const irr::core::stringc& getCaption() const { return Caption; }
	void setCaption(const irr::core::stringc& caption) { Caption = caption; }
	irr::scene::ISceneCollisionManager* getCollisionManager() const { return Collision.get(); }

	//! Values the document stores with a hotspot; written back unchanged.
	irr::core::vector2df Pair;
	irr::s32 Word;
	irr::core::stringc StoredText;
	bool StoredFlag;

	//! Click settings, shown as properties and written back, performed nowhere.
	bool OpenWebsite;
	irr::core::stringc Website;
	irr::core::stringc WebsiteTarget;
	bool ExecuteScript;
	irr::core::stringc Script;
	bool GoToScene;
	irr::core::stringc SceneName;

	//! Registers in the transparent pass while visible, then lets the children register.
	void OnRegisterSceneNode() override;
	//! Draws the image centred on the screen position, scaled from the viewport to the
	//! screen, with its alpha channel.
	void render() override;
	const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return Box; }
	void setBoundingBox(const irr::core::aabbox3df& box) { Box = box; }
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
	void writeData(CDravelSerializer* writer) const;
	//! Reads the hotspot data record, which ends at end, with its nested click settings.
	void readData(CDravelDeserializer* reader, long end);
	void readClickSetting(CDravelDeserializer* reader, irr::u16 tag);
	//! The factors from viewport pixels to screen pixels, as numerator and denominator
	//! per axis; 1 for a viewport without area.
	void getScreenScale(irr::core::dimension2di& numerator,
	                    irr::core::dimension2di& denominator) const;

	irr::core::aabbox3df Box;
	irr::s32 Width;
	irr::s32 Height;
	CRef<irr::scene::ISceneCollisionManager> Collision;
	irr::core::stringc Caption;
	CRef<irr::video::ITexture> Image;
};
