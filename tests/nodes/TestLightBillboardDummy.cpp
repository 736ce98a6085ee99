// Light, billboard and dummy transformation nodes: payloads field by field, properties,
// light updates, billboard geometry, the stored matrix, cloning and a whole document.
#include "NodeTestSupport.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelBillboardSceneNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelDummyTransformationSceneNode.h"
#include "nodes/CDravelLightSceneNode.h"

#include <cmath>
#include <limits>

using namespace irr;
using namespace nodetest;

namespace
{
// Shared margin for float checks on derived values such as colour channels, turned directions and
// box edges.
const f32 Tolerance = 0.0001f;

// Each test gets its own test device. The helpers hang new nodes under the root and drop their
// creation reference at once, so the scene tree holds the only reference and the returned pointers
// stay valid while the node stays in the tree.
class SmallNodes : public ::testing::Test
{
protected:
	scene::ISceneNode* root() { return Device.smgr()->getRootSceneNode(); }
	// Id 4, colour 0x80ffffff (white with alpha 128), radius 100. The defaults test reads its
	// expected diffuse, specular, attenuation and box values from exactly these inputs, so
	// changing them changes those numbers.
	CDravelLightSceneNode* addLight(const core::vector3df& position = core::vector3df(0, 0, 0))
	{
		CDravelLightSceneNode* light =
		    new CDravelLightSceneNode(0, root(), Device.smgr(), 4, position,
		                              video::SColorf(video::SColor(0x80ffffff)), 100.f);
		// Dropping here is safe only because the parent has already taken its own reference in the
		// constructor.
		light->drop();
		return light;
	}
	// Id 5, 10 x 10, with both colours white, the same white the clone test expects back.
	CDravelBillboardSceneNode* addBillboard(const core::vector3df& position = core::vector3df())
	{
		CDravelBillboardSceneNode* billboard = new CDravelBillboardSceneNode(
		    0, root(), Device.smgr(), 5, position, core::dimension2d<f32>(10.f, 10.f),
		    video::SColor(0xffffffff), video::SColor(0xffffffff));
		billboard->drop();
		return billboard;
	}
	// A null parent means the root. Children can be hung below the dummy to check the placement
	// done by its matrix.
	CDravelDummyTransformationSceneNode* addDummy(scene::ISceneNode* parent = 0)
	{
		CDravelDummyTransformationSceneNode* dummy =
		    new CDravelDummyTransformationSceneNode(0, parent ? parent : root(), Device.smgr(), 6);
		dummy->drop();
		return dummy;
	}
	// The caller owns the returned attribute set and must drop it. No options are passed, so this
	// is the ordinary property set and not the engine's.
	io::IAttributes* properties(scene::ISceneNode* node)
	{
		io::IAttributes* a = Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
		node->serializeAttributes(a);
		return a;
	}
	CTestDevice Device;
};
} // namespace

// --- light -------------------------------------------------------------------------------

TEST_F(SmallNodes, LightDefaultsFromTheRecordReaderColour)
{
	CDravelLightSceneNode* light = addLight(core::vector3df(1, 2, 3));
	const video::SLight& data = light->getLightData();
	EXPECT_EQ(MAKE_IRR_ID('d', 'l', 'g', 'h'), (u32)light->getType());
	// Alpha 0x80 = 128 comes through as 128 / 255 ≈ 0.502.
	EXPECT_NEAR(128.f / 255.f, data.DiffuseColor.a, Tolerance);
	EXPECT_NEAR(1.f, data.DiffuseColor.r, Tolerance);
	// 60 % of the way from the colour towards white.
	EXPECT_NEAR(0.6f + 0.4f * 128.f / 255.f, data.SpecularColor.a, Tolerance);
	EXPECT_FLOAT_EQ(100.f, light->getRadius());
	// The linear term is one over the radius: 1 / 100 = 0.01.
	EXPECT_EQ(core::vector3df(0, 0.01f, 0), data.Attenuation);
	EXPECT_EQ(video::ELT_POINT, light->getLightType());
	EXPECT_TRUE(light->getCastShadow());
	EXPECT_FLOAT_EQ(45.f, data.OuterCone);
	EXPECT_FLOAT_EQ(2.f, data.Falloff);
	// The test pins the box edge for radius 100 at 10 / 3 ≈ 3.333. The point-light check further
	// down expects the same value on Y.
	EXPECT_NEAR(10.f / 3.f, light->getBoundingBox().MaxEdge.X, Tolerance);
	EXPECT_EQ(core::vector3df(1, 2, 3), data.Position);
}

