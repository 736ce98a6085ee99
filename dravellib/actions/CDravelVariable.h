#pragma once

#include "services/ITNVariable.h"

//! The program's variable. A new variable has an empty name.
class CDravelVariable : public ITNVariable
{
public:
	CDravelVariable();

	const irr::c8* getName() const override { return Name.c_str(); }
	const irr::core::stringc& getNameString() const override { return Name; }
	void setName(const irr::c8* name) override;

private:
	irr::core::stringc Name;
};
