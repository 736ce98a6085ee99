// The world moving in documents, checked in the pictures the software renderer draws:
// flights, rotation, a skinned character's pose and a camera falling onto a floor, frame by
// frame at chosen times in a player inside the test; and a first-person camera walked with
// real key presses in a published player until it meets a wall.
#include "support/PlayerTestSupport.h"
#include "support/ProcessSupport.h"

#include "behaviours/CDravelAnimatorCameraFPS.h"
#include "behaviours/CDravelAnimatorCollisionResponse.h"
#include "behaviours/CDravelAnimatorFlyStraight.h"
#include "behaviours/CDravelAnimatorRotation.h"
#include "engine/CSkinnedMeshRanges.h"
#include "nodes/CDravelAnimatedMeshSceneNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"

#include <cmath>
#include <memory>

using namespace irr;

namespace
{
const video::SColor Black(255, 0, 0, 0);
const video::SColor Red(255, 255, 0, 0);
const video::SColor Grey(255, 128, 128, 128);
const video::SColor Green(255, 0, 255, 0);
const video::SColor Sky(255, 32, 64, 192);

bool hasDisplay()
{
	return getenv("DISPLAY") != 0;
}

bool near(video::SColor a, video::SColor b, u32 tolerance = 24)
{
	return (u32)abs((int)a.getRed() - (int)b.getRed()) <= tolerance &&
	       (u32)abs((int)a.getGreen() - (int)b.getGreen()) <= tolerance &&
	       (u32)abs((int)a.getBlue() - (int)b.getBlue()) <= tolerance;
}

::testing::AssertionResult pixelIs(video::IImage* image, const core::position2di& at,
                                   video::SColor expected)
{
	const core::dimension2du size = image->getDimension();
	if (at.X < 0 || at.Y < 0 || (u32)at.X >= size.Width || (u32)at.Y >= size.Height)
		return ::testing::AssertionFailure()
		       << "(" << at.X << ", " << at.Y << ") is outside the picture";
	const video::SColor got = image->getPixel((u32)at.X, (u32)at.Y);
	if (near(got, expected))
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "pixel (" << at.X << ", " << at.Y << ") is " << std::hex
	                                     << got.color << ", expected " << expected.color;
}

//! An unlit box of one colour, centred on the origin (one reference for the caller).
scene::IMesh* createBox(scene::ISceneManager* smgr, const core::vector3df& size,
                        video::SColor colour)
{
	scene::IMesh* cube = smgr->getGeometryCreator()->createCubeMesh(size);
	smgr->getMeshManipulator()->setVertexColors(cube, colour);
	for (u32 i = 0; i < cube->getMeshBufferCount(); ++i)
		cube->getMeshBuffer(i)->getMaterial().Lighting = false;
	return cube;
}

//! A document mesh node showing an unlit box.
CDravelMeshSceneNode* addBox(scene::ISceneManager* smgr, const char* name,
                             const core::vector3df& position, const core::vector3df& size,
                             video::SColor colour, bool collision = false)
{
	scene::IMesh* box = createBox(smgr, size, colour);
	CDravelMeshSceneNode* node =
	    new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, -1, position);
	node->setName(name);
	node->setOwnedMesh(box);
	node->setCollision(collision);
	box->drop();
	node->drop();
	return node;
}

CDravelCameraSceneNode* addCamera(scene::ISceneManager* smgr, const core::vector3df& position,
                                  const core::vector3df& target)
{
	CDravelCameraSceneNode* camera =
	    new CDravelCameraSceneNode(0, smgr->getRootSceneNode(), smgr, -1, position, target);
	camera->setName("Camera");
	camera->setNearValue(0.1f);
	camera->setActive(true);
	camera->drop();
	return camera;
}