// The body size 77 is 24 (box) + 4 (type) + 16 (diffuse) + 16 (specular) + 1 (shadow byte) + 12
// (direction) + 4 (radius). The size field has to match for the byte-for-byte write-back to hold.
TEST_F(SmallNodes, LightPayloadFieldByField)
{
	SBytes b;
	b.u16v(10).u32v(77);
	b.vec(-2, -2, -2).vec(2, 2, 2);           // box
	b.u32v(1);                                // spot
	b.f32v(1).f32v(0.5f).f32v(0.25f).f32v(1); // diffuse
	b.f32v(0).f32v(1).f32v(0).f32v(1);        // specular
	b.u8v(0);                                 // cast shadows
	b.vec(0, -1, 0);                          // direction
	// Radius 40 gives a linear attenuation of 1 / 40 = 0.025, which is checked below.
	b.f32v(40.f);                             // radius
	// The marker after the record closes the payload. The write-back comparison includes it.
	b.u32v((u32)TrailingMarker);

	CDravelLightSceneNode* light = addLight();
	readPayloadRecord(Device.get(), b.data, light);
	const video::SLight& data = light->getLightData();
	EXPECT_EQ(core::aabbox3df(-2, -2, -2, 2, 2, 2), light->getBoundingBox());
	EXPECT_EQ(video::ELT_SPOT, data.Type);
	EXPECT_FLOAT_EQ(0.25f, data.DiffuseColor.b);
	EXPECT_FLOAT_EQ(1.f, data.SpecularColor.g);
	EXPECT_FALSE(data.CastShadows);
	EXPECT_EQ(core::vector3df(0, -1, 0), data.Direction);
	EXPECT_EQ(core::vector3df(0, 1.f / 40.f, 0), data.Attenuation);
	// Written back byte for byte.
	EXPECT_EQ(b.data, writePayloadRecord(light));
}

// After a yaw of 90 degrees the spot's direction is expected along +X. The position must come from
// the absolute transformation (5, 0, 0).
TEST_F(SmallNodes, LightUpdateFollowsTypeAndTransformation)
{
	CDravelLightSceneNode* light = addLight(core::vector3df(5, 0, 0));
	light->setRotation(core::vector3df(0, 90, 0));
	// The absolute transformation is refreshed here, before the update that reads it.
	light->updateAbsolutePosition();

	light->setLightType(video::ELT_SPOT);
	light->OnRegisterSceneNode();
	EXPECT_TRUE(light->getLightData().Direction.equals(core::vector3df(1, 0, 0), Tolerance));
	EXPECT_EQ(core::vector3df(5, 0, 0), light->getLightData().Position);
	// A spot light keeps box culling. Only the directional case below switches culling off.
	EXPECT_EQ(scene::EAC_BOX, light->getAutomaticCulling());

	// A directional light has a zero box and is never culled; a point light keeps its box.
	light->setLightType(video::ELT_DIRECTIONAL);
	light->OnRegisterSceneNode();
	EXPECT_EQ(core::aabbox3df(0, 0, 0, 0, 0, 0), light->getBoundingBox());
	EXPECT_EQ(scene::EAC_OFF, light->getAutomaticCulling());
	CDravelLightSceneNode* point = addLight();
	point->OnRegisterSceneNode();
	EXPECT_NEAR(10.f / 3.f, point->getBoundingBox().MaxEdge.Y, Tolerance);
}

