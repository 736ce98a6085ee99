/*
 * Implements a perspective camera node that keeps target, up vector, field of view, aspect and
 * clip planes, and derives projection, view matrix and frustum from them. Setters of projection
 * values rebuild the projection at once, while recalculateViewArea rebuilds view and frustum on
 * registration, on render and after reading, and needs a current projection because it multiplies
 * by it. An automatic aspect follows the video driver's screen size and falls back to 4:3 when no
 * size is known. Attributes come in two layouts chosen by the options, and the binary payload
 * stores a zero aspect to mean automatic.
 */
#include "CDravelCameraSceneNode.h"
#include "DravelNodeAttributes.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"

#include <cmath>

using namespace irr;

namespace
{
//! Tolerance for "aspect is zero", "target is at the position" and "up is parallel".
const f32 Epsilon = 0.000001f;
// Used whenever the screen gives no usable aspect.
const f32 DefaultAspect = 4.0f / 3.0f;

bool isNearlyZero(f32 value)
{
	return fabsf(value) <= Epsilon;
}
} // namespace

// The list ends with a null entry, as the enumeration attribute takes it; AspectRatioValues
// matches it index for index, and entry 0 stands for automatic.
const char* const CDravelCameraSceneNode::AspectRatioNames[] = {
    "Auto (screen resolution)", "4:3", "16:9", "3:2", "2:1", "2.35:1", "1:1", 0};

const f32 CDravelCameraSceneNode::AspectRatioValues[] = {0.0f, 1.3333334f, 1.7777778f, 1.5f,
                                                         2.0f, 2.35f,      1.0f};

CDravelCameraSceneNode::CDravelCameraSceneNode(void* editorHook, scene::ISceneNode* parent,
                                               scene::ISceneManager* mgr, s32 id,
                                               const core::vector3df& position,
                                               const core::vector3df& lookat)
    : scene::ICameraSceneNode(parent, mgr, id, position), Target(lookat), UpVector(0.f, 1.f, 0.f),
      Fovy(core::PI / 2.5f), Aspect(DefaultAspect), ZNear(1.0f), ZFar(3000.0f),
      InputReceiverEnabled(true), TargetAndRotationAreBound(false), Active(false),
      AutomaticAspect(true)
{
	IconMaterial.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
	IconMaterial.Lighting = false;
	// The default 10 by 10 gives half (10+10)/6, about 3.33, a cube about 6.67 wide.
	setIconSize(10.f, 10.f);
	// Aspect first, which also builds the projection, then the view area that multiplies by it.
	takeAspectFromScreen();
	recalculateViewArea();
}

CDravelCameraSceneNode::~CDravelCameraSceneNode() {}

// --- projection and view -----------------------------------------------------------------

void CDravelCameraSceneNode::setProjectionMatrix(const core::matrix4& projection, bool isOrthogonal)
{
	IsOrthogonal = isOrthogonal;
	// Kept only until Fovy, Aspect or a plane changes; those setters rebuild a perspective matrix
	// and clear the orthogonal flag.
	ViewArea.getTransform(video::ETS_PROJECTION) = projection;
}

const core::matrix4& CDravelCameraSceneNode::getProjectionMatrix() const
{
	return ViewArea.getTransform(video::ETS_PROJECTION);
}

const core::matrix4& CDravelCameraSceneNode::getViewMatrix() const
{
	return ViewArea.getTransform(video::ETS_VIEW);
}

void CDravelCameraSceneNode::setViewMatrixAffector(const core::matrix4& affector)
{
	Affector = affector;
}

const core::matrix4& CDravelCameraSceneNode::getViewMatrixAffector() const
{
	return Affector;
}

void CDravelCameraSceneNode::recalculateProjectionMatrix()
{
	// Left-handed perspective from the field of view in radians.
	ViewArea.getTransform(video::ETS_PROJECTION)
	    .buildProjectionMatrixPerspectiveFovLH(Fovy, Aspect, ZNear, ZFar);
	IsOrthogonal = false;
}

