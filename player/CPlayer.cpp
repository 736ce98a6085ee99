#include "CPlayer.h"

#include "CDiskReadFile.h"
#include "CDocumentFile.h"
#include "CPlayerPlatform.h"
#include "CPlayerWindow.h"
#include "CWindowFailure.h"
#include "CXErrorTrap.h"
#include "behaviours/CBehaviourSceneRules.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "document/CDravelScene.h"
#include "format/CPlayerTrailer.h"
#include "runtime/CDravelFactories.h"
#include "runtime/COverlayPass.h"
#include "runtime/CStagehandServices.h"
#include "scripting/CSquirrelScriptEngine.h"
#include "scripting/ScriptApi.h"
#include "services/IScriptEngine.h"
#include "sound/ISoundEngine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;

CPlayer* CPlayer::Instance = 0;

namespace
{
const wchar_t LoadingText[] = L"Tenvara Engine Loading...";
const wchar_t LoadingCaption[] = L"Tenvara Engine, Loading...";
const wchar_t TestingCaption[] = L" - Testing. Press ESCAPE to close";
const wchar_t ConsoleTitle[] = L"Tenvara Debug Console";
const u32 MaxConsoleItemsBeforeAdd = 30;

//! Widens 8-bit text byte by byte (no code page): every byte becomes the code point of
//! the same value.
void appendWidened(core::stringw& target, const c8* text)
{
	if (!text)
		return;
	for (const u8* p = (const u8*)text; *p; ++p)
		target.append((wchar_t)*p);
}

//! Writes one console line to standard error as UTF-8. Control characters become spaces,
//! so that a line stays one line and text from a document cannot steer a terminal.
void writeLineToStandardError(const wchar_t* text)
{
	std::string out;
	for (const wchar_t* p = text; *p; ++p)
	{
		u32 c = (u32)*p;
		if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
			c = ' ';
		else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
			c = 0xFFFD;
		if (c < 0x80)
			out += (char)c;
		else if (c < 0x800)
		{
			out += (char)(0xC0 | (c >> 6));
			out += (char)(0x80 | (c & 0x3F));
		}
		else if (c < 0x10000)
		{
			out += (char)(0xE0 | (c >> 12));
			out += (char)(0x80 | ((c >> 6) & 0x3F));
			out += (char)(0x80 | (c & 0x3F));
		}
		else
		{
			out += (char)(0xF0 | (c >> 18));
			out += (char)(0x80 | ((c >> 12) & 0x3F));
			out += (char)(0x80 | ((c >> 6) & 0x3F));
			out += (char)(0x80 | (c & 0x3F));
		}
	}
	out += '\n';
	fwrite(out.data(), 1, out.size(), stderr);
	fflush(stderr);
}

bool containsNode(scene::ISceneNode* root, scene::ISceneNode* wanted)
{
	if (root == wanted)
		return true;
	const core::list<scene::ISceneNode*>& children = root->getChildren();
	for (core::list<scene::ISceneNode*>::ConstIterator it = children.begin(); it != children.end();
	     ++it)
		if (containsNode(*it, wanted))
			return true;
	return false;
}

//! What a load result means, for the person running the player.
const wchar_t* describeLoadResult(s32 result)
{
	switch (result)
	{
	case CDravelDocument::ELR_NEWER_VERSION:
		return L"The document was made for a newer player and cannot be shown";
	case CDravelDocument::ELR_NOT_A_DOCUMENT:
		return L"The data appended to the player is not a document or is damaged";
	case CDravelDocument::ELR_NO_FILE:
		return L"The document could not be read";
	default:
		return 0;
	}
}
} // namespace

