#include "CScriptNodeHandles.h"

#include <vector>

namespace irr
{
namespace scene
{

namespace
{
//! The registry is let go of unused nodes when it has doubled, but not below this size.
const std::size_t MinimumPruneSize = 64;
} // namespace

CScriptNodeHandles::CScriptNodeHandles() : NextSerial(1), PruneThreshold(MinimumPruneSize) {}

CScriptNodeHandles::~CScriptNodeHandles()
{
	clear();
}

void* CScriptNodeHandles::getHandle(ISceneNode* node)
{
	if (!node)
		return 0;
	auto known = Serials.find(node);
	if (known != Serials.end())
		return reinterpret_cast<void*>(known->second);
	if (Nodes.size() >= PruneThreshold)
	{
		prune();
		PruneThreshold = std::max(MinimumPruneSize, Nodes.size() * 2);
	}
	const std::uintptr_t serial = NextSerial++;
	node->grab();
	Nodes[serial] = node;
	Serials[node] = serial;
	return reinterpret_cast<void*>(serial);
}

ISceneNode* CScriptNodeHandles::findNode(void* handle) const
{
	auto found = Nodes.find(reinterpret_cast<std::uintptr_t>(handle));
	return found == Nodes.end() ? 0 : found->second;
}

ISceneNode* CScriptNodeHandles::getNode(void* handle, ISceneManager* sceneManager) const
{
	ISceneNode* node = findNode(handle);
	return isInTree(node, sceneManager) ? node : 0;
}

bool CScriptNodeHandles::isInTree(ISceneNode* node, ISceneManager* sceneManager)
{
	if (!node || !sceneManager)
		return false;
	// Walking up the parents reaches the root exactly when a search down from the root
	// would find the node, and costs the node's depth instead of the tree's size.
	ISceneNode* root = sceneManager->getRootSceneNode();
	for (ISceneNode* at = node; at; at = at->getParent())
	{
		if (at == root)
			return true;
	}
	return false;
}

void CScriptNodeHandles::prune()
{
	for (;;)
	{
		std::vector<std::uintptr_t> unused;
		for (const auto& entry : Nodes)
		{
			if (entry.second->getReferenceCount() == 1)
				unused.push_back(entry.first);
		}
		if (unused.empty())
			return;
		for (std::uintptr_t serial : unused)
		{
			ISceneNode* node = Nodes[serial];
			Nodes.erase(serial);
			Serials.erase(node);
			node->drop();
		}
	}
}

void CScriptNodeHandles::clear()
{
	// Parents go before their children or after them in any order: every node keeps its
	// own reference until its entry is dropped.
	std::unordered_map<std::uintptr_t, ISceneNode*> nodes;
	nodes.swap(Nodes);
	Serials.clear();
	for (const auto& entry : nodes)
		entry.second->drop();
	PruneThreshold = MinimumPruneSize;
}

} // end namespace scene
} // end namespace irr
