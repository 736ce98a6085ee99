// The path node: its curve, its point lookup, its payload and its properties.
#include "nodes/CDravelPathSceneNode.h"
#include "nodes/NodeTestSupport.h"

#include "format/DravelNodeTypes.h"

#include <cmath>
#include <limits>

using namespace irr;
using namespace nodetest;

namespace
{
// Each test gets a path under the root. The root keeps it alive after the creator's reference is
// dropped.
class PathNode : public ::testing::Test
{
protected:
	PathNode() : Path(new CDravelPathSceneNode(Device.smgr()->getRootSceneNode(), Device.smgr(), 3))
	{
		Path->drop();
	}

	// Replaces the points, then sets the path open or closed.
	void setPoints(std::initializer_list<core::vector3df> points, bool closed = false)
	{
		core::array<core::vector3df> list;
		for (const core::vector3df& p : points)
			list.push_back(p);
		Path->setPoints(list);
		Path->setClosed(closed);
	}

	CTestDevice Device;
	CDravelPathSceneNode* Path;
};

void expectNear(const core::vector3df& expected, const core::vector3df& actual, const char* what)
{
	EXPECT_NEAR(expected.X, actual.X, 1e-4f) << what;
	EXPECT_NEAR(expected.Y, actual.Y, 1e-4f) << what;
	EXPECT_NEAR(expected.Z, actual.Z, 1e-4f) << what;
}
} // namespace

TEST_F(PathNode, DefaultsAndBoxOfTheDefaultPoints)
{
	// A new path holds three default points, and the box spans them from (0,0,0) to (20,5,5). With
	// no points the box falls back to -1..1 on each axis.
	EXPECT_EQ(DravelNodeType::Path, Path->getType());
	ASSERT_EQ(3u, Path->getPointCount());
	EXPECT_EQ(core::vector3df(10, 5, 5), Path->getPoints()[1]);
	EXPECT_FLOAT_EQ(0.5f, Path->getTightness());
	EXPECT_FALSE(Path->isClosed());
	EXPECT_EQ(core::aabbox3df(0, 0, 0, 20, 5, 5), Path->getBoundingBox());
	setPoints({});
	EXPECT_EQ(core::aabbox3df(-1, -1, -1, 1, 1, 1), Path->getBoundingBox());
}

TEST_F(PathNode, CurvePassesThroughItsPointsAndHandlesTheEnds)
{
	const core::vector3df a(0, 0, 0), b(10, 4, 0), c(20, 0, 6);
	const f32 nan = std::numeric_limits<f32>::quiet_NaN();
	const f32 inf = std::numeric_limits<f32>::infinity();
	// The parameter covers the whole path. An open path of three points has two spans, so 0.5 is
	// b. A closed path adds a span back to a, so 1/3 is b. Closed parameters wrap: -1/3 acts as
	// 2/3, and 1e9 acts as 0. true asks for the point in the path's own coordinates.
	const struct
	{
		bool closed;
		f32 t;
		core::vector3df expected;
		const char* what;
	} cases[] = {
	    {false, 0.f, a, "open start"},
	    {false, 0.5f, b, "open middle point"},
	    {false, 1.f, c, "open end"},
	    {false, 2.f, c, "open beyond the end clamps"},
	    {false, -3.f, a, "open before the start clamps"},
	    {false, nan, a, "NaN counts as 0"},
	    {false, inf, a, "infinity counts as 0"},
	    {true, 1.f / 3.f, b, "closed second point"},
	    {true, 1.f, a, "closed wraps to the first point"},
	    {true, 2.f / 3.f + 5.f, c, "closed after five rounds"},
	    {true, -1.f / 3.f, c, "closed backwards"},
	    {true, 1e9f, a, "closed huge parameter"},
	};
	for (const auto& k : cases)
	{
		setPoints({a, b, c}, k.closed);
		expectNear(k.expected, Path->getPathPoint(k.t, true), k.what);
	}

	// Between the points the curve follows the Hermite weights: on a straight line of
	// evenly spaced points with tightness 0.5 the curve is the line itself.
	setPoints({core::vector3df(0, 0, 0), core::vector3df(10, 0, 0), core::vector3df(20, 0, 0),
	           core::vector3df(30, 0, 0)});
	// Four points give three spans, so 0.5 is the middle of the second span, x=15.
	expectNear(core::vector3df(15, 0, 0), Path->getPathPoint(0.5f, true), "straight line");
	// With tightness 0 the tangents vanish: u = 0.5 gives the middle of the span.
	setPoints({core::vector3df(0, 0, 0), core::vector3df(10, 0, 0), core::vector3df(40, 0, 0)});
	Path->setTightness(0.f);
	// Three points give two spans, so 0.75 is u=0.5 in the span from 10 to 40. With zero tangents
	// both end weights are 0.5, giving 25.
	expectNear(core::vector3df(25, 0, 0), Path->getPathPoint(0.75f, true), "tightness 0");
}