// The constructor places the light at z = 50, but the driver must get z = 60. So the light data
// follows the moved absolute position, not the construction value.
TEST_F(SmallNodes, LightFeedsTheDriverWhenDrawn)
{
	CDravelLightSceneNode* light = addLight(core::vector3df(0, 10, 50));
	light->setPosition(core::vector3df(0, 10, 60));
	light->updateAbsolutePosition();
	// Clearing the driver's light list first makes the count of exactly one prove that this render
	// call added the light.
	Device.driver()->deleteAllDynamicLights();
	light->OnRegisterSceneNode();
	light->render();
	ASSERT_EQ(1u, Device.driver()->getDynamicLightCount());
	EXPECT_EQ(core::vector3df(0, 10, 60), Device.driver()->getDynamicLight(0).Position);
	EXPECT_EQ(core::vector3df(0, 0.01f, 0), Device.driver()->getDynamicLight(0).Attenuation);
}

// Setting the radius to 50 must recompute the attenuation (1 / 50 = 0.02). One colour attribute
// sets both the diffuse and the specular red. Culling and id are expected to survive the read-back
// unchanged.
TEST_F(SmallNodes, LightProperties)
{
	CDravelLightSceneNode* light = addLight();
	light->setAutomaticCulling(scene::EAC_FRUSTUM_SPHERE);
	io::IAttributes* a = properties(light);
	EXPECT_TRUE(a->existsAttribute("Color"));
	a->setAttribute("Radius", 50.f);
	a->setAttribute("Color", video::SColorf(0.5f, 0.f, 0.f, 1.f));
	a->setAttribute("CastShadows", false);
	light->deserializeAttributes(a);
	a->drop();
	EXPECT_EQ(core::vector3df(0, 0.02f, 0), light->getLightData().Attenuation);
	EXPECT_FLOAT_EQ(0.5f, light->getLightData().SpecularColor.r);
	EXPECT_FLOAT_EQ(0.5f, light->getLightData().DiffuseColor.r);
	EXPECT_FALSE(light->getCastShadow());
	EXPECT_EQ(scene::EAC_FRUSTUM_SPHERE, light->getAutomaticCulling());
	EXPECT_EQ(4, light->getID());

	// With option flags 8 the set holds the engine's attributes, where the light type appears as
	// an enumeration name.
	io::SAttributeReadWriteOptions engine;
	engine.Flags = 8;
	io::IAttributes* e = Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
	light->serializeAttributes(e, &engine);
	EXPECT_STREQ("Point", e->getAttributeAsEnumeration("LightType"));
	e->setAttribute("LightType", "Directional");
	light->deserializeAttributes(e, &engine);
	e->drop();
	EXPECT_EQ(video::ELT_DIRECTIONAL, light->getLightType());
	// The engine attributes restore the written culling; the next update switches it off.
	light->OnRegisterSceneNode();
	EXPECT_EQ(scene::EAC_OFF, light->getAutomaticCulling());
}

// --- billboard ---------------------------------------------------------------------------

TEST_F(SmallNodes, BillboardSizeAndBox)
{
	// A width of 0 comes back as 1, while the height of 4 is kept. The box edge expected for 1 x 4
	// is 4 / 6.
	CDravelBillboardSceneNode* billboard = addBillboard();
	billboard->setSize(core::dimension2d<f32>(0.f, 4.f));
	EXPECT_EQ(core::dimension2d<f32>(1.f, 4.f), billboard->getSize());
	EXPECT_NEAR(4.f / 6.f, billboard->getBoundingBox().MaxEdge.X, Tolerance);
	// There is one material, and any index returns that same material, so index 3 aliases index 0.
	EXPECT_EQ(1u, billboard->getMaterialCount());
	EXPECT_EQ(&billboard->getMaterial(0), &billboard->getMaterial(3));

	// A vertical billboard of 30 x 60 after its properties are read back.
	io::IAttributes* a = properties(billboard);
	// Read back as a vertical 30 x 60 billboard, the box is expected to span ±10 on X and Z and
	// ±20 on Y.
	a->setAttribute("Width", 30.f);
	a->setAttribute("Height", 60.f);
	a->setAttribute("IsVertical", true);
	billboard->deserializeAttributes(a);
	a->drop();
	EXPECT_EQ(core::aabbox3df(-10, -20, -10, 10, 20, 10), billboard->getBoundingBox());

	video::SColor top, bottom;
	// The first colour is the top and the second the bottom. Vertex 3 carries the bottom colour.
	billboard->setColor(video::SColor(0xff0000ff), video::SColor(0xffff0000));
	billboard->getColor(top, bottom);
	EXPECT_EQ(video::SColor(0xff0000ff), top);
	EXPECT_EQ(video::SColor(0xffff0000), bottom);
	EXPECT_EQ(video::SColor(0xffff0000), billboard->getVertices()[3].Color);
}