//! A hall with a floor, a wall across it and a block behind the wall that only a camera
//! beyond the wall could see, walked through by a first-person camera with a collision
//! response. The camera looks at the wall along +Z from 19 units in front of it.
void addHall(scene::ISceneManager* smgr)
{
	addBox(smgr, "Floor", core::vector3df(0, -0.5f, 0), core::vector3df(80, 1, 80), Grey, true);
	// The wall reaches a unit into the floor: a seam where their faces only meet lets the
	// rasterizer leave a crack of a pixel through which the block behind shows.
	addBox(smgr, "Wall", core::vector3df(0, 3.5f, 10), core::vector3df(80, 9, 2), Red, true);
	addBox(smgr, "Beyond", core::vector3df(0, 3, 20), core::vector3df(20, 6, 4), Green);
	CDravelCameraSceneNode* camera =
	    addCamera(smgr, core::vector3df(0, 2, -10), core::vector3df(0, 2, 0));
	CDravelAnimatorCameraFPS* walk = new CDravelAnimatorCameraFPS(smgr, 0);
	walk->setMoveSpeed(0.004f);
	walk->setVerticalMovement(false);
	// Turning only while a button is held: the pointer plays no part in the walk.
	walk->setLookOnlyWhenMouseDown(true);
	camera->addAnimator(walk);
	walk->drop();
	CDravelAnimatorCollisionResponse* body = new CDravelAnimatorCollisionResponse(smgr);
	body->setEllipsoidRadius(core::vector3df(1.5f, 2, 1.5f));
	body->setEllipsoidTranslation(core::vector3df(0, 0, 0));
	body->setGravity(core::vector3df(0, -0.1f, 0));
	camera->addAnimator(body);
	body->drop();
}

//! A document of one scene played by a player inside the test with the software renderer,
//! its frames drawn at chosen times: the engine timer is stopped before the player loads
//! the document, so every behaviour starts at time zero of the test.
class WorldMoves : public ::testing::Test
{
protected:
	static const u32 Width = 320;
	static const u32 Height = 240;
	//! The engine time at which the player loads the document.
	static const u32 LoadTime = 100000;

	void SetUp() override
	{
		if (!hasDisplay())
			GTEST_SKIP() << "needs a display";
		Builder.reset(new CDocumentBuilder());
		Scene = Builder->addScene("world", Black);
		Builder->Document->setStartSceneIndex(0);
		Author = Scene->getSceneManager();
		Timer.reset(new CStoppedTimer(Builder->Device));
		Timer->set(LoadTime);
	}
	void TearDown() override
	{
		Run.reset();
		Timer.reset();
		Builder.reset();
		scene::CSkinnedMeshRanges::releaseAll();
	}

	//! Publishes the document and starts the player on it.
	void play()
	{
		SPlayerTrailer trailer = publishedTrailer();
		trailer.WindowWidth = Width;
		trailer.WindowHeight = Height;
		trailer.Bits = 32;
		Run.reset(new CPlayerRun(publishBytes(Builder->save(), trailer), false, true, 0,
		                         [](CTestPlatform& p) { p.StandIn = video::EDT_BURNINGSVIDEO; }));
		ASSERT_NE(nullptr, Run->Player->getDevice());
		ASSERT_NE(nullptr, Run->Player->getCurrentSceneManager());
	}

	//! Draws the frame of the given time after loading and returns its picture.
	video::IImage* frameAt(u32 ms)
	{
		Timer->set(LoadTime + ms);
		Run->Player->drawFrame();
		Pictures.push_back(CRef<video::IImage>::adopt(
		    Run->Player->getDevice()->getVideoDriver()->createScreenShot()));
		return Pictures.back().get();
	}

	scene::ISceneNode* played(const char* name) const
	{
		return Run->Player->getCurrentSceneManager()->getSceneNodeFromName(name);
	}

	//! Where the player's active camera shows a point of the world.
	core::position2di screenPoint(const core::vector3df& p) const
	{
		scene::ISceneManager* smgr = Run->Player->getCurrentSceneManager();
		return smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
		    p, smgr->getActiveCamera());
	}

	std::unique_ptr<CDocumentBuilder> Builder;
	CDravel3DScene* Scene = 0;
	scene::ISceneManager* Author = 0;
	std::unique_ptr<CStoppedTimer> Timer;
	std::unique_ptr<CPlayerRun> Run;
	std::vector<CRef<video::IImage>> Pictures;
};
} // namespace

