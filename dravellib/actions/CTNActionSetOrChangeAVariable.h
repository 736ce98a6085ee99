#pragma once

#include "ITNAction.h"
#include "engine/CRef.h"

class ITNControlInterface;
class ITNVariable;

//! Sets a player variable, or computes it from its value and an operand (type 16). The
//! operand is a constant given as text or another variable. The action runs whatever
//! node and scene manager it is given.
class CTNActionSetOrChangeAVariable : public ITNAction
{
public:
	static const irr::u32 TypeId = 16;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	enum EOperation
	{
		Set = 0,
		Add = 1,
		Subtract = 2,
		Divide = 3,
		DivideInteger = 4,
		Multiply = 5,
		MultiplyInteger = 6
	};

	//! What the operand text names; shared with the conditional action.
	enum EValueType
	{
		ConstantValue = 0,
		VariableValue = 1
	};

	CTNActionSetOrChangeAVariable();

	irr::u32 getType() const override { return TypeId; }
	ITNAction* clone() const override;
	void execute(irr::scene::ISceneNode* currentNode,
	             irr::scene::ISceneManager* sceneManager) override;
	//! "VariableName", "Operation", "ValueType", "Value".
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options) override;
	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

	//! The player's control interface through the services object, or null.
	static ITNControlInterface* findControlInterface();

	//! The operand of a variable action or test: for VariableValue the existing variable
	//! named by value (null when there is none), otherwise a new unnamed string variable
	//! holding value, kept alive by temporary.
	static ITNVariable* findOperand(ITNControlInterface* control, irr::u32 valueType,
	                                const irr::core::stringc& value, CRef<ITNVariable>& temporary);

	//! The names of the value types, for the "ValueType" enumeration.
	static const irr::c8* const ValueTypeLiterals[];

	irr::core::stringc VariableName;
	irr::u32 Operation;
	irr::u32 ValueType;
	irr::core::stringc Value;
};