void CDravelCameraSceneNode::recalculateViewArea()
{
	const core::vector3df position = getAbsolutePosition();

	// A look-at matrix needs a target apart from the position and an up vector that is
	// not parallel to the view direction; nudge both for this computation only.
	core::vector3df target = Target;
	// Example: position and target both at the origin make the target (1,0,0) for this
	// computation.
	if (position.equals(target, Epsilon))
		target.X += 1.0f;
	core::vector3df direction = target - position;
	direction.normalize();
	core::vector3df up = UpVector;
	up.normalize();
	// Example: looking straight up with up (0,1,0) gives a dot product of 1, so up becomes
	// (0.5,1,0) here.
	if (core::equals(fabsf(direction.dotProduct(up)), 1.0f, Epsilon))
		up.X += 0.5f;

	core::matrix4& view = ViewArea.getTransform(video::ETS_VIEW);
	view.buildCameraLookAtMatrixLH(position, target, up);
	// The affector is multiplied on every rebuild, so it keeps acting for as long as it is set.
	view *= Affector;

	ViewArea.cameraPosition = position;
	core::matrix4 both(core::matrix4::EM4CONST_NOTHING);
	// The frustum planes come from projection times view, so the projection has to be current
	// first.
	both.setbyproduct_nocheck(ViewArea.getTransform(video::ETS_PROJECTION), view);
	ViewArea.setFrom(both);
}

const scene::SViewFrustum* CDravelCameraSceneNode::getViewFrustum() const
{
	return &ViewArea;
}

// --- target, rotation, planes ------------------------------------------------------------

void CDravelCameraSceneNode::setTarget(const core::vector3df& pos)
{
	Target = pos;
	// When bound, the rotation turns toward the new target through the base setter, so this
	// class's setRotation does not move the target back.
	if (TargetAndRotationAreBound)
	{
		const core::vector3df toTarget = Target - getAbsolutePosition();
		ISceneNode::setRotation(toTarget.getHorizontalAngle());
	}
}

void CDravelCameraSceneNode::setRotation(const core::vector3df& rotation)
{
	if (TargetAndRotationAreBound)
		Target = getAbsolutePosition() + rotation.rotationToDirection();
	ISceneNode::setRotation(rotation);
}

const core::vector3df& CDravelCameraSceneNode::getTarget() const
{
	return Target;
}

void CDravelCameraSceneNode::setUpVector(const core::vector3df& pos)
{
	// Takes effect at the next recalculateViewArea.
	UpVector = pos;
}

const core::vector3df& CDravelCameraSceneNode::getUpVector() const
{
	return UpVector;
}

f32 CDravelCameraSceneNode::getNearValue() const
{
	return ZNear;
}

f32 CDravelCameraSceneNode::getFarValue() const
{
	return ZFar;
}

f32 CDravelCameraSceneNode::getAspectRatio() const
{
	return Aspect;
}

f32 CDravelCameraSceneNode::getFOV() const
{
	return Fovy;
}

void CDravelCameraSceneNode::setNearValue(f32 zn)
{
	// Each of these setters rebuilds the projection at once, replacing any matrix set by
	// setProjectionMatrix.
	ZNear = zn;
	recalculateProjectionMatrix();
}

void CDravelCameraSceneNode::setFarValue(f32 zf)
{
	ZFar = zf;
	recalculateProjectionMatrix();
}

void CDravelCameraSceneNode::setAspectRatio(f32 aspect)
{
	Aspect = aspect;
	recalculateProjectionMatrix();
}

void CDravelCameraSceneNode::setFOV(f32 fovy)
{
	Fovy = fovy;
	recalculateProjectionMatrix();
}

// --- input -------------------------------------------------------------------------------

void CDravelCameraSceneNode::setInputReceiverEnabled(bool enabled)
{
	InputReceiverEnabled = enabled;
}

bool CDravelCameraSceneNode::isInputReceiverEnabled() const
{
	return InputReceiverEnabled;
}

