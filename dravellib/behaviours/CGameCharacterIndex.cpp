/*
 * Finds the nearest enemy of a game character within a radius, either by walking the whole visible
 * scene tree or through a grid index kept per scene manager. createFor hands out one shared index
 * per scene manager, listed in a registry that the destructor leaves. findNearest rebuilds the
 * grid at most once per time stamp, or again when it is marked dirty. A rebuild gathers visible
 * characters in pre-order and sorts them into X/Z cells. The search then scans rings of cells
 * outward until no nearer cell can remain. notePosition moves characters between cells between
 * rebuilds, and each winning candidate is checked against the live tree before it is taken.
 */
#include "CGameCharacterIndex.h"
#include "CDravelAnimatorGameAI.h"
#include "engine/FiniteVector.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace irr;

namespace
{
//! The index of each scene manager that has characters; an index leaves when it goes.
//! The map is never destroyed, so that indices released late in the program's exit can
//! still leave it.
std::map<scene::ISceneManager*, CGameCharacterIndex*>& registry()
{
	static std::map<scene::ISceneManager*, CGameCharacterIndex*>* indices =
	    new std::map<scene::ISceneManager*, CGameCharacterIndex*>();
	return *indices;
}

//! The game character of a node when it is one of ours.
CDravelAnimatorGameAI* characterOf(scene::ISceneNode* node)
{
	return dynamic_cast<CDravelAnimatorGameAI*>(ITNGameCharacter::findOn(node));
}

//! Whether seeker would take candidate as its enemy, distance aside.
bool isEnemy(const CDravelAnimatorGameAI* seeker, const CDravelAnimatorGameAI* candidate)
{
	return candidate && candidate != seeker && candidate->isAlive() &&
	       seeker->wantsToAttack(*candidate);
}

//! Visits the visible tree from root in pre-order without recursion (trees may be deep).
template <typename Visit>
void walkVisibleTree(scene::ISceneNode* root, Visit visit)
{
	std::vector<scene::ISceneNode*> stack;
	if (root)
		stack.push_back(root);
	while (!stack.empty())
	{
		scene::ISceneNode* node = stack.back();
		stack.pop_back();
		// An invisible node hides its whole subtree, because its children are never pushed.
		if (!node->isVisible())
			continue;
		visit(node);
		const core::list<scene::ISceneNode*>& children = node->getChildren();
		const size_t first = stack.size();
		for (core::list<scene::ISceneNode*>::ConstIterator it = children.begin();
		     it != children.end(); ++it)
			stack.push_back(*it);
		// Children are pushed in list order and then reversed, so the first child pops first and
		// the visits follow recursive pre-order; that order becomes each entry's tie-breaking
		// Order.
		std::reverse(stack.begin() + (std::ptrdiff_t)first, stack.end());
	}
}

//! Lowest cell coordinate a position can have along one axis (positions outside the
//! grid are held at its edge, which never makes them look farther than they are).
s32 clampedCell(f32 offset, f32 cellSize, s32 cells)
{
	// Offset 7.5 with cell size 2 gives cell 3. A negative or NaN offset fails the test and gives
	// 0, and anything from cells - 1 up is held at the last cell.
	const f32 cell = std::floor(offset / cellSize);
	if (!(cell > 0.f))
		return 0;
	if (cell >= (f32)(cells - 1))
		return cells - 1;
	return (s32)cell;
}
} // namespace

CGameCharacterIndex* CGameCharacterIndex::createFor(scene::ISceneManager* sceneManager)
{
	if (!sceneManager)
		return 0;
	std::map<scene::ISceneManager*, CGameCharacterIndex*>& indices = registry();
	std::map<scene::ISceneManager*, CGameCharacterIndex*>::iterator found =
	    indices.find(sceneManager);
	if (found != indices.end())
	{
		// An existing index gains a reference for each caller; a new one starts with the single
		// reference from its creation.
		found->second->grab();
		return found->second;
	}
	CGameCharacterIndex* index = new CGameCharacterIndex(sceneManager);
	indices[sceneManager] = index;
	return index;
}

CGameCharacterIndex::CGameCharacterIndex(scene::ISceneManager* sceneManager)
    : SceneManager(sceneManager), CellSize(1.f), CellsX(0), CellsZ(0), Built(false), Dirty(false),
      BuiltTime(0), BuildCount(0)
{
}

CGameCharacterIndex::~CGameCharacterIndex()
{
	std::map<scene::ISceneManager*, CGameCharacterIndex*>& indices = registry();
	std::map<scene::ISceneManager*, CGameCharacterIndex*>::iterator found =
	    indices.find(SceneManager);
	// The entry is erased only if it points at this index, so another index under the same scene
	// manager stays listed.
	if (found != indices.end() && found->second == this)
		indices.erase(found);
}

