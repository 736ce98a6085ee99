// What interaction adds to a frame, on the software renderer in an X window:
//  - Frame/without: a scene of 100 textured cubes seen by a camera, drawn as the player
//    draws a frame (window events, input posted through the scene host, 3D scene,
//    overlay pass, GUI, present), with two mouse moves and a key going down and up
//    posted to the scene in every frame;
//  - Frame/with: the same scene and input with 1,000 event behaviours registered for
//    input on its cubes (500 on click, 500 on key press for the letters) and 200 overlays
//    (labels in three generated fonts, half with a background, some with an image or
//    hover colours);
//  - Part/...: the pieces of Frame/with measured alone: the event dispatch of one
//    frame's input, the overlay pass, and the scene's animation with its behaviours;
//  - FontLookup/cacheHit: the font manager returning a font it has made before, against
//    FontLookup/map: finding the same descriptions in a map of strings.
// Before the run the overlays' fonts are made, from the three descriptions spelt six
// ways (letter case, blanks); the number of glyph images this rasterised is counted.
// After the run a summary prints the medians, what the behaviours and overlays add to
// the frame time, and each target with whether it is met.
//
// Needs an X display (run it under xvfb-run -a -s "-screen 0 1280x1024x24"); without
// one it prints why and ends with status 0.
//
// Usage: bench-interaction [benchmark options]
// Repetitions (15) and random interleaving are on unless the options say otherwise.
#include "behaviours/CDravelAnimatorOnClick.h"
#include "behaviours/CDravelAnimatorOnKeyPress.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelWin32FontManager.h"
#include "runtime/CBehaviourSceneHost.h"
#include "runtime/COverlayPass.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace irr;

namespace
{
const u32 Width = 800;
const u32 Height = 600;
const u32 Cubes = 100;
const u32 EventBehaviours = 1000;
const u32 Overlays = 200;
//! Events posted in every frame: two mouse moves, a key down and up.
const u32 FrameEvents = 4;
//! What interaction may add to the frame time, in percent.
const double FrameTarget = 5.0;

const char* const Descriptions[] = {
    "#fnt_10;Default;Arial;Normal;Normal;False",
    "#fnt_12;Title;Times New Roman;Normal;Bold;False",
    "#fnt_9;Code;Courier New;Italic;Normal;False",
};
const u32 DescriptionCount = sizeof(Descriptions) / sizeof(Descriptions[0]);
//! The same descriptions as documents also spell them: they share the fonts above.
const char* const Respelled[DescriptionCount] = {
    "  #FNT_10;Default;Arial;Normal;Normal;False",
    "#fnt_12;title;times new roman;normal;bold;false\t",
    "#Fnt_9;CODE;COURIER NEW;ITALIC;NORMAL;FALSE ",
};

IrrlichtDevice* Device = 0;

//! One scene manager of the device with its host, as the player keeps a started scene.
struct SScene
{
	explicit SScene(bool interactive)
	{
		Smgr = Device->getSceneManager()->createNewSceneManager(false);
		Host = new CBehaviourSceneHost(Smgr, Device->getCursorControl());
		scene::ICameraSceneNode* camera = Smgr->addCameraSceneNode(
		    0, core::vector3df(0.f, 180.f, -260.f), core::vector3df(0.f, 0.f, 120.f));
		camera->setAspectRatio((f32)Width / (f32)Height);
		addCubes();
		if (interactive)
		{
			addEventBehaviours();
			addOverlays();
		}
	}
	~SScene()
	{
		delete Host;
		Smgr->drop();
	}
	SScene(const SScene&) = delete;
	SScene& operator=(const SScene&) = delete;

