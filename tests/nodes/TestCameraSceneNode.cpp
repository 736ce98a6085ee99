// The camera node: payload, aspect handling, property and engine sets, view, input, cloning.
#include "NodeTestSupport.h"
#include "nodes/CDravelCameraSceneNode.h"

#include <cmath>

using namespace irr;
using namespace nodetest;

namespace
{
// Camera values are compared almost exactly, within one millionth.
const f32 Tolerance = 0.000001f;

class CameraNode : public ::testing::Test
{
protected:
	// The root takes the camera as a child, so dropping the creation reference leaves the scene
	// manager as owner.
	CDravelCameraSceneNode* add(const core::vector3df& position = core::vector3df(0, 0, 0))
	{
		CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(
		    0, Device.smgr()->getRootSceneNode(), Device.smgr(), 3, position);
		camera->drop();
		return camera;
	}
	io::IAttributes* properties(CDravelCameraSceneNode* camera)
	{
		io::IAttributes* a = Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
		camera->serializeAttributes(a);
		return a;
	}
	//! The 65-byte payload, assembled field by field.
	std::vector<u8> payload(f32 aspect, bool active)
	{
		SBytes b;
		// Tag 10 with a length of 65: 24 bytes of box, 24 of target and up vector, 16 of field of
		// view, aspect, near and far, and 1 active byte.
		b.u16v(10).u32v(65);
		b.vec(-1, -2, -3).vec(1, 2, 3); // box
		b.vec(10, 0, 50);               // target
		b.vec(0, 0, 1);                 // up vector
		b.f32v(1.0f);                   // field of view
		// As FixturePayloadWithAutomaticAspect shows, an aspect of 0 leaves the camera on
		// automatic aspect.
		b.f32v(aspect);
		b.f32v(0.5f).f32v(900.f); // near, far
		b.u8v(active ? 1 : 0);
		b.u32v((u32)TrailingMarker);
		return b.data;
	}
	// The 800 × 600 screen gives the automatic aspect of 4 / 3 expected throughout.
	CTestDevice Device; // 800 x 600
};
} // namespace

TEST_F(CameraNode, Defaults)
{
	CDravelCameraSceneNode* camera = add();
	EXPECT_EQ(MAKE_IRR_ID('d', 'c', 'a', 'm'), (u32)camera->getType());
	EXPECT_EQ(core::vector3df(0, 0, 100), camera->getTarget());
	EXPECT_EQ(core::vector3df(0, 1, 0), camera->getUpVector());
	// 1.2566371 radians is 72 degrees, the FieldOfView_Degrees value that
	// PropertyChangesTakeEffectAtOnce reads.
	EXPECT_NEAR(1.2566371f, camera->getFOV(), Tolerance);
	EXPECT_NEAR(4.f / 3.f, camera->getAspectRatio(), Tolerance);
	EXPECT_FLOAT_EQ(1.f, camera->getNearValue());
	EXPECT_FLOAT_EQ(3000.f, camera->getFarValue());
	EXPECT_FALSE(camera->isActive());
	EXPECT_TRUE(camera->isAutomaticAspect());
	EXPECT_TRUE(camera->isInputReceiverEnabled());
	EXPECT_FALSE(camera->getTargetAndRotationBinding());
	EXPECT_NEAR(10.f / 3.f, camera->getBoundingBox().MaxEdge.X, 0.0001f);
	EXPECT_EQ(1u, camera->getMaterialCount());
	// Any material index returns the one material.
	EXPECT_EQ(&camera->getMaterial(0), &camera->getMaterial(5));
	EXPECT_EQ(video::EMT_TRANSPARENT_ALPHA_CHANNEL, camera->getMaterial(0).MaterialType);

	camera->setIconSize(0, 5);
	EXPECT_FLOAT_EQ(1.f, camera->getBoundingBox().MaxEdge.Y);
	EXPECT_FLOAT_EQ(-1.f, camera->getBoundingBox().MinEdge.Z);
}

TEST_F(CameraNode, FixturePayloadWithAutomaticAspect)
{
	CDravelCameraSceneNode* camera = add();
	// Aspect 0 in the payload leaves the camera automatic, so the ratio is the screen's 800 / 600
	// = 1.3333334.
	readPayloadRecord(Device.get(), payload(0.f, true), camera);

	EXPECT_EQ(core::aabbox3df(-1, -2, -3, 1, 2, 3), camera->getBoundingBox());
	EXPECT_EQ(core::vector3df(10, 0, 50), camera->getTarget());
	EXPECT_EQ(core::vector3df(0, 0, 1), camera->getUpVector());
	EXPECT_FLOAT_EQ(1.f, camera->getFOV());
	EXPECT_FLOAT_EQ(0.5f, camera->getNearValue());
	EXPECT_FLOAT_EQ(900.f, camera->getFarValue());
	EXPECT_TRUE(camera->isActive());
	EXPECT_TRUE(camera->isAutomaticAspect());
	EXPECT_FLOAT_EQ(1.3333334f, camera->getAspectRatio());

	io::IAttributes* a = properties(camera);
	EXPECT_STREQ("Auto (screen resolution)", a->getAttributeAsEnumeration("AspectRatio"));
	a->drop();
}

