#pragma once

#include <irrlicht.h>

//! A named program variable shared by actions and scripts: a string, an integer or a
//! float. The player keeps the only list of them and looks them up by name. Each value
//! can be read as any of the three kinds; the conversions are those of CDravelVariable.
class ITNVariable : public virtual irr::IReferenceCounted
{
public:
	//! The name as zero-terminated text.
	virtual const irr::c8* getName() const = 0;
	//! The name as a string object, for comparisons.
	virtual const irr::core::stringc& getNameString() const = 0;

	virtual bool isString() const = 0;
	virtual bool isInt() const = 0;
	virtual bool isFloat() const = 0;

	//! Takes the kind and all three values of the other variable, never its name. Null is
	//! ignored.
	virtual void copyFrom(ITNVariable* other) = 0;

	//! The value as text. For a number the text is produced on each call and kept in the
	//! variable; it stays valid until the variable changes.
	virtual const irr::c8* getValueAsString() = 0;
	virtual irr::s32 getValueAsInt() const = 0;
	virtual irr::f32 getValueAsFloat() const = 0;

	//! Each setter makes the variable of its kind and changes only the matching value.
	//! Null text means the empty text.
	virtual void setValueAsString(const irr::c8* value) = 0;
	virtual void setValueAsInt(irr::s32 value) = 0;
	virtual void setValueAsFloat(irr::f32 value) = 0;

	//! Replaces the name; null means the empty name.
	virtual void setName(const irr::c8* name) = 0;
};
