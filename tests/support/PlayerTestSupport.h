#pragma once

#include "support/CTestDevice.h"

#include <irrlicht.h>

#include "CPlayer.h"
#include "IPlayerPlatform.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "format/CDravelSerializer.h"
#include "format/CPlayerTrailer.h"
#include "services/IScriptEngine.h"
#include "sound/ISoundEngine.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

typedef std::vector<irr::u8> Bytes;

//! A file in the test's temporary directory, removed when the object goes.
class TempFile
{
public:
	explicit TempFile(const std::string& name)
	    : Path(testing::TempDir() + "tenvara_player_" + std::to_string(getpid()) + "_" + name)
	{
	}
	~TempFile() { remove(Path.c_str()); }
	void write(const Bytes& bytes) const
	{
		FILE* f = fopen(Path.c_str(), "wb");
		ASSERT_TRUE(f != 0);
		if (!bytes.empty())
			fwrite(bytes.data(), 1, bytes.size(), f);
		fclose(f);
	}
	void write(const std::string& text) const { write(Bytes(text.begin(), text.end())); }
	const std::string Path;
};

//! A script engine that only records what the player asks of it. The player calls
//! scripts only through these five operations, so the record shows the routing.
class CRecordingScriptEngine : public irr::IScriptEngine
{
public:
	void setSceneManager(irr::scene::ISceneManager* sceneManager) override
	{
		SceneManager = sceneManager;
	}
	irr::scene::ISceneManager* getSceneManager() override { return SceneManager; }
	bool executeCode(const irr::c8* code) override
	{
		Calls.push_back(std::string("execute:") + code);
		return true;
	}
	bool callFunction(const irr::c8* name) override
	{
		Calls.push_back(std::string(name) + "()");
		if (OnCall)
			OnCall(name);
		return true;
	}
	bool callFunctionWithInt(const irr::c8* name, irr::s32 value) override
	{
		Calls.push_back(std::string(name) + "(" + std::to_string(value) + ")");
		return true;
	}

	// The rest of the interface is not used by the player's routing.
	irr::IrrlichtDevice* getDevice() override { return 0; }
	bool compileCode(const irr::c8*, const irr::c8*) override { return false; }
	bool executeFile(irr::io::IReadFile*) override { return false; }
	bool executeFile(const irr::io::path&) override { return false; }
	void registerFunction(TsqNativeFn, const irr::c8*) override {}
	irr::io::IAttributes* getCallArguments(TsqVM*) override { return 0; }
	irr::s32 pushVector3d(irr::f32, irr::f32, irr::f32) override { return 0; }
	void pushInt(irr::s32) override {}
	void pushBool(bool) override {}
	void pushString(const irr::c8*) override {}
	void pushFloat(irr::f32) override {}
	void pushUserPointer(void*) override {}
	void registerFunction(TsqNativeFn, const irr::c8*, irr::s32, const irr::c8*) override {}

	irr::scene::ISceneManager* SceneManager = 0;
	std::vector<std::string> Calls;
	//! Runs inside callFunction (the frame function), like a script would.
	std::function<void(const char*)> OnCall;
};

//! The player's surroundings for a test: the executable it reads its trailer from, which
//! driver types "exist" and what device stands in for them (the null device unless a
//! test needs pictures), and the script engine.
class CTestPlatform : public IPlayerPlatform
{
public:
	CTestPlatform()
	{
		Succeeds = [](irr::video::E_DRIVER_TYPE t) { return t == irr::video::EDT_OPENGL; };
	}
	~CTestPlatform()
	{
		if (Script)
			Script->drop();
		if (LoadingScreen)
			LoadingScreen->drop();
	}

	virtual irr::core::stringc getExecutablePath() { return ExecutablePath.c_str(); }
	virtual irr::IrrlichtDevice* createDevice(const irr::SIrrlichtCreationParameters& parameters)
	{
		Attempts.push_back(parameters);
		if (!Succeeds(parameters.DriverType))
			return 0;
		irr::SIrrlichtCreationParameters p = parameters;
		p.DriverType = StandIn;
		return irr::createDeviceEx(p);
	}
	virtual irr::sound::ISoundEngine* createSoundEngine()
	{
		// Called right after the loading caption is set: keep it for the caption test.
		if (CPlayer* player = CPlayer::getPlayer())
		{
			CaptionWhileLoading = player->getWindowCaption().c_str();
			if (KeepLoadingScreen)
				LoadingScreen = player->getDevice()->getVideoDriver()->createScreenShot();
		}
		return 0;
	}
	virtual irr::IScriptEngine* createScriptEngine(irr::IrrlichtDevice*, irr::sound::ISoundEngine*)
	{
		if (!WithScriptEngine)
			return 0;
		Script = new CRecordingScriptEngine();
		Script->grab();
		return Script;
	}