TEST_F(WorldMoves, FlightWithoutLoopRestsAtItsEndPointAfterItsDuration)
{
	const core::vector3df start(-6, 0, 15), end(6, 0, 15);
	addCamera(Author, core::vector3df(0, 0, 0), core::vector3df(0, 0, 10));
	CDravelMeshSceneNode* block = addBox(Author, "Flyer", start, core::vector3df(2, 2, 2), Red);
	CDravelAnimatorFlyStraight* flight = new CDravelAnimatorFlyStraight(0, start, end, 2000, false);
	block->addAnimator(flight);
	flight->drop();
	play();
	scene::ISceneNode* flyer = played("Flyer");
	ASSERT_NE(nullptr, flyer);

	struct SCase
	{
		u32 Time;
		f32 X;
	};
	const SCase cases[] = {{0, -6}, {1000, 0}, {1500, 3}, {2000, 6}, {2600, 6}, {60000, 6}};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.Time << " ms");
		video::IImage* picture = frameAt(c.Time);
		ASSERT_NE(nullptr, picture);
		EXPECT_NEAR(c.X, flyer->getPosition().X, 0.01f);
		EXPECT_TRUE(pixelIs(picture, screenPoint(core::vector3df(c.X, 0, 15)), Red));
		for (f32 elsewhere : {-6.f, 0.f, 6.f})
		{
			if (std::fabs(elsewhere - c.X) > 2.f)
			{
				EXPECT_TRUE(
				    pixelIs(picture, screenPoint(core::vector3df(elsewhere, 0, 15)), Black));
			}
		}
	}
	// At rest it stands exactly at the end point.
	EXPECT_EQ(end, flyer->getPosition());
}

TEST_F(WorldMoves, RotationTurnsByItsSpeedTimesTheTime)
{
	addCamera(Author, core::vector3df(0, 0, 0), core::vector3df(0, 0, 10));
	const core::vector3df centre(0, 0, 15);
	CDravelMeshSceneNode* bar = addBox(Author, "Bar", centre, core::vector3df(10, 1, 1), Red);
	// 0.9 degrees every 10 ms: a quarter turn a second about the axis of view.
	CDravelAnimatorRotation* spin = new CDravelAnimatorRotation(0, core::vector3df(0, 0, 0.9f));
	bar->addAnimator(spin);
	spin->drop();
	play();
	scene::ISceneNode* node = played("Bar");
	ASSERT_NE(nullptr, node);

	for (u32 time : {0u, 500u, 1000u, 1500u, 2000u, 4500u})
	{
		SCOPED_TRACE(testing::Message() << time << " ms");
		video::IImage* picture = frameAt(time);
		ASSERT_NE(nullptr, picture);
		const f32 angle = std::fmod(0.09f * (f32)time, 360.f);
		EXPECT_NEAR(0.f, std::remainder(node->getRotation().Z - angle, 360.f), 0.01f);
		// Along the bar it is red four units from its centre; across it, background.
		core::matrix4 turn;
		turn.setRotationDegrees(core::vector3df(0, 0, angle));
		for (f32 side : {-4.f, 4.f})
		{
			core::vector3df along(side, 0, 0), across(0, side, 0);
			turn.rotateVect(along);
			turn.rotateVect(across);
			EXPECT_TRUE(pixelIs(picture, screenPoint(centre + along), Red));
			EXPECT_TRUE(pixelIs(picture, screenPoint(centre + across), Black));
		}
	}
}

namespace
{
//! A square of side 1.2 facing the camera, skinned to one joint "hip" that walks along +X
//! by 0.3 units a frame from frame 0 to frame 40, with the named range "Walk" of frames 10
//! to 30 at 0.02 frames per millisecond. One reference for the caller.
scene::ISkinnedMesh* createWalker(scene::ISceneManager* smgr)
{
	scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
	scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
	const f32 corners[4][2] = {{-0.6f, -0.6f}, {-0.6f, 0.6f}, {0.6f, 0.6f}, {0.6f, -0.6f}};
	for (const f32* c : corners)
		buffer->Vertices_Standard.push_back(video::S3DVertex(c[0], c[1], 0, 0, 0, -1, Red, 0, 0));
	for (u16 i : {0, 1, 2, 0, 2, 3})
		buffer->Indices.push_back(i);
	buffer->Material.Lighting = false;
	buffer->Material.BackfaceCulling = false;
	scene::ISkinnedMesh::SJoint* hip = mesh->addJoint();
	hip->Name = "hip";
	for (f32 frame : {0.f, 40.f})
	{
		scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(hip);
		key->frame = frame;
		key->position = core::vector3df(0.3f * frame, 0, 0);
	}
	for (u32 v = 0; v < 4; ++v)
	{
		scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(hip);
		weight->buffer_id = 0;
		weight->vertex_id = v;
		weight->strength = 1.f;
	}
	mesh->finalize();
	scene::SAnimationRange* walk =
	    scene::CSkinnedMeshRanges::getForMesh(mesh)->addRange("Walk", 10.f, 30.f);
	walk->Speed = 0.02f;
	return mesh;
}
} // namespace

