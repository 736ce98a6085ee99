/*
 * Holds control points in node space and evaluates a Hermite curve through them, either open or
 * wrapping round. Box follows the points whenever the constructor or setPoints replaces them,
 * while readPayload and clone take a stored or copied box as it is. render draws the point markers
 * and a sampled curve in world space, and only while debug data is visible. writePayload and
 * readPayload must keep the same field order.
 */
#include "CDravelPathSceneNode.h"
#include "DravelNodeAttributes.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"

#include <cmath>

using namespace irr;

namespace
{
//! Colour of the point markers in the debug drawing.
const video::SColor PointMarkerColour(0x00706853);
//! Straight segments drawn between two consecutive points.
const u32 SegmentsPerSpan = 6;
//! Bytes of one stored point.
const long PointSize = 12;
} // namespace

CDravelPathSceneNode::CDravelPathSceneNode(scene::ISceneNode* parent, scene::ISceneManager* mgr,
                                           s32 id, const core::vector3df& position)
    : ISceneNode(parent, mgr, id, position), Tightness(0.5f), Closed(false)
{
	// A new node starts with three points, so getPathPoint yields a curve before any points are
	// set.
	Points.push_back(core::vector3df(0.f, 0.f, 0.f));
	Points.push_back(core::vector3df(10.f, 5.f, 5.f));
	Points.push_back(core::vector3df(20.f, 0.f, 0.f));
	recalculateBox();
}

void CDravelPathSceneNode::setPoints(const core::array<core::vector3df>& points)
{
	Points = points;
	recalculateBox();
}

void CDravelPathSceneNode::recalculateBox()
{
	if (Points.empty())
	{
		// An empty list still gets a 2-unit box around the node origin.
		Box = core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f);
		return;
	}
	Box.reset(Points[0]);
	for (u32 i = 1; i < Points.size(); ++i)
		Box.addInternalPoint(Points[i]);
}

core::vector3df CDravelPathSceneNode::getPoint(u32 index) const
{
	if (index >= Points.size())
		return core::vector3df(0.f, 0.f, 0.f);
	core::vector3df point = Points[index];
	// Uses the absolute transformation as of the node's last update.
	AbsoluteTransformation.transformVect(point);
	return point;
}

core::vector3df CDravelPathSceneNode::getPathPoint(f32 t, bool local) const
{
	const s32 n = (s32)Points.size();
	if (n < 2)
		return core::vector3df(0.f, 0.f, 0.f);
	if (!std::isfinite(t))
		t = 0.f;

	// The span index and the position u within it. A closed path is reduced to one
	// round first, so that huge parameters neither lose the span nor overflow it.
	f64 x;
	if (Closed)
	{
		// Example with n=4: t=1.3 gives fmod(5.2,4)=1.2, so span 1 at u=0.2; t=-0.25 gives -1,
		// which is shifted to 3.
		x = std::fmod((f64)n * (f64)t, (f64)n);
		if (x < 0.0)
			x += n;
	}
	else
		x = (f64)(n - 1) * (f64)core::clamp(t, 0.f, 1.f);
	const f64 whole = std::floor(x);
	// The modulo folds x equal to n, which adding n to a tiny negative remainder can produce, back
	// onto span 0.
	const s32 i = (s32)whole % n;
	const f32 u = (f32)(x - whole);

	s32 index[4] = {i - 1, i, i + 1, i + 2};
	for (s32& k : index)
	{
		// A closed path wraps the neighbours round the list, while an open one clamps them, so the
		// end points serve as their own neighbours.
		if (Closed)
			k = k < 0 ? k + n : (k >= n ? k - n : k);
		else
			k = core::clamp(k, 0, n - 1);
	}
	const core::vector3df& p0 = Points[index[0]];
	const core::vector3df& p1 = Points[index[1]];
	const core::vector3df& p2 = Points[index[2]];
	const core::vector3df& p3 = Points[index[3]];

	const f32 u2 = u * u;
	const f32 u3 = u2 * u;
	// Hermite basis functions: at u=0 the result is p1 and at u=1 it is p2, with t1 and t2 as the
	// tangents there.
	const f32 h1 = 2.f * u3 - 3.f * u2 + 1.f;
	const f32 h2 = 3.f * u2 - 2.f * u3;
	const f32 h3 = u3 - 2.f * u2 + u;
	const f32 h4 = u3 - u2;
	const core::vector3df t1 = (p2 - p0) * Tightness;
	const core::vector3df t2 = (p3 - p1) * Tightness;

	core::vector3df result = p1 * h1 + p2 * h2 + t1 * h3 + t2 * h4;
	if (!local)
		AbsoluteTransformation.transformVect(result);
	return result;
}