bool CDravelCameraSceneNode::OnEvent(const SEvent& event)
{
	// With input disabled the event is left unconsumed for others.
	if (!InputReceiverEnabled)
		return false;

	// A behaviour may remove itself or others while handling the event: offer the event
	// to a held copy of the list.
	core::array<scene::ISceneNodeAnimator*> receivers;
	// A grab keeps each receiver alive even if it is removed from Animators while the event is
	// handled.
	for (scene::ISceneNodeAnimatorList::ConstIterator it = Animators.begin(); it != Animators.end();
	     ++it)
	{
		if ((*it)->isEventReceiverEnabled())
		{
			(*it)->grab();
			receivers.push_back(*it);
		}
	}
	bool consumed = false;
	for (u32 i = 0; i < receivers.size(); ++i)
	{
		// After one receiver consumes the event the rest are not offered it but are still dropped,
		// so each grab is matched.
		if (!consumed)
			consumed = receivers[i]->OnEvent(event);
		receivers[i]->drop();
	}
	return consumed;
}

void CDravelCameraSceneNode::bindTargetAndRotation(bool bound)
{
	TargetAndRotationAreBound = bound;
}

bool CDravelCameraSceneNode::getTargetAndRotationBinding(void) const
{
	return TargetAndRotationAreBound;
}

// --- document state ----------------------------------------------------------------------

void CDravelCameraSceneNode::setIconSize(f32 width, f32 height)
{
	// Zero sides count as 1; the box is then a cube of half (width + height) / 6.
	if (width == 0.f)
		width = 1.f;
	if (height == 0.f)
		height = 1.f;
	const f32 half = (width + height) / 6.f;
	Box = core::aabbox3d<f32>(-half, -half, -half, half, half, half);
}

void CDravelCameraSceneNode::setAutomaticAspect(bool automatic)
{
	AutomaticAspect = automatic;
	if (AutomaticAspect)
		takeAspectFromScreen();
}

f32 CDravelCameraSceneNode::getScreenAspect() const
{
	// Returns 0 without a driver or with zero height; 1920 by 1080 gives about 1.78.
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	if (!driver)
		return 0.f;
	const core::dimension2d<u32> screen = driver->getScreenSize();
	if (screen.Height == 0)
		return 0.f;
	return (f32)screen.Width / (f32)screen.Height;
}

void CDravelCameraSceneNode::takeAspectFromScreen()
{
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	// The size the aspect came from, so OnRegisterSceneNode can tell when the screen changes.
	AspectScreenSize = driver ? driver->getScreenSize() : core::dimension2d<u32>(0, 0);
	Aspect = getScreenAspect();
	if (isNearlyZero(Aspect))
		Aspect = DefaultAspect;
	recalculateProjectionMatrix();
}

u32 CDravelCameraSceneNode::findAspectPreset(f32 aspect)
{
	// Starts at 1 so the automatic entry never matches; an aspect matching no preset within
	// Epsilon gives 0.
	for (u32 i = 1; i < AspectRatioCount; ++i)
		if (fabsf(AspectRatioValues[i] - aspect) <= Epsilon)
			return i;
	return 0;
}

// --- scene node ----------------------------------------------------------------------------

void CDravelCameraSceneNode::OnRegisterSceneNode()
{
	// Culled by its box, like other nodes.
	setAutomaticCulling(scene::EAC_BOX);

	// An automatic aspect follows the screen when its size changes.
	if (AutomaticAspect && SceneManager && SceneManager->getVideoDriver() &&
	    SceneManager->getVideoDriver()->getScreenSize() != AspectScreenSize)
		takeAspectFromScreen();

	// Rebuilt on each registration so moves of the node, target or up vector are picked up.
	recalculateViewArea();
	// Only the active camera is registered, and in the camera pass.
	if (IsVisible && SceneManager && SceneManager->getActiveCamera() == this)
		SceneManager->registerNodeForRendering(this, scene::ESNRP_CAMERA);
	ISceneNode::OnRegisterSceneNode();
}

