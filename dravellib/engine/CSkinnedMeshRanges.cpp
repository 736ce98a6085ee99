/*
 * Keeps lists of named animation ranges for skinned meshes in a process-wide map keyed by mesh
 * address. Each entry holds one reference to the mesh and one to its list. getForMesh creates
 * entries on demand, first pruning entries whose mesh is held only by the registry. findForMesh
 * only looks up. Each list owns its SAnimationRange objects and deletes them on removal or
 * destruction.
 */
#include "CSkinnedMeshRanges.h"

#include <map>

namespace irr
{
namespace scene
{

namespace
{
struct SRegistryEntry
{
	ISkinnedMesh* Mesh;
	CSkinnedMeshRanges* Ranges;
};

typedef std::map<const IAnimatedMesh*, SRegistryEntry> RegistryMap;

//! Allocated once and never destroyed, so nothing depends on the order of static
//! destruction at exit.
RegistryMap& registry()
{
	static RegistryMap* map = new RegistryMap();
	return *map;
}

// Gives back the registry's references: the list's creation reference and the mesh's grab from
// getForMesh.
void releaseEntry(SRegistryEntry& entry)
{
	entry.Ranges->drop();
	entry.Mesh->drop();
}

bool namesEqual(const core::stringc& a, const c8* b, bool ignoreCase)
{
	return ignoreCase ? a.equals_ignore_case(b) : a == b;
}
} // namespace

CSkinnedMeshRanges::CSkinnedMeshRanges() {}

CSkinnedMeshRanges::~CSkinnedMeshRanges()
{
	removeAllRanges();
}

s32 CSkinnedMeshRanges::getRangeCount() const
{
	return (s32)Ranges.size();
}

SAnimationRange* CSkinnedMeshRanges::getRange(s32 index) const
{
	if (index < 0 || index >= (s32)Ranges.size())
		return 0;
	return Ranges[(u32)index];
}

SAnimationRange* CSkinnedMeshRanges::findRange(const c8* name, bool ignoreCase) const
{
	if (!name)
		return 0;
	for (u32 i = 0; i < Ranges.size(); ++i)
		if (namesEqual(Ranges[i]->Name, name, ignoreCase))
			return Ranges[i];
	return 0;
}

SAnimationRange* CSkinnedMeshRanges::addRange(const c8* name, f32 firstFrame, f32 lastFrame)
{
	SAnimationRange* range = new SAnimationRange();
	// A null name is stored as empty text, so findRange always compares against a valid string.
	range->Name = name ? name : "";
	range->FirstFrame = firstFrame;
	range->LastFrame = lastFrame;
	Ranges.push_back(range);
	return range;
}

void CSkinnedMeshRanges::removeRange(s32 index)
{
	if (index < 0 || index >= (s32)Ranges.size())
		return;
	delete Ranges[(u32)index];
	Ranges.erase((u32)index);
}

void CSkinnedMeshRanges::removeAllRanges()
{
	for (u32 i = 0; i < Ranges.size(); ++i)
		delete Ranges[i];
	Ranges.clear();
}

CSkinnedMeshRanges* CSkinnedMeshRanges::getForMesh(ISkinnedMesh* mesh)
{
	if (!mesh)
		return 0;
	// Keys are stored as IAnimatedMesh pointers, so findForMesh can look up with the base-class
	// pointer.
	const IAnimatedMesh* key = mesh;
	RegistryMap::iterator it = registry().find(key);
	if (it != registry().end())
		return it->second.Ranges;

	// Pruning happens before the new mesh is grabbed, so the map does not keep growing with meshes
	// nobody uses any more.
	releaseUnused();
	SRegistryEntry entry;
	entry.Mesh = mesh;
	entry.Ranges = new CSkinnedMeshRanges();
	mesh->grab();
	registry()[key] = entry;
	return entry.Ranges;
}

CSkinnedMeshRanges* CSkinnedMeshRanges::findForMesh(const IAnimatedMesh* mesh)
{
	if (!mesh)
		return 0;
	RegistryMap::iterator it = registry().find(mesh);
	return it == registry().end() ? 0 : it->second.Ranges;
}

void CSkinnedMeshRanges::releaseUnused()
{
	RegistryMap& map = registry();
	for (RegistryMap::iterator it = map.begin(); it != map.end();)
	{
		// A count of one means the registry's own grab is the last reference.
		if (it->second.Mesh->getReferenceCount() <= 1)
		{
			releaseEntry(it->second);
			it = map.erase(it);
		}
		else
			++it;
	}
}

void CSkinnedMeshRanges::releaseAll()
{
	// The map is swapped out first, so the registry is already empty while the drops run.
	RegistryMap old;
	old.swap(registry());
	for (RegistryMap::iterator it = old.begin(); it != old.end(); ++it)
		releaseEntry(it->second);
}

} // end namespace scene
} // end namespace irr
