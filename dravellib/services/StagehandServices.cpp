#include "StagehandServices.h"

#include <algorithm>
#include <vector>

namespace irr
{
namespace stagehand
{

namespace
{
//! Live services objects in creation order; the last one is the current instance.
std::vector<StagehandServices*>& liveInstances()
{
	static std::vector<StagehandServices*> instances;
	return instances;
}
} // namespace

StagehandServices::StagehandServices()
{
	liveInstances().push_back(this);
}

StagehandServices::~StagehandServices()
{
	std::vector<StagehandServices*>& instances = liveInstances();
	instances.erase(std::remove(instances.begin(), instances.end(), this), instances.end());
}

StagehandServices* getStagehandServices()
{
	const std::vector<StagehandServices*>& instances = liveInstances();
	return instances.empty() ? 0 : instances.back();
}

} // end namespace stagehand
} // end namespace irr
