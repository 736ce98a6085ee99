/*
 * Keeps a process-wide list of scene managers paired with their behaviour hosts, searched linearly
 * by find.
 */
#include "IBehaviourSceneHost.h"

#include <utility>
#include <vector>

namespace
{
//! Scene managers with their hosts; a handful of scenes per document.
std::vector<std::pair<irr::scene::ISceneManager*, IBehaviourSceneHost*>>& hosts()
{
	// A function-local static is created on first use, whatever the order of static
	// initialization.
	static std::vector<std::pair<irr::scene::ISceneManager*, IBehaviourSceneHost*>> all;
	return all;
}
} // namespace

IBehaviourSceneHost* IBehaviourSceneHost::find(irr::scene::ISceneManager* sceneManager)
{
	if (!sceneManager)
		return 0;
	for (const auto& entry : hosts())
	{
		if (entry.first == sceneManager)
			return entry.second;
	}
	return 0;
}

void IBehaviourSceneHost::registerHost(irr::scene::ISceneManager* sceneManager,
                                       IBehaviourSceneHost* host)
{
	// Dropping the host's earlier pairing first leaves each host in at most one entry.
	unregisterHost(host);
	if (sceneManager && host)
		hosts().emplace_back(sceneManager, host);
}

void IBehaviourSceneHost::unregisterHost(IBehaviourSceneHost* host)
{
	auto& all = hosts();
	for (size_t i = 0; i < all.size(); ++i)
	{
		if (all[i].second == host)
		{
			// Only the first match is removed; registerHost keeps a host to one entry.
			all.erase(all.begin() + (long)i);
			return;
		}
	}
}
