// Scripts in the published player: a probe given with -script: walks, reads, moves, clones
// and removes nodes, switches scenes, sets variables and tests rays, then writes what it saw
// to a file through the io library; its frame function draws a rectangle that the window
// shows where the script put it, and survives a run-time error; its key handler receives
// the code of a real key press.
#include "support/PlayerTestSupport.h"
#include "support/ProcessSupport.h"

#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace irr;

namespace
{
// The publisher sits in the build's binary directory, so these tests need a built tree rather than
// an installed one.
const std::string Publisher = std::string(TENVARA_BIN_DIR) + "/tenvara-publish";
// Width and Height set the published window size and are also the size the screen grab must have;
// isMagenta indexes rows by Width, so they must stay in step.
const u32 Width = 500;
const u32 Height = 300;

// A null parent puts the box under the root; the scene graph keeps the node after the local
// references are dropped.
void addBox(scene::ISceneManager* smgr, scene::ISceneNode* parent, const char* name,
            const core::vector3df& position, const core::vector3df& size, bool collision)
{
	scene::IMesh* box = smgr->getGeometryCreator()->createCubeMesh(size);
	// Lighting is off so that the boxes are drawn in their vertex colour whatever the scene's
	// lights are.
	smgr->getMeshManipulator()->setVertexColors(box, video::SColor(255, 128, 128, 128));
	for (u32 i = 0; i < box->getMeshBufferCount(); ++i)
		box->getMeshBuffer(i)->getMaterial().Lighting = false;
	CDravelMeshSceneNode* node =
	    new CDravelMeshSceneNode(0, parent ? parent : smgr->getRootSceneNode(), smgr, -1, position);
	node->setName(name);
	node->setOwnedMesh(box);
	// Only the floor enters the collision world, so the world ray tests in the probe can hit
	// nothing but the floor.
	node->setCollision(collision);
	box->drop();
	node->drop();
}

//! Scene "start": a floor in the collision world and a box with two children, seen from
//! the front and above; scene "other": one box.
Bytes probeDocument()
{
	CDocumentBuilder builder;
	scene::ISceneManager* start =
	    builder.addScene("start", video::SColor(255, 0, 0, 0))->getSceneManager();
	builder.Document->setStartSceneIndex(0);
	// A one-unit-thick floor centred at -0.5 has its top at y = 0, so the ray from (5, 10, 5) down
	// to (5, -10, 5) stops at "5 0 5", and a ray from -10 to -20 misses and yields null.
	addBox(start, 0, "Floor", core::vector3df(0, -0.5f, 0), core::vector3df(40, 1, 40), true);
	// After the script moves it to (10, 2, 3), this 4-unit box spans x 8..12, y 0..4 and z 1..5.
	// The line at y = 2 crosses it and the line at y = 9 passes above it, hence "box true false".
	addBox(start, 0, "Parent", core::vector3df(0, 2, 0), core::vector3df(4, 4, 4), false);
	scene::ISceneNode* parent = start->getSceneNodeFromName("Parent");
	// The children are added in this order, and the report expects child 0 to be ChildA and child
	// 1 to be ChildB.
	addBox(start, parent, "ChildA", core::vector3df(0, 3, 0), core::vector3df(1, 1, 1), false);
	addBox(start, parent, "ChildB", core::vector3df(2, 0, 0), core::vector3df(1, 1, 1), false);
	// The camera is made active so the start scene has a view for the frame function's rectangle
	// to be drawn over.
	CDravelCameraSceneNode* camera =
	    new CDravelCameraSceneNode(0, start->getRootSceneNode(), start, -1,
	                               core::vector3df(0, 20, -30), core::vector3df(0, 0, 0));
	camera->setName("Camera");
	camera->setActive(true);
	camera->drop();
	scene::ISceneManager* other =
	    builder.addScene("other", video::SColor(255, 0, 0, 0))->getSceneManager();
	// The expected "other true true" needs Elsewhere to exist only in this scene and Parent only
	// in the start scene.
	addBox(other, 0, "Elsewhere", core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), false);
	return builder.save();
}

