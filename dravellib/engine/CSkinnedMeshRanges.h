#pragma once

#include "SAnimationRange.h"

namespace irr
{
namespace scene
{

//! The ordered list of named animation ranges of one skinned mesh.
//!
//! The engine's skinned mesh has no such list, so the lists are kept in a process-wide
//! registry keyed by the mesh. The registry holds a reference to every mesh it knows, so a
//! mesh address cannot be reused while an entry for it exists; entries of meshes that
//! nobody else holds any more are released by releaseUnused() (also run whenever a new
//! mesh is registered) and all of them by releaseAll().
//!
//! Registered meshes can outlive the device that made them (their materials may hold
//! textures); programs that drop a device and go on should call releaseAll() first.
//!
//! Range pointers stay valid until the range is removed or the list is released.
class CSkinnedMeshRanges : public virtual IReferenceCounted
{
public:
	CSkinnedMeshRanges();
	~CSkinnedMeshRanges() override;

	s32 getRangeCount() const;

	//! The range, or null when index is negative or not below the count.
	SAnimationRange* getRange(s32 index) const;

	//! The first range named name, or null. With ignoreCase the letters A to Z compare
	//! equal to a to z; otherwise names must match exactly.
	SAnimationRange* findRange(const c8* name, bool ignoreCase) const;

	//! Appends a range with speed 0 and returns it.
	SAnimationRange* addRange(const c8* name, f32 firstFrame, f32 lastFrame);

	//! Removes the range, keeping the order of the rest; an invalid index is ignored.
	void removeRange(s32 index);

	void removeAllRanges();

	// --- registry -------------------------------------------------------------------

	//! The list of mesh, created empty (and the mesh grabbed) on first request.
	//! Null for a null mesh.
	static CSkinnedMeshRanges* getForMesh(ISkinnedMesh* mesh);

	//! The list of mesh if one was created, else null. Never creates.
	static CSkinnedMeshRanges* findForMesh(const IAnimatedMesh* mesh);

	//! Drops the lists (and mesh references) of meshes held by nobody but the registry.
	static void releaseUnused();

	//! Drops every list and every mesh reference of the registry.
	static void releaseAll();

private:
	core::array<SAnimationRange*> Ranges;
};

} // end namespace scene
} // end namespace irr
