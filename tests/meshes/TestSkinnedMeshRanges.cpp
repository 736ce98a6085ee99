/*
 * Exercises CSkinnedMeshRanges in two roles: an ordered list of named frame ranges, and a static
 * registry that maps a skinned mesh to its list. getForMesh creates a list on demand, findForMesh
 * only looks one up, and releaseUnused and releaseAll clear entries.
 */
#include "engine/CSkinnedMeshRanges.h"
#include "support/MeshTestSupport.h"

#include <gtest/gtest.h>

using namespace irr;
using scene::CSkinnedMeshRanges;
using scene::SAnimationRange;

TEST(SkinnedMeshRanges, ListOperations)
{
	CSkinnedMeshRanges* ranges = new CSkinnedMeshRanges();
	SAnimationRange* walk = ranges->addRange("Walk", 1.f, 20.f);
	EXPECT_FLOAT_EQ(0.f, walk->Speed);
	ranges->addRange("Run", 21.f, 30.f);
	// These names differ only in case, so both are kept as separate entries.
	ranges->addRange("walk", 31.f, 40.f);
	ranges->addRange("Die", 41.f, 50.f);
	ASSERT_EQ(4, ranges->getRangeCount());
	EXPECT_EQ(walk, ranges->getRange(0));
	EXPECT_EQ(nullptr, ranges->getRange(-1));
	EXPECT_EQ(nullptr, ranges->getRange(4));

	struct SFindCase
	{
		const char* Name;
		bool IgnoreCase;
		s32 Expected;
	};
	// A case-blind search returns the first match in list order, so "walk" finds index 0, not 2.
	// An empty name matches nothing.
	const SFindCase cases[] = {
	    {"Walk", false, 0}, {"walk", false, 2}, {"WALK", false, -1}, {"walk", true, 0},
	    {"rUN", true, 1},   {"Jump", true, -1}, {"", true, -1},
	};
	for (const SFindCase& c : cases)
	{
		SCOPED_TRACE(c.Name);
		EXPECT_EQ(c.Expected < 0 ? nullptr : ranges->getRange(c.Expected),
		          ranges->findRange(c.Name, c.IgnoreCase));
	}

	// Out-of-range indices are ignored. Removing index 1 shifts the later entries down, in order.
	ranges->removeRange(7);
	ranges->removeRange(-1);
	ASSERT_EQ(4, ranges->getRangeCount());
	ranges->removeRange(1);
	ASSERT_EQ(3, ranges->getRangeCount());
	EXPECT_STREQ("Walk", ranges->getRange(0)->Name.c_str());
	EXPECT_STREQ("walk", ranges->getRange(1)->Name.c_str());
	EXPECT_STREQ("Die", ranges->getRange(2)->Name.c_str());
	ranges->drop();
}

TEST(SkinnedMeshRanges, RegistryKeepsOneListPerMeshWhileTheMeshIsUsed)
{
	CTestDevice device;
	scene::ISkinnedMesh* a = device.smgr()->createSkinnedMesh();
	scene::ISkinnedMesh* b = device.smgr()->createSkinnedMesh();
	EXPECT_EQ(nullptr, CSkinnedMeshRanges::findForMesh(a));
	EXPECT_EQ(nullptr, CSkinnedMeshRanges::getForMesh(nullptr));

	CSkinnedMeshRanges* rangesA = CSkinnedMeshRanges::getForMesh(a);
	ASSERT_TRUE(rangesA);
	rangesA->addRange("Idle", 0.f, 5.f);
	EXPECT_EQ(rangesA, CSkinnedMeshRanges::getForMesh(a));
	EXPECT_EQ(rangesA, CSkinnedMeshRanges::findForMesh(a));
	EXPECT_NE(rangesA, CSkinnedMeshRanges::getForMesh(b));

	// The registry keeps a released mesh alive only until unused entries are dropped.
	a->drop();
	EXPECT_EQ(rangesA, CSkinnedMeshRanges::findForMesh(a));
	// Drops a, whose only holder is now the registry, while b, still held by the test, keeps its
	// list.
	CSkinnedMeshRanges::releaseUnused();
	EXPECT_EQ(nullptr, CSkinnedMeshRanges::findForMesh(a));
	EXPECT_TRUE(CSkinnedMeshRanges::findForMesh(b));

	// releaseAll empties the registry whoever else holds the mesh; the test then drops its own
	// reference to b.
	CSkinnedMeshRanges::releaseAll();
	EXPECT_EQ(nullptr, CSkinnedMeshRanges::findForMesh(b));
	b->drop();
}