CPlayer::CPlayer(bool debug, bool windowed, const c8* scriptFile, IPlayerPlatform* platform,
                 const CDocumentFile* documentFile)
    : Platform(platform), OwnPlatform(0), Document(0), DebugConsole(0), CloseOnEscape(false),
      Debug(debug), Windowed(windowed), InFrameCallback(false), PendingCamera(0), PlayerWindow(0),
      FrameDrawn(false), PlaysDocumentFile(false)
{
	Instance = this;
	if (!Platform)
		Platform = OwnPlatform = new CPlayerPlatform();

	readTrailer(documentFile);
	if (CPlayerTrailer::hasMagic(Trailer) &&
	    CPlayerTrailer::getDriverType(Trailer) == video::EDT_NULL)
	{
		// The null device opens no window, so nothing could be seen and nothing (not
		// even Escape) could end the program: say so and end instead.
		CreationParameters = makeCreationParameters();
		fprintf(
		    stderr,
		    "%s: the document asks for no window (driver 0, the null device): nothing to show\n",
		    program_invocation_short_name);
		return;
	}
	// Errors the X server reports must not end the process: the player handles them.
	CXErrorTrap::install();
	if (!createDeviceWithFallback())
	{
		reportNoWindow();
		return;
	}
	PlayerWindow = new CPlayerWindow(Device.get(), core::stringc(program_invocation_short_name));
	// Nodes and behaviours of the document are built by the factories registered here;
	// the scene managers the document creates share them.
	CDravelFactories::registerWith(Device->getSceneManager());
	drawLoadingScreen();
	updateWindowCaption(true);

	SoundEngine = CRef<sound::ISoundEngine>::adopt(Platform->createSoundEngine());
	if (!SoundEngine)
		Device->getLogger()->log("No sound output device could be opened: playing without sound",
		                         ELL_WARNING);
	Services = CRef<stagehand::StagehandServices>::adopt(
	    new stagehand::CStagehandServices(Device.get(), SoundEngine.get()));
	Document = new CDravelDocument(Device.get(), SoundEngine.get());
	loadDocumentFromExecutable();
	Services->setControlInterface(this);
	Services->setDocument(Document);

	if (Debug)
		createDebugConsole();
	CloseOnEscape = true;
	updateWindowCaption(false);

	ScriptEngine =
	    CRef<IScriptEngine>::adopt(Platform->createScriptEngine(Device.get(), SoundEngine.get()));
	registerScriptFunctions();
	startScene(Document->getStartScene());

	if (scriptFile)
		replaceScriptFromFile(scriptFile);
	runDocumentScript();
}

CPlayer::~CPlayer()
{
	// Shutdown order: scene records (world selectors), variables, sound engine, current
	// scene manager, script engine, device, services object, executable file.
	Scenes.releaseSceneRecords();
	Variables.clear();
	SoundEngine.reset();
	Scenes.releaseCurrentSceneManager();
	ScriptEngine.reset();

	DebugConsole = 0;
	delete PlayerWindow;
	PlayerWindow = 0;
	// The device may outlive this object (the document holds it until the end).
	if (Device)
		Device->setEventReceiver(0);
	Device.reset();
	Services.reset();
	ExecutableFile.reset();

	// The document holds the scenes and its own reference to the device; releasing it
	// last frees the scene managers and then the device and its window.
	if (Document)
		Document->drop();
	Document = 0;

	delete OwnPlatform;
	if (Instance == this)
		Instance = 0;
}

// --- start-up ---------------------------------------------------------------------------

void CPlayer::readTrailer(const CDocumentFile* documentFile)
{
	const core::stringc path = Platform->getExecutablePath();
	if (!path.empty())
		ExecutableFile = CRef<io::IReadFile>::adopt(CDiskReadFile::open(path));
	if (CDocumentFile::readTrailer(ExecutableFile.get(), Trailer))
		return;
	if (!documentFile || !documentFile->getFile())
		return;
	// A player without a document of its own reads the named file as it would read
	// itself: the file takes the executable's place, its trailer the executable's.
	ExecutableFile.reset(documentFile->getFile());
	Trailer = documentFile->getTrailer();
	PlaysDocumentFile = true;
}