//! The probe: observations at start-up, then frames counted, a run-time error in the
//! third frame, and the report written in the tenth.
std::string probeScript(const std::string& reportPath, const std::string& keyPath)
{
	// The script's file, writen and slot syntax are Squirrel. writeText writes one byte per
	// character, vec truncates each coordinate to an integer, and note collects the report lines
	// in a global. Both paths are pasted into string literals as they stand. The score is set as
	// "Score" and read as "score", and the report still expects 7. Frame 3 calls an undefined
	// function to raise a run-time error, and frame 10 can only be reached if frames continue
	// after it. The rectangle colour is opaque magenta in ARGB.
	return "function writeText(path, text)\n"
	       "{\n"
	       "	local f = file(path, \"w\");\n"
	       "	for (local i = 0; i < text.len(); i++) f.writen(text[i], 'b');\n"
	       "	f.flush();\n"
	       "}\n"
	       "function vec(v) { return v.x.tointeger() + \" \" + v.y.tointeger() + \" \" + "
	       "v.z.tointeger(); }\n"
	       "lines <- \"\";\n"
	       "function note(s) { ::lines += s + \"\\n\"; }\n"
	       "note(\"root \" + (tnvGetRootSceneNode() != null));\n"
	       "::box <- tnvGetSceneNodeFromName(\"Parent\");\n"
	       "note(\"children \" + tnvGetSceneNodeChildCount(box));\n"
	       "for (local i = 0; i < tnvGetSceneNodeChildCount(box); i++)\n"
	       "	note(\"child \" + i + \" \" + "
	       "tnvGetSceneNodeProperty(tnvGetChildSceneNode(box, i), \"Name\"));\n"
	       "note(\"at \" + vec(tnvGetSceneNodeProperty(box, \"Position\")));\n"
	       "tnvSetSceneNodeProperty(box, \"Position\", 10, 2, 3);\n"
	       "note(\"moved \" + vec(tnvGetSceneNodeProperty(box, \"Position\")));\n"
	       "local copy = tnvCloneSceneNode(tnvGetSceneNodeFromName(\"ChildA\"));\n"
	       "note(\"cloned \" + tnvGetSceneNodeChildCount(box));\n"
	       "tnvRemoveSceneNode(copy);\n"
	       "note(\"removed \" + tnvGetSceneNodeChildCount(box));\n"
	       "note(\"box \" + tnvDoesLineCollideWithBoundingBoxOfSceneNode(box, 0, 2, 3, 20, 2, "
	       "3) + \" \" + tnvDoesLineCollideWithBoundingBoxOfSceneNode(box, 0, 9, 3, 20, 9, 3));\n"
	       "note(\"floor \" + vec(tnvGetCollisionPointOfWorldWithLine(5, 10, 5, 5, -10, 5)));\n"
	       "note(\"below \" + (tnvGetCollisionPointOfWorldWithLine(5, -10, 5, 5, -20, 5) == "
	       "null));\n"
	       "tnvSetTenvaraVariable(\"Score\", 7);\n"
	       "note(\"score \" + tnvGetTenvaraVariable(\"score\"));\n"
	       "tnvSwitchToScene(\"other\");\n"
	       "note(\"other \" + (tnvGetSceneNodeFromName(\"Elsewhere\") != null) + \" \" + "
	       "(tnvGetSceneNodeFromName(\"Parent\") == null) + \" \" + "
	       "tnvGetSceneNodeChildCount(box));\n"
	       "tnvSwitchToScene(\"start\");\n"
	       "note(\"back \" + (tnvGetSceneNodeFromName(\"Parent\") == box));\n"
	       "frames <- 0;\n"
	       "function frame()\n"
	       "{\n"
	       "	::frames += 1;\n"
	       "	tnvDrawColoredRectangle(0xFFFF00FF, 20, 150, 80, 200);\n"
	       "	if (::frames == 3) noSuchFunction();\n"
	       "	if (::frames == 10) { note(\"frames 10\"); writeText(\"" +
	       reportPath +
	       "\", ::lines); }\n"
	       "}\n"
	       "tnvRegisterOnFrameEvent(\"frame\");\n"
	       "function key(code) { writeText(\"" +
	       keyPath +
	       "\", \"key \" + code); }\n"
	       "tnvRegisterKeyDownEvent(\"key\");\n";
}

// An absent or empty file yields an empty string, which the checks below treat as not yet written.
std::string readText(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

//! Reads the file until the check passes, at most for the given time.
std::string waitForText(const std::string& path, int timeoutMs,
                        const std::function<bool(const std::string&)>& check)
{
	// The file is read at least once even with no time left, and the last text read is returned
	// whether or not it passed, so a failing expectation shows what was actually written.
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	std::string text;
	do
	{
		text = readText(path);
		if (check(text))
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	} while (std::chrono::steady_clock::now() < end);
	return text;
}

// The buffer holds packed 8-bit RGB, row by row, with no bounds check. For (21, 151) the red byte
// sits at (151 × 500 + 21) × 3 = 226563. The thresholds leave room for colour loss in the grab.
bool isMagenta(const std::vector<u8>& rgb, u32 x, u32 y)
{
	const u8* p = &rgb[(y * Width + x) * 3];
	return p[0] > 200 && p[1] < 60 && p[2] > 200;
}
} // namespace