scene::ISceneNode* CGameCharacterIndex::findByTreeWalk(scene::ISceneManager* sceneManager,
                                                       const CDravelAnimatorGameAI* seeker,
                                                       const core::vector3df& pos, f32 radius)
{
	if (!sceneManager || !seeker)
		return 0;
	scene::ISceneNode* best = 0;
	f32 bestDistance = radius;
	walkVisibleTree(sceneManager->getRootSceneNode(),
	                [&](scene::ISceneNode* node)
	                {
		                CDravelAnimatorGameAI* candidate = characterOf(node);
		                if (!isEnemy(seeker, candidate))
			                return;
		                const f32 distance = pos.getDistanceFrom(node->getAbsolutePosition());
		                if (distance < bestDistance)
		                {
			                bestDistance = distance;
			                best = node;
		                }
	                });
	return best;
}

void CGameCharacterIndex::rebuildIfStale(u32 timeMs)
{
	// A new time stamp triggers a rebuild, so every seeker in one frame shares one build; Dirty
	// forces a rebuild within the same stamp.
	if (Built && !Dirty && BuiltTime == timeMs)
		return;
	collectCharacters();
	buildGrid();
	Built = true;
	Dirty = false;
	BuiltTime = timeMs;
	++BuildCount;
}

void CGameCharacterIndex::collectCharacters()
{
	Entries.clear();
	EntryOf.clear();
	walkVisibleTree(SceneManager->getRootSceneNode(),
	                [this](scene::ISceneNode* node)
	                {
		                CDravelAnimatorGameAI* character = characterOf(node);
		                if (!character)
			                return;
		                // Order is the visiting position, used to break ties in distance; Cell is
		                // NoCell until buildGrid places the entry.
		                const SEntry entry = {node, character, (u32)Entries.size(), NoCell};
		                // A character found on two nodes maps to its later entry.
		                EntryOf[character] = (u32)Entries.size();
		                Entries.push_back(entry);
	                });
}

void CGameCharacterIndex::buildGrid()
{
	Cells.clear();
	CellsX = CellsZ = 0;
	core::aabbox3df bounds;
	bool any = false;
	for (const SEntry& entry : Entries)
	{
		const core::vector3df& p = entry.Node->getAbsolutePosition();
		// Non-finite positions stay out of the bounds; such entries later get NoCell and are never
		// found through the grid.
		if (!isFiniteVector(p))
			continue;
		if (any)
			bounds.addInternalPoint(p);
		else
			bounds.reset(p);
		any = true;
	}
	if (!any)
		return;
	// About one character per cell: cells of the area per character, but never more cells
	// along one axis than there are characters (characters on a line).
	const f64 extentX = (f64)bounds.MaxEdge.X - bounds.MinEdge.X;
	const f64 extentZ = (f64)bounds.MaxEdge.Z - bounds.MinEdge.Z;
	const f64 count = (f64)Entries.size();
	f64 cell = std::max(std::sqrt(extentX * extentZ / count), std::max(extentX, extentZ) / count);
	// A size of zero, with all characters at one spot, becomes 1; a non-finite size becomes one
	// near the f32 maximum.
	if (!(cell > 1e-6) || !std::isfinite(cell))
		cell = std::isfinite(cell) ? 1.0 : 3.0e38;
	CellSize = (f32)cell;
	GridOrigin = bounds.MinEdge;
	// The +1 leaves room for a position on the far edge; the cap at count + 1 keeps the grid at
	// most (count + 1) squared cells.
	CellsX = (s32)std::min(extentX / cell + 1.0, count + 1.0);
	CellsZ = (s32)std::min(extentZ / cell + 1.0, count + 1.0);
	Cells.resize((size_t)CellsX * (size_t)CellsZ);
	for (u32 i = 0; i < Entries.size(); ++i)
		addToCell(i);
}

void CGameCharacterIndex::cellCoordinates(const core::vector3df& position, s32& x, s32& z) const
{
	x = clampedCell(position.X - GridOrigin.X, CellSize, CellsX);
	z = clampedCell(position.Z - GridOrigin.Z, CellSize, CellsZ);
}

u32 CGameCharacterIndex::cellOf(const core::vector3df& position) const
{
	if (Cells.empty() || !isFiniteVector(position))
		return NoCell;
	s32 x = 0, z = 0;
	cellCoordinates(position, x, z);
	// Cells are numbered row by row along Z: x 3, z 1 in a grid 5 wide is cell 8.
	return (u32)(z * CellsX + x);
}

void CGameCharacterIndex::addToCell(u32 entry)
{
	SEntry& e = Entries[entry];
	e.Cell = cellOf(e.Node->getAbsolutePosition());
	if (e.Cell != NoCell)
		Cells[e.Cell].push_back(entry);
}