TEST_F(SmallNodes, BillboardPayloadFieldByField)
{
	// The body size 33 is 24 (box) + 8 (width and height) + 1 (flag byte).
	SBytes b;
	b.u16v(10).u32v(33);
	b.vec(-3, -3, -3).vec(3, 3, 3);
	b.f32v(8.f).f32v(0.f); // a zero height is kept as read
	// The test expects flag byte 3 to read as both occluding light and vertical, and to be written
	// back unchanged.
	b.u8v(3);
	b.u32v((u32)TrailingMarker);

	CDravelBillboardSceneNode* billboard = addBillboard();
	readPayloadRecord(Device.get(), b.data, billboard);
	EXPECT_EQ(core::aabbox3df(-3, -3, -3, 3, 3, 3), billboard->getBoundingBox());
	EXPECT_EQ(core::dimension2d<f32>(8.f, 0.f), billboard->getSize());
	EXPECT_TRUE(billboard->getOccludesLight());
	EXPECT_TRUE(billboard->isVertical());
	EXPECT_EQ(b.data, writePayloadRecord(billboard));
}

// Each view checks that the 4 x 2 quad keeps its side lengths, that its horizontal side is
// perpendicular to the view direction, that its normal points back at the camera and that it stays
// centred on the origin. For example, from (0, 10, -10) the view direction is (0, -0.707, 0.707).
TEST_F(SmallNodes, BillboardFacesTheCameraFromTwoViewpoints)
{
	CDravelBillboardSceneNode* billboard = addBillboard(core::vector3df(0, 0, 0));
	billboard->setSize(core::dimension2d<f32>(4.f, 2.f));
	scene::ICameraSceneNode* camera = Device.smgr()->addCameraSceneNode();
	struct SView
	{
		core::vector3df From;
		bool Vertical;
	};
	const SView views[] = {{core::vector3df(0, 0, -10), false},
	                       {core::vector3df(10, 0, 0), false},
	                       {core::vector3df(0, 10, -10), false},
	                       {core::vector3df(0, 10, -10), true}};
	for (const SView& v : views)
	{
		SCOPED_TRACE(v.Vertical ? "vertical" : "free");
		camera->setPosition(v.From);
		camera->setTarget(core::vector3df(0, 0, 0));
		// The camera's absolute position is refreshed first, so the render below builds the quad
		// from the new viewpoint.
		camera->updateAbsolutePosition();
		billboard->setVertical(v.Vertical);
		billboard->render();
		const video::S3DVertex* q = billboard->getVertices();
		core::vector3df view = -v.From;
		view.normalize();
		// Vertex 0 to 3 spans the width and vertex 0 to 1 the height. The checks rely on this
		// vertex order.
		const core::vector3df across = q[0].Pos - q[3].Pos; // horizontal side
		const core::vector3df down = q[0].Pos - q[1].Pos;   // vertical side
		EXPECT_NEAR(4.f, across.getLength(), Tolerance);
		EXPECT_NEAR(2.f, down.getLength(), Tolerance);
		EXPECT_NEAR(0.f, across.dotProduct(view), Tolerance);
		// A vertical billboard keeps its height along world Y even when the camera looks down, so
		// only its horizontal side turns.
		if (v.Vertical)
		{
			EXPECT_TRUE(down.equals(core::vector3df(0, -2, 0), Tolerance));
		}
		else
		{
			EXPECT_NEAR(0.f, down.dotProduct(view), Tolerance);
		}
		EXPECT_TRUE(q[0].Normal.equals(-view, Tolerance));
		// The midpoint of the diagonal from vertex 0 to vertex 2 is the quad's centre.
		const core::vector3df centre = (q[0].Pos + q[2].Pos) * 0.5f;
		EXPECT_TRUE(centre.equals(core::vector3df(0, 0, 0), Tolerance));
	}
}