TEST_F(WorldMoves, SkinnedCharacterShowsThePoseOfTheFrameItsRangeAndSpeedGive)
{
	addCamera(Author, core::vector3df(0, 0, 0), core::vector3df(0, 0, 10));
	scene::ISkinnedMesh* mesh = createWalker(Author);
	Author->getMeshCache()->addMesh("walker.mesh", mesh);
	CDravelSerializer* meshWriter = new CDravelSerializer();
	meshWriter->writeSkinnedMesh(mesh);
	const Bytes meshBytes = meshWriter->getBytes();
	meshWriter->drop();
	Builder->Document->addEmbeddedFile(CDravelDocument::EEK_SKINNED_MESH, "walker.mesh",
	                                   meshBytes.data(), (u32)meshBytes.size());
	const core::vector3df base(-6, 0, 15);
	scene::CDravelAnimatedMeshSceneNode* walker = new scene::CDravelAnimatedMeshSceneNode(
	    Author->getRootSceneNode(), Author, -1, base, core::vector3df(0, 0, 0),
	    core::vector3df(1, 1, 1), mesh);
	walker->setName("Walker");
	io::IAttributes* settings = Builder->Device->getFileSystem()->createEmptyAttributes();
	walker->serializeAttributes(settings);
	settings->setAttribute("Animation", "Walk");
	walker->deserializeAttributes(settings);
	settings->drop();
	walker->drop();
	mesh->drop();
	play();
	scene::IAnimatedMeshSceneNode* node =
	    dynamic_cast<scene::IAnimatedMeshSceneNode*>(played("Walker"));
	ASSERT_NE(nullptr, node);
	EXPECT_EQ(10, node->getStartFrame());
	EXPECT_EQ(30, node->getEndFrame());

	struct SCase
	{
		u32 Time;
		f32 Frame;
	};
	// Frame 10 at the start, 20 frames a second, back to frame 10 after a second.
	const SCase cases[] = {{0, 10}, {250, 15}, {500, 20}, {900, 28}, {1250, 15}};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.Time << " ms");
		video::IImage* picture = frameAt(c.Time);
		ASSERT_NE(nullptr, picture);
		EXPECT_NEAR(c.Frame, node->getFrameNr(), 0.01f);
		const core::vector3df pose = base + core::vector3df(0.3f * c.Frame, 0, 0);
		EXPECT_TRUE(pixelIs(picture, screenPoint(pose), Red));
		// Neither the bind pose nor the poses five frames before or after.
		EXPECT_TRUE(pixelIs(picture, screenPoint(base), Black));
		EXPECT_TRUE(pixelIs(picture, screenPoint(pose - core::vector3df(1.5f, 0, 0)), Black));
		EXPECT_TRUE(pixelIs(picture, screenPoint(pose + core::vector3df(1.5f, 0, 0)), Black));
	}
}

