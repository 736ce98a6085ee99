#pragma once

#include <irrlicht.h>

#include "engine/CRef.h"
#include "format/SPlayerTrailer.h"
#include "runtime/CSceneStarter.h"
#include "runtime/CScriptHandlers.h"
#include "runtime/CVariableStore.h"
#include "services/IScriptEngine.h"
#include "services/ITNControlInterface.h"
#include "services/StagehandServices.h"
#include "sound/ISoundEngine.h"

class CDocumentFile;
class CDravelDocument;
class CDravelScene;
class CPlayerWindow;
class IPlayerPlatform;
namespace irr
{
class IScriptEngine;
namespace sound
{
class ISoundEngine;
}
namespace stagehand
{
class StagehandServices;
}
} // namespace irr

//! The player application: reads the trailer of its own executable, creates the device
//! and window, loads the document carried in the executable, starts its start scene and
//! runs the paced frame loop. Receives the window's input and the engine's log messages,
//! and is the control interface through which the document drives it.
class CPlayer : public irr::IEventReceiver, public ITNControlInterface
{
public:
	//! Names of the script functions scripts register as event handlers.
	typedef CScriptHandlers::E_SCRIPT_HANDLER E_SCRIPT_HANDLER;
	static const E_SCRIPT_HANDLER ESH_KEY_DOWN = CScriptHandlers::ESH_KEY_DOWN;
	static const E_SCRIPT_HANDLER ESH_KEY_UP = CScriptHandlers::ESH_KEY_UP;
	static const E_SCRIPT_HANDLER ESH_MOUSE_DOWN = CScriptHandlers::ESH_MOUSE_DOWN;
	static const E_SCRIPT_HANDLER ESH_MOUSE_UP = CScriptHandlers::ESH_MOUSE_UP;
	static const E_SCRIPT_HANDLER ESH_FRAME = CScriptHandlers::ESH_FRAME;
	static const E_SCRIPT_HANDLER ESH_COUNT = CScriptHandlers::ESH_COUNT;

	//! What one pass of the frame loop did.
	enum E_LOOP_PASS
	{
		//! The window is inactive: nothing drawn, the loop sleeps 100 ms.
		ELP_IDLE = 0,
		//! The window is inactive and no frame has been drawn yet: the current scene was
		//! drawn once without calling the frame function, so that a window that never
		//! becomes active still shows the start scene instead of the loading screen.
		ELP_FIRST_FRAME,
		//! Less than the frame interval since the last frame: the loop sleeps 1 ms.
		ELP_THROTTLED,
		//! One frame was drawn.
		ELP_DREW
	};

	//! Shortest time between two drawn frames, in milliseconds.
	static const irr::u32 FrameInterval = 16;

	//! Starts the whole player. scriptFile (may be null) replaces the document's script.
	//! platform (may be null for the real one) must outlive the player. documentFile
	//! (may be null) is played when the executable carries no document of its own: its
	//! trailer takes the place of the executable's.
	CPlayer(bool debug, bool windowed, const irr::c8* scriptFile, IPlayerPlatform* platform = 0,
	        const CDocumentFile* documentFile = 0);
	~CPlayer() override;

	//! The frame loop; returns when the device stops running.
	void run();
	//! One pass of the frame loop at the timer's current time, without sleeping: keeps
	//! the sound engine's streams filled and draws a frame when the window is active and
	//! the frame interval has passed, or when nothing has been drawn yet.
	//! lastFrameTime is the time of the last drawn frame and is updated when one is drawn.
	E_LOOP_PASS runPass(irr::u32& lastFrameTime, bool windowActive);
	//! Draws one frame: scene, frame function (unless withFrameFunction is false), GUI,
	//! present, listener, pending camera.
	void drawFrame(bool withFrameFunction = true);

	// --- input and log messages ------------------------------------------------------
	bool OnEvent(const irr::SEvent& event) override;

	// --- control interface -----------------------------------------------------------
	void switchToScene(const irr::c8* sceneName) override;
	void setActiveCamera(irr::scene::ICameraSceneNode* camera) override;
	ITNVariable* getVariable(const irr::c8* name, bool createIfNotExist) override;

	//! Makes the scene current: its first start builds its collision world and camera,
	//! a later start keeps all its state.
	void startScene(CDravelScene* scene);
	//! Appends a line to the debug console (at most 31 lines) and shows it. Does nothing
	//! without the debug flag. With it, the line is also written to standard error
	//! (UTF-8), and lines printed before the console exists (the engine's start-up log,
	//! the loader's messages) are kept and shown when it is created.
	void printToConsole(const wchar_t* text);

