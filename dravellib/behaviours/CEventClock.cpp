/*
 * Stamps times in milliseconds from the device timer's real time when a device exists, else from
 * the steady clock, truncated to 32 bits.
 */
#include "CEventClock.h"
#include "services/StagehandServices.h"

#include <chrono>

using namespace irr;

CEventClock::CEventClock()
{
	if (stagehand::StagehandServices* services = stagehand::getStagehandServices())
	{
		if (IrrlichtDevice* device = services->getDevice())
			Timer.reset(device->getTimer());
	}
}

u32 CEventClock::now() const
{
	if (Timer)
		return Timer->getRealTime();
	const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
	return (u32)std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
}