TEST_F(WorldMoves, CameraWithCollisionResponseDroppedAboveTheFloorComesToRestOnIt)
{
	addBox(Author, "Floor", core::vector3df(0, -0.5f, 0), core::vector3df(80, 1, 80), Grey, true);
	addBox(Author, "Marker", core::vector3df(0, 1, 12), core::vector3df(2, 2, 2), Red);
	CDravelCameraSceneNode* camera =
	    addCamera(Author, core::vector3df(0, 20, 0), core::vector3df(0, 20, 10));
	CDravelAnimatorCollisionResponse* fall = new CDravelAnimatorCollisionResponse(Author);
	fall->setEllipsoidRadius(core::vector3df(1, 2, 1));
	fall->setEllipsoidTranslation(core::vector3df(0, 1, 0));
	fall->setGravity(core::vector3df(0, -0.1f, 0));
	camera->addAnimator(fall);
	fall->drop();
	play();
	scene::ICameraSceneNode* player = Run->Player->getCurrentSceneManager()->getActiveCamera();
	ASSERT_NE(nullptr, player);
	ASSERT_EQ(played("Camera"), player);

	// From 20 units up the marker on the floor is below the view.
	const core::vector3df marker(0, 1, 12);
	video::IImage* above = frameAt(0);
	ASSERT_NE(nullptr, above);
	const core::position2di markerAbove = screenPoint(marker);
	EXPECT_TRUE(markerAbove.Y < 0 || markerAbove.Y >= (s32)Height) << markerAbove.Y;

	f32 lowest = player->getPosition().Y;
	u32 time = 0;
	for (; time <= 3000; time += 16)
	{
		frameAt(time);
		lowest = core::min_(lowest, player->getPosition().Y);
		Pictures.clear();
	}
	// The ellipsoid (2 high) stands on the floor with the camera 1 above its centre.
	const f32 rest = player->getPosition().Y;
	EXPECT_NEAR(3.f, rest, 0.1f);
	EXPECT_GT(lowest, 2.9f);
	EXPECT_FLOAT_EQ(0.f, player->getPosition().X);
	EXPECT_FLOAT_EQ(0.f, player->getPosition().Z);
	// It stays there, looking straight ahead at the marker.
	video::IImage* resting = frameAt(time + 2000);
	EXPECT_NEAR(rest, player->getPosition().Y, 0.001f);
	EXPECT_NEAR(rest, player->getTarget().Y, 0.001f);
	EXPECT_TRUE(pixelIs(resting, screenPoint(marker), Red));
	EXPECT_TRUE(pixelIs(resting, screenPoint(core::vector3df(0, 5, 20)), Black));
	EXPECT_TRUE(pixelIs(resting, screenPoint(core::vector3df(6, 0, 12)), Grey));
}

TEST_F(WorldMoves, LongFramesNeverCarryAWalkingCameraIntoTheWall)
{
	addHall(Author);
	play();
	scene::ICameraSceneNode* player = Run->Player->getCurrentSceneManager()->getActiveCamera();
	ASSERT_NE(nullptr, player);
	frameAt(0);
	Run->Player->getDevice()->postEventFromUser(keyEvent(KEY_UP, true));

	// A machine too busy to draw often gives frames of any length, some long enough for
	// one step of the walk to reach far beyond the wall (4 units a second): every frame,
	// drawn or not, ends with the camera in front of the wall, the block behind it unseen.
	const f32 wallFront = 9.f, radius = 1.5f;
	u32 time = 0;
	for (u32 step : {16u, 500u, 16u, 1000u, 16u, 3000u, 16u, 150u, 151u, 10000u, 16u, 40000u, 16u})
	{
		time += step;
		SCOPED_TRACE(testing::Message() << "a frame of " << step << " ms at " << time << " ms");
		video::IImage* picture = frameAt(time);
		ASSERT_NE(nullptr, picture);
		EXPECT_LE(player->getPosition().Z, wallFront - radius + 0.01f);
		u32 beyond = 0;
		for (u32 y = 0; y < Height; ++y)
			for (u32 x = 0; x < Width; ++x)
				beyond += near(picture->getPixel(x, y), Green, 60) ? 1 : 0;
		EXPECT_EQ(0u, beyond);
		Pictures.clear();
	}
	EXPECT_NEAR(wallFront - radius, player->getPosition().Z, 0.01f);
}

namespace
{
const std::string Publisher = std::string(TENVARA_BIN_DIR) + "/tenvara-publish";
const u32 WindowWidth = 200;
const u32 WindowHeight = 150;

//! A picture of the player's window taken from the X server.
struct SWindowPicture
{
	std::vector<u8> Rgb;

