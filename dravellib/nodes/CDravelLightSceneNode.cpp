/*
 * Holds one light record (SLight) for a scene node and hands it to the video driver each frame.
 * OnRegisterSceneNode calls updateLight, which refreshes position, direction, box and culling from
 * the absolute transformation. The node is then queued for the light pass, and also for the
 * transparent pass while debug data is shown. render adds the light in the light pass and draws
 * the debug cross in the transparent pass. setRadius keeps attenuation tied to the radius. The
 * attribute pair and the payload pair each write and read the record in one fixed order.
 */
#include "CDravelLightSceneNode.h"
#include "DravelNodeAttributes.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"

#include <cmath>

using namespace irr;

namespace
{
// Indexed by E_LIGHT_TYPE value; the null entry ends the list for addEnum and
// getAttributeAsEnumeration.
const char* const LightTypeNames[] = {"Point", "Spot", "Directional", 0};

//! Attenuation for a radius; a zero or non-finite radius gives no distance falloff
//! rather than an infinite factor.
core::vector3df attenuationFor(f32 radius)
{
	// Radius 0 gives 1/0, which isfinite rejects, so attenuation becomes all zero; radius 50 gives
	// (0, 0.02, 0).
	const f32 linear = 1.f / radius;
	if (!std::isfinite(linear))
		return core::vector3df(0.f, 0.f, 0.f);
	return core::vector3df(0.f, linear, 0.f);
}
} // namespace

// The light type keeps its SLight default here, so updateLight takes the point or spot branch and
// copies the current absolute position into the record.
CDravelLightSceneNode::CDravelLightSceneNode(void*, scene::ISceneNode* parent,
                                             scene::ISceneManager* mgr, s32 id,
                                             const core::vector3df& position, video::SColorf color,
                                             f32 radius)
    : scene::ILightSceneNode(parent, mgr, id, position)
{
	LightData.DiffuseColor = color;
	LightData.SpecularColor = color.getInterpolated(video::SColorf(1.f, 1.f, 1.f, 1.f), 0.4f);
	setRadius(radius);
	// A cube of side 20/3 centred on the node; render's debug cross uses half its X extent, 10/3.
	const f32 half = 10.f / 3.f;
	Box = core::aabbox3d<f32>(-half, -half, -half, half, half, half);
	updateLight();
}

void CDravelLightSceneNode::setLightData(const video::SLight& light)
{
	LightData = light;
	// updateAbsolutePosition refreshes AbsoluteTransformation at once; the next updateLight
	// overwrites Position from it again.
	setPosition(light.Position);
	updateAbsolutePosition();
}

const video::SLight& CDravelLightSceneNode::getLightData() const
{
	return LightData;
}

video::SLight& CDravelLightSceneNode::getLightData()
{
	return LightData;
}

void CDravelLightSceneNode::setVisible(bool isVisible)
{
	ISceneNode::setVisible(isVisible);
}

void CDravelLightSceneNode::setRadius(f32 radius)
{
	LightData.Radius = radius;
	// Each radius change recomputes attenuation, so any attenuation set by hand is replaced.
	LightData.Attenuation = attenuationFor(radius);
}

f32 CDravelLightSceneNode::getRadius() const
{
	return LightData.Radius;
}

void CDravelLightSceneNode::setLightType(video::E_LIGHT_TYPE type)
{
	LightData.Type = type;
}

video::E_LIGHT_TYPE CDravelLightSceneNode::getLightType() const
{
	return LightData.Type;
}

void CDravelLightSceneNode::enableCastShadow(bool shadow)
{
	LightData.CastShadows = shadow;
}

bool CDravelLightSceneNode::getCastShadow() const
{
	return LightData.CastShadows;
}

