#pragma once

#include <irrlicht.h>

//! The engine device of one test: the null driver by default, so no display is needed,
//! with the program's node and behaviour factories registered as the player registers
//! them. Other drivers open a window (under Xvfb in the test run).
class CTestDevice
{
public:
	explicit CTestDevice(
	    irr::video::E_DRIVER_TYPE type = irr::video::EDT_NULL,
	    irr::core::dimension2d<irr::u32> size = irr::core::dimension2d<irr::u32>(800, 600),
	    irr::ELOG_LEVEL logging = irr::ELL_NONE);
	~CTestDevice();
	CTestDevice(const CTestDevice&) = delete;
	CTestDevice& operator=(const CTestDevice&) = delete;

	irr::IrrlichtDevice* get() const { return Device; }
	irr::IrrlichtDevice* operator->() const { return Device; }
	irr::scene::ISceneManager* smgr() const { return Device->getSceneManager(); }
	irr::video::IVideoDriver* driver() const { return Device->getVideoDriver(); }

	//! One null device shared by every test of a binary that needs no device of its own.
	static irr::IrrlichtDevice* shared();

private:
	irr::IrrlichtDevice* Device;
};
