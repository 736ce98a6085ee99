#pragma once

#include "services/ITNVariable.h"

//! The program's variable. A new variable has an empty name.
class CDravelVariable : public ITNVariable
{
public:
	CDravelVariable();

	virtual const irr::c8* getName() const { return Name.c_str(); }
	virtual const irr::core::stringc& getNameString() const { return Name; }
	virtual void setName(const irr::c8* name);

private:
	irr::core::stringc Name;
};