void CDravelLightSceneNode::updateLight()
{
	switch (LightData.Type)
	{
	case video::ELT_SPOT:
	case video::ELT_DIRECTIONAL:
		// Spot and directional lights point along local +Z turned by the absolute transformation;
		// normalize removes any scale it carries.
		LightData.Direction = core::vector3df(0.f, 0.f, 1.f);
		getAbsoluteTransformation().rotateVect(LightData.Direction);
		LightData.Direction.normalize();
		break;
	default:
		break;
	}
	if (LightData.Type == video::ELT_DIRECTIONAL)
	{
		// A zero box with culling off means the directional light is never dropped by a box test,
		// and its debug cross falls back to half-length 1.
		Box = core::aabbox3d<f32>(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
		setAutomaticCulling(scene::EAC_OFF);
	}
	else
	{
		setAutomaticCulling(scene::EAC_BOX);
		// Point and spot lights take their world position from the node; a directional light keeps
		// whatever Position the record holds.
		LightData.Position = getAbsolutePosition();
	}
}

void CDravelLightSceneNode::OnRegisterSceneNode()
{
	// Refreshed before registering so render adds the light with this frame's transformation.
	updateLight();
	if (IsVisible && SceneManager)
	{
		SceneManager->registerNodeForRendering(this, scene::ESNRP_LIGHT);
		if (DebugDataVisible)
			SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT);
	}
	ISceneNode::OnRegisterSceneNode();
}

void CDravelLightSceneNode::render()
{
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	if (!driver)
		return;
	// This pass returns before addDynamicLight, so the light is added only once per frame, in the
	// light pass.
	if (SceneManager->getSceneNodeRenderPass() == scene::ESNRP_TRANSPARENT)
	{
		// The light's symbol: a small cross in its colour, seen from any side.
		if (!DebugDataVisible)
			return;
		driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
		// The default box gives extent 20/3 and arms of 10/3; a zero box gives arms of 1.
		const f32 s = Box.getExtent().X > 0.f ? Box.getExtent().X / 2.f : 1.f;
		const video::SColor c = LightData.DiffuseColor.toSColor();
		driver->draw3DLine(core::vector3df(-s, 0, 0), core::vector3df(s, 0, 0), c);
		driver->draw3DLine(core::vector3df(0, -s, 0), core::vector3df(0, s, 0), c);
		driver->draw3DLine(core::vector3df(0, 0, -s), core::vector3df(0, 0, s), c);
		return;
	}
	if (DebugDataVisible & scene::EDS_BBOX)
	{
		video::SMaterial m;
		m.Lighting = false;
		driver->setMaterial(m);
		const video::SColor c = LightData.DiffuseColor.toSColor();
		if (LightData.Type == video::ELT_DIRECTIONAL)
		{
			// Both line endpoints are world coordinates, so the world transform must be identity.
			driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
			driver->draw3DLine(getAbsolutePosition(),
			                   getAbsolutePosition() + LightData.Direction * LightData.Radius, c);
		}
		else
		{
			driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
			driver->draw3DBox(Box, c);
		}
	}
	driver->addDynamicLight(LightData);
}

const core::aabbox3d<f32>& CDravelLightSceneNode::getBoundingBox() const
{
	return Box;
}

scene::ESCENE_NODE_TYPE CDravelLightSceneNode::getType() const
{
	return DravelNodeType::Light;
}

void CDravelLightSceneNode::serializeAttributes(io::IAttributes* out,
                                                io::SAttributeReadWriteOptions* options) const
{
	if (!out)
		return;
	// The document set holds only base properties, colour, radius and shadows; the engine set
	// holds the whole record plus the type.
	if (!DravelNodeAttributes::wantsEngineSet(options))
	{
		DravelNodeAttributes::writeBaseProperties(this, out);
		out->addColorf("Color", LightData.DiffuseColor);
		out->addFloat("Radius", LightData.Radius);
		out->addBool("CastShadows", LightData.CastShadows);
		return;
	}
	ISceneNode::serializeAttributes(out, options);
	out->addColorf("AmbientColor", LightData.AmbientColor);
	out->addColorf("DiffuseColor", LightData.DiffuseColor);
	out->addColorf("SpecularColor", LightData.SpecularColor);
	out->addVector3d("Attenuation", LightData.Attenuation);
	out->addFloat("Radius", LightData.Radius);
	out->addFloat("OuterCone", LightData.OuterCone);
	out->addFloat("InnerCone", LightData.InnerCone);
	out->addFloat("Falloff", LightData.Falloff);
	out->addBool("CastShadows", LightData.CastShadows);
	out->addEnum("LightType", (s32)LightData.Type, LightTypeNames);
}

