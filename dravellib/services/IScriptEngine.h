#pragma once

#include <irrlicht.h>

namespace irr
{

//! The script engine as the player drives it: one virtual machine that runs the
//! document's start script, calls the handlers scripts register by name and addresses
//! the scene manager of the current scene.
class IScriptEngine : public virtual IReferenceCounted
{
public:
	//! Makes the given scene manager the one scripts work on; holds a reference to it
	//! and releases the previous one.
	virtual void setSceneManager(scene::ISceneManager* sceneManager) = 0;
	//! The scene manager set last, or the device's own one when none was set.
	virtual scene::ISceneManager* getSceneManager() = 0;
	//! Compiles and runs a zero-terminated source text. False on a compilation or run-time
	//! error (which the engine reports through the log itself).
	virtual bool executeCode(const c8* code) = 0;
	//! Calls the global function of that name with no arguments; its result is discarded.
	virtual bool callFunction(const c8* name) = 0;
	//! Calls the global function of that name with one integer argument.
	virtual bool callFunctionWithInt(const c8* name, s32 value) = 0;
};

} // end namespace irr
