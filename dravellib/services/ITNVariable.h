#pragma once

#include <irrlicht.h>

//! A named program variable shared by actions and scripts. The player keeps the only
//! list of them and looks them up by name.
class ITNVariable : public virtual irr::IReferenceCounted
{
public:
	//! The name as zero-terminated text.
	virtual const irr::c8* getName() const = 0;
	//! The name as a string object, for comparisons.
	virtual const irr::core::stringc& getNameString() const = 0;
	//! Replaces the name; null means the empty name.
	virtual void setName(const irr::c8* name) = 0;
};