void CPlayer::reportNoWindow() const
{
	// One line for the person who started the player: why no window could be opened
	// and what to try. The exit status stays 0.
	const core::stringc line = CWindowFailure::describe(
	    getenv("DISPLAY"), CPlayerTrailer::getDriverType(Trailer), PlaysDocumentFile);
	fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
}

SIrrlichtCreationParameters CPlayer::makeCreationParameters() const
{
	SIrrlichtCreationParameters p;
	// The engine knows driver types 0 to EDT_COUNT - 1; any other value (a negative byte
	// included) asks for a driver that does not exist and so fails like one.
	const s32 driver = CPlayerTrailer::getDriverType(Trailer);
	p.DriverType = (driver >= 0 && driver < (s32)video::EDT_COUNT) ? (video::E_DRIVER_TYPE)driver
	                                                               : video::EDT_COUNT;
	// A window side of zero or less cannot be created and makes the X server end the
	// process; such a side takes the default instead.
	p.WindowSize = core::dimension2du(Trailer.WindowWidth > 0 ? (u32)Trailer.WindowWidth : 640u,
	                                  Trailer.WindowHeight > 0 ? (u32)Trailer.WindowHeight : 480u);
	p.Bits = Trailer.Bits;
	p.ZBufferBits = Trailer.ZBufferBits;
	p.Fullscreen = Trailer.Fullscreen != 0 && !Windowed;
	p.Stencilbuffer = Trailer.Stencilbuffer != 0;
	p.Vsync = Trailer.Vsync != 0;
	// The engine takes a sample count; 0 and 1 both mean no anti-aliasing.
	p.AntiAlias = Trailer.AntiAlias == 0 ? 0 : (Trailer.AntiAlias >= 2 ? Trailer.AntiAlias : 4);
	p.WithAlphaChannel = false;
	p.IgnoreInput = false;
	p.HighPrecisionFPU = false;
	p.EventReceiver = const_cast<CPlayer*>(this);
	p.WindowId = 0;
	return p;
}

bool CPlayer::createDeviceWithFallback()
{
	CreationParameters = makeCreationParameters();
	Device = CRef<IrrlichtDevice>::adopt(attemptDevice());

	// Up to three more passes, each trying Direct3D 8 and then OpenGL; the second pass
	// gives up fullscreen, the third also the stencil buffer.
	for (s32 pass = 1; !Device && pass <= 3; ++pass)
	{
		if (pass >= 2)
			CreationParameters.Fullscreen = false;
		if (pass >= 3)
			CreationParameters.Stencilbuffer = false;
		CreationParameters.DriverType = video::EDT_DIRECT3D8;
		Device = CRef<IrrlichtDevice>::adopt(attemptDevice());
		if (!Device)
		{
			CreationParameters.DriverType = video::EDT_OPENGL;
			Device = CRef<IrrlichtDevice>::adopt(attemptDevice());
		}
	}
	return (bool)Device;
}

IrrlichtDevice* CPlayer::attemptDevice()
{
	if (!CreationParameters.Vsync)
		return Platform->createDevice(CreationParameters);

	// Some X servers refuse the swap-interval request that vertical sync makes (Xvfb
	// answers it with GLXBadContextTag). Any error during this attempt means the same
	// parameters would only fail again: try once more without vertical sync.
	const unsigned long errorsBefore = CXErrorTrap::getErrorCount();
	CXErrorTrap::setQuiet(true);
	IrrlichtDevice* device = Platform->createDevice(CreationParameters);
	CPlayerWindow::syncWithServer(device);
	CXErrorTrap::setQuiet(false);
	if (CXErrorTrap::getErrorCount() == errorsBefore)
		return device;

	if (device)
	{
		device->setEventReceiver(0);
		device->closeDevice();
		device->drop();
	}
	fprintf(stderr, "%s: the display refused vertical sync; playing without it\n",
	        program_invocation_short_name);
	CreationParameters.Vsync = false;
	return Platform->createDevice(CreationParameters);
}

