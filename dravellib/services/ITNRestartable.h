#pragma once

//! Something attached to a node whose time base can start again: the document's
//! behaviours. It sits below actions and behaviours alike, so that the restart action
//! can reach behaviours without knowing their classes.
class ITNRestartable
{
public:
	virtual ~ITNRestartable() {}

	//! Starts the time base again at the current time. Most behaviours have nothing to
	//! restart.
	virtual void restart() {}
};
