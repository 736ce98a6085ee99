// Pictures drawn by the software renderer: what the document camera sees of a mesh node,
// the sky box around the camera, and light-mapped materials. Needs a display.
#include "NodeTestSupport.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelSkyBoxSceneNode.h"

#include <cmath>
#include <memory>

using namespace irr;
using namespace nodetest;

namespace
{
// Every picture is 160 by 120 with a black background, and pixel checks compare against these
// values.
const u32 Width = 160;
const u32 Height = 120;
const video::SColor Background(255, 0, 0, 0);

class NodePictures : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Without a display the test is skipped before any device is made, so smgr stays null.
		if (!hasDisplay())
			GTEST_SKIP() << "no display";
		// The software driver draws at exactly Width by Height, so screenshot pixels line up with
		// expectedScreenPoint.
		Device.reset(
		    new CTestDevice(video::EDT_BURNINGSVIDEO, core::dimension2d<u32>(Width, Height)));
		ASSERT_NE(nullptr, Device->get());
		smgr = Device->smgr();
		driver = Device->driver();
		Camera = new CDravelCameraSceneNode(0, smgr->getRootSceneNode(), smgr, 1);
		// The root keeps the camera alive; this reference is dropped before it becomes the active
		// camera.
		Camera->drop();
		smgr->setActiveCamera(Camera);
	}
	void TearDown() override
	{
		// smgr is null when SetUp skipped, so no device is touched in that case.
		if (smgr)
			smgr->setActiveCamera(0);
	}

	//! Draws one frame and returns its picture (one reference for the caller).
	video::IImage* drawFrame()
	{
		driver->beginScene(true, true, Background);
		smgr->drawAll();
		driver->endScene();
		// createScreenShot returns a new image, which the caller must drop.
		return driver->createScreenShot();
	}

	//! A texture of one colour.
	video::ITexture* solidTexture(const char* name, video::SColor colour)
	{
		video::IImage* image =
		    driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(4, 4));
		image->fill(colour);
		// The texture is built from the image, and the driver owns it, so callers don't drop it;
		// only the image reference is released here.
		video::ITexture* texture = driver->addTexture(name, image);
		image->drop();
		return texture;
	}

	//! Where the camera (at the origin, looking along +Z, default field of view)
	//! shows a point in front of it.
	core::position2d<s32> expectedScreenPoint(const core::vector3df& p) const
	{
		const f32 tanHalf = tanf(Camera->getFOV() / 2.f);
		const f32 aspect = (f32)Width / (f32)Height;
		// Dividing by depth and by the tangent of half the field of view gives -1..1 across the
		// view, with aspect 160/120 = 1.333 widening it horizontally; at a 90 degree field of
		// view, centre (3, 2, 10) gives x = 0.225 and y = 0.2, so pixel (98, 48).
		const f32 x = p.X / (p.Z * tanHalf * aspect);
		const f32 y = p.Y / (p.Z * tanHalf);
		// Screen y grows downward, so y is negated before mapping to rows.
		return core::position2d<s32>((s32)(Width / 2.f * (1.f + x)),
		                             (s32)(Height / 2.f * (1.f - y)));
	}

	std::unique_ptr<CTestDevice> Device;
	scene::ISceneManager* smgr = 0;
	video::IVideoDriver* driver = 0;
	CDravelCameraSceneNode* Camera = 0;
};

bool near(video::SColor a, video::SColor b, u32 tolerance = 8)
{
	// Only red, green and blue are compared, each within the tolerance; alpha is ignored.
	return (u32)abs((int)a.getRed() - (int)b.getRed()) <= tolerance &&
	       (u32)abs((int)a.getGreen() - (int)b.getGreen()) <= tolerance &&
	       (u32)abs((int)a.getBlue() - (int)b.getBlue()) <= tolerance;
}

::testing::AssertionResult pixelIs(video::IImage* image, s32 x, s32 y, video::SColor expected)
{
	const video::SColor got = image->getPixel(x, y);
	if (near(got, expected))
		return ::testing::AssertionSuccess();
	// The failure message shows both colours as hex ARGB.
	return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
	                                     << got.color << ", expected " << expected.color;
}