void CPlayer::drawLoadingScreen()
{
	video::IVideoDriver* driver = Device->getVideoDriver();
	gui::IGUIFont* font = Device->getGUIEnvironment()->getBuiltInFont();
	const core::dimension2du screen = driver->getScreenSize();
	driver->beginScene(true, true, video::SColor(0xFF000000));
	if (font)
		font->draw(LoadingText, core::rect<s32>(0, 0, (s32)screen.Width, (s32)screen.Height),
		           video::SColor(0xFFFFFFFF), true, true, 0);
	driver->endScene();
}

void CPlayer::updateWindowCaption(bool loading)
{
	core::stringw caption;
	if (Document)
		appendWidened(caption, Document->getSettings().Caption.c_str());
	if (loading)
		caption += LoadingCaption;
	else if (CloseOnEscape)
		caption += TestingCaption;
	WindowCaption = caption;
	if (Device)
		Device->setWindowCaption(WindowCaption.c_str());
	if (PlayerWindow)
		PlayerWindow->setCaption(WindowCaption.c_str());
}

void CPlayer::loadDocumentFromExecutable()
{
	if (!CPlayerTrailer::hasMagic(Trailer) || !ExecutableFile)
		return;
	// The window never reaches past the end of the executable, so a trailer with
	// offsets outside the file cannot make the loader read bytes of another place.
	const long fileSize = ExecutableFile->getSize();
	if ((long)Trailer.DocumentOffset > fileSize)
		return;
	long windowSize = (long)Trailer.DocumentSize;
	if (windowSize > fileSize - (long)Trailer.DocumentOffset)
		windowSize = fileSize - (long)Trailer.DocumentOffset;
	if (!ExecutableFile->seek((long)Trailer.DocumentOffset))
		return;

	CRef<io::IReadFile> window =
	    CRef<io::IReadFile>::adopt(Device->getFileSystem()->createLimitReadFile(
	        "archive", ExecutableFile.get(), ExecutableFile->getPos(), windowSize));
	if (!window)
		return;
	reportLoadResult(Document->load(window.get()));
}

void CPlayer::reportLoadResult(s32 result)
{
	// The player still opens its (empty) window: only the reason is added, in the
	// console and for the person who started the player.
	const wchar_t* reason = describeLoadResult(result);
	if (!reason)
		return;
	printToConsole(reason);
	if (!Debug)
		writeLineToStandardError(reason);
}

void CPlayer::createDebugConsole()
{
	const s32 width = (s32)CreationParameters.WindowSize.Width;
	const s32 height = (s32)CreationParameters.WindowSize.Height;
	const s32 consoleWidth = core::min_(width, 400);
	const s32 consoleHeight = core::min_(height, 100);
	DebugConsole = Device->getGUIEnvironment()->addListBox(
	    core::rect<s32>(width - consoleWidth, 0, width, consoleHeight), 0, -1, true);
	if (!DebugConsole)
		return;
	DebugConsole->addItem(ConsoleTitle);
	DebugConsole->setVisible(false);
	DebugConsole->setAutoScrollEnabled(true);
	for (u32 i = 0; i < EarlyConsoleLines.size(); ++i)
		addConsoleItem(EarlyConsoleLines[i].c_str());
	EarlyConsoleLines.clear();
}

void CPlayer::registerScriptFunctions()
{
	// Scripts switch closing on Escape through the handler registry they reach.
	ScriptHandlers.setCloseOnEscapeHandler([this](bool on) { setCloseOnEscape(on); });
	// The player's own script functions join the script engine with the script API.
	if (auto* engine = dynamic_cast<CSquirrelScriptEngine*>(ScriptEngine.get()))
		registerPlayerScriptApi(engine);
}

