#pragma once

#include "CScriptNodeHandles.h"
#include "services/IScriptEngine.h"

#include <irrlicht.h>

namespace irr
{
namespace sound
{
class ISoundEngine;
}

//! The script engine of the player: one virtual machine of our Squirrel library with the
//! standard libraries, the `vector3d` class and the native functions of the script API.
//! Every script print, compiler error and run-time error becomes one information line of
//! the device's logger.
//!
//! Natives registered here are called through a small wrapper that records the virtual
//! machine of the call, so the push helpers push onto the machine that made the call
//! (also when a script calls a native from a thread of its own).
class CSquirrelScriptEngine : public IScriptEngine
{
public:
	//! The device is not held; the sound engine (may be null) is. With registerLibraries
	//! or registerApi set, the standard libraries are registered; with registerApi the
	//! `vector3d` class and the engine's own script API are defined as well.
	CSquirrelScriptEngine(IrrlichtDevice* device, sound::ISoundEngine* soundEngine,
	                      bool registerLibraries, bool registerApi);
	~CSquirrelScriptEngine() override;
	CSquirrelScriptEngine(const CSquirrelScriptEngine&) = delete;
	CSquirrelScriptEngine& operator=(const CSquirrelScriptEngine&) = delete;

	void setSceneManager(scene::ISceneManager* sceneManager) override;
	scene::ISceneManager* getSceneManager() override;
	IrrlichtDevice* getDevice() override { return Device; }
	bool compileCode(const c8* code, const c8* sourceName) override;
	bool executeCode(const c8* code) override;
	bool executeFile(io::IReadFile* file) override;
	bool executeFile(const io::path& fileName) override;
	bool callFunction(const c8* name) override;
	void registerFunction(TsqNativeFn function, const c8* name) override;
	io::IAttributes* getCallArguments(TsqVM* vm) override;
	s32 pushVector3d(f32 x, f32 y, f32 z) override;
	void pushInt(s32 value) override;
	void pushBool(bool value) override;
	void pushString(const c8* text) override;
	void pushFloat(f32 value) override;
	void pushUserPointer(void* pointer) override;
	bool callFunctionWithInt(const c8* name, s32 value) override;
	void registerFunction(TsqNativeFn function, const c8* name, s32 parameterCount,
	                      const c8* typeMask) override;

	//! A new engine as the player and the services object create it (the signature of
	//! ScriptEngineFactory).
	static IScriptEngine* create(IrrlichtDevice* device, sound::ISoundEngine* soundEngine,
	                             bool registerLibraries, bool registerApi);

	// --- for the native functions of the script API ----------------------------------

	//! The script engine that owns a virtual machine (also a thread a script created);
	//! null for a machine of no script engine.
	static CSquirrelScriptEngine* getEngine(TsqVM* vm);

	//! The sound engine given at construction (may be null).
	sound::ISoundEngine* getSoundEngine() const { return SoundEngine; }
	//! The main virtual machine.
	TsqVM* getVM() const { return VM; }

	//! Node handles of this engine's scripts.
	scene::CScriptNodeHandles& getNodeHandles() { return NodeHandles; }
	//! The node that call argument `index` names when it is a handle of a node in the
	//! current scene manager's tree; null for anything else (other types, removed
	//! nodes, nodes of other scenes, indexes out of range).
	scene::ISceneNode* getNodeArgument(io::IAttributes* arguments, s32 index);
	//! Pushes the handle of a node, or null for a null node.
	void pushNode(scene::ISceneNode* node);
	//! Pushes null.
	void pushNull();

	//! Writes one information line to the device's logger (no line without a device).
	void log(const c8* text) const;
	//! The same with a second part, shown as "text: hint".
	void log(const c8* text, const c8* hint) const;

private:
	//! Compiles and runs a text; the shared part of executeCode and executeFile.
	bool run(const c8* code, u32 length, const c8* sourceName);
	bool callByName(const c8* name, bool withInt, s32 value);
	//! Hands a message to the run-time error handler, which logs its report.
	void reportError(const c8* message);
	void defineVector3d();
	//! The machine the push helpers push onto: the one of the running native call.
	TsqVM* getPushVM() const { return CallVM ? CallVM : VM; }

	static void printFunction(TsqVM* vm, const c8* format, ...);
	//! Logs one printed line; a call stack report keeps its innermost frames and counts the
	//! rest in one line.
	void logPrinted(const c8* text);
	static int32_t callNative(TsqVM* vm);

	IrrlichtDevice* Device;
	sound::ISoundEngine* SoundEngine;
	scene::ISceneManager* SceneManager;
	TsqVM* VM;
	//! The virtual machine of the native call running now (null outside native calls).
	TsqVM* CallVM;
	bool Quiet;
	//! Frame lines of the call stack report being printed, and how many were left out.
	u32 ReportFrames;
	u32 ReportFramesLeftOut;
	scene::CScriptNodeHandles NodeHandles;
};

} // end namespace irr
