#include "CDravelVariable.h"

CDravelVariable::CDravelVariable() {}

void CDravelVariable::setName(const irr::c8* name)
{
	Name = name ? name : "";
}
