#pragma once

#include "engine/CRef.h"

#include <irrlicht.h>

//! The clock event behaviours stamp their triggers with: the real time in milliseconds
//! of an engine timer (not its virtual time, which stops and changes speed). Differences
//! are taken unsigned, so they stay right across the 32-bit wrap.
class CEventClock
{
public:
	//! Takes the timer of the running program's device, when there is one.
	CEventClock();

	//! Shares the timer (null falls back to the process's monotonic clock).
	void setTimer(irr::ITimer* timer) { Timer.reset(timer); }
	irr::ITimer* getTimer() const { return Timer.get(); }

	//! Real time in ms.
	irr::u32 now() const;

private:
	CRef<irr::ITimer> Timer;
};