void CPlayer::replaceScriptFromFile(const c8* scriptFile)
{
	core::stringc refusal;
	CDiskReadFile* file = CDiskReadFile::open(scriptFile, &refusal);
	core::stringw warning;
	if (!file)
	{
		warning = L"Warning: could not open script file ";
		appendWidened(warning, scriptFile);
		if (!refusal.empty())
		{
			warning += L" (";
			appendWidened(warning, refusal.c_str());
			warning += L")";
		}
	}
	else if (file->getSize() > CDiskReadFile::MaxStreamBytes)
	{
		warning = L"Warning: script file ";
		appendWidened(warning, scriptFile);
		warning += L" is larger than 64 MiB and was not used";
	}
	else if (file->getSize() > 0)
	{
		std::vector<c8> text((size_t)file->getSize() + 1, 0);
		const s32 got = file->read(text.data(), (u32)file->getSize());
		text[got > 0 ? (size_t)got : 0] = 0;
		Document->setScriptText(core::stringc(text.data()));
	}
	if (file)
		file->drop();
	if (warning.empty())
		return;
	// The path came from the person starting the player: tell them also without the
	// debug console (with it, the console line reaches standard error anyway).
	printToConsole(warning.c_str());
	if (!Debug)
		writeLineToStandardError(warning.c_str());
}

void CPlayer::runDocumentScript()
{
	if (ScriptEngine && !Document->getScriptText().empty())
		ScriptEngine->executeCode(Document->getScriptText().c_str());
}

void CPlayer::setCloseOnEscape(bool closeOnEscape)
{
	CloseOnEscape = closeOnEscape;
	updateWindowCaption(false);
}

void CPlayer::setScriptHandler(E_SCRIPT_HANDLER handler, const c8* functionName)
{
	ScriptHandlers.set(handler, functionName);
}

const core::stringc& CPlayer::getScriptHandler(E_SCRIPT_HANDLER handler) const
{
	return ScriptHandlers.get(handler);
}

// --- frame loop ---------------------------------------------------------------------------

void CPlayer::run()
{
	if (!Device)
		return;
	// Start one interval in the past so that the first pass draws at once.
	u32 lastFrameTime = Device->getTimer()->getTime() - FrameInterval;
	if (!Device->run())
		return;
	do
	{
		// The engine does not notice its window being destroyed from outside; the
		// player ends as if the window had been closed.
		if (PlayerWindow && PlayerWindow->isGone())
			return;
		switch (runPass(lastFrameTime, Device->isWindowActive()))
		{
		case ELP_IDLE:
			Device->sleep(100);
			break;
		case ELP_THROTTLED:
			Device->sleep(1);
			break;
		default:
			break;
		}
	} while (Device->run());
}

CPlayer::E_LOOP_PASS CPlayer::runPass(u32& lastFrameTime, bool windowActive)
{
	// Streamed sounds are refilled on every pass, also while the window is idle.
	if (SoundEngine)
		SoundEngine->update();
	if (!Device)
		return ELP_IDLE;
	const u32 now = Device->getTimer()->getTime();
	if (!windowActive)
	{
		if (FrameDrawn)
			return ELP_IDLE;
		lastFrameTime = now;
		drawFrame(false);
		return ELP_FIRST_FRAME;
	}
	if (now < lastFrameTime + FrameInterval)
		return ELP_THROTTLED;
	lastFrameTime = now;
	drawFrame();
	return ELP_DREW;
}

void CPlayer::drawFrame(bool withFrameFunction)
{
	if (!Device)
		return;
	video::IVideoDriver* driver = Device->getVideoDriver();
	driver->beginScene(true, true, getClearColor());
	if (scene::ISceneManager* sceneManager = getCurrentSceneManager())
	{
		sceneManager->drawAll();
		COverlayPass::draw(sceneManager);
	}
	if (withFrameFunction)
		ScriptHandlers.callFrameFunction(ScriptEngine.get(), InFrameCallback);
	Device->getGUIEnvironment()->drawAll();
	driver->endScene();
	FrameDrawn = true;
	Scenes.noteFrameDrawn(Device->getTimer()->getTime());
	updateSoundListener();
	activatePendingCamera();
}

video::SColor CPlayer::getClearColor() const
{
	// Always the start scene's background, also while another scene is shown.
	if (Document)
		if (CDravelScene* start = Document->getStartScene())
			return start->getBackgroundColor();
	return video::SColor(0xFF000000);
}

