#pragma once

#include <irrlicht.h>

//! Registers the program's node and behaviour factories with a scene manager (the
//! device's, at start-up). Scene managers a document creates later share them.
class CDravelFactories
{
public:
	static void registerWith(irr::scene::ISceneManager* sceneManager);
};