void CGameCharacterIndex::removeFromCell(u32 entry)
{
	SEntry& e = Entries[entry];
	if (e.Cell == NoCell)
		return;
	std::vector<u32>& cell = Cells[e.Cell];
	// Swapping with the last element is enough, because order within a cell never matters; ties
	// are settled by Order.
	std::vector<u32>::iterator it = std::find(cell.begin(), cell.end(), entry);
	if (it != cell.end())
	{
		*it = cell.back();
		cell.pop_back();
	}
	e.Cell = NoCell;
}

void CGameCharacterIndex::notePosition(const CDravelAnimatorGameAI* character,
                                       const core::vector3df& position)
{
	// Works only between rebuilds; an unbuilt or dirty grid is rebuilt from scratch at the next
	// search anyway.
	if (!Built || Dirty)
		return;
	std::unordered_map<const CDravelAnimatorGameAI*, u32>::const_iterator found =
	    EntryOf.find(character);
	// Characters missing from the last build are ignored until a rebuild collects them.
	if (found == EntryOf.end())
		return;
	const u32 cell = cellOf(position);
	SEntry& entry = Entries[found->second];
	if (cell == entry.Cell)
		return;
	removeFromCell(found->second);
	entry.Cell = cell;
	if (cell != NoCell)
		Cells[cell].push_back(found->second);
}

bool CGameCharacterIndex::isStillThere(const SEntry& entry) const
{
	// An entry is stale when its node no longer carries the same character, when any node on the
	// way up is hidden, or when the chain does not end at this scene manager's root.
	if (characterOf(entry.Node) != entry.Character)
		return false;
	const scene::ISceneNode* node = entry.Node;
	while (node->getParent())
	{
		if (!node->isVisible())
			return false;
		node = node->getParent();
	}
	return node == SceneManager->getRootSceneNode() && node->isVisible();
}

void CGameCharacterIndex::consider(const SEntry& entry, const CDravelAnimatorGameAI* seeker,
                                   const core::vector3df& pos, f32 radius, f32& best,
                                   const SEntry*& bestEntry) const
{
	if (!isEnemy(seeker, entry.Character))
		return;
	const f32 distance = pos.getDistanceFrom(entry.Node->getAbsolutePosition());
	const bool nearer =
	    bestEntry ? (distance < best || (distance == best && entry.Order < bestEntry->Order))
	              : distance < radius;
	// The walk up the tree runs only for candidates that would win, so most entries are spared it.
	if (nearer && isStillThere(entry))
	{
		best = distance;
		bestEntry = &entry;
	}
}

scene::ISceneNode* CGameCharacterIndex::findNearest(const CDravelAnimatorGameAI* seeker,
                                                    const core::vector3df& pos, f32 radius,
                                                    u32 timeMs)
{
	// A radius of zero or less, or NaN, finds nothing.
	if (!seeker || !SceneManager || !isFiniteVector(pos) || !(radius > 0.f))
		return 0;
	rebuildIfStale(timeMs);
	if (Cells.empty())
		return 0;
	s32 cx = 0, cz = 0;
	cellCoordinates(pos, cx, cz);
	// This many rings reach every cell from any start cell, since cellCoordinates holds the
	// seeker's cell inside the grid.
	const s32 rings = std::max(CellsX, CellsZ);
	f32 best = radius;
	const SEntry* bestEntry = 0;
	for (s32 ring = 0; ring <= rings; ++ring)
	{
		// Everything in this ring is at least (ring - 1) cells away along X or Z; a small
		// margin keeps rounding from ending the search early.
		const f32 nearest = (f32)std::max(ring - 1, 0) * CellSize * 0.999f;
		// With cell size 2 and radius 5, ring 4 has a bound of 5.994 and stops the loop. Once a
		// candidate at distance 3 is known, ring 3, with a bound of 3.996, stops it instead.
		if (nearest >= radius || (bestEntry && nearest > best))
			break;
		for (s32 z = cz - ring; z <= cz + ring; ++z)
		{
			if (z < 0 || z >= CellsZ)
				continue;
			const bool edgeRow = z == cz - ring || z == cz + ring;
			// Edge rows visit every cell of the ring, while middle rows visit only their two end
			// cells; ring 0 gives a step of 0, which the loop raises to 1.
			const s32 step = edgeRow ? 1 : 2 * ring;
			for (s32 x = cx - ring; x <= cx + ring; x += std::max(step, 1))
			{
				if (x < 0 || x >= CellsX)
					continue;
				for (u32 i : Cells[(size_t)(z * CellsX + x)])
					consider(Entries[i], seeker, pos, radius, best, bestEntry);
			}
		}
	}
	return bestEntry ? bestEntry->Node : 0;
}