TEST_F(CameraNode, AspectPresetsAndFixedRatiosThroughPayloadAndProperties)
{
	struct SCase
	{
		f32 aspect;
		const char* literal;
		bool automaticAfterReadingBack;
	};
	// Each of the first three ratios maps to a named preset. 1.6 has none, so the properties show
	// automatic, and reading them back switches the camera to the screen ratio of 4 / 3.
	const SCase cases[] = {
	    {1.7777778f, "16:9", false},
	    {2.35f, "2.35:1", false},
	    {1.0f, "1:1", false},
	    {1.6f, "Auto (screen resolution)", true}, // no preset: written as automatic
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.literal);
		CDravelCameraSceneNode* camera = add();
		readPayloadRecord(Device.get(), payload(c.aspect, false), camera);
		// A non-zero payload aspect always makes the ratio fixed, whether or not it has a preset.
		EXPECT_FALSE(camera->isAutomaticAspect());
		EXPECT_FLOAT_EQ(c.aspect, camera->getAspectRatio());

		// Written back unchanged by the payload writer.
		CDravelCameraSceneNode* copy = add();
		// The payload writer keeps the exact ratio, even where no preset exists.
		readPayloadRecord(Device.get(), writePayloadRecord(camera), copy);
		EXPECT_FLOAT_EQ(c.aspect, copy->getAspectRatio());

		io::IAttributes* a = properties(camera);
		EXPECT_STREQ(c.literal, a->getAttributeAsEnumeration("AspectRatio"));
		camera->deserializeAttributes(a);
		a->drop();
		EXPECT_EQ(c.automaticAfterReadingBack, camera->isAutomaticAspect());
		EXPECT_FLOAT_EQ(c.automaticAfterReadingBack ? 1.3333334f : c.aspect,
		                camera->getAspectRatio());
	}
}

TEST_F(CameraNode, PropertyChangesTakeEffectAtOnce)
{
	CDravelCameraSceneNode* camera = add();
	const core::matrix4 before = camera->getProjectionMatrix();

	io::IAttributes* a = properties(camera);
	const char* expected[] = {"Name",        "Position",  "Rotation", "Scale",
	                          "Visible",     "Target",    "UpVector", "FieldOfView_Degrees",
	                          "AspectRatio", "NearPlane", "FarPlane", "Active"};
	// The property set has exactly these twelve entries, in this order.
	ASSERT_EQ(12u, a->getAttributeCount());
	for (u32 i = 0; i < 12; ++i)
		EXPECT_STREQ(expected[i], a->getAttributeName(i));
	EXPECT_NEAR(72.f, a->getAttributeAsFloat("FieldOfView_Degrees"), 0.0001f);

	// The changes must rebuild the projection at once. 90 degrees is PI / 2, used with aspect 1
	// and the default planes of 1 and 3000.
	a->setAttribute("FieldOfView_Degrees", 90.f);
	a->setAttribute("AspectRatio", "1:1");
	a->setAttribute("Active", true);
	camera->deserializeAttributes(a);
	a->drop();

	EXPECT_NEAR(core::PI / 2.f, camera->getFOV(), Tolerance);
	EXPECT_FALSE(camera->isAutomaticAspect());
	EXPECT_EQ(1.0f, camera->getAspectRatio());
	EXPECT_TRUE(camera->isActive());
	core::matrix4 expectedProjection;
	expectedProjection.buildProjectionMatrixPerspectiveFovLH(core::PI / 2.f, 1.f, 1.f, 3000.f);
	EXPECT_TRUE(camera->getProjectionMatrix().equals(expectedProjection, 0.00001f));
	EXPECT_FALSE(camera->getProjectionMatrix().equals(before, 0.00001f));

	// An unknown literal changes nothing.
	a = properties(camera);
	a->setAttribute("AspectRatio", "5:4");
	camera->deserializeAttributes(a);
	a->drop();
	EXPECT_EQ(1.0f, camera->getAspectRatio());
	EXPECT_FALSE(camera->isAutomaticAspect());
}