// The clone keeps size, flags and material, but its colours come back white even though the
// original was set to 0xff102030.
TEST_F(SmallNodes, BillboardCloneKeepsSizeMaterialAndFlagsWithWhiteColours)
{
	CDravelBillboardSceneNode* billboard = addBillboard();
	billboard->setSize(core::dimension2d<f32>(3.f, 7.f));
	billboard->setVertical(true);
	billboard->setOccludesLight(true);
	billboard->getMaterial(0).Shininess = 9.f;
	billboard->setColor(video::SColor(0xff102030));
	CDravelBillboardSceneNode* copy = static_cast<CDravelBillboardSceneNode*>(billboard->clone());
	EXPECT_EQ(core::dimension2d<f32>(3.f, 7.f), copy->getSize());
	EXPECT_TRUE(copy->isVertical());
	EXPECT_TRUE(copy->getOccludesLight());
	EXPECT_FLOAT_EQ(9.f, copy->getMaterial(0).Shininess);
	video::SColor top, bottom;
	copy->getColor(top, bottom);
	EXPECT_EQ(video::SColor(0xffffffff), top);
	EXPECT_EQ(root(), copy->getParent());
}

// --- dummy transformation ----------------------------------------------------------------

TEST_F(SmallNodes, DummyMatrixPlacesChildrenWhateverThePosition)
{
	// The body size 88 is 24 (box) + 64 (a 4 x 4 float matrix).
	SBytes b;
	b.u16v(10).u32v(88);
	b.vec(-1, -1, -1).vec(1, 1, 1);
	core::matrix4 m;
	m.setTranslation(core::vector3df(5, 0, 0));
	b.raw(m.pointer(), 64);
	b.u32v((u32)TrailingMarker);

	CDravelDummyTransformationSceneNode* dummy = addDummy();
	// The position is set to 100 on purpose. The child still ends up at (5, 0, 0), so the stored
	// matrix, not the position, places the children.
	dummy->setPosition(core::vector3df(100, 100, 100));
	readPayloadRecord(Device.get(), b.data, dummy);
	EXPECT_EQ(b.data, writePayloadRecord(dummy));
	scene::ISceneNode* child = Device.smgr()->addEmptySceneNode(dummy);
	// Animating from the root refreshes the absolute positions down the tree, so the child's
	// absolute position reflects the dummy's matrix.
	Device.smgr()->getRootSceneNode()->OnAnimate(0);
	EXPECT_EQ(core::vector3df(5, 0, 0), child->getAbsolutePosition());
	EXPECT_EQ(scene::EAC_OFF, dummy->getAutomaticCulling());

	// Changing the matrix in place moves the children at the next update.
	dummy->getRelativeTransformationMatrix().setTranslation(core::vector3df(0, 3, 0));
	Device.smgr()->getRootSceneNode()->OnAnimate(0);
	EXPECT_EQ(core::vector3df(0, 3, 0), child->getAbsolutePosition());

	// The clone copies the matrix and also the child added above.
	CDravelDummyTransformationSceneNode* copy =
	    static_cast<CDravelDummyTransformationSceneNode*>(dummy->clone());
	EXPECT_EQ(dummy->getRelativeTransformation(), copy->getRelativeTransformation());
	EXPECT_EQ(1u, copy->getChildren().size());
}

// For both option values the set holds just two entries. Reading them back changes visibility
// only, and the matrix translation (1, 2, 3) stays.
TEST_F(SmallNodes, DummyExposesOnlyNameAndVisibility)
{
	CDravelDummyTransformationSceneNode* dummy = addDummy();
	dummy->getRelativeTransformationMatrix().setTranslation(core::vector3df(1, 2, 3));
	for (s32 flags : {0, 8})
	{
		io::SAttributeReadWriteOptions options;
		options.Flags = flags;
		io::IAttributes* a = Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
		dummy->serializeAttributes(a, &options);
		EXPECT_EQ(2u, a->getAttributeCount());
		a->setAttribute("Visible", false);
		dummy->deserializeAttributes(a, &options);
		a->drop();
		EXPECT_FALSE(dummy->isVisible());
		EXPECT_EQ(core::vector3df(1, 2, 3), dummy->getRelativeTransformation().getTranslation());
		// Visibility is restored so the next pass's check for false is not already met before the
		// read.
		dummy->setVisible(true);
	}
}

