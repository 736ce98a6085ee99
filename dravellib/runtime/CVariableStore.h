#pragma once

#include <irrlicht.h>

class ITNVariable;

//! The program's named variables, in creation order. Names are compared ignoring the
//! case of the ASCII letters A-Z only; the store holds each variable's one reference.
class CVariableStore
{
public:
	CVariableStore() = default;
	CVariableStore(const CVariableStore&) = delete;
	CVariableStore& operator=(const CVariableStore&) = delete;
	~CVariableStore();

	//! The first variable of that name, created and appended when asked to; null for a
	//! null name or a missing variable not to be created. No reference for the caller.
	ITNVariable* getVariable(const irr::c8* name, bool createIfNotExist);
	irr::u32 getCount() const { return Variables.size(); }
	//! Releases every variable.
	void clear();

private:
	irr::core::array<ITNVariable*> Variables;
};