void CDravelLightSceneNode::deserializeAttributes(io::IAttributes* in,
                                                  io::SAttributeReadWriteOptions* options)
{
	if (!in)
		return;
	if (!DravelNodeAttributes::wantsEngineSet(options))
	{
		DravelNodeAttributes::readBaseProperties(this, in);
		if (in->existsAttribute("Color"))
		{
			// A document colour sets specular equal to diffuse, unlike the constructor, which
			// moves specular towards white.
			LightData.DiffuseColor = in->getAttributeAsColorf("Color");
			LightData.SpecularColor = LightData.DiffuseColor;
		}
		// setRadius recomputes attenuation, whereas the engine set below assigns Radius directly
		// and keeps any stored Attenuation.
		if (in->existsAttribute("Radius"))
			setRadius(in->getAttributeAsFloat("Radius"));
		if (in->existsAttribute("CastShadows"))
			LightData.CastShadows = in->getAttributeAsBool("CastShadows");
		return;
	}
	LightData.AmbientColor = in->getAttributeAsColorf("AmbientColor");
	LightData.DiffuseColor = in->getAttributeAsColorf("DiffuseColor");
	LightData.SpecularColor = in->getAttributeAsColorf("SpecularColor");
	if (in->existsAttribute("Attenuation"))
		LightData.Attenuation = in->getAttributeAsVector3d("Attenuation");
	LightData.Radius = in->getAttributeAsFloat("Radius");
	if (in->existsAttribute("OuterCone"))
		LightData.OuterCone = in->getAttributeAsFloat("OuterCone");
	if (in->existsAttribute("InnerCone"))
		LightData.InnerCone = in->getAttributeAsFloat("InnerCone");
	if (in->existsAttribute("Falloff"))
		LightData.Falloff = in->getAttributeAsFloat("Falloff");
	LightData.CastShadows = in->getAttributeAsBool("CastShadows");
	const s32 type = in->getAttributeAsEnumeration("LightType", LightTypeNames);
	// A value outside point to directional leaves the current type unchanged.
	if (type >= video::ELT_POINT && type <= video::ELT_DIRECTIONAL)
		LightData.Type = (video::E_LIGHT_TYPE)type;
	updateLight();
	ISceneNode::deserializeAttributes(in, options);
}

scene::ISceneNode* CDravelLightSceneNode::clone(scene::ISceneNode* newParent,
                                                scene::ISceneManager* newManager)
{
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;
	CDravelLightSceneNode* node =
	    new CDravelLightSceneNode(0, newParent, newManager, ID, RelativeTranslation,
	                              LightData.DiffuseColor, LightData.Radius);
	node->ISceneNode::cloneMembers(this, newManager);
	// The full record replaces the specular colour and attenuation the constructor derived.
	node->LightData = LightData;
	node->Box = Box;
	// With a parent, the parent holds the clone and the construction reference is released;
	// without one, the caller keeps it.
	if (newParent)
		node->drop();
	return node;
}

void CDravelLightSceneNode::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// readPayload reads the same fields in this exact order, so both must change together.
	writer->writeBox(Box);
	writer->writeInt((s32)LightData.Type);
	writer->writeColorf(LightData.DiffuseColor);
	writer->writeColorf(LightData.SpecularColor);
	writer->writeBool(LightData.CastShadows);
	writer->writeVector3(LightData.Direction);
	writer->writeFloat(LightData.Radius);
}

void CDravelLightSceneNode::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Box = reader->readBox();
	const s32 type = reader->readInt();
	// An unknown type stays a point light: the driver only knows these three.
	LightData.Type = (type >= video::ELT_POINT && type <= video::ELT_DIRECTIONAL)
	                     ? (video::E_LIGHT_TYPE)type
	                     : video::ELT_POINT;
	LightData.DiffuseColor = reader->readColorf();
	LightData.SpecularColor = reader->readColorf();
	LightData.CastShadows = reader->readBool();
	LightData.Direction = reader->readVector3();
	// Attenuation is not stored; setRadius derives it again from the radius.
	setRadius(reader->readFloat());
}
