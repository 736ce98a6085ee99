/*
 * Implements the conditional action. On execute it gets the control interface, fetches or creates
 * the named variable, and builds the right operand from ValueType and Value through
 * CTNActionSetOrChangeAVariable::findOperand. It then runs compare and, when the comparison holds,
 * runs its own list. Settings travel two ways: as named attributes for an editor, and as a binary
 * payload in which the nested list follows a presence flag and is read into a new
 * CTNActionHandler.
 */
#include "CTNActionIf.h"
#include "CTNActionHandler.h"
#include "CTNActionSetOrChangeAVariable.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "services/ITNControlInterface.h"
#include "services/ITNVariable.h"

#include <cstring>

using namespace irr;

namespace
{
// The table ends in a null for the enum attribute calls, and its order matches EComparison, so an
// index read back is the comparison value.
const c8* const ComparisonLiterals[] = {"Is equal to (=)", "Is not equal to (<>)",
                                        "Is bigger than (>)", "Is smaller than (<)", 0};
// Counts the literals without the terminating null, so serializeAttributes never indexes the null
// or past it.
const u32 ComparisonCount = 4;
} // namespace

ITNAction* CTNActionIf::create(sound::ISoundEngine* /*soundEngine*/, IrrlichtDevice* /*device*/)
{
	return new CTNActionIf();
}

// A new action tests whether the variable equals the constant "1".
CTNActionIf::CTNActionIf()
    : Comparison(IsEqual), ValueType(CTNActionSetOrChangeAVariable::ConstantValue), Value("1")
{
}

ITNAction* CTNActionIf::clone() const
{
	CTNActionIf* copy = new CTNActionIf();
	copy->VariableName = VariableName;
	copy->Comparison = Comparison;
	copy->ValueType = ValueType;
	copy->Value = Value;
	if (ActionList)
		copy->ActionList = CRef<ITNActionHandler>::adopt(ActionList->clone());
	return copy;
}

bool CTNActionIf::compare(u32 comparison, ITNVariable* left, ITNVariable* right)
{
	// A missing operand fails every comparison, IsNotEqual included.
	if (!left || !right)
		return false;
	bool equal = false;
	switch (comparison)
	{
	case IsEqual:
	case IsNotEqual:
		// Text is compared only when both sides hold text; a mixed pair falls back to floats, so
		// 1.0000005 and 1 differ by 0.0000005 and count as equal.
		if (left->isString() && right->isString())
			equal = std::strcmp(left->getValueAsString(), right->getValueAsString()) == 0;
		else
		{
			const f32 difference = left->getValueAsFloat() - right->getValueAsFloat();
			equal = difference >= -0.000001f && difference <= 0.000001f;
		}
		// IsNotEqual runs the same equality test and inverts it.
		return comparison == IsEqual ? equal : !equal;
	case IsBigger:
		return left->getValueAsFloat() > right->getValueAsFloat();
	case IsSmaller:
		return left->getValueAsFloat() < right->getValueAsFloat();
	// Comparison codes outside 0 to 3, which a payload can carry, never hold, so the list does not
	// run.
	default:
		return false;
	}
}

void CTNActionIf::execute(scene::ISceneNode* currentNode, scene::ISceneManager* sceneManager)
{
	ITNControlInterface* control = CTNActionSetOrChangeAVariable::findControlInterface();
	if (!control || VariableName.empty())
		return;
	// Testing a variable nobody has set creates it (integer 0).
	ITNVariable* left = control->getVariable(VariableName.c_str(), true);
	bool holds = false;
	{
		// findOperand may keep a reference to an operand it creates here; the block releases it
		// before the list runs.
		CRef<ITNVariable> temporary;
		ITNVariable* right =
		    CTNActionSetOrChangeAVariable::findOperand(control, ValueType, Value, temporary);
		// An operand that cannot be resolved skips the test and the list.
		if (!right)
			return;
		holds = compare(Comparison, left, right);
	}
	if (!holds || !ActionList)
		return;
	// Held while it runs: an action of the list may drop this action's owner.
	const CRef<ITNActionHandler> list = ActionList;
	list->runActions(currentNode, sceneManager);
}

void CTNActionIf::serializeAttributes(io::IAttributes* out,
                                      io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	out->addString("VariableName", VariableName.c_str());
	// A comparison code outside the table writes empty text instead of reading past the literals.
	out->addEnum("If", Comparison < ComparisonCount ? ComparisonLiterals[Comparison] : "",
	             ComparisonLiterals);
	// ValueType values of 2 and above write empty text.
	out->addEnum("ValueType",
	             ValueType < 2 ? CTNActionSetOrChangeAVariable::ValueTypeLiterals[ValueType] : "",
	             CTNActionSetOrChangeAVariable::ValueTypeLiterals);
	out->addString("Value", Value.c_str());
	out->addUserPointer("Action", ActionList.get());
}

void CTNActionIf::deserializeAttributes(io::IAttributes* in,
                                        io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	if (in->existsAttribute("VariableName"))
		VariableName = in->getAttributeAsString("VariableName");
	if (in->existsAttribute("If"))
	{
		const s32 comparison = in->getAttributeAsEnumeration("If", ComparisonLiterals);
		// A negative result means the text matched no literal, and the current comparison is kept.
		if (comparison >= 0)
			Comparison = (u32)comparison;
	}
	if (in->existsAttribute("ValueType"))
	{
		const s32 valueType = in->getAttributeAsEnumeration(
		    "ValueType", CTNActionSetOrChangeAVariable::ValueTypeLiterals);
		if (valueType >= 0)
			ValueType = (u32)valueType;
	}
	if (in->existsAttribute("Value"))
		Value = in->getAttributeAsString("Value");
}

void CTNActionIf::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// A leading zero; readPayload reads it back and discards it.
	writer->writeUInt(0);
	writer->writeString(VariableName);
	writer->writeUInt(Comparison);
	writer->writeUInt(ValueType);
	writer->writeString(Value);
	// Flag 1 is followed by the list's own record, and flag 0 by nothing.
	writer->writeUInt(ActionList ? 1u : 0u);
	if (ActionList)
		ActionList->writePayload(writer);
}

void CTNActionIf::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	reader->readUInt();
	reader->readString(VariableName);
	// Comparison and ValueType are taken as read, without a range check.
	Comparison = reader->readUInt();
	ValueType = reader->readUInt();
	reader->readString(Value);
	// The old list is dropped first, so flag 0 leaves the action with no list.
	ActionList.reset();
	if (reader->readUInt() == 0)
		return;
	// The list is created without a sound engine or device, and it is assigned only after it has
	// been read.
	CRef<ITNActionHandler> list = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	list->readPayload(reader);
	ActionList = list;
}
