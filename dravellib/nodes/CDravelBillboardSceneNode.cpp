/*
 * Draws one camera-facing rectangle from four vertices and two triangles, and keeps its size,
 * colours and flags in two attribute layouts and a binary payload. The constructor and setters fix
 * texture coordinates, colours, size and box, while render() places the corners in world space
 * around the absolute position every frame from the active camera's orientation. The box is a
 * local shape derived from the size, a cube or an upright box in vertical mode, not from the
 * placed corners. Every size the node takes from outside passes through finiteSize, either
 * directly or through setSize.
 */
#include "CDravelBillboardSceneNode.h"
#include "DravelNodeAttributes.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"

#include <cmath>

using namespace irr;

namespace
{
//! Sizes that are not finite count as 1, so the quad never holds NaN corners.
f32 finiteSize(f32 value)
{
	return std::isfinite(value) ? value : 1.f;
}
} // namespace

CDravelBillboardSceneNode::CDravelBillboardSceneNode(void*, scene::ISceneNode* parent,
                                                     scene::ISceneManager* mgr, s32 id,
                                                     const core::vector3df& position,
                                                     const core::dimension2d<f32>& size,
                                                     video::SColor topColor,
                                                     video::SColor bottomColor)
    : scene::IBillboardSceneNode(parent, mgr, id, position), OccludesLight(false), Vertical(false)
{
	// The triangles 0-2-1 and 0-3-2 share the diagonal from corner 0 to corner 2 and together
	// cover the whole quad.
	const u16 indices[6] = {0, 2, 1, 0, 3, 2};
	for (u32 i = 0; i < 6; ++i)
		Indices[i] = indices[i];
	// render() puts corners 0 and 1 on the +horizontal side, so they get U 1, and corners 0 and 3
	// on the +vertical side, so they get V 1.
	Vertices[0].TCoords.set(1.f, 1.f);
	Vertices[1].TCoords.set(1.f, 0.f);
	Vertices[2].TCoords.set(0.f, 0.f);
	Vertices[3].TCoords.set(0.f, 1.f);
	// Only colours and texture coordinates are fixed here; the corner positions are left for
	// render().
	setColor(topColor, bottomColor);
	setSize(size);
}

void CDravelBillboardSceneNode::updateBox(f32 width, f32 height)
{
	if (Vertical)
	{
		// Example: width 6 and height 3 give w 2 and h 1, a box from (-2,-1,-2) to (2,1,2),
		// upright and as deep as it is wide.
		const f32 w = width / 3.f;
		const f32 h = height / 3.f;
		Box = core::aabbox3d<f32>(-w, -h, -w, w, h, w);
	}
	else
	{
		// Facing any direction, the quad is bounded by a cube: width 6 and height 3 give half 1.5,
		// a cube from -1.5 to 1.5 on each axis.
		const f32 half = (width + height) / 6.f;
		Box = core::aabbox3d<f32>(-half, -half, -half, half, half, half);
	}
	// repair swaps min and max on any axis where a negative size left them inverted, so the box
	// stays valid.
	Box.repair();
}

void CDravelBillboardSceneNode::setSize(const core::dimension2d<f32>& given)
{
	// For a given 0 by 4 size, Size becomes 1 by 4 while updateBox still receives 0 and 4.
	const core::dimension2d<f32> size(finiteSize(given.Width), finiteSize(given.Height));
	Size = size;
	// core::equals compares within the engine's rounding tolerance, so a tiny nonzero side also
	// becomes 1.
	if (core::equals(Size.Width, 0.f))
		Size.Width = 1.f;
	if (core::equals(Size.Height, 0.f))
		Size.Height = 1.f;
	updateBox(size.Width, size.Height);
}

void CDravelBillboardSceneNode::setSize(f32 height, f32 bottomEdgeWidth, f32)
{
	// The top edge width is ignored; getSize reports the width for both edges.
	setSize(core::dimension2d<f32>(bottomEdgeWidth, height));
}

const core::dimension2d<f32>& CDravelBillboardSceneNode::getSize() const
{
	return Size;
}