	//! A 10 × 10 grid of textured cubes in front of the camera.
	void addCubes()
	{
		video::IVideoDriver* driver = Device->getVideoDriver();
		video::ITexture* checker = driver->getTexture("bench-checker");
		if (!checker)
		{
			video::IImage* image =
			    driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(64, 64));
			for (u32 y = 0; y < 64; ++y)
				for (u32 x = 0; x < 64; ++x)
					image->setPixel(x, y,
					                ((x / 8 + y / 8) % 2) ? video::SColor(0xffd0a040)
					                                      : video::SColor(0xff304080));
			checker = driver->addTexture("bench-checker", image);
			image->drop();
		}
		scene::IMesh* cube =
		    Smgr->getGeometryCreator()->createCubeMesh(core::vector3df(1.f, 1.f, 1.f));
		for (u32 i = 0; i < Cubes; ++i)
		{
			const core::vector3df position(((f32)(i % 10) - 4.5f) * 36.f, 0.f,
			                               (f32)(i / 10) * 36.f);
			CDravelMeshSceneNode* node =
			    new CDravelMeshSceneNode(0, Smgr->getRootSceneNode(), Smgr, (s32)i, position,
			                             core::vector3df(0.f, (f32)(i * 7 % 90), 0.f),
			                             core::vector3df(20.f, 20.f, 20.f), cube);
			node->setMaterialFlag(video::EMF_LIGHTING, false);
			node->setMaterialTexture(0, checker);
			CubeNodes.push_back(node);
			node->drop();
		}
		cube->drop();
	}

	//! Ten behaviours on every cube: on click and on key press by turns, the key ones
	//! waiting for the letters, half for the key going down and half for it coming up.
	void addEventBehaviours()
	{
		for (u32 i = 0; i < EventBehaviours; ++i)
		{
			scene::ISceneNode* node = CubeNodes[i % Cubes];
			scene::ISceneNodeAnimator* behaviour = 0;
			if (i % 2)
			{
				CDravelAnimatorOnKeyPress* key = new CDravelAnimatorOnKeyPress(Smgr, node);
				key->setKeyCode((u32)KEY_KEY_A + (i / 2) % 26);
				key->setKeyEvent((i / 52) % 2 ? CDravelAnimatorOnKeyPress::EKE_LEFT_UP
				                              : CDravelAnimatorOnKeyPress::EKE_PRESSED_DOWN);
				behaviour = key;
			}
			else
			{
				CDravelAnimatorOnClick* click = new CDravelAnimatorOnClick(Smgr, node);
				click->setBoundingBoxTestOnly(i % 4 == 0);
				behaviour = click;
			}
			node->addAnimator(behaviour);
			behaviour->drop();
		}
	}

	//! Labels of 64 × 18 pixels in ten columns and twenty rows, each with a text in one of
	//! the descriptions (every description spelt two ways).
	void addOverlays()
	{
		video::IVideoDriver* driver = Device->getVideoDriver();
		video::ITexture* icon = driver->getTexture("bench-icon");
		if (!icon)
		{
			video::IImage* image =
			    driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(16, 16));
			image->fill(video::SColor(0xc0ff4040));
			icon = driver->addTexture("bench-icon", image);
			image->drop();
		}
		for (u32 i = 0; i < Overlays; ++i)
		{
			CDravel2DOverlayNode* overlay =
			    new CDravel2DOverlayNode(Smgr->getRootSceneNode(), Smgr, (s32)(Cubes + i),
			                             Device->getGUIEnvironment(), Device->getCursorControl());
			overlay->setPixelMode(true);
			overlay->setPixelPlacement((s32)(i % 10) * 80 + 8, (s32)(i / 10) * 30 + 6, 64, 18);
			overlay->setDrawBackground(i % 2 == 0);
			overlay->setHoverAnimate(i % 4 == 1);
			if (i % 10 == 3)
				overlay->setImage(icon);
			overlay->setDrawText(true);
			overlay->setText(("Score: " + std::to_string(i * 37)).c_str());
			const u32 d = i % DescriptionCount;
			overlay->setFontDescription((i / DescriptionCount) % 2 ? Respelled[d]
			                                                       : Descriptions[d]);
			overlay->updateFont();
			OverlayNodes.push_back(overlay);
			overlay->drop();
		}
	}

	scene::ISceneManager* Smgr;
	CBehaviourSceneHost* Host;
	std::vector<scene::ISceneNode*> CubeNodes;
	std::vector<CDravel2DOverlayNode*> OverlayNodes;
	u32 Frame = 0;
};