TEST_F(CameraNode, PropertySetRoundTripKeepsEngineState)
{
	CDravelCameraSceneNode* camera = add();
	// Culling, debug state and the id lie outside the property set, so reading the set back must
	// leave them unchanged.
	camera->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
	camera->setDebugDataVisible(scene::EDS_FULL);
	io::IAttributes* a = properties(camera);
	camera->deserializeAttributes(a);
	a->drop();
	EXPECT_EQ(3, camera->getID());
	EXPECT_EQ((u32)scene::EAC_FRUSTUM_BOX, camera->getAutomaticCulling());
	EXPECT_EQ((u32)scene::EDS_FULL, camera->isDebugDataVisible());
}

TEST_F(CameraNode, EngineSet)
{
	CDravelCameraSceneNode* camera = add();
	camera->bindTargetAndRotation(true);
	io::IAttributes* a = Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
	io::SAttributeReadWriteOptions options;
	// With Flags 8 the attributes use engine names such as Id, Fovy and Binding, and
	// FieldOfView_Degrees is absent.
	options.Flags = 8;
	camera->serializeAttributes(a, &options);
	EXPECT_EQ(3, a->getAttributeAsInt("Id"));
	EXPECT_NEAR(1.2566371f, a->getAttributeAsFloat("Fovy"), Tolerance);
	EXPECT_TRUE(a->getAttributeAsBool("Binding"));
	EXPECT_FALSE(a->existsAttribute("FieldOfView_Degrees"));

	a->setAttribute("ZFar", 500.f);
	// An Aspect of 0 falls back to the screen ratio of 4 / 3.
	a->setAttribute("Aspect", 0.f);
	a->setAttribute("Binding", false);
	camera->deserializeAttributes(a, &options);
	a->drop();
	EXPECT_FLOAT_EQ(500.f, camera->getFarValue());
	EXPECT_FLOAT_EQ(1.3333334f, camera->getAspectRatio());
	EXPECT_FALSE(camera->getTargetAndRotationBinding());
}

TEST_F(CameraNode, AutomaticAspectFollowsTheScreen)
{
	// The 1600 × 900 screen gives 16 / 9 from the start.
	CTestDevice wide(video::EDT_NULL, core::dimension2d<u32>(1600, 900));
	CDravelCameraSceneNode* camera =
	    new CDravelCameraSceneNode(0, wide.smgr()->getRootSceneNode(), wide.smgr(), 1);
	camera->drop();
	EXPECT_NEAR(16.f / 9.f, camera->getAspectRatio(), Tolerance);

	wide.driver()->OnResize(core::dimension2d<u32>(1000, 1000));
	// The ratio is taken again on registration, so after the resize to 1000 × 1000 it is 1.
	camera->OnRegisterSceneNode();
	EXPECT_FLOAT_EQ(1.f, camera->getAspectRatio());

	// A fixed ratio stays whatever the screen does.
	camera->setAutomaticAspect(false);
	camera->setAspectRatio(2.f);
	wide.driver()->OnResize(core::dimension2d<u32>(800, 600));
	camera->OnRegisterSceneNode();
	EXPECT_FLOAT_EQ(2.f, camera->getAspectRatio());
}

TEST_F(CameraNode, ViewMatrixAndFrustumFollowPositionAndTarget)
{
	// The camera sits at z = -10 and looks at the origin. In view space the origin lies 10 units
	// straight ahead, and a far point ahead falls inside the frustum box.
	CDravelCameraSceneNode* camera = add(core::vector3df(0, 0, -10));
	camera->setTarget(core::vector3df(0, 0, 0));
	camera->updateAbsolutePosition();
	camera->OnRegisterSceneNode();

	core::vector3df p(0, 0, 0);
	camera->getViewMatrix().transformVect(p);
	EXPECT_NEAR(10.f, p.Z, 0.0001f);
	EXPECT_NEAR(0.f, p.X, 0.0001f);
	EXPECT_TRUE(
	    camera->getViewFrustum()->getBoundingBox().isPointInside(core::vector3df(0, 0, 100)));
	EXPECT_EQ(core::vector3df(0, 0, -10), camera->getViewFrustum()->cameraPosition);

	// Degenerate setups still give a finite view: target on the position, up along the view.
	struct SCase
	{
		core::vector3df target, up;
	};
	// A target on the position gives a zero view direction. Targets straight above or below make
	// the up vector parallel to the view.
	const SCase cases[] = {
	    {core::vector3df(0, 0, -10), core::vector3df(0, 1, 0)},
	    {core::vector3df(0, 10, -10), core::vector3df(0, 1, 0)},
	    {core::vector3df(0, -10, -10), core::vector3df(0, 1, 0)},
	};
	for (const SCase& c : cases)
	{
		camera->setTarget(c.target);
		camera->setUpVector(c.up);
		camera->OnRegisterSceneNode();
		const core::matrix4& view = camera->getViewMatrix();
		// All 16 elements are checked for NaN and infinity.
		for (int i = 0; i < 16; ++i)
			EXPECT_TRUE(std::isfinite(view[i])) << "element " << i;
	}
}