void CDravelCameraSceneNode::render()
{
	// The scene manager also renders the active camera once before registration, so the
	// matrices are brought up to date here as well.
	recalculateViewArea();
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	// A camera that is not active only updates its own matrices.
	if (!driver || SceneManager->getActiveCamera() != this)
		return;
	driver->setTransform(video::ETS_PROJECTION, ViewArea.getTransform(video::ETS_PROJECTION));
	driver->setTransform(video::ETS_VIEW, ViewArea.getTransform(video::ETS_VIEW));
}

const core::aabbox3d<f32>& CDravelCameraSceneNode::getBoundingBox() const
{
	return Box;
}

video::SMaterial& CDravelCameraSceneNode::getMaterial(u32)
{
	return IconMaterial;
}

u32 CDravelCameraSceneNode::getMaterialCount() const
{
	return 1;
}

scene::ESCENE_NODE_TYPE CDravelCameraSceneNode::getType() const
{
	return DravelNodeType::Camera;
}

// --- attributes ------------------------------------------------------------------------------

void CDravelCameraSceneNode::serializeAttributes(io::IAttributes* out,
                                                 io::SAttributeReadWriteOptions* options) const
{
	if (!out)
		return;
	if (DravelNodeAttributes::wantsEngineSet(options))
		writeEngineSet(out, options);
	else
		writePropertySet(out);
}

void CDravelCameraSceneNode::deserializeAttributes(io::IAttributes* in,
                                                   io::SAttributeReadWriteOptions* options)
{
	if (!in)
		return;
	if (DravelNodeAttributes::wantsEngineSet(options))
		readEngineSet(in, options);
	else
		readPropertySet(in);
}

void CDravelCameraSceneNode::writePropertySet(io::IAttributes* out) const
{
	DravelNodeAttributes::writeBaseProperties(this, out);
	out->addVector3d("Target", Target);
	out->addVector3d("UpVector", UpVector);
	// Fovy is in radians and shown in degrees: PI/2.5 is written as 72.
	out->addFloat("FieldOfView_Degrees", Fovy * core::RADTODEG);
	// Automatic writes 0, a fixed aspect matching a preset writes its index, and any other aspect
	// also writes 0, which reads back as automatic.
	out->addEnum("AspectRatio", AutomaticAspect ? 0 : (s32)findAspectPreset(Aspect),
	             AspectRatioNames);
	out->addFloat("NearPlane", ZNear);
	out->addFloat("FarPlane", ZFar);
	out->addBool("Active", Active);
}

void CDravelCameraSceneNode::readPropertySet(io::IAttributes* in)
{
	DravelNodeAttributes::readBaseProperties(this, in);
	if (in->existsAttribute("Target"))
		setTarget(in->getAttributeAsVector3d("Target"));
	if (in->existsAttribute("UpVector"))
		UpVector = in->getAttributeAsVector3d("UpVector");
	if (in->existsAttribute("FieldOfView_Degrees"))
		Fovy = in->getAttributeAsFloat("FieldOfView_Degrees") * core::DEGTORAD;

	if (in->existsAttribute("AspectRatio"))
	{
		// A literal matching no name leaves both Aspect and AutomaticAspect as they were.
		const core::stringc literal = in->getAttributeAsEnumeration("AspectRatio");
		for (u32 i = 0; i < AspectRatioCount; ++i)
		{
			if (literal != AspectRatioNames[i])
				continue;
			AutomaticAspect = (i == 0);
			if (i != 0)
				Aspect = AspectRatioValues[i];
			break;
		}
	}
	if (in->existsAttribute("NearPlane"))
		ZNear = in->getAttributeAsFloat("NearPlane");
	if (in->existsAttribute("FarPlane"))
		ZFar = in->getAttributeAsFloat("FarPlane");
	if (in->existsAttribute("Active"))
		Active = in->getAttributeAsBool("Active");

	// takeAspectFromScreen builds a projection, but the rebuild below is still needed for the new
	// field of view and planes when the aspect is fixed.
	if (AutomaticAspect)
		takeAspectFromScreen();
	recalculateProjectionMatrix();
	recalculateViewArea();
}