SScene* Plain = 0;
SScene* Interactive = 0;

//! One frame's input as the player hands it to the current scene: two mouse moves and a
//! letter going down and up.
void postFrameInput(CBehaviourSceneHost* host, u32 frame)
{
	SEvent move{};
	move.EventType = EET_MOUSE_INPUT_EVENT;
	move.MouseInput.Event = EMIE_MOUSE_MOVED;
	for (u32 k = 0; k < 2; ++k)
	{
		move.MouseInput.X = (s32)((frame * 7 + k * 3) % Width);
		move.MouseInput.Y = (s32)((frame * 5 + k * 2) % Height);
		host->postEvent(move);
	}
	SEvent key{};
	key.EventType = EET_KEY_INPUT_EVENT;
	key.KeyInput.Key = (EKEY_CODE)(KEY_KEY_A + frame % 26);
	key.KeyInput.Char = (wchar_t)(L'a' + frame % 26);
	key.KeyInput.PressedDown = true;
	host->postEvent(key);
	key.KeyInput.PressedDown = false;
	host->postEvent(key);
}

//! One frame in the order of the player's frame cycle.
void drawFrame(SScene& scene)
{
	Device->run();
	postFrameInput(scene.Host, scene.Frame++);
	video::IVideoDriver* driver = Device->getVideoDriver();
	driver->beginScene(true, true, video::SColor(0xff283c5a));
	scene.Smgr->drawAll();
	COverlayPass::draw(scene.Smgr);
	Device->getGUIEnvironment()->drawAll();
	driver->endScene();
}

void Frame(benchmark::State& state, SScene** scene)
{
	for (auto _ : state)
		drawFrame(**scene);
}

void Dispatch(benchmark::State& state)
{
	for (auto _ : state)
		postFrameInput(Interactive->Host, Interactive->Frame++);
}

void OverlayPass(benchmark::State& state)
{
	video::IVideoDriver* driver = Device->getVideoDriver();
	driver->beginScene(true, true, video::SColor(0xff283c5a));
	for (auto _ : state)
		benchmark::DoNotOptimize(COverlayPass::draw(Interactive->Smgr));
	driver->endScene();
}

void Animate(benchmark::State& state, SScene** scene)
{
	for (auto _ : state)
	{
		Device->getTimer()->tick();
		(*scene)->Smgr->getRootSceneNode()->OnAnimate(Device->getTimer()->getTime());
		benchmark::ClobberMemory();
	}
}

void FontCacheHit(benchmark::State& state)
{
	CRef<CDravelWin32FontManager> manager = CRef<CDravelWin32FontManager>::adopt(
	    new CDravelWin32FontManager(Device->getVideoDriver(), Device->getGUIEnvironment()));
	u32 i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(manager->getFont(Descriptions[i]));
		i = (i + 1) % DescriptionCount;
	}
}

//! The least a cache can do: build a key from the description and find it in a map.
void FontMapLookup(benchmark::State& state)
{
	std::map<std::string, gui::IGUIFont*> fonts;
	for (const char* description : Descriptions)
		fonts[description] = Interactive->OverlayNodes.front()->getFont();
	u32 i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(fonts.find(std::string(Descriptions[i])));
		i = (i + 1) % DescriptionCount;
	}
}

// --- summary ------------------------------------------------------------------------------

//! The console output, then the medians over the repetitions and the targets.
class CSummaryReporter : public benchmark::ConsoleReporter
{
public:
	//! What the set-up found: glyph images made for the overlays, distinct fonts they hold.
	u32 Rasterised = 0;
	u32 DistinctFonts = 0;