	// --- what the script API and tests read ---------------------------------------
	//! The one player of the process, or null.
	static CPlayer* getPlayer() { return Instance; }

	irr::IrrlichtDevice* getDevice() const { return Device.get(); }
	const SPlayerTrailer& getTrailer() const { return Trailer; }
	//! The parameters of the device that was created (or of the last attempt).
	const irr::SIrrlichtCreationParameters& getCreationParameters() const
	{
		return CreationParameters;
	}
	CDravelDocument* getDocument() const { return Document; }
	irr::IScriptEngine* getScriptEngine() const { return ScriptEngine.get(); }
	irr::sound::ISoundEngine* getSoundEngine() const { return SoundEngine.get(); }
	irr::stagehand::StagehandServices* getServices() const { return Services.get(); }
	irr::gui::IGUIListBox* getDebugConsole() const { return DebugConsole; }
	irr::scene::ISceneManager* getCurrentSceneManager() const
	{
		return Scenes.getCurrentSceneManager();
	}
	irr::scene::ITriangleSelector* getCurrentWorldSelector() const
	{
		return Scenes.getCurrentWorldSelector();
	}
	//! The running state of the current scene (behaviour registry, first draw), or null.
	CBehaviourSceneHost* getCurrentSceneHost() const { return Scenes.getCurrentHost(); }
	irr::scene::ICameraSceneNode* getPendingCamera() const { return PendingCamera; }
	//! The caption last given to the window.
	const irr::core::stringw& getWindowCaption() const { return WindowCaption; }
	//! The player's own handle on the X window; null without a device.
	CPlayerWindow* getPlayerWindow() const { return PlayerWindow; }
	bool isDebug() const { return Debug; }
	bool isInFrameCallback() const { return InFrameCallback; }
	irr::u32 getVariableCount() const { return Variables.getCount(); }

	bool getCloseOnEscape() const { return CloseOnEscape; }
	//! Turns closing on Escape on or off and recomputes the window caption.
	void setCloseOnEscape(bool closeOnEscape);

	//! Registers the script function called for an event; empty or null unregisters.
	void setScriptHandler(E_SCRIPT_HANDLER handler, const irr::c8* functionName);
	const irr::core::stringc& getScriptHandler(E_SCRIPT_HANDLER handler) const;

private:
	//! One scene that has been started at least once.
	typedef CSceneStarter::SInitializedSceneData SInitializedSceneData;

	// start-up
	void readTrailer(const CDocumentFile* documentFile);
	void reportNoWindow() const;
	bool createDeviceWithFallback();
	irr::IrrlichtDevice* attemptDevice();
	irr::SIrrlichtCreationParameters makeCreationParameters() const;
	void drawLoadingScreen();
	void updateWindowCaption(bool loading);
	void loadDocumentFromExecutable();
	void reportLoadResult(irr::s32 result);
	void createDebugConsole();
	void addConsoleItem(const wchar_t* text);
	void registerScriptFunctions();
	void replaceScriptFromFile(const irr::c8* scriptFile);
	void runDocumentScript();

	// scenes
	void assignWorldSelector(irr::scene::ISceneNode* node, irr::scene::ITriangleSelector* selector);

	// frame
	irr::video::SColor getClearColor() const;
	void updateSoundListener();
	void activatePendingCamera();

	static CPlayer* Instance;

	IPlayerPlatform* Platform;
	IPlayerPlatform* OwnPlatform;

	CRef<irr::IrrlichtDevice> Device;
	SPlayerTrailer Trailer;
	CRef<irr::io::IReadFile> ExecutableFile;
	CDravelDocument* Document;
	CRef<irr::IScriptEngine> ScriptEngine;
	CRef<irr::sound::ISoundEngine> SoundEngine;
	CRef<irr::stagehand::StagehandServices> Services;
	irr::gui::IGUIListBox* DebugConsole;
	//! Lines printed with the debug flag before the console existed (the last 31).
	irr::core::array<irr::core::stringw> EarlyConsoleLines;
	bool CloseOnEscape;
	bool Debug;
	bool Windowed;
	bool InFrameCallback;
	//! Current scene manager and world selector, one record per scene started.
	CSceneStarter Scenes;
	irr::scene::ICameraSceneNode* PendingCamera;
	CVariableStore Variables;
	CScriptHandlers ScriptHandlers;

	irr::SIrrlichtCreationParameters CreationParameters;
	irr::core::stringw WindowCaption;
	CPlayerWindow* PlayerWindow;
	bool FrameDrawn;
	//! The document comes from a file named on the command line, not the executable.
	bool PlaysDocumentFile;
};