	bool valid() const { return Rgb.size() == WindowWidth * WindowHeight * 3; }
	video::SColor at(u32 x, u32 y) const
	{
		const u8* p = &Rgb[(y * WindowWidth + x) * 3];
		return video::SColor(255, p[0], p[1], p[2]);
	}
	//! Rows of the middle column that show the wall.
	u32 wallRows() const
	{
		u32 rows = 0;
		for (u32 y = 0; y < WindowHeight; ++y)
			rows += near(at(WindowWidth / 2, y), Red, 60) ? 1 : 0;
		return rows;
	}
	//! Pixels of what stands behind the wall.
	u32 beyondPixels() const
	{
		u32 count = 0;
		for (u32 y = 0; y < WindowHeight; ++y)
			for (u32 x = 0; x < WindowWidth; ++x)
				count += near(at(x, y), Green, 60) ? 1 : 0;
		return count;
	}
};

SWindowPicture grabWindow(const std::string& window, const TempFile& scratch)
{
	SWindowPicture picture;
	if (runCommand("import -window " + window + " -depth 8 rgb:" + quoted(scratch.Path)).Status !=
	    0)
		return picture;
	if (FILE* f = fopen(scratch.Path.c_str(), "rb"))
	{
		u8 buffer[4096];
		size_t got;
		while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
			picture.Rgb.insert(picture.Rgb.end(), buffer, buffer + got);
		fclose(f);
	}
	return picture;
}

//! Takes pictures until one passes the check, at most for the given time; every picture
//! also goes to the watcher. Returns the last picture taken.
SWindowPicture waitForPicture(const std::string& window, const TempFile& scratch, int timeoutMs,
                              const std::function<bool(const SWindowPicture&)>& check,
                              const std::function<void(const SWindowPicture&)>& watcher)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	SWindowPicture picture;
	do
	{
		picture = grabWindow(window, scratch);
		if (picture.valid())
		{
			watcher(picture);
			if (check(picture))
				break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	} while (std::chrono::steady_clock::now() < end);
	return picture;
}

//! The hall as a document of its own.
Bytes hallDocument()
{
	CDocumentBuilder builder;
	builder.setCaption("Hall");
	CDravel3DScene* scene = builder.addScene("hall", Sky);
	builder.Document->setStartSceneIndex(0);
	addHall(scene->getSceneManager());
	return builder.save();
}
} // namespace