	void ReportRuns(const std::vector<Run>& runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run& run : runs)
		{
			if (run.error_occurred || run.iterations == 0)
				continue;
			const double cpu = run.cpu_accumulated_time / (double)run.iterations;
			const double real = run.real_accumulated_time / (double)run.iterations;
			const std::string name = run.run_name.function_name;
			if (run.run_type == Run::RT_Iteration)
			{
				Cpu[name].push_back(cpu);
				Real[name].push_back(real);
			}
			else if (run.aggregate_name == "median")
			{
				CpuMedian[name] = cpu;
				RealMedian[name] = real;
			}
		}
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		printf("\nMedians over the repetitions\n");
		const double without = cpu("Frame/without"), with = cpu("Frame/with");
		const double realWithout = real("Frame/without"), realWith = real("Frame/with");
		printf("  frame, CPU:  %9.1f us without, %9.1f us with\n", without * 1e6, with * 1e6);
		printf("  frame, real: %9.1f us without, %9.1f us with\n", realWithout * 1e6,
		       realWith * 1e6);
		printf("  of which with %u event behaviours and %u overlays (CPU): dispatch of one "
		       "frame's input %.1f us, overlay pass %.1f us, scene animation %.1f us "
		       "(%.1f us without)\n",
		       EventBehaviours, Overlays, cpu("Part/dispatch") * 1e6, cpu("Part/overlays") * 1e6,
		       cpu("Part/animate/with") * 1e6, cpu("Part/animate/without") * 1e6);
		if (without > 0. && realWithout > 0.)
		{
			const double added = (with - without) / without * 100.;
			const double addedReal = (realWith - realWithout) / realWithout * 100.;
			printf("  added to the frame time: %.2f %% CPU, %.2f %% real (target <= %.0f %%): "
			       "%s\n",
			       added, addedReal, FrameTarget, added <= FrameTarget ? "met" : "MISSED");
			const double behaviours =
			    cpu("Part/dispatch") + cpu("Part/animate/with") - cpu("Part/animate/without");
			printf("  share of the parts (CPU): behaviours (dispatch and frames) %.2f %%, "
			       "overlay pass %.2f %%; per overlay %.2f us, per event and behaviour %.1f "
			       "ns\n",
			       behaviours / without * 100., cpu("Part/overlays") / without * 100.,
			       cpu("Part/overlays") / Overlays * 1e6,
			       cpu("Part/dispatch") / (FrameEvents * EventBehaviours) * 1e9);
		}
		const double hit = cpu("FontLookup/cacheHit"), map = cpu("FontLookup/map");
		if (hit > 0. && map > 0.)
			printf("  font lookup: cache hit %.1f ns, map lookup %.1f ns, ratio %.2f (target "
			       "<= 1): %s\n",
			       hit * 1e9, map * 1e9, hit / map, hit <= map ? "met" : "MISSED");
		printf("  glyph images made for %u overlays using %u descriptions spelt %u ways: %u, "
		       "distinct fonts held: %u (target %u): %s\n",
		       Overlays, DescriptionCount, 2 * DescriptionCount, Rasterised, DistinctFonts,
		       DescriptionCount,
		       Rasterised == DescriptionCount && DistinctFonts == DescriptionCount ? "met"
		                                                                           : "MISSED");
		fflush(stdout);
	}

private:
	static double median(std::vector<double> values)
	{
		if (values.empty())
			return 0.;
		std::sort(values.begin(), values.end());
		const size_t n = values.size();
		return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.;
	}

	static double pick(std::map<std::string, std::vector<double>>& all,
	                   const std::map<std::string, double>& medians, const std::string& name)
	{
		// With only the aggregates reported, the median stands for the repetitions.
		auto found = all.find(name);
		if (found != all.end() && !found->second.empty())
			return median(found->second);
		auto aggregate = medians.find(name);
		return aggregate == medians.end() ? 0. : aggregate->second;
	}

	double cpu(const std::string& name) { return pick(Cpu, CpuMedian, name); }
	double real(const std::string& name) { return pick(Real, RealMedian, name); }

	std::map<std::string, std::vector<double>> Cpu, Real;
	std::map<std::string, double> CpuMedian, RealMedian;
};