void CDravelCameraSceneNode::writeEngineSet(io::IAttributes* out,
                                            io::SAttributeReadWriteOptions* options) const
{
	ISceneNode::serializeAttributes(out, options);
	out->addVector3d("Target", Target);
	out->addVector3d("UpVector", UpVector);
	out->addFloat("Fovy", Fovy);
	// A zero aspect is written as 4:3.
	out->addFloat("Aspect", isNearlyZero(Aspect) ? DefaultAspect : Aspect);
	out->addFloat("ZNear", ZNear);
	out->addFloat("ZFar", ZFar);
	out->addBool("Binding", TargetAndRotationAreBound);
}

void CDravelCameraSceneNode::readEngineSet(io::IAttributes* in,
                                           io::SAttributeReadWriteOptions* options)
{
	ISceneNode::deserializeAttributes(in, options);
	// The engine set reads each attribute without checking that it exists.
	Target = in->getAttributeAsVector3d("Target");
	UpVector = in->getAttributeAsVector3d("UpVector");
	Fovy = in->getAttributeAsFloat("Fovy");
	Aspect = in->getAttributeAsFloat("Aspect");
	ZNear = in->getAttributeAsFloat("ZNear");
	ZFar = in->getAttributeAsFloat("ZFar");
	TargetAndRotationAreBound = in->getAttributeAsBool("Binding");
	// An aspect near zero is taken from the screen.
	if (isNearlyZero(Aspect))
		takeAspectFromScreen();
	recalculateProjectionMatrix();
	recalculateViewArea();
}

// --- cloning ---------------------------------------------------------------------------------

scene::ISceneNode* CDravelCameraSceneNode::clone(scene::ISceneNode* newParent,
                                                 scene::ISceneManager* newManager)
{
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;

	CDravelCameraSceneNode* node =
	    new CDravelCameraSceneNode(0, newParent, newManager, ID, RelativeTranslation, Target);
	node->ISceneNode::cloneMembers(this, newManager);
	node->IsOrthogonal = IsOrthogonal;
	node->Box = Box;
	node->Target = Target;
	node->UpVector = UpVector;
	node->Fovy = Fovy;
	node->Aspect = Aspect;
	node->ZNear = ZNear;
	node->ZFar = ZFar;
	// The frustum is copied as is until the clone's next recalculateViewArea under its own parent.
	node->ViewArea = ViewArea;
	node->Affector = Affector;
	node->InputReceiverEnabled = InputReceiverEnabled;
	node->TargetAndRotationAreBound = TargetAndRotationAreBound;
	// The start mark stays with the original; a fixed aspect ratio stays fixed.
	node->Active = false;
	node->AutomaticAspect = AutomaticAspect;
	node->AspectScreenSize = AspectScreenSize;

	// With a parent, the parent holds the node's reference, so the returned pointer is borrowed;
	// without one the caller owns it.
	if (newParent)
		node->drop();
	return node;
}

// --- payload ---------------------------------------------------------------------------------

void CDravelCameraSceneNode::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// readPayload reads the fields in this same order.
	writer->writeBox(Box);
	writer->writeVector3(Target);
	writer->writeVector3(UpVector);
	writer->writeFloat(Fovy);
	// Automatic writes 0; a fixed 16:9 writes 1.7777778 and reads back fixed.
	writer->writeFloat(AutomaticAspect ? 0.f : Aspect);
	writer->writeFloat(ZNear);
	writer->writeFloat(ZFar);
	writer->writeBool(Active);
}

void CDravelCameraSceneNode::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Box = reader->readBox();
	Target = reader->readVector3();
	UpVector = reader->readVector3();
	Fovy = reader->readFloat();
	Aspect = reader->readFloat();
	ZNear = reader->readFloat();
	ZFar = reader->readFloat();
	Active = reader->readBool();

	// Any stored aspect within Epsilon of zero counts as automatic and is replaced from the
	// screen.
	AutomaticAspect = isNearlyZero(Aspect);
	if (AutomaticAspect)
		takeAspectFromScreen();
	// Projection before view area, since the frustum is built from their product.
	recalculateProjectionMatrix();
	recalculateViewArea();
}