// --- bad input and documents -------------------------------------------------------------

TEST_F(SmallNodes, BadValuesStaySafe)
{
	// A zero radius would make one over the radius infinite. Each of these radii must still leave
	// every attenuation term finite.
	const f32 inf = std::numeric_limits<f32>::infinity();
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	CDravelLightSceneNode* light = addLight();
	for (f32 radius : {0.f, inf, nan, -5.f})
	{
		light->setRadius(radius);
		const core::vector3df att = light->getLightData().Attenuation;
		EXPECT_TRUE(std::isfinite(att.X) && std::isfinite(att.Y) && std::isfinite(att.Z));
	}
	// An unknown light type in a payload reads as a point light.
	SBytes b;
	// This is the light layout from above with type 7, which the test expects to read as a point
	// light, followed by eight floats for the diffuse and specular colours.
	b.u16v(10).u32v(77).vec(0, 0, 0).vec(0, 0, 0).u32v(7);
	for (int i = 0; i < 8; ++i)
		b.f32v(1.f);
	b.u8v(1).vec(0, 0, 1).f32v(10.f).u32v((u32)TrailingMarker);
	readPayloadRecord(Device.get(), b.data, light);
	EXPECT_EQ(video::ELT_POINT, light->getLightType());

	// A billboard seen along the camera's up vector still gets a finite quad.
	CDravelBillboardSceneNode* billboard = addBillboard();
	scene::ICameraSceneNode* camera =
	    Device.smgr()->addCameraSceneNode(0, core::vector3df(0, 10, 0), core::vector3df(0, 0, 0));
	camera->updateAbsolutePosition();
	// A negative width and a NaN height must still yield a finite box and finite vertex positions.
	billboard->setSize(core::dimension2d<f32>(-4.f, nan));
	billboard->render();
	EXPECT_TRUE(std::isfinite(billboard->getBoundingBox().MaxEdge.X));
	for (u32 i = 0; i < 4; ++i)
		EXPECT_TRUE(std::isfinite(billboard->getVertices()[i].Pos.X));
}

// A light, a dummy and a billboard hung below the dummy are written through a document and loaded
// back, then found by name. The billboard's parent must again be a dummy node.
TEST_F(SmallNodes, DocumentWithTheseNodesLoads)
{
	CDravelDocument* source = new CDravelDocument(Device.get(), 0);
	scene::ISceneManager* from = Device.smgr()->createNewSceneManager();
	CDravelScene* scene = new CDravel3DScene(from);
	source->addScene(scene);
	scene->drop();
	CDravelLightSceneNode* light =
	    new CDravelLightSceneNode(0, from->getRootSceneNode(), from, 1, core::vector3df(0, 50, 0),
	                              video::SColorf(1, 0, 0, 1), 250.f);
	light->setName("lamp");
	CDravelDummyTransformationSceneNode* dummy =
	    new CDravelDummyTransformationSceneNode(0, from->getRootSceneNode(), from, 2);
	dummy->setName("group");
	dummy->getRelativeTransformationMatrix().setTranslation(core::vector3df(7, 0, 0));
	CDravelBillboardSceneNode* billboard = new CDravelBillboardSceneNode(
	    0, dummy, from, 3, core::vector3df(0, 1, 0), core::dimension2d<f32>(6.f, 3.f),
	    video::SColor(0xffffffff), video::SColor(0xffffffff));
	billboard->setName("sign");
	billboard->setVertical(true);
	for (scene::ISceneNode* n : std::initializer_list<scene::ISceneNode*>{light, dummy, billboard})
		n->drop();
	CDravelSerializer writer;
	source->save(&writer);
	source->drop();
	from->drop();

	CDravelDocument* document = new CDravelDocument(Device.get(), 0);
	// The read file is created without taking ownership of the memory, so this vector must outlive
	// it.
	std::vector<u8> bytes = writer.getBytes();
	io::IReadFile* file = Device->getFileSystem()->createMemoryReadFile(
	    bytes.data(), (s32)bytes.size(), "doc", false);
	ASSERT_EQ(CDravelDocument::ELR_LOADED, document->load(file));
	file->drop();
	scene::ISceneManager* loaded = document->getScene(0)->getSceneManager();
	CDravelLightSceneNode* readLight =
	    dynamic_cast<CDravelLightSceneNode*>(loaded->getSceneNodeFromName("lamp"));
	CDravelBillboardSceneNode* readSign =
	    dynamic_cast<CDravelBillboardSceneNode*>(loaded->getSceneNodeFromName("sign"));
	ASSERT_NE(nullptr, readLight);
	ASSERT_NE(nullptr, readSign);
	ASSERT_NE(nullptr, dynamic_cast<CDravelDummyTransformationSceneNode*>(readSign->getParent()));
	EXPECT_FLOAT_EQ(250.f, readLight->getRadius());
	EXPECT_EQ(core::vector3df(0, 50, 0), readLight->getPosition());
	EXPECT_TRUE(readSign->isVertical());
	EXPECT_EQ(core::dimension2d<f32>(6.f, 3.f), readSign->getSize());
	// After animation the absolute position adds the dummy's translation (7, 0, 0) to the
	// billboard's (0, 1, 0), which gives (7, 1, 0).
	loaded->getRootSceneNode()->OnAnimate(0);
	EXPECT_EQ(core::vector3df(7, 1, 0), readSign->getAbsolutePosition());
	document->drop();
}