void CDravelBillboardSceneNode::getSize(f32& height, f32& bottomEdgeWidth, f32& topEdgeWidth) const
{
	height = Size.Height;
	bottomEdgeWidth = Size.Width;
	topEdgeWidth = Size.Width;
}

void CDravelBillboardSceneNode::setColor(const video::SColor& overallColor)
{
	for (u32 i = 0; i < 4; ++i)
		Vertices[i].Color = overallColor;
}

void CDravelBillboardSceneNode::setColor(const video::SColor& topColor,
                                         const video::SColor& bottomColor)
{
	// In vertical mode render() places corners 0 and 3 half a height below the centre, so they
	// carry the bottom colour and 1 and 2 the top colour.
	Vertices[0].Color = bottomColor;
	Vertices[1].Color = topColor;
	Vertices[2].Color = topColor;
	Vertices[3].Color = bottomColor;
}

void CDravelBillboardSceneNode::getColor(video::SColor& topColor, video::SColor& bottomColor) const
{
	// One corner of each edge is read; after setColor with one colour both outputs return it.
	topColor = Vertices[1].Color;
	bottomColor = Vertices[0].Color;
}

void CDravelBillboardSceneNode::OnRegisterSceneNode()
{
	// Drawing is only requested while visible; the base call still registers the children.
	if (IsVisible && SceneManager)
		SceneManager->registerNodeForRendering(this);
	ISceneNode::OnRegisterSceneNode();
}

void CDravelBillboardSceneNode::render()
{
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : 0;
	if (!driver || !camera)
		return;

	const core::vector3df position = getAbsolutePosition();
	// The direction from the camera to its target, made unit length so the cross products below
	// depend only on angles.
	core::vector3df view = camera->getTarget() - camera->getAbsolutePosition();
	view.normalize();
	const core::vector3df up = camera->getUpVector();
	core::vector3df horizontal = up.crossProduct(view);
	// When up and view are parallel the cross product is zero; swapping X and Y gives another
	// axis, so looking straight up with up (0,1,0) yields (1,0,0).
	if (horizontal.getLength() == 0.f)
		horizontal.set(up.Y, up.X, up.Z);
	horizontal.normalize();
	// Half the width on each side of the centre makes the quad span the full width.
	horizontal *= 0.5f * Size.Width;

	core::vector3df vertical;
	if (Vertical)
		vertical.set(0.f, -0.5f * Size.Height, 0.f);
	else
	{
		// The second axis is perpendicular to both horizontal and view, so the quad faces the
		// camera squarely.
		vertical = horizontal.crossProduct(view);
		vertical.normalize();
		vertical *= 0.5f * Size.Height;
	}

	for (u32 i = 0; i < 4; ++i)
		Vertices[i].Normal = -view;
	Vertices[0].Pos = position + horizontal + vertical;
	Vertices[1].Pos = position + horizontal - vertical;
	Vertices[2].Pos = position - horizontal - vertical;
	Vertices[3].Pos = position - horizontal + vertical;

	// The corners already hold world coordinates, so the world transform is identity; the node's
	// transformation would move them again.
	driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
	driver->setMaterial(Material);
	driver->drawIndexedTriangleList(Vertices, 4, Indices, 2);

	if (DebugDataVisible & scene::EDS_BBOX)
	{
		// Box is in local space, so the debug box uses the absolute transformation, unlike the
		// quad.
		driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
		video::SMaterial m;
		m.Lighting = false;
		driver->setMaterial(m);
		driver->draw3DBox(Box, video::SColor(0, 208, 195, 152));
	}
}

const core::aabbox3d<f32>& CDravelBillboardSceneNode::getBoundingBox() const
{
	return Box;
}

video::SMaterial& CDravelBillboardSceneNode::getMaterial(u32)
{
	return Material;
}

u32 CDravelBillboardSceneNode::getMaterialCount() const
{
	return 1;
}

scene::ESCENE_NODE_TYPE CDravelBillboardSceneNode::getType() const
{
	return DravelNodeType::Billboard;
}