TEST_F(PathNode, FewerThanTwoPointsGiveTheOriginEvenWhenMoved)
{
	// The node is moved, yet with zero or one point every parameter gives the origin, not the node
	// position.
	Path->setPosition(core::vector3df(5, 5, 5));
	Path->updateAbsolutePosition();
	for (u32 n = 0; n < 2; ++n)
	{
		core::array<core::vector3df> points;
		for (u32 i = 0; i < n; ++i)
			points.push_back(core::vector3df(7, 8, 9));
		Path->setPoints(points);
		for (f32 t : {0.f, 0.5f, 1.f, 9.f})
			EXPECT_EQ(core::vector3df(0, 0, 0), Path->getPathPoint(t)) << n << " points, t " << t;
	}
}

TEST_F(PathNode, WorldPointsFollowTheNodeTransformation)
{
	setPoints({core::vector3df(0, 0, 0), core::vector3df(10, 0, 0)});
	Path->setPosition(core::vector3df(1, 2, 3));
	Path->setRotation(core::vector3df(0, 90, 0));
	Path->updateAbsolutePosition();
	// Yaw 90 turns local (10,0,0) into (0,0,-10); adding the position (1,2,3) gives (1,2,-7).
	// Without true the curve is in world coordinates. An index past the list gives the zero
	// vector.
	expectNear(core::vector3df(1, 2, -7), Path->getPoint(1), "point lookup");
	expectNear(core::vector3df(1, 2, -7), Path->getPathPoint(1.f), "curve");
	expectNear(core::vector3df(10, 0, 0), Path->getPathPoint(1.f, true), "local curve");
	EXPECT_EQ(core::vector3df(0, 0, 0), Path->getPoint(2)) << "index outside the list";
}

TEST_F(PathNode, PayloadRoundTripsAndMatchesTheStoredLayout)
{
	setPoints({core::vector3df(1, 2, 3), core::vector3df(4, 5, 6)}, true);
	Path->setTightness(0.25f);
	const std::vector<u8> written = writePayloadRecord(Path);

	SBytes expected;
	// The size is the box as two vectors (24), tightness (4), the closed byte (1), a u32 0 (4),
	// the count (4) and two 12-byte points. The stored box (1,2,3)-(4,5,6) is the box of the
	// points.
	expected.u16v(10).u32v(6 * 4 + 4 + 1 + 4 + 4 + 2 * 12);
	expected.vec(1, 2, 3).vec(4, 5, 6).f32v(0.25f).u8v(1).u32v(0).u32v(2);
	expected.vec(1, 2, 3).vec(4, 5, 6).u32v((u32)TrailingMarker);
	EXPECT_EQ(expected.data, written);

	// The box is kept as stored, not recomputed from the points.
	SBytes stored;
	stored.u16v(10).u32v(24 + 4 + 1 + 4 + 4 + 12);
	// A box of -9..9 around a single point at (2,2,2), with 77 in the field written as 0 above.
	stored.vec(-9, -9, -9).vec(9, 9, 9).f32v(0.75f).u8v(0).u32v(77).u32v(1).vec(2, 2, 2);
	stored.u32v((u32)TrailingMarker);
	CDravelPathSceneNode* read = new CDravelPathSceneNode(0, Device.smgr(), 1);
	readPayloadRecord(Device.get(), stored.data, read);
	EXPECT_EQ(core::aabbox3df(-9, -9, -9, 9, 9, 9), read->getBoundingBox());
	EXPECT_FLOAT_EQ(0.75f, read->getTightness());
	EXPECT_FALSE(read->isClosed());
	ASSERT_EQ(1u, read->getPointCount());
	EXPECT_EQ(core::vector3df(2, 2, 2), read->getPoints()[0]);

	// Reading the written record into the same node replaces all of those values, and writing it
	// again gives identical bytes.
	readPayloadRecord(Device.get(), written, read);
	EXPECT_EQ(written, writePayloadRecord(read));
	read->drop();
}

