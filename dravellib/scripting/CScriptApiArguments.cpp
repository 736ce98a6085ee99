/*
 * Wraps one native call's argument list so that each reader checks the argument's kind before the
 * attribute list converts it. The constructor finds the machine's script engine and fetches the
 * list once. getType maps any index past the end to unknown, and every reader turns unknown into a
 * neutral value (0, false or empty text), so callers may read any index without checking the count
 * first.
 */
#include "CScriptApiArguments.h"

#include "CSquirrelScriptEngine.h"

#include <cmath>

namespace irr
{

CScriptApiArguments::CScriptApiArguments(TsqVM* vm) : Engine(CSquirrelScriptEngine::getEngine(vm))
{
	// Without an engine the list stays empty, so getCount is 0 and every reader returns its
	// neutral value.
	if (Engine)
		Arguments = CRef<io::IAttributes>::adopt(Engine->getCallArguments(vm));
}

u32 CScriptApiArguments::getCount() const
{
	return Arguments ? Arguments->getAttributeCount() : 0;
}

io::E_ATTRIBUTE_TYPE CScriptApiArguments::getType(u32 index) const
{
	if (index >= getCount())
		return io::EAT_UNKNOWN;
	return Arguments->getAttributeType((s32)index);
}

s32 CScriptApiArguments::getInt(u32 index) const
{
	switch (getType(index))
	{
	case io::EAT_UNKNOWN:
	case io::EAT_USER_POINTER:
		// The engine would read the handle as the address of an integer.
		return 0;
	case io::EAT_FLOAT:
	case io::EAT_VECTOR3D:
	{
		// A vector reads as its x; the engine would convert any float without a range check.
		const f32 value = getType(index) == io::EAT_FLOAT
		                      ? Arguments->getAttributeAsFloat((s32)index)
		                      : Arguments->getAttributeAsVector3d((s32)index).X;
		// NaN has no integer, so it reads as 0. Values out of range saturate: 3e9 gives 2147483647
		// and -1e10 gives -2147483648, while 2.7 truncates to 2.
		if (std::isnan(value))
			return 0;
		if (value >= 2147483647.f)
			return 2147483647;
		if (value <= -2147483648.f)
			return (s32)-2147483647 - 1;
		return (s32)value;
	}
	default:
		return Arguments->getAttributeAsInt((s32)index);
	}
}

f32 CScriptApiArguments::getFloat(u32 index) const
{
	switch (getType(index))
	{
	case io::EAT_UNKNOWN:
	case io::EAT_USER_POINTER:
		return 0.f;
	default:
		return Arguments->getAttributeAsFloat((s32)index);
	}
}

bool CScriptApiArguments::getBool(u32 index) const
{
	if (getType(index) == io::EAT_UNKNOWN)
		return false;
	return Arguments->getAttributeAsBool((s32)index);
}

core::stringc CScriptApiArguments::getString(u32 index) const
{
	if (getType(index) == io::EAT_UNKNOWN)
		return core::stringc();
	return Arguments->getAttributeAsString((s32)index);
}

bool CScriptApiArguments::getVector(u32 first, core::vector3df& vector) const
{
	// Each component goes through getFloat, so a missing argument gives 0; the vector is filled
	// even when the result is false.
	vector.set(getFloat(first), getFloat(first + 1), getFloat(first + 2));
	return std::isfinite(vector.X) && std::isfinite(vector.Y) && std::isfinite(vector.Z);
}

scene::ISceneNode* CScriptApiArguments::getNode(u32 index) const
{
	// The index is checked here because the engine's node lookup does not go through getType.
	if (!Engine || index >= getCount())
		return 0;
	return Engine->getNodeArgument(Arguments.get(), (s32)index);
}

} // end namespace irr
