#include "CScriptApiValues.h"
#include "engine/FiniteVector.h"

#include "CSquirrelScriptEngine.h"

#include <cmath>

namespace irr
{

namespace
{
//! False when the attribute's current value is one the engine must not be given.
bool holdsUsableValue(io::IAttributes* attributes, s32 index)
{
	switch (attributes->getAttributeType(index))
	{
	case io::EAT_FLOAT:
		return std::isfinite(attributes->getAttributeAsFloat(index));
	case io::EAT_VECTOR3D:
		return isFiniteVector(attributes->getAttributeAsVector3d(index));
	case io::EAT_COLORF:
	{
		const video::SColorf c = attributes->getAttributeAsColorf(index);
		return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
	}
	case io::EAT_ENUM:
		// The index of the value among the enumeration's own names; -1 for none.
		return attributes->getAttributeAsInt(index) >= 0;
	default:
		return true;
	}
}
} // namespace

int32_t CScriptApiValues::pushAttribute(CSquirrelScriptEngine* engine, io::IAttributes* attributes,
                                        const c8* name)
{
	const s32 index = attributes ? attributes->findAttribute(name) : -1;
	if (index < 0)
	{
		engine->log("Property does not exist", name);
		engine->pushBool(false);
		return 1;
	}
	switch (attributes->getAttributeType(index))
	{
	case io::EAT_INT:
		engine->pushInt(attributes->getAttributeAsInt(index));
		break;
	case io::EAT_FLOAT:
		engine->pushFloat(attributes->getAttributeAsFloat(index));
		break;
	case io::EAT_STRING:
	case io::EAT_ENUM:
	case io::EAT_TEXTURE:
		engine->pushString(attributes->getAttributeAsString(index).c_str());
		break;
	case io::EAT_BOOL:
		engine->pushBool(attributes->getAttributeAsBool(index));
		break;
	case io::EAT_COLOR:
	case io::EAT_COLORF:
	case io::EAT_VECTOR3D:
	{
		const core::vector3df v = attributes->getAttributeAsVector3d(index);
		engine->pushVector3d(v.X, v.Y, v.Z);
		break;
	}
	default:
		// Positions, rectangles, matrices, boxes, arrays, binary data, pointers: nothing
		// a script could hold.
		engine->pushBool(false);
		break;
	}
	return 1;
}

bool CScriptApiValues::setFromText(io::IAttributes* attributes, const c8* name, const c8* text)
{
	const s32 index = attributes ? attributes->findAttribute(name) : -1;
	if (index < 0)
		return false;
	if (attributes->getAttributeType(index) == io::EAT_TEXTURE)
	{
		// A texture name is looked up (and loaded) by the attribute itself.
		attributes->setAttribute(index, text);
		return true;
	}
	attributes->setAttribute(index, text);
	return holdsUsableValue(attributes, index);
}

bool CScriptApiValues::setVector(io::IAttributes* attributes, const c8* name,
                                 const core::vector3df& vector)
{
	const s32 index = attributes ? attributes->findAttribute(name) : -1;
	if (index < 0 || !isFiniteVector(vector))
		return false;
	attributes->setAttribute(index, vector);
	return true;
}

} // end namespace irr