TEST_F(PathNode, PointCountBeyondTheRecordReadsOnlyThePointsThere)
{
	// The size field has room for only two points, so any larger count still reads two.
	for (u32 count : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu})
	{
		SBytes bytes;
		bytes.u16v(10).u32v(24 + 4 + 1 + 4 + 4 + 2 * 12);
		bytes.vec(0, 0, 0).vec(1, 1, 1).f32v(0.5f).u8v(0).u32v(0).u32v(count);
		bytes.vec(1, 0, 0).vec(2, 0, 0).u32v((u32)TrailingMarker);
		CDravelPathSceneNode* read = new CDravelPathSceneNode(0, Device.smgr(), 1);
		readPayloadRecord(Device.get(), bytes.data, read);
		EXPECT_EQ(2u, read->getPointCount()) << count;
		read->drop();
	}
}

TEST_F(PathNode, PropertiesRoundTripAndCloneKeepsTheCurve)
{
	setPoints({core::vector3df(0, 0, 0), core::vector3df(0, 10, 0)});
	io::IAttributes* attributes = Device->getFileSystem()->createEmptyAttributes();
	Path->serializeAttributes(attributes);
	// The closed flag and the tightness are the sixth and seventh attributes.
	EXPECT_STREQ("IsClosedCircle", attributes->getAttributeName(5));
	EXPECT_STREQ("Tightness", attributes->getAttributeName(6));
	attributes->setAttribute("IsClosedCircle", true);
	attributes->setAttribute("Tightness", 0.1f);
	Path->deserializeAttributes(attributes);
	EXPECT_TRUE(Path->isClosed());
	EXPECT_FLOAT_EQ(0.1f, Path->getTightness());

	io::SAttributeReadWriteOptions engineSet;
	// With Flags set to 8 the node writes no attributes at all.
	engineSet.Flags = 8;
	attributes->clear();
	Path->serializeAttributes(attributes, &engineSet);
	EXPECT_EQ(0u, attributes->getAttributeCount());
	attributes->drop();

	// The clone keeps the parent, id 3, the settings changed above, the box and the points.
	scene::ISceneNode* copy = Path->clone();
	ASSERT_NE(nullptr, copy);
	CDravelPathSceneNode* clone = dynamic_cast<CDravelPathSceneNode*>(copy);
	ASSERT_NE(nullptr, clone);
	EXPECT_EQ(Path->getParent(), clone->getParent());
	EXPECT_EQ(3, clone->getID());
	EXPECT_TRUE(clone->isClosed());
	EXPECT_FLOAT_EQ(0.1f, clone->getTightness());
	EXPECT_EQ(Path->getBoundingBox(), clone->getBoundingBox());
	ASSERT_EQ(2u, clone->getPointCount());
	EXPECT_EQ(core::vector3df(0, 10, 0), clone->getPoints()[1]);
}
