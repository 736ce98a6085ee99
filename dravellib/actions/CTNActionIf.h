#pragma once

#include "ITNAction.h"
#include "ITNActionHandler.h"
#include "engine/CRef.h"

class ITNVariable;

//! Compares a player variable with a constant or another variable and runs its own
//! action list when the comparison holds (type 17). There is no "else" list. The action
//! runs whatever node and scene manager it is given and passes both on to its list.
class CTNActionIf : public ITNAction
{
public:
	static const irr::u32 TypeId = 17;
	static ITNAction* create(irr::sound::ISoundEngine* soundEngine, irr::IrrlichtDevice* device);

	enum EComparison
	{
		IsEqual = 0,
		IsNotEqual = 1,
		IsBigger = 2,
		IsSmaller = 3
	};

	CTNActionIf();

	irr::u32 getType() const override { return TypeId; }
	//! The copy holds a copy of the list.
	ITNAction* clone() const override;
	void execute(irr::scene::ISceneNode* currentNode,
	             irr::scene::ISceneManager* sceneManager) override;
	//! "VariableName", "If", "ValueType", "Value", and "Action": the list itself as a
	//! pointer, for an editor to work on; reading never replaces the list.
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options) override;
	//! The list follows the settings behind a flag; a missing list writes flag 0.
	void writePayload(CDravelSerializer* writer) override;
	//! Lists nested too deeply in a document stay empty (see CTNActionHandler).
	void readPayload(CDravelDeserializer* reader) override;

	//! The list run when the comparison holds; null when there is none.
	ITNActionHandler* getActionList() const { return ActionList.get(); }
	//! Holds the list (one reference); null removes it.
	void setActionList(ITNActionHandler* list) { ActionList.reset(list); }

	//! True when the comparison holds between the two variables: equality compares the
	//! texts when both hold text and otherwise the floats within 0.000001.
	static bool compare(irr::u32 comparison, ITNVariable* left, ITNVariable* right);

	irr::core::stringc VariableName;
	irr::u32 Comparison;
	irr::u32 ValueType;
	irr::core::stringc Value;

private:
	CRef<ITNActionHandler> ActionList;
};
