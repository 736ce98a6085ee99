#pragma once

#include "services/ITNVariable.h"

//! The program's variable. A new variable has an empty name and is the integer 0 (its
//! float value 0, its text empty until read).
//!
//! Reading converts: text to an integer like the C runtime's atoi (leading white space
//! and a sign allowed, saturated at the s32 range), text to a float like the engine's
//! fast float parser (no leading white space, no "+"), a float to an integer by
//! truncation, a float to text as a whole number when it has no fraction (within
//! 0.000001) and with six decimals otherwise.
class CDravelVariable : public ITNVariable
{
public:
	//! The stored kind, in the order the type field counts them.
	enum EType
	{
		TypeString = 0,
		TypeInt = 1,
		TypeFloat = 2
	};

	CDravelVariable();

	const irr::c8* getName() const override { return Name.c_str(); }
	const irr::core::stringc& getNameString() const override { return Name; }

	bool isString() const override { return Type == TypeString; }
	bool isInt() const override { return Type == TypeInt; }
	bool isFloat() const override { return Type == TypeFloat; }

	void copyFrom(ITNVariable* other) override;

	const irr::c8* getValueAsString() override;
	irr::s32 getValueAsInt() const override;
	irr::f32 getValueAsFloat() const override;

	void setValueAsString(const irr::c8* value) override;
	void setValueAsInt(irr::s32 value) override;
	void setValueAsFloat(irr::f32 value) override;

	void setName(const irr::c8* name) override;

	//! The integer the C runtime's atoi reads from text, saturated at the s32 range.
	static irr::s32 textToInt(const irr::c8* text);
	//! The float the engine's fast parser reads from text; a leading "+" or white space
	//! gives 0.
	static irr::f32 textToFloat(const irr::c8* text);
	//! A float as text: a whole number without decimals, anything else with six.
	static irr::core::stringc floatToText(irr::f32 value);
	//! A float truncated towards zero, saturated at the s32 range; NaN gives 0.
	static irr::s32 floatToInt(irr::f32 value);

private:
	irr::core::stringc Name;
	EType Type;
	irr::core::stringc StringValue;
	irr::s32 IntValue;
	irr::f32 FloatValue;
};