TEST(WorldMovesPublished, FirstPersonCameraWalksWhileTheKeyIsHeldAndStopsAtTheWall)
{
	if (!hasDisplay())
		GTEST_SKIP() << "needs a display";
	TempFile document("hall.drvl");
	document.write(hallDocument());
	TempFile published("hall");
	const SCommandResult publish =
	    runCommand(quoted(Publisher) + " " + quoted(document.Path) + " -o " +
	               quoted(published.Path) + " --driver burnings --bits 32 --width " +
	               std::to_string(WindowWidth) + " --height " + std::to_string(WindowHeight));
	ASSERT_EQ(0, publish.Status) << publish.Output;

	CChildProcess player({published.Path, "-windowed"});
	ASSERT_TRUE(player.started());
	const std::string instance = published.Path.substr(published.Path.rfind('/') + 1);
	const SCommandResult search = runCommand(
	    "timeout 60 xdotool search --sync --limit 1 --classname " + quoted("^" + instance + "$"));
	ASSERT_EQ(0, search.Status) << search.Output;
	const std::string window = search.Output.substr(0, search.Output.find('\n'));
	// Without a window manager nothing gives the window the focus: the test does, as a
	// click would.
	ASSERT_EQ(0, runCommand("xdotool windowfocus --sync " + window).Status);

	TempFile scratch("hall.rgb");
	u32 beyond = 0;
	bool watching = false;
	const auto watch = [&](const SWindowPicture& p)
	{
		if (watching)
			beyond += p.beyondPixels();
	};
	// Two pictures alike in a row: nothing moves any more.
	SWindowPicture previous;
	const auto settled = [&](const SWindowPicture& p)
	{
		const bool same = p.Rgb == previous.Rgb;
		previous = p;
		return same;
	};

	const SWindowPicture start = waitForPicture(window, scratch, 60000, settled, watch);
	const u32 startRows = start.wallRows();
	ASSERT_GT(startRows, 10u);
	ASSERT_LT(startRows, WindowHeight / 2);
	// Until the player has drawn its first frame, its window (which has no background of
	// its own) shows whatever the screen held there before, such as an earlier test's
	// picture: the pictures that count start with the hall.
	watching = true;
	beyond += start.beyondPixels();

	// Holding the forward key walks towards the wall...
	ASSERT_EQ(0, runCommand("xdotool keydown Up").Status);
	const SWindowPicture walking = waitForPicture(
	    window, scratch, 60000,
	    [&](const SWindowPicture& p) { return p.wallRows() >= startRows + 4; }, watch);
	ASSERT_EQ(0, runCommand("xdotool keyup Up").Status);
	EXPECT_GE(walking.wallRows(), startRows + 4);
	// ... and letting it go stops the walk.
	previous = SWindowPicture();
	const SWindowPicture stopped = waitForPicture(window, scratch, 60000, settled, watch);
	const u32 stoppedRows = stopped.wallRows();
	EXPECT_GE(stoppedRows, startRows + 4);

	// Held long enough, the walk ends at the wall, which then fills the view, and goes no
	// further however long the key stays down.
	ASSERT_EQ(0, runCommand("xdotool keydown Up").Status);
	previous = SWindowPicture();
	const SWindowPicture atWall = waitForPicture(
	    window, scratch, 120000,
	    [&](const SWindowPicture& p) { return settled(p) && p.wallRows() == WindowHeight; }, watch);
	EXPECT_EQ(WindowHeight, atWall.wallRows());
	// Two grabs alike can come from a player that drew nothing in between on a busy
	// machine: the view has arrived once it stays the same for a second and a half.
	SWindowPicture arrived = atWall;
	auto unchangedSince = std::chrono::steady_clock::now();
	const auto arrivalLimit = unchangedSince + std::chrono::milliseconds(60000);
	while (std::chrono::steady_clock::now() - unchangedSince < std::chrono::milliseconds(1500) &&
	       std::chrono::steady_clock::now() < arrivalLimit)
	{
		const SWindowPicture p = grabWindow(window, scratch);
		if (p.valid())
		{
			watch(p);
			if (p.Rgb != arrived.Rgb)
			{
				arrived = p;
				unchangedSince = std::chrono::steady_clock::now();
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	// A wall filling the view looks the same from any distance: what tells whether the
	// camera stopped is what it shows while the key stays down for two seconds more, time
	// enough to cross the wall several times over.
	bool movedOn = false;
	const auto held = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
	while (std::chrono::steady_clock::now() < held)
	{
		const SWindowPicture p = grabWindow(window, scratch);
		if (p.valid())
		{
			watch(p);
			movedOn = movedOn || p.Rgb != arrived.Rgb;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	runCommand("xdotool keyup Up");
	EXPECT_FALSE(movedOn) << "the camera moved on at the wall";
	EXPECT_EQ(0u, beyond) << "the camera saw what stands behind the wall";

	EXPECT_EQ(0, runCommand("xdotool key Escape").Status);
	int status = -1;
	ASSERT_TRUE(player.waitForExit(30000, status)) << "the player did not end on Escape";
	EXPECT_EQ(0, status);
}

namespace
{
Bytes readFile(const std::string& path)
{
	Bytes bytes;
	if (FILE* f = fopen(path.c_str(), "rb"))
	{
		u8 buffer[4096];
		size_t got;
		while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0)
			bytes.insert(bytes.end(), buffer, buffer + got);
		fclose(f);
	}
	return bytes;
}
} // namespace

// The demo as the build writes it, played headless frame by frame: everything in it that
// should move moves, and its visitor stands on the floor and stays inside the walls.
TEST(WorldMovesDemo, CourtyardMovesAndItsVisitorWalksInsideTheWalls)
{
	const Bytes document = readFile(std::string(TENVARA_BIN_DIR) + "/../examples/demo/demo.drvl");
	ASSERT_FALSE(document.empty());
	CTestDevice device;
	CStoppedTimer timer(device.get());
	u32 now = 50000;
	timer.set(now);
	{
		CPlayerRun run(publishBytes(document, publishedTrailer()));
		scene::ISceneManager* smgr = run->getCurrentSceneManager();
		ASSERT_NE(nullptr, smgr);
		const char* names[] = {"Spinner", "Circler", "Lamp", "Glow", "Walkway", "Walker", "Camera"};
		for (const char* name : names)
			ASSERT_NE(nullptr, smgr->getSceneNodeFromName(name)) << name;
		scene::ISceneNode* spinner = smgr->getSceneNodeFromName("Spinner");
		scene::ISceneNode* circler = smgr->getSceneNodeFromName("Circler");
		scene::IAnimatedMeshSceneNode* walker =
		    dynamic_cast<scene::IAnimatedMeshSceneNode*>(smgr->getSceneNodeFromName("Walker"));
		ASSERT_NE(nullptr, walker);
		ASSERT_NE(nullptr, walker->getMesh());
		EXPECT_EQ(scene::EAMT_SKINNED, walker->getMesh()->getMeshType());
		// One walking step of each leg a second.
		EXPECT_FLOAT_EQ(0.04f, walker->getAnimationSpeed());
		scene::ICameraSceneNode* camera = smgr->getActiveCamera();
		ASSERT_EQ(smgr->getSceneNodeFromName("Camera"), camera);

		// Frames of 16 ms; the keys are held through the camera's event path. Gives the
		// lowest and highest eye height of the frames.
		f32 outermost = 0.f;
		const auto play = [&](u32 ms, EKEY_CODE key)
		{
			if (key != KEY_KEY_CODES_COUNT)
				run->OnEvent(keyEvent(key, true));
			f32 lowest = 1e9f, highest = -1e9f;
			for (u32 end = now + ms; now < end;)
			{
				now += 16;
				timer.set(now);
				run->drawFrame();
				lowest = core::min_(lowest, camera->getPosition().Y);
				highest = core::max_(highest, camera->getPosition().Y);
				const core::vector3df p = camera->getPosition();
				outermost = core::max_(outermost, std::fabs(p.X), std::fabs(p.Z));
			}
			if (key != KEY_KEY_CODES_COUNT)
				run->OnEvent(keyEvent(key, false));
			return std::make_pair(lowest, highest);
		};

		run->drawFrame();
		const core::vector3df spinnerStart = spinner->getRotation();
		const core::vector3df circlerStart = circler->getPosition();
		const core::vector3df walkerStart = walker->getPosition();
		const f32 frameStart = walker->getFrameNr();

		// The visitor drops onto the floor: eyes 3.25 above it.
		play(2400, KEY_KEY_CODES_COUNT);
		EXPECT_NEAR(3.25f, camera->getPosition().Y, 0.1f);
		EXPECT_FALSE(spinner->getRotation().equals(spinnerStart, 1.f));
		EXPECT_FALSE(circler->getPosition().equals(circlerStart, 0.5f));
		EXPECT_NEAR(4.5f, (circler->getPosition() - core::vector3df(0, 6, 0)).getLength(), 0.01f);
		EXPECT_FALSE(walker->getPosition().equals(walkerStart, 0.5f));
		EXPECT_NEAR(14.f,
		            core::vector2df(walker->getPosition().X, walker->getPosition().Z).getLength(),
		            1.f);
		EXPECT_NE(frameStart, walker->getFrameNr());

		// Forward into the courtyard until a block stops the visitor, then back until the
		// wall behind does; the eyes stay at their height above the floor all along.
		const core::vector3df before = camera->getPosition();
		std::pair<f32, f32> heights = play(8000, KEY_UP);
		const core::vector3df blocked = camera->getPosition();
		EXPECT_GT(blocked.Z, before.Z + 5.f);
		play(1000, KEY_UP);
		EXPECT_NEAR(blocked.Z, camera->getPosition().Z, 0.05f);
		EXPECT_NEAR(3.25f, heights.first, 0.1f);
		EXPECT_NEAR(3.25f, heights.second, 0.1f);
		heights = play(8000, KEY_KEY_S);
		EXPECT_LT(camera->getPosition().Z, -17.f);
		EXPECT_NEAR(3.25f, heights.first, 0.1f);
		EXPECT_NEAR(3.25f, heights.second, 0.1f);
		// The walls' inner faces are 19 from the middle.
		EXPECT_LT(outermost, 19.f);
	}
	scene::CSkinnedMeshRanges::releaseAll();
}