TEST(ScriptingPublished, ProbeScriptObservesTheDocumentDrawsAndReceivesRealKeys)
{
	// Without an X display neither the window nor xdotool can work.
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "needs a display";
	TempFile document("probe.drvl");
	document.write(probeDocument());
	TempFile published("scriptprobe");
	// The software "burnings" driver and the fixed size make the grab's byte count and pixel
	// positions predictable.
	const SCommandResult publish =
	    runCommand(quoted(Publisher) + " " + quoted(document.Path) + " -o " +
	               quoted(published.Path) + " --driver burnings --bits 32 --width " +
	               std::to_string(Width) + " --height " + std::to_string(Height));
	ASSERT_EQ(0, publish.Status) << publish.Output;

	TempFile report("probe_report.txt");
	TempFile keys("probe_keys.txt");
	TempFile errors("probe_stderr.txt");
	TempFile probe("probe.nut");
	probe.write(probeScript(report.Path, keys.Path));

	// The shell is needed only for the redirection of standard error into the errors file. exec
	// replaces the shell with the player, so the exit status waited for below is the player's own.
	CChildProcess player({"/bin/sh", "-c",
	                      "exec " + quoted(published.Path) + " -debug -windowed " +
	                          quoted("-script:" + probe.Path) + " 2>" + quoted(errors.Path)});
	ASSERT_TRUE(player.started());
	// The window is found by its class name, which is the published file name. The anchored
	// pattern keeps other windows from matching.
	const std::string instance = published.Path.substr(published.Path.rfind('/') + 1);
	const SCommandResult search = runCommand(
	    "timeout 60 xdotool search --sync --limit 1 --classname " + quoted("^" + instance + "$"));
	ASSERT_EQ(0, search.Status) << search.Output;
	// xdotool prints one window id per line, and only the first is used.
	const std::string window = search.Output.substr(0, search.Output.find('\n'));
	// No window manager gives the window the focus, so frames would never be drawn.
	ASSERT_EQ(0, runCommand("xdotool windowfocus --sync " + window).Status);

	// Each line comes from one note in the probe, in the order the script runs. "removed 2" shows
	// that the clone added under Parent ("cloned 3") is gone again.
	const std::string expected = "root true\n"
	                             "children 2\n"
	                             "child 0 ChildA\n"
	                             "child 1 ChildB\n"
	                             "at 0 2 0\n"
	                             "moved 10 2 3\n"
	                             "cloned 3\n"
	                             "removed 2\n"
	                             "box true false\n"
	                             "floor 5 0 5\n"
	                             "below true\n"
	                             "score 7\n"
	                             "other true true 0\n"
	                             "back true\n"
	                             "frames 10\n";
	// On failure, the player's standard error is printed alongside to show any script error.
	EXPECT_EQ(expected, waitForText(report.Path, 60000,
	                                [&](const std::string& text)
	                                { return text.find("frames 10\n") != std::string::npos; }))
	    << readText(errors.Path);

	// The error of the third frame reached the console (and with -debug standard error);
	// the frames went on.
	EXPECT_NE(std::string::npos,
	          waitForText(errors.Path, 30000,
	                      [](const std::string& text)
	                      { return text.find("noSuchFunction") != std::string::npos; })
	              .find("noSuchFunction"));

	// The rectangle the frame function draws, where it put it and nowhere else.
	TempFile scratch("probe.rgb");
	// Grabs repeat for up to 60 seconds because the first frames may not yet show the rectangle.
	std::vector<u8> rgb;
	bool inside = false;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!inside && std::chrono::steady_clock::now() < end)
	{
		// ImageMagick's import writes the raw window as 8-bit RGB with no header, so the byte
		// count alone tells whether a full picture arrived.
		if (runCommand("import -window " + window + " -depth 8 rgb:" + quoted(scratch.Path))
		        .Status == 0)
		{
			const std::string bytes = readText(scratch.Path);
			rgb.assign(bytes.begin(), bytes.end());
			// The three points lie just inside the top-left corner, at the centre and just inside
			// the bottom-right corner of the rectangle from (20, 150) to (80, 200).
			inside = rgb.size() == Width * Height * 3 && isMagenta(rgb, 21, 151) &&
			         isMagenta(rgb, 50, 175) && isMagenta(rgb, 78, 198);
		}
		if (!inside)
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
	ASSERT_TRUE(inside) << "no rectangle at (20, 150) - (80, 200)";
	// These points lie three pixels beyond each edge, plus one far away, all checked in the last
	// grab, which held the rectangle.
	for (const core::position2di& outside :
	     {core::position2di(17, 175), core::position2di(83, 175), core::position2di(50, 147),
	      core::position2di(50, 203), core::position2di(250, 250)})
		EXPECT_FALSE(isMagenta(rgb, (u32)outside.X, (u32)outside.Y))
		    << outside.X << ", " << outside.Y;

	// A real key press reaches the key handler with the engine's key code (A is 65).
	ASSERT_EQ(0, runCommand("xdotool key a").Status);
	EXPECT_EQ("key 65",
	          waitForText(keys.Path, 30000, [](const std::string& text) { return !text.empty(); }));

	// Escape ends the player, and a status of 0 shows it survived the script's run-time error.
	EXPECT_EQ(0, runCommand("xdotool key Escape").Status);
	int status = -1;
	ASSERT_TRUE(player.waitForExit(30000, status)) << "the player did not end on Escape";
	EXPECT_EQ(0, status);
}