//! A square of two triangles facing -Z around the centre, with both texture coordinate sets.
scene::SMesh* makeQuad(const core::vector3df& centre, f32 half, video::SColor colour)
{
	scene::SMeshBufferLightMap* buffer = new scene::SMeshBufferLightMap();
	const f32 corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
	for (u32 i = 0; i < 4; ++i)
	{
		// u follows x from 0 to 1, and v runs opposite to y, so the quad's top edge gets v = 0;
		// both coordinate sets are the same, so a second layer covers the same area.
		const f32 u = (corners[i][0] + 1) / 2, v = (1 - corners[i][1]) / 2;
		buffer->Vertices.push_back(video::S3DVertex2TCoords(
		    centre + core::vector3df(corners[i][0] * half, corners[i][1] * half, 0),
		    core::vector3df(0, 0, -1), colour, core::vector2df(u, v), core::vector2df(u, v)));
	}
	// Triangles 0-1-2 and 0-2-3 share the diagonal and together cover the square.
	const u16 indices[6] = {0, 1, 2, 0, 2, 3};
	for (u16 i : indices)
		buffer->Indices.push_back(i);
	// With lighting off the vertex colour is drawn as is, and with culling off the winding order
	// doesn't matter.
	buffer->Material.Lighting = false;
	buffer->Material.BackfaceCulling = false;
	buffer->recalculateBoundingBox();
	scene::SMesh* mesh = new scene::SMesh();
	mesh->addMeshBuffer(buffer);
	buffer->drop();
	mesh->recalculateBoundingBox();
	return mesh;
}
} // namespace

TEST_F(NodePictures, UnlitQuadLandsWhereTheDocumentCameraProjectsIt)
{
	const video::SColor red(255, 255, 0, 0);
	const core::vector3df centre(3, 2, 10);
	scene::SMesh* quad = makeQuad(centre, 0.5f, red);
	CDravelMeshSceneNode* node = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 2);
	// As a shared mesh the quad's materials are copied into the node, with lighting off.
	node->setMesh(quad);
	node->drop();
	quad->drop();

	video::IImage* image = drawFrame();
	ASSERT_NE(nullptr, image);
	const core::position2d<s32> at = expectedScreenPoint(centre);
	EXPECT_TRUE(pixelIs(image, at.X, at.Y, red));
	// Not mirrored in either axis, and nothing outside the quad.
	EXPECT_TRUE(pixelIs(image, Width - at.X, at.Y, Background));
	EXPECT_TRUE(pixelIs(image, at.X, Height - at.Y, Background));
	EXPECT_TRUE(pixelIs(image, at.X + 8, at.Y, Background));
	image->drop();

	// An invisible node draws nothing.
	node->setVisible(false);
	image = drawFrame();
	EXPECT_TRUE(pixelIs(image, at.X, at.Y, Background));
	image->drop();
}

TEST_F(NodePictures, SkyBoxSurroundsTheCameraWhereverBothAre)
{
	const video::SColor colours[6] = {
	    video::SColor(255, 255, 0, 0),   video::SColor(255, 0, 255, 0),
	    video::SColor(255, 0, 0, 255),   video::SColor(255, 255, 255, 0),
	    video::SColor(255, 0, 255, 255), video::SColor(255, 255, 0, 255),
	};
	CDravelSkyBoxSceneNode* sky = new CDravelSkyBoxSceneNode(0, smgr->getRootSceneNode(), smgr, 3);
	sky->drop();
	const char* names[6] = {"front", "left", "back", "right", "top", "bottom"};
	// The face index runs in the same order as names and colours.
	for (u32 f = 0; f < 6; ++f)
		sky->getMaterial(f).setTexture(0, solidTexture(names[f], colours[f]));
	// Neither the node's position nor the camera's moves the sky box away from the camera.
	sky->setPosition(core::vector3df(500, 0, 0));
	Camera->setPosition(core::vector3df(50, 20, -30));
	// The absolute position is refreshed here so that the targets built from getAbsolutePosition
	// below start at the moved camera.
	Camera->updateAbsolutePosition();

	struct SCase
	{
		core::vector3df direction, up;
		u32 face;
	};
	// Each direction must show its own face; when looking along Y the up vector is Z, because an
	// up vector along the view direction gives no orientation.
	const SCase cases[] = {
	    {core::vector3df(0, 0, -1), core::vector3df(0, 1, 0), CDravelSkyBoxSceneNode::FACE_FRONT},
	    {core::vector3df(1, 0, 0), core::vector3df(0, 1, 0), CDravelSkyBoxSceneNode::FACE_LEFT},
	    {core::vector3df(0, 0, 1), core::vector3df(0, 1, 0), CDravelSkyBoxSceneNode::FACE_BACK},
	    {core::vector3df(-1, 0, 0), core::vector3df(0, 1, 0), CDravelSkyBoxSceneNode::FACE_RIGHT},
	    {core::vector3df(0, 1, 0), core::vector3df(0, 0, 1), CDravelSkyBoxSceneNode::FACE_TOP},
	    {core::vector3df(0, -1, 0), core::vector3df(0, 0, 1), CDravelSkyBoxSceneNode::FACE_BOTTOM},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(names[c.face]);
		Camera->setTarget(Camera->getAbsolutePosition() + c.direction);
		Camera->setUpVector(c.up);
		video::IImage* image = drawFrame();
		ASSERT_NE(nullptr, image);
		// The centre and two near-corner pixels must all show one face colour, so that face fills
		// the whole view.
		EXPECT_TRUE(pixelIs(image, Width / 2, Height / 2, colours[c.face]));
		EXPECT_TRUE(pixelIs(image, 1, 1, colours[c.face]));
		EXPECT_TRUE(pixelIs(image, Width - 2, Height - 2, colours[c.face]));
		image->drop();
	}

	// An orthogonal camera looking down shows the bottom face over the whole picture.
	core::matrix4 ortho;
	ortho.buildProjectionMatrixOrthoLH(40.f, 30.f, 1.f, 100.f);
	// True marks the projection as orthogonal; the 40 by 30 view is used with the up vector (0, 0,
	// 1) left from the last case.
	Camera->setProjectionMatrix(ortho, true);
	Camera->setTarget(Camera->getAbsolutePosition() + core::vector3df(0, -1, 0));
	video::IImage* image = drawFrame();
	ASSERT_NE(nullptr, image);
	EXPECT_TRUE(pixelIs(image, 0, 0, colours[CDravelSkyBoxSceneNode::FACE_BOTTOM]));
	EXPECT_TRUE(
	    pixelIs(image, Width / 2, Height / 2, colours[CDravelSkyBoxSceneNode::FACE_BOTTOM]));
	EXPECT_TRUE(
	    pixelIs(image, Width - 2, Height - 1, colours[CDravelSkyBoxSceneNode::FACE_BOTTOM]));
	image->drop();
}

