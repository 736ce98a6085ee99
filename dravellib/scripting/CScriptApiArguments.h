#pragma once

#include "engine/CRef.h"
#include "services/IScriptEngine.h"

#include <irrlicht.h>

namespace irr
{
class CSquirrelScriptEngine;

//! The arguments of one native call of the script API, fetched once from the script
//! engine (index 0 is the first argument after `this`), with readers that never touch a
//! value of the wrong kind: a node handle read as a number is 0 and a float too large for
//! an integer is clamped, where the attribute list's own getters would misbehave.
class CScriptApiArguments
{
public:
	explicit CScriptApiArguments(TsqVM* vm);

	//! The script engine of the call; null when the machine belongs to none.
	CSquirrelScriptEngine* getEngine() const { return Engine; }
	//! Number of arguments after `this`.
	u32 getCount() const;
	io::E_ATTRIBUTE_TYPE getType(u32 index) const;

	s32 getInt(u32 index) const;
	f32 getFloat(u32 index) const;
	bool getBool(u32 index) const;
	core::stringc getString(u32 index) const;
	//! Three arguments from `first` on as a vector; false when one of them is not finite.
	bool getVector(u32 first, core::vector3df& vector) const;
	//! The node a handle argument names in the current scene's tree, or null.
	scene::ISceneNode* getNode(u32 index) const;

private:
	CSquirrelScriptEngine* Engine;
	CRef<io::IAttributes> Arguments;
};

} // end namespace irr