void CPlayer::updateSoundListener()
{
	scene::ISceneManager* sceneManager = getCurrentSceneManager();
	if (!sceneManager || !SoundEngine)
		return;
	scene::ICameraSceneNode* camera = sceneManager->getActiveCamera();
	if (!camera)
		return;
	const core::vector3df position = camera->getAbsolutePosition();
	SoundEngine->setListener(position, camera->getTarget() - position, camera->getUpVector(),
	                         core::vector3df(0.f, 1.f, 0.f));
}

void CPlayer::activatePendingCamera()
{
	scene::ISceneManager* sceneManager = getCurrentSceneManager();
	if (!PendingCamera || !sceneManager)
		return;
	// Identity search only: the pending camera holds no reference and is never touched
	// until it is found in the current tree.
	if (!containsNode(sceneManager->getRootSceneNode(), PendingCamera))
		return;
	sceneManager->setActiveCamera(PendingCamera);
	PendingCamera = 0;
}

// --- scenes -------------------------------------------------------------------------------

void CPlayer::switchToScene(const c8* sceneName)
{
	if (!Document || !sceneName)
		return;
	for (u32 i = 0; i < Document->getSceneCount(); ++i)
	{
		CDravelScene* scene = Document->getScene((s32)i);
		if (scene && scene->getName() == sceneName)
		{
			startScene(scene);
			return;
		}
	}
	core::stringw line(L"The scene does not exist: ");
	appendWidened(line, sceneName);
	printToConsole(line.c_str());
}

void CPlayer::setActiveCamera(scene::ICameraSceneNode* camera)
{
	if (camera)
		PendingCamera = camera;
}

ITNVariable* CPlayer::getVariable(const c8* name, bool createIfNotExist)
{
	return Variables.getVariable(name, createIfNotExist);
}

void CPlayer::startScene(CDravelScene* scene)
{
	Scenes.startScene(scene, ScriptEngine.get(), Device ? Device->getCursorControl() : 0);
}

void CPlayer::assignWorldSelector(scene::ISceneNode* node, scene::ITriangleSelector* selector)
{
	CBehaviourSceneRules::assignWorldSelector(node, selector);
}

// --- input and console ----------------------------------------------------------------------

void CPlayer::printToConsole(const wchar_t* text)
{
	if (!Debug || !text)
		return;
	writeLineToStandardError(text);
	if (DebugConsole)
	{
		addConsoleItem(text);
		return;
	}
	// Before the console exists: keep what it would show (never more than its last
	// 31 items).
	if (EarlyConsoleLines.size() > MaxConsoleItemsBeforeAdd)
		EarlyConsoleLines.erase(0);
	EarlyConsoleLines.push_back(text);
}

void CPlayer::addConsoleItem(const wchar_t* text)
{
	if (DebugConsole->getItemCount() > MaxConsoleItemsBeforeAdd)
		DebugConsole->removeItem(0);
	const u32 index = DebugConsole->addItem(text);
	DebugConsole->setSelected((s32)index);
	DebugConsole->setVisible(true);
}

bool CPlayer::OnEvent(const SEvent& event)
{
	switch (event.EventType)
	{
	case EET_LOG_TEXT_EVENT:
	{
		core::stringw line;
		appendWidened(line, event.LogEvent.Text);
		printToConsole(line.c_str());
		return true;
	}
	case EET_KEY_INPUT_EVENT:
		if (CloseOnEscape && event.KeyInput.Key == KEY_ESCAPE)
		{
			if (Device)
				Device->closeDevice();
			return true;
		}
		ScriptHandlers.callKeyHandler(ScriptEngine.get(), event.KeyInput);
		break;
	case EET_MOUSE_INPUT_EVENT:
		ScriptHandlers.callMouseHandler(ScriptEngine.get(), event.MouseInput);
		break;
	default:
		break;
	}
	return Scenes.postEvent(event);
}