TEST_F(NodePictures, LightMappedMaterialUsesBothTextureLayers)
{
	const core::vector3df centre(0, 0, 10);
	scene::SMesh* quad = makeQuad(centre, 3.f, video::SColor(255, 255, 255, 255));
	CDravelMeshSceneNode* node = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 2);
	node->setOwnedMesh(quad);
	node->drop();
	quad->drop();
	// The mesh is owned, so this is the buffer's own material and the changes reach drawing.
	video::SMaterial& material = node->getMaterial(0);
	material.MaterialType = video::EMT_LIGHTMAP;
	// Layer 0 is yellow and layer 1 is cyan, and the quad, 6 units wide at depth 10, covers the
	// picture centre.
	material.setTexture(0, solidTexture("base", video::SColor(255, 255, 255, 0)));
	material.setTexture(1, solidTexture("lightmap", video::SColor(255, 0, 255, 255)));

	video::IImage* image = drawFrame();
	ASSERT_NE(nullptr, image);
	// Yellow modulated by cyan: only the green both layers share is left.
	EXPECT_TRUE(pixelIs(image, Width / 2, Height / 2, video::SColor(255, 0, 255, 0)));
	image->drop();
}

TEST_F(NodePictures, TransparentAndSolidBuffersOfOneNodeAreBothDrawn)
{
	scene::SMesh* mesh = makeQuad(core::vector3df(-2, 0, 10), 1.f, video::SColor(255, 255, 0, 0));
	scene::SMesh* second = makeQuad(core::vector3df(2, 0, 10), 1.f, video::SColor(255, 0, 0, 255));
	scene::IMeshBuffer* transparent = second->getMeshBuffer(0);
	transparent->getMaterial().MaterialType = video::EMT_TRANSPARENT_VERTEX_ALPHA;
	// The mesh takes its own reference to the blue buffer, so dropping second leaves that buffer
	// alive.
	mesh->addMeshBuffer(transparent);
	second->drop();
	// The mesh box is rebuilt so that it covers both quads.
	mesh->recalculateBoundingBox();

	CDravelMeshSceneNode* node = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 2);
	node->setMesh(mesh);
	node->drop();
	mesh->drop();

	video::IImage* image = drawFrame();
	ASSERT_NE(nullptr, image);
	// y = 0 maps to row Height / 2, so only x comes from the projection.
	EXPECT_TRUE(pixelIs(image, expectedScreenPoint(core::vector3df(-2, 0, 10)).X, Height / 2,
	                    video::SColor(255, 255, 0, 0)));
	EXPECT_TRUE(pixelIs(image, expectedScreenPoint(core::vector3df(2, 0, 10)).X, Height / 2,
	                    video::SColor(255, 0, 0, 255)));
	image->drop();
}