	std::string ExecutablePath;
	std::function<bool(irr::video::E_DRIVER_TYPE)> Succeeds;
	irr::video::E_DRIVER_TYPE StandIn = irr::video::EDT_NULL;
	std::vector<irr::SIrrlichtCreationParameters> Attempts;
	std::wstring CaptionWhileLoading;
	//! Keeps a picture of the loading screen (needs a driver that takes screenshots).
	bool KeepLoadingScreen = false;
	irr::video::IImage* LoadingScreen = 0;
	bool WithScriptEngine = false;
	CRecordingScriptEngine* Script = 0;
};

//! A published executable: some bytes standing for the player, the document, the trailer.
inline Bytes publishBytes(const Bytes& document, SPlayerTrailer trailer, size_t playerSize = 1000)
{
	Bytes out(playerSize, 0x90);
	trailer.Magic = CPlayerTrailer::MagicValue;
	trailer.DocumentOffset = (irr::u32)out.size();
	trailer.DocumentSize = (irr::u32)document.size();
	out.insert(out.end(), document.begin(), document.end());
	irr::u8 raw[CPlayerTrailer::ByteSize];
	CPlayerTrailer::encode(trailer, raw);
	out.insert(out.end(), raw, raw + sizeof(raw));
	return out;
}

inline SPlayerTrailer publishedTrailer()
{
	return CPlayerTrailer::makePublished(5);
}

//! Builds documents with the program's own writer on a headless device.
class CDocumentBuilder
{
public:
	CDocumentBuilder() : Device(TestDevice.get()) { Document = new CDravelDocument(Device, 0); }
	~CDocumentBuilder() { Document->drop(); }

	//! A new 3D scene appended to the document; the document holds it.
	CDravel3DScene* addScene(const char* name, irr::video::SColor background)
	{
		irr::scene::ISceneManager* smgr = Device->getSceneManager()->createNewSceneManager(false);
		CDravel3DScene* scene = new CDravel3DScene(smgr);
		smgr->drop();
		scene->setName(name);
		scene->setBackgroundColor(background);
		Document->addScene(scene);
		scene->drop();
		return scene;
	}

	void setCaption(const char* caption)
	{
		SDocumentSettings settings = Document->getSettings();
		settings.Caption = caption;
		Document->setSettings(settings);
	}

	//! The document's bytes; version replaces the header's version when given.
	Bytes save(const char* version = 0)
	{
		CDravelSerializer* writer = new CDravelSerializer();
		Document->save(writer);
		Bytes bytes = writer->getBytes();
		writer->drop();
		if (version)
			for (int i = 0; i < 4; ++i)
				bytes[4 + i] = (irr::u8)version[i];
		return bytes;
	}

	CTestDevice TestDevice;
	irr::IrrlichtDevice* Device;
	CDravelDocument* Document;
};

//! Stops the shared engine timer for deterministic frames and restarts it afterwards.
class CStoppedTimer
{
public:
	explicit CStoppedTimer(irr::IrrlichtDevice* device) : Timer(device->getTimer())
	{
		Timer->stop();
	}
	~CStoppedTimer() { Timer->start(); }
	void set(irr::u32 time) { Timer->setTime(time); }

private:
	irr::ITimer* Timer;
};

inline irr::SEvent keyEvent(irr::EKEY_CODE key, bool pressed)
{
	irr::SEvent e;
	memset(&e, 0, sizeof(e));
	e.EventType = irr::EET_KEY_INPUT_EVENT;
	e.KeyInput.Key = key;
	e.KeyInput.PressedDown = pressed;
	return e;
}

inline irr::SEvent mouseEvent(irr::EMOUSE_INPUT_EVENT kind)
{
	irr::SEvent e;
	memset(&e, 0, sizeof(e));
	e.EventType = irr::EET_MOUSE_INPUT_EVENT;
	e.MouseInput.Event = kind;
	return e;
}

inline std::string narrow(const wchar_t* text)
{
	std::string out;
	for (; text && *text; ++text)
		out += (char)*text;
	return out;
}

//! A player started from an executable file holding the given bytes.
class CPlayerRun
{
public:
	explicit CPlayerRun(const Bytes& executable, bool debug = false, bool windowed = false,
	                    const char* scriptFile = 0,
	                    std::function<void(CTestPlatform&)> prepare = nullptr)
	    : Executable("exe")
	{
		Executable.write(executable);
		Platform.ExecutablePath = Executable.Path;
		if (prepare)
			prepare(Platform);
		Player = new CPlayer(debug, windowed, scriptFile, &Platform);
	}
	~CPlayerRun() { delete Player; }

	CPlayer* operator->() const { return Player; }
	//! The console lines after the title line.
	std::vector<std::string> consoleLines() const
	{
		std::vector<std::string> lines;
		irr::gui::IGUIListBox* console = Player->getDebugConsole();
		for (irr::u32 i = 0; console && i < console->getItemCount(); ++i)
			lines.push_back(narrow(console->getListItem(i)));
		return lines;
	}

	TempFile Executable;
	CTestPlatform Platform;
	CPlayer* Player;
};
