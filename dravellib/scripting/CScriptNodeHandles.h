#pragma once

#include <irrlicht.h>

#include <cstdint>
#include <unordered_map>

namespace irr
{
namespace scene
{

//! Turns scene nodes into the handles scripts hold and handles back into nodes.
//!
//! A handle is not the node's address but a serial number that is never handed out
//! twice. The registry keeps one reference to every node it has given a handle to, so a
//! registered node cannot be freed and its address cannot be taken by a new node while
//! a handle may still name it. Nodes that nothing else holds any more (removed from
//! their tree and released everywhere else) are let go from time to time; their serial
//! numbers are retired with them, so an old handle then finds nothing instead of
//! whatever node was later built at the same address. Engine nodes cannot tell anybody
//! that they are going away, which is why the registry holds them instead of watching
//! them.
class CScriptNodeHandles
{
public:
	CScriptNodeHandles();
	//! Releases every node still registered.
	~CScriptNodeHandles();
	CScriptNodeHandles(const CScriptNodeHandles&) = delete;
	CScriptNodeHandles& operator=(const CScriptNodeHandles&) = delete;

	//! The handle of a node: the same value for as long as the node stays registered;
	//! null for a null node.
	void* getHandle(ISceneNode* node);

	//! The registered node a handle names, whether or not it is part of any tree; null
	//! for a handle that was never handed out or whose node was let go.
	ISceneNode* findNode(void* handle) const;

	//! The node a handle names when that node is part of the node tree of the given scene
	//! manager; null otherwise (unknown handle, removed node, node of another scene).
	ISceneNode* getNode(void* handle, ISceneManager* sceneManager) const;

	//! True when the node is in the tree under the scene manager's root node.
	static bool isInTree(ISceneNode* node, ISceneManager* sceneManager);

	//! Lets go of every node that only the registry still holds (repeated until none is
	//! left, since freeing a node can leave its children held by the registry alone).
	void prune();

	//! Releases every registered node; all handles handed out so far stop working.
	void clear();

	//! Number of nodes registered.
	u32 getCount() const { return (u32)Nodes.size(); }

private:
	std::unordered_map<std::uintptr_t, ISceneNode*> Nodes;
	std::unordered_map<ISceneNode*, std::uintptr_t> Serials;
	std::uintptr_t NextSerial;
	//! Registry size after the last prune; the next one runs when it has doubled.
	std::size_t PruneThreshold;
};

} // end namespace scene
} // end namespace irr
