#pragma once

#include <irrlicht.h>

#include <cstdint>

// The virtual machine and native function types of our Squirrel library (tsq.h), repeated
// here so that this layer does not depend on the library. The declarations are identical.
extern "C"
{
	typedef struct TsqVM TsqVM;
	typedef int32_t (*TsqNativeFn)(TsqVM* v);
}

namespace irr
{
namespace sound
{
class ISoundEngine;
}

//! The script engine as the player drives it: one virtual machine that runs the
//! document's start script, calls the handlers scripts register by name and addresses
//! the scene manager of the current scene. Native functions receive the virtual machine
//! and return the number of values they pushed (0 or 1).
class IScriptEngine : public virtual IReferenceCounted
{
public:
	//! Makes the given scene manager the one scripts work on; holds a reference to it
	//! and releases the previous one.
	virtual void setSceneManager(scene::ISceneManager* sceneManager) = 0;
	//! The scene manager set last, or the device's own one when none was set.
	virtual scene::ISceneManager* getSceneManager() = 0;
	//! The engine device (not held by the script engine).
	virtual IrrlichtDevice* getDevice() = 0;
	//! Compiles a text under the given source name without running it; reports errors
	//! through the log. Always false.
	virtual bool compileCode(const c8* code, const c8* sourceName) = 0;
	//! Compiles and runs a zero-terminated source text. False on a compilation or run-time
	//! error (which the engine reports through the log itself).
	virtual bool executeCode(const c8* code) = 0;
	//! Reads the whole open file and runs it under the file's name; null gives false.
	virtual bool executeFile(io::IReadFile* file) = 0;
	//! Opens the file through the device's file system (archives included) and runs it.
	virtual bool executeFile(const io::path& fileName) = 0;
	//! Calls the global function of that name with no arguments; its result is discarded.
	virtual bool callFunction(const c8* name) = 0;
	//! Registers a native function in the root table without a parameter check.
	virtual void registerFunction(TsqNativeFn function, const c8* name) = 0;
	//! The values of the current native call as unnamed attributes (index 0 is the first
	//! argument after `this`); a new list the caller drops, or null when the call has no
	//! stack values.
	virtual io::IAttributes* getCallArguments(TsqVM* vm) = 0;
	//! Pushes a new `vector3d` instance; the result of the construction call.
	virtual s32 pushVector3d(f32 x, f32 y, f32 z) = 0;
	virtual void pushInt(s32 value) = 0;
	virtual void pushBool(bool value) = 0;
	virtual void pushString(const c8* text) = 0;
	virtual void pushFloat(f32 value) = 0;
	virtual void pushUserPointer(void* pointer) = 0;
	//! Calls the global function of that name with one integer argument.
	virtual bool callFunctionWithInt(const c8* name, s32 value) = 0;
	//! Registers a native function in the root table; a count other than 0 installs the
	//! language's parameter check with that count (`this` included) and type mask.
	virtual void registerFunction(TsqNativeFn function, const c8* name, s32 parameterCount,
	                              const c8* typeMask) = 0;
};

//! Creates a script engine (a reference for the caller, or null) over a device and a sound
//! engine (may be null).
typedef IScriptEngine* (*ScriptEngineFactory)(IrrlichtDevice* device,
                                              sound::ISoundEngine* soundEngine,
                                              bool registerLibraries, bool registerApi);

//! The script engine factory of the program: objects below the script host (the services
//! object) create script engines through it. Null until the program that links the
//! script host sets it at start-up.
inline ScriptEngineFactory& scriptEngineFactory()
{
	static ScriptEngineFactory factory = 0;
	return factory;
}

} // end namespace irr
