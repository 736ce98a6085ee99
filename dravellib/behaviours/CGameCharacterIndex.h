#pragma once

#include <irrlicht.h>
#include <unordered_map>
#include <vector>

class CDravelAnimatorGameAI;

//! The game characters of one scene manager, sorted into a uniform grid over X and Z, so
//! that a character finds its nearest enemy without looking at every other character.
//!
//! The index is built from a walk of the visible node tree (tree order, invisible subtrees
//! skipped) the first time it is asked in a frame, that is at most once per frame time,
//! and again after a character was destroyed. Within the frame, characters report their
//! own steps, so a character that walked is found where it went; the grid only chooses
//! the candidates: distance, health, tags, visibility and the character's place on its
//! node are taken at the time of the question. The answer is the one of a plain tree
//! walk: the nearest character strictly closer than the radius, ties to the earlier one
//! in tree order.
//!
//! The grid has about one cell per character. A question looks at the rings of cells
//! around the asker's cell, nearest first, and stops once a ring lies farther than the
//! best answer or the radius: for characters spread over an area the cost of a question
//! does not grow with their number, and a frame costs one walk of the tree.
class CGameCharacterIndex : public virtual irr::IReferenceCounted
{
public:
	//! The index of the scene manager (made on first request); one reference for the
	//! caller. Null for no scene manager.
	static CGameCharacterIndex* createFor(irr::scene::ISceneManager* sceneManager);

	~CGameCharacterIndex() override;

	//! The node of seeker's enemy at pos: the nearest character strictly closer than radius
	//! that is not seeker, is alive and carries the tags seeker attacks.
	irr::scene::ISceneNode* findNearest(const CDravelAnimatorGameAI* seeker,
	                                    const irr::core::vector3df& pos, irr::f32 radius,
	                                    irr::u32 timeMs);

	//! The same answer from a walk of the whole visible tree of the scene manager.
	static irr::scene::ISceneNode* findByTreeWalk(irr::scene::ISceneManager* sceneManager,
	                                              const CDravelAnimatorGameAI* seeker,
	                                              const irr::core::vector3df& pos, irr::f32 radius);

	//! A character has moved its node within the frame; it is found at position from now on.
	void notePosition(const CDravelAnimatorGameAI* character, const irr::core::vector3df& position);

	//! The next question builds the index anew (a character went away).
	void invalidate() { Dirty = true; }

	//! How often the index was built; for tests and benchmarks.
	irr::u32 getBuildCount() const { return BuildCount; }
	irr::u32 getCharacterCount() const { return (irr::u32)Entries.size(); }

private:
	struct SEntry
	{
		irr::scene::ISceneNode* Node;
		CDravelAnimatorGameAI* Character;
		//! Place in tree order.
		irr::u32 Order;
		//! Grid cell, or NoCell for a position that is not a finite number.
		irr::u32 Cell;
	};
	static const irr::u32 NoCell = 0xffffffffu;

	explicit CGameCharacterIndex(irr::scene::ISceneManager* sceneManager);

	void rebuildIfStale(irr::u32 timeMs);
	void collectCharacters();
	void buildGrid();
	irr::u32 cellOf(const irr::core::vector3df& position) const;
	void cellCoordinates(const irr::core::vector3df& position, irr::s32& x, irr::s32& z) const;
	void removeFromCell(irr::u32 entry);
	void addToCell(irr::u32 entry);
	//! Weighs one entry as an answer.
	void consider(const SEntry& entry, const CDravelAnimatorGameAI* seeker,
	              const irr::core::vector3df& pos, irr::f32 radius, irr::f32& best,
	              const SEntry*& bestEntry) const;
	//! The character is still where the index found it: on its node, in the visible tree.
	bool isStillThere(const SEntry& entry) const;

	irr::scene::ISceneManager* SceneManager;
	std::vector<SEntry> Entries;
	std::unordered_map<const CDravelAnimatorGameAI*, irr::u32> EntryOf;
	//! Entry indices per cell, row by row along Z.
	std::vector<std::vector<irr::u32>> Cells;
	irr::core::vector3df GridOrigin;
	irr::f32 CellSize;
	irr::s32 CellsX;
	irr::s32 CellsZ;
	bool Built;
	bool Dirty;
	irr::u32 BuiltTime;
	irr::u32 BuildCount;
};