void CDravelPathSceneNode::OnRegisterSceneNode()
{
	// Without debug data the node is never rendered, though its children still register.
	if (IsVisible && DebugDataVisible)
		SceneManager->registerNodeForRendering(this);
	ISceneNode::OnRegisterSceneNode();
}

void CDravelPathSceneNode::render()
{
	video::IVideoDriver* driver = SceneManager->getVideoDriver();
	if (!driver || !DebugDataVisible)
		return;
	video::SMaterial material;
	material.Lighting = false;
	driver->setMaterial(material);
	// Identity world transform, because getPoint and getPathPoint already return world positions.
	driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);

	const u32 n = Points.size();
	for (u32 k = 0; k < n; ++k)
	{
		const core::vector3df p = getPoint(k);
		driver->draw3DBox(
		    core::aabbox3df(p - core::vector3df(1.f, 1.f, 1.f), p + core::vector3df(1.f, 1.f, 1.f)),
		    PointMarkerColour);
	}
	if (n < 2)
		return;
	// The open curve's parameter runs over n - 1 spans; it serves closed paths too
	// for the spans between consecutive points.
	for (u32 k = 1; k < n; ++k)
	{
		// Open-path example with n=4: the spans run 0 to 1/3, 1/3 to 2/3 and 2/3 to 1, each drawn
		// as six lines.
		const f32 from = (f32)(k - 1) / (f32)(n - 1);
		const f32 to = (f32)k / (f32)(n - 1);
		core::vector3df previous = getPathPoint(from);
		for (u32 s = 1; s <= SegmentsPerSpan; ++s)
		{
			const core::vector3df next =
			    getPathPoint(from + (to - from) * (f32)s / (f32)SegmentsPerSpan);
			driver->draw3DLine(previous, next, PointMarkerColour);
			previous = next;
		}
	}
}

scene::ESCENE_NODE_TYPE CDravelPathSceneNode::getType() const
{
	return DravelNodeType::Path;
}

void CDravelPathSceneNode::serializeAttributes(io::IAttributes* out,
                                               io::SAttributeReadWriteOptions* options) const
{
	if (!out || DravelNodeAttributes::wantsEngineSet(options))
		return;
	DravelNodeAttributes::writeBaseProperties(this, out);
	out->addBool("IsClosedCircle", Closed);
	out->addFloat("Tightness", Tightness);
}

void CDravelPathSceneNode::deserializeAttributes(io::IAttributes* in,
                                                 io::SAttributeReadWriteOptions* options)
{
	if (!in || DravelNodeAttributes::wantsEngineSet(options))
		return;
	DravelNodeAttributes::readBaseProperties(this, in);
	// An attribute that is absent leaves the current value unchanged.
	if (in->existsAttribute("IsClosedCircle"))
		Closed = in->getAttributeAsBool("IsClosedCircle");
	if (in->existsAttribute("Tightness"))
		Tightness = in->getAttributeAsFloat("Tightness");
}

scene::ISceneNode* CDravelPathSceneNode::clone(scene::ISceneNode* newParent,
                                               scene::ISceneManager* newManager)
{
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;
	CDravelPathSceneNode* node =
	    new CDravelPathSceneNode(newParent, newManager, ID, RelativeTranslation);
	node->cloneMembers(this, newManager);
	node->Tightness = Tightness;
	node->Closed = Closed;
	node->Points = Points;
	node->Box = Box;
	// The parent holds the clone, so the creator's reference is released; without a parent the
	// caller owns it.
	if (newParent)
		node->drop();
	return node;
}

void CDravelPathSceneNode::writePayload(CDravelSerializer* writer)
{
	writer->writeBox(Box);
	writer->writeFloat(Tightness);
	writer->writeBool(Closed);
	// Written as 0 and skipped on reading; both sides must keep the int so that the point count
	// stays in place.
	writer->writeInt(0);
	writer->writeInt((s32)Points.size());
	for (u32 i = 0; i < Points.size(); ++i)
		writer->writeVector3(Points[i]);
}

void CDravelPathSceneNode::readPayload(CDravelDeserializer* reader)
{
	Box = reader->readBox();
	Tightness = reader->readFloat();
	Closed = reader->readBool();
	reader->readInt();
	const u32 count = reader->readUInt();

	// A count beyond what the record holds reads only the points that are there.
	long room = reader->getCurrentEnd() - reader->getPos();
	const long left = reader->getBytesLeft();
	if (left < room)
		room = left;
	const u32 available = room > 0 ? (u32)(room / PointSize) : 0;
	const u32 stored = count < available ? count : available;

	Points.clear();
	Points.reallocate(stored);
	for (u32 i = 0; i < stored; ++i)
		Points.push_back(reader->readVector3());
}
