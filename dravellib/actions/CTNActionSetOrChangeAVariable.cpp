/*
 * Changes a player variable found by name through the services object's control interface. It
 * either copies an operand into the variable or applies one of six arithmetic operations to the
 * two values read as floats. The operand comes from findOperand: it is either an existing variable
 * named by the operand text or a temporary variable built from that text. Division by zero stores
 * 0, and the integer operations truncate towards zero and saturate at the s32 range. The attribute
 * and payload methods carry the same four fields.
 */
#include "CTNActionSetOrChangeAVariable.h"
#include "CDravelVariable.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "services/ITNControlInterface.h"
#include "services/StagehandServices.h"

#include <cmath>

using namespace irr;

const c8* const CTNActionSetOrChangeAVariable::ValueTypeLiterals[] = {"Value", "Variable", 0};

namespace
{
// Indexed by Operation in the EOperation order. The null ends the list, and OperationCount must
// equal the seven names. Saved attributes are matched against these exact spellings.
const c8* const OperationLiterals[] = {"Set (=)",
                                       "Add (+)",
                                       "Substract (-)",
                                       "Divide (/)",
                                       "Divide integer ((int)/)",
                                       "Multiply (*)",
                                       "Multiply integer ((int)*)",
                                       0};
const u32 OperationCount = 7;

//! Truncates towards zero, saturated at the s32 range; NaN gives 0.
s32 truncateToInt(double value)
{
	// Examples: 3.9 gives 3, -3.9 gives -3 and 1e10 gives 2147483647. Both bounds are exact in
	// double, so the final cast only ever sees values inside the s32 range.
	if (std::isnan(value))
		return 0;
	if (value >= 2147483647.0)
		return 2147483647;
	if (value <= -2147483648.0)
		return (s32)-2147483647 - 1;
	return (s32)value;
}
} // namespace

ITNAction* CTNActionSetOrChangeAVariable::create(sound::ISoundEngine* /*soundEngine*/,
                                                 IrrlichtDevice* /*device*/)
{
	return new CTNActionSetOrChangeAVariable();
}

CTNActionSetOrChangeAVariable::CTNActionSetOrChangeAVariable()
    : Operation(Set), ValueType(ConstantValue), Value("0")
{
}

ITNAction* CTNActionSetOrChangeAVariable::clone() const
{
	CTNActionSetOrChangeAVariable* copy = new CTNActionSetOrChangeAVariable();
	copy->VariableName = VariableName;
	copy->Operation = Operation;
	copy->ValueType = ValueType;
	copy->Value = Value;
	return copy;
}

ITNControlInterface* CTNActionSetOrChangeAVariable::findControlInterface()
{
	stagehand::StagehandServices* services = stagehand::getStagehandServices();
	return services ? services->getControlInterface() : 0;
}

ITNVariable* CTNActionSetOrChangeAVariable::findOperand(ITNControlInterface* control, u32 valueType,
                                                        const core::stringc& value,
                                                        CRef<ITNVariable>& temporary)
{
	if (valueType == VariableValue)
		return control ? control->getVariable(value.c_str(), false) : 0;
	// The constant text becomes a variable, so copyFrom and the float reads treat constants and
	// variables alike. adopt hands ownership to temporary, which keeps the variable alive until
	// execute's temporary goes out of scope.
	CDravelVariable* constant = new CDravelVariable();
	constant->setValueAsString(value.c_str());
	temporary = CRef<ITNVariable>::adopt(constant);
	return constant;
}

void CTNActionSetOrChangeAVariable::execute(scene::ISceneNode* /*currentNode*/,
                                            scene::ISceneManager* /*sceneManager*/)
{
	ITNControlInterface* control = findControlInterface();
	// Does nothing when the name is empty or there is no control interface.
	if (!control || VariableName.empty())
		return;
	// The target lookup passes true, while the operand lookup passes false. An operand that names
	// no variable leaves the target untouched.
	ITNVariable* target = control->getVariable(VariableName.c_str(), true);
	CRef<ITNVariable> temporary;
	ITNVariable* source = findOperand(control, ValueType, Value, temporary);
	if (!target || !source)
		return;

	// Both values are read before any write, so an operand naming the target itself still works:
	// Add applied to a variable holding 4 with itself gives 8.
	const f32 t = target->getValueAsFloat();
	const f32 s = source->getValueAsFloat();
	switch (Operation)
	{
	case Set:
		// Set copies the operand variable itself rather than its float value.
		target->copyFrom(source);
		break;
	case Add:
		target->setValueAsFloat(t + s);
		break;
	case Subtract:
		target->setValueAsFloat(t - s);
		break;
	case Divide:
		// Division by zero stores 0 instead of an infinity or NaN. Example: 7 divided by 2 gives
		// 3.5.
		target->setValueAsFloat(s == 0.f ? 0.f : t / s);
		break;
	case DivideInteger:
		// Computed in double precision, so that no rounding to float lifts a quotient
		// just below a whole number onto it before it is truncated.
		target->setValueAsInt(s == 0.f ? 0 : truncateToInt((double)t / s));
		break;
	case Multiply:
		target->setValueAsFloat(t * s);
		break;
	case MultiplyInteger:
		// Example: 2.5 times 3 gives 7.5, which is stored as 7.
		target->setValueAsInt(truncateToInt((double)t * s));
		break;
	// Operation values outside the enumeration leave the target's value as it was.
	default:
		break;
	}
}

void CTNActionSetOrChangeAVariable::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	out->addString("VariableName", VariableName.c_str());
	out->addEnum("Operation", Operation < OperationCount ? OperationLiterals[Operation] : "",
	             OperationLiterals);
	// ValueType values of 2 and above are written as an empty choice.
	out->addEnum("ValueType", ValueType < 2 ? ValueTypeLiterals[ValueType] : "", ValueTypeLiterals);
	out->addString("Value", Value.c_str());
}

void CTNActionSetOrChangeAVariable::deserializeAttributes(
    io::IAttributes* in, io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	if (in->existsAttribute("VariableName"))
		VariableName = in->getAttributeAsString("VariableName");
	if (in->existsAttribute("Operation"))
	{
		const s32 operation = in->getAttributeAsEnumeration("Operation", OperationLiterals);
		// A negative result keeps the current operation. The same rule applies to ValueType below.
		if (operation >= 0)
			Operation = (u32)operation;
	}
	if (in->existsAttribute("ValueType"))
	{
		const s32 valueType = in->getAttributeAsEnumeration("ValueType", ValueTypeLiterals);
		if (valueType >= 0)
			ValueType = (u32)valueType;
	}
	if (in->existsAttribute("Value"))
		Value = in->getAttributeAsString("Value");
}

void CTNActionSetOrChangeAVariable::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// A leading word written as 0, which readPayload reads and discards.
	writer->writeUInt(0);
	writer->writeString(VariableName);
	writer->writeUInt(Operation);
	writer->writeUInt(ValueType);
	writer->writeString(Value);
}

void CTNActionSetOrChangeAVariable::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	reader->readUInt();
	reader->readString(VariableName);
	Operation = reader->readUInt();
	ValueType = reader->readUInt();
	reader->readString(Value);
}
