#include "CVariableStore.h"
#include "actions/CDravelVariable.h"

#include <cstring>

using namespace irr;

namespace
{
//! Names are equal when they have the same length and differ at most in the case of
//! the ASCII letters A-Z.
bool namesMatch(const core::stringc& a, const c8* b, u32 bLength)
{
	if (a.size() != bLength)
		return false;
	for (u32 i = 0; i < bLength; ++i)
	{
		c8 x = a[i];
		c8 y = b[i];
		if (x >= 'A' && x <= 'Z')
			x = (c8)(x - 'A' + 'a');
		if (y >= 'A' && y <= 'Z')
			y = (c8)(y - 'A' + 'a');
		if (x != y)
			return false;
	}
	return true;
}
} // namespace

CVariableStore::~CVariableStore()
{
	clear();
}

ITNVariable* CVariableStore::getVariable(const c8* name, bool createIfNotExist)
{
	if (!name)
		return 0;
	const u32 length = (u32)strlen(name);
	for (u32 i = 0; i < Variables.size(); ++i)
	{
		if (namesMatch(Variables[i]->getNameString(), name, length))
			return Variables[i];
	}
	if (!createIfNotExist)
		return 0;
	CDravelVariable* variable = new CDravelVariable();
	variable->setName(name);
	Variables.push_back(variable);
	return variable;
}

void CVariableStore::clear()
{
	for (u32 i = 0; i < Variables.size(); ++i)
		Variables[i]->drop();
	Variables.clear();
}