// A billboard drawn by the software renderer faces the camera from the front and from
// the side: seen edge-on, an unturned quad would leave the picture's centre empty.
TEST(BillboardPicture, FacesTheCameraFromTwoViewpoints)
{
	// The software renderer needs a window, so without a display the test is skipped.
	if (!hasDisplay())
		GTEST_SKIP() << "no display";
	CTestDevice device(video::EDT_BURNINGSVIDEO, core::dimension2d<u32>(160, 120));
	ASSERT_NE(nullptr, device.get());
	scene::ISceneManager* smgr = device.smgr();
	video::IVideoDriver* driver = device.driver();
	CDravelCameraSceneNode* camera =
	    new CDravelCameraSceneNode(0, smgr->getRootSceneNode(), smgr, 1);
	camera->drop();
	smgr->setActiveCamera(camera);

	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(4, 4));
	image->fill(video::SColor(255, 255, 0, 0));
	video::ITexture* texture = driver->addTexture("red", image);
	image->drop();
	CDravelBillboardSceneNode* billboard = new CDravelBillboardSceneNode(
	    0, smgr->getRootSceneNode(), smgr, 2, core::vector3df(0, 0, 20),
	    core::dimension2d<f32>(8.f, 8.f), video::SColor(0xffffffff), video::SColor(0xffffffff));
	billboard->drop();
	// With lighting off the red texture shows at full value without any light in the scene.
	billboard->getMaterial(0).Lighting = false;
	billboard->getMaterial(0).setTexture(0, texture);

	// The second viewpoint at (20, 0, 20) looks along -X at the billboard. A quad that did not
	// turn would be seen edge-on from there.
	for (const core::vector3df& from : {core::vector3df(0, 0, 0), core::vector3df(20, 0, 20)})
	{
		SCOPED_TRACE(from.X);
		camera->setPosition(from);
		camera->updateAbsolutePosition();
		camera->setTarget(core::vector3df(0, 0, 20));
		driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
		smgr->drawAll();
		driver->endScene();
		video::IImage* shot = driver->createScreenShot();
		ASSERT_NE(nullptr, shot);
		// The centre of the 160 x 120 picture must be red, and the corner must stay the black
		// clear colour.
		const video::SColor centre = shot->getPixel(80, 60);
		const video::SColor corner = shot->getPixel(2, 2);
		shot->drop();
		EXPECT_GT(centre.getRed(), 200u);
		EXPECT_LT(centre.getGreen(), 50u);
		EXPECT_LT(corner.getRed(), 50u);
	}
	smgr->setActiveCamera(0);
}