void CDravelBillboardSceneNode::serializeAttributes(io::IAttributes* out,
                                                    io::SAttributeReadWriteOptions* options) const
{
	if (!out)
		return;
	// The options choose the layout: the property set holds base properties, size and both flags;
	// the engine set holds the scene node attributes, size and the two edge colours.
	if (!DravelNodeAttributes::wantsEngineSet(options))
	{
		DravelNodeAttributes::writeBaseProperties(this, out);
		out->addFloat("Width", Size.Width);
		out->addFloat("Height", Size.Height);
		out->addBool("OccludesLight", OccludesLight);
		out->addBool("IsVertical", Vertical);
		return;
	}
	ISceneNode::serializeAttributes(out, options);
	out->addFloat("Width", Size.Width);
	out->addFloat("Height", Size.Height);
	// Colours are read from corners 1 and 0, as getColor reads them.
	out->addColor("Shade_Top", Vertices[1].Color);
	out->addColor("Shade_Down", Vertices[0].Color);
}

void CDravelBillboardSceneNode::deserializeAttributes(io::IAttributes* in,
                                                      io::SAttributeReadWriteOptions* options)
{
	if (!in)
		return;
	if (!DravelNodeAttributes::wantsEngineSet(options))
	{
		DravelNodeAttributes::readBaseProperties(this, in);
		// Starting from the current size keeps a missing Width or Height; setSize then applies the
		// finite and zero rules and rebuilds the box.
		core::dimension2d<f32> size = Size;
		if (in->existsAttribute("Width"))
			size.Width = in->getAttributeAsFloat("Width");
		if (in->existsAttribute("Height"))
			size.Height = in->getAttributeAsFloat("Height");
		if (in->existsAttribute("OccludesLight"))
			OccludesLight = in->getAttributeAsBool("OccludesLight");
		if (in->existsAttribute("IsVertical"))
			Vertical = in->getAttributeAsBool("IsVertical");
		// IsVertical is read before setSize, so the box is built for the new mode.
		setSize(size);
		return;
	}
	ISceneNode::deserializeAttributes(in, options);
	// The engine set reads each attribute without checking that it exists.
	setSize(core::dimension2d<f32>(in->getAttributeAsFloat("Width"),
	                               in->getAttributeAsFloat("Height")));
	setColor(in->getAttributeAsColor("Shade_Top"), in->getAttributeAsColor("Shade_Down"));
}

scene::ISceneNode* CDravelBillboardSceneNode::clone(scene::ISceneNode* newParent,
                                                    scene::ISceneManager* newManager)
{
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;
	const video::SColor white(0xffffffff);
	CDravelBillboardSceneNode* node = new CDravelBillboardSceneNode(
	    0, newParent, newManager, ID, RelativeTranslation, Size, white, white);
	node->ISceneNode::cloneMembers(this, newManager);
	// The constructor's white colours are kept; only material, flags, size and box are copied from
	// the source.
	node->Material = Material;
	node->OccludesLight = OccludesLight;
	node->Vertical = Vertical;
	node->Size = Size;
	node->Box = Box;
	// With a parent, the parent holds the node's reference and the one from new is dropped, so the
	// returned pointer is borrowed; without a parent the caller owns it.
	if (newParent)
		node->drop();
	return node;
}

void CDravelBillboardSceneNode::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// Payload order is box, width, height, then one flag byte, and readPayload reads in the same
	// order.
	writer->writeBox(Box);
	writer->writeFloat(Size.Width);
	writer->writeFloat(Size.Height);
	// Bit 0 is OccludesLight and bit 1 Vertical; both set give 3.
	writer->writeByte((u8)((OccludesLight ? 1 : 0) | (Vertical ? 2 : 0)));
}

void CDravelBillboardSceneNode::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	// The box is taken as stored rather than rebuilt from the size, and the vertices are left
	// untouched.
	Box = reader->readBox();
	Size.Width = finiteSize(reader->readFloat());
	Size.Height = finiteSize(reader->readFloat());
	// Bits other than 0 and 1 are ignored.
	const u8 flags = reader->readByte();
	OccludesLight = (flags & 1) != 0;
	Vertical = (flags & 2) != 0;
}