TEST_F(CameraNode, TargetAndRotationBinding)
{
	CDravelCameraSceneNode* camera = add(core::vector3df(5, 0, 0));
	camera->bindTargetAndRotation(true);
	camera->setTarget(core::vector3df(15, 0, 0));
	// Looking from (5,0,0) towards (15,0,0) is along +X, a yaw of 90 degrees.
	EXPECT_NEAR(90.f, camera->getRotation().Y, 0.001f);

	camera->setRotation(core::vector3df(0, 0, 0));
	// While bound, zero rotation puts the target one unit along +Z from the position, at (5,0,1).
	EXPECT_TRUE(camera->getTarget().equals(core::vector3df(5, 0, 1), 0.0001f));

	camera->bindTargetAndRotation(false);
	camera->setRotation(core::vector3df(0, 45, 0));
	// Once unbound, rotating no longer moves the target.
	EXPECT_TRUE(camera->getTarget().equals(core::vector3df(5, 0, 1), 0.0001f));
}

TEST_F(CameraNode, EventsGoToReceivingBehavioursUntilOneConsumes)
{
	CDravelCameraSceneNode* camera = add();
	CRecordingBehaviour* deaf = new CRecordingBehaviour(false, true);
	CRecordingBehaviour* first = new CRecordingBehaviour(true, false);
	CRecordingBehaviour* consumer = new CRecordingBehaviour(true, true);
	CRecordingBehaviour* last = new CRecordingBehaviour(true, true);
	// deaf does not receive and first receives but passes the event on. consumer stops the chain,
	// so last is never offered the event.
	for (CRecordingBehaviour* b : {deaf, first, consumer, last})
		camera->addAnimator(b);

	SEvent event;
	event.EventType = EET_KEY_INPUT_EVENT;
	event.KeyInput.Key = KEY_UP;
	event.KeyInput.PressedDown = true;
	event.KeyInput.Char = 0;
	event.KeyInput.Shift = event.KeyInput.Control = false;
	EXPECT_TRUE(camera->OnEvent(event));
	EXPECT_EQ(0, deaf->Offered);
	EXPECT_EQ(1, first->Offered);
	EXPECT_EQ(1, consumer->Offered);
	EXPECT_EQ(0, last->Offered);

	camera->setInputReceiverEnabled(false);
	// With input disabled the camera reports the event unused, and no behaviour sees it.
	EXPECT_FALSE(camera->OnEvent(event));
	EXPECT_EQ(1, first->Offered);
	for (CRecordingBehaviour* b : {deaf, first, consumer, last})
		b->drop();
}

TEST_F(CameraNode, CloneKeepsViewButNotTheStartMark)
{
	CDravelCameraSceneNode* source = add(core::vector3df(1, 2, 3));
	// The payload makes the source active, with aspect 2, field of view 1 and planes 0.5 and 900.
	readPayloadRecord(Device.get(), payload(2.f, true), source);
	source->bindTargetAndRotation(true);
	source->setInputReceiverEnabled(false);
	// The clone must copy the two child cameras and the one behaviour.
	add()->setParent(source);
	add()->setParent(source);
	scene::ISceneNodeAnimator* behaviour = new CRecordingBehaviour(true, false);
	source->addAnimator(behaviour);
	behaviour->drop();

	CDravelCameraSceneNode* copy = static_cast<CDravelCameraSceneNode*>(source->clone());
	ASSERT_NE(nullptr, copy);
	EXPECT_EQ(3, copy->getID());
	EXPECT_EQ(core::vector3df(1, 2, 3), copy->getPosition());
	EXPECT_EQ(2u, copy->getChildren().size());
	EXPECT_EQ(1u, copy->getAnimators().size());
	// The active flag is the one setting the clone does not take over.
	EXPECT_FALSE(copy->isActive());
	EXPECT_EQ(source->getTarget(), copy->getTarget());
	EXPECT_EQ(source->getUpVector(), copy->getUpVector());
	EXPECT_EQ(source->getBoundingBox(), copy->getBoundingBox());
	EXPECT_FLOAT_EQ(1.f, copy->getFOV());
	EXPECT_FLOAT_EQ(2.f, copy->getAspectRatio());
	EXPECT_FALSE(copy->isAutomaticAspect());
	EXPECT_FLOAT_EQ(0.5f, copy->getNearValue());
	EXPECT_FLOAT_EQ(900.f, copy->getFarValue());
	EXPECT_TRUE(copy->getTargetAndRotationBinding());
	EXPECT_FALSE(copy->isInputReceiverEnabled());
	// Equal settings must give the same projection.
	EXPECT_TRUE(copy->getProjectionMatrix().equals(source->getProjectionMatrix(), 0.00001f));
}
