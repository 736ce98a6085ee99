/*
 * Script access to the program's named variables, reached through the control interface of the
 * stagehand services via getControl. The getter asks getVariable with false and answers with the
 * value in the variable's own kind. The setter asks with true and picks the stored kind from the
 * script argument's type. Both do nothing when services, the control interface or the variable are
 * missing.
 */
#include "CScriptApiVariables.h"

#include "CScriptApiArguments.h"
#include "CSquirrelScriptEngine.h"
#include "services/ITNControlInterface.h"
#include "services/ITNVariable.h"
#include "services/StagehandServices.h"

namespace irr
{

namespace
{
ITNControlInterface* getControl()
{
	stagehand::StagehandServices* services = stagehand::getStagehandServices();
	return services ? services->getControlInterface() : 0;
}
} // namespace

void CScriptApiVariables::registerFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&getTenvaraVariable, "tnvGetTenvaraVariable");
	engine->registerFunction(&setTenvaraVariable, "tnvSetTenvaraVariable");
}

int32_t CScriptApiVariables::getTenvaraVariable(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	// A wrong argument count returns no value, and nothing is logged.
	if (!engine || arguments.getCount() != 1)
		return 0;
	ITNControlInterface* control = getControl();
	ITNVariable* variable =
	    control ? control->getVariable(arguments.getString(0).c_str(), false) : 0;
	// A missing variable still gives the script a number, 0. Otherwise the kind is tested as
	// string, then float, and anything else is read as an integer.
	if (!variable)
		engine->pushInt(0);
	else if (variable->isString())
		engine->pushString(variable->getValueAsString());
	else if (variable->isFloat())
		engine->pushFloat(variable->getValueAsFloat());
	else
		engine->pushInt(variable->getValueAsInt());
	return 1;
}

int32_t CScriptApiVariables::setTenvaraVariable(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	if (arguments.getCount() != 2)
		return 0;
	ITNControlInterface* control = getControl();
	ITNVariable* variable =
	    control ? control->getVariable(arguments.getString(0).c_str(), true) : 0;
	if (!variable)
		return 0;
	// The stored kind follows the argument. An integer 5 is stored as an integer and 2.5 as a
	// float; any other type is stored as the text getString gives for it.
	switch (arguments.getType(1))
	{
	case io::EAT_INT:
		variable->setValueAsInt(arguments.getInt(1));
		break;
	case io::EAT_FLOAT:
		variable->setValueAsFloat(arguments.getFloat(1));
		break;
	default:
		variable->setValueAsString(arguments.getString(1).c_str());
		break;
	}
	// The setter returns nothing to the script, whether or not a variable was found.
	return 0;
}

} // end namespace irr