void registerBenchmarks()
{
	benchmark::RegisterBenchmark("Frame/without", Frame, &Plain)->Unit(benchmark::kMicrosecond);
	benchmark::RegisterBenchmark("Frame/with", Frame, &Interactive)->Unit(benchmark::kMicrosecond);
	benchmark::RegisterBenchmark("Part/dispatch", Dispatch)->Unit(benchmark::kMicrosecond);
	benchmark::RegisterBenchmark("Part/overlays", OverlayPass)->Unit(benchmark::kMicrosecond);
	benchmark::RegisterBenchmark("Part/animate/with", Animate, &Interactive)
	    ->Unit(benchmark::kMicrosecond);
	benchmark::RegisterBenchmark("Part/animate/without", Animate, &Plain)
	    ->Unit(benchmark::kMicrosecond);
	benchmark::RegisterBenchmark("FontLookup/cacheHit", FontCacheHit);
	benchmark::RegisterBenchmark("FontLookup/map", FontMapLookup);
}
} // namespace

int main(int argc, char** argv)
{
	// Defaults first, so that options given on the command line override them.
	std::vector<char*> args = {argv[0]};
	std::string repetitions = "--benchmark_repetitions=15";
	std::string interleaving = "--benchmark_enable_random_interleaving=true";
	args.push_back(&repetitions[0]);
	args.push_back(&interleaving[0]);
	for (int i = 1; i < argc; ++i)
		args.push_back(argv[i]);
	int count = (int)args.size();
	benchmark::Initialize(&count, args.data());
	if (benchmark::ReportUnrecognizedArguments(count, args.data()))
		return 1;

	const char* display = getenv("DISPLAY");
	if (!display || !*display)
	{
		printf("bench-interaction: skipped, no X display (run it under xvfb-run)\n");
		return 0;
	}
	SIrrlichtCreationParameters params;
	params.DriverType = video::EDT_BURNINGSVIDEO;
	params.WindowSize = core::dimension2du(Width, Height);
	params.Bits = 32;
	params.LoggingLevel = ELL_NONE;
	Device = createDeviceEx(params);
	if (!Device)
	{
		printf("bench-interaction: skipped, no window on display %s\n", display);
		return 0;
	}

	const u32 before = CDravelWin32FontManager::getRasterisedCount();
	Plain = new SScene(false);
	Interactive = new SScene(true);
	CSummaryReporter reporter;
	reporter.Rasterised = CDravelWin32FontManager::getRasterisedCount() - before;
	std::set<gui::IGUIFont*> fonts;
	for (CDravel2DOverlayNode* overlay : Interactive->OverlayNodes)
		fonts.insert(overlay->getFont());
	reporter.DistinctFonts = (u32)fonts.size();

	int status = 0;
	if (Interactive->Host->getEventReceiverCount() != EventBehaviours ||
	    fonts.count(Device->getGUIEnvironment()->getBuiltInFont()))
	{
		fprintf(stderr,
		        "bench-interaction: the scene is not as intended (%u behaviours "
		        "registered, built-in font in use: %s)\n",
		        Interactive->Host->getEventReceiverCount(),
		        fonts.count(Device->getGUIEnvironment()->getBuiltInFont()) ? "yes" : "no");
		status = 1;
	}
	else
	{
		registerBenchmarks();
		benchmark::RunSpecifiedBenchmarks(&reporter);
	}
	benchmark::Shutdown();
	delete Interactive;
	delete Plain;
	// The window closes before the device goes, so the X connection ends cleanly.
	Device->closeDevice();
	Device->run();
	Device->drop();
	return status;
}
