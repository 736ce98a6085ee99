#pragma once

#include <irrlicht.h>

namespace irr
{
class CSquirrelScriptEngine;

//! How the node and material functions of the script API read one attribute of a freshly
//! built attribute list into a script value, and write one from the script's text.
class CScriptApiValues
{
public:
	//! Pushes the named attribute as the script sees it: integers, floats and bools as
	//! themselves, texts, enumerations and textures as text, colours and 3D vectors as a
	//! `vector3d`. A missing name is logged ("Property does not exist: name"); it and every
	//! type a script cannot hold push false. Returns the count of pushed values (1).
	static int32_t pushAttribute(CSquirrelScriptEngine* engine, io::IAttributes* attributes,
	                             const c8* name);

	//! Sets an existing attribute from text with the attribute's own parsing. False when
	//! the name is missing, or when the text gives an enumeration none of its names or a
	//! number that is not finite: the engine would index its tables with the one and carry
	//! the other into transformations and the physics simulation, so the caller must then
	//! not write the list back.
	static bool setFromText(io::IAttributes* attributes, const c8* name, const c8* text);

	//! Sets an existing 3D vector attribute; false (list unchanged) for a missing name or
	//! a vector that is not finite.
	static bool setVector(io::IAttributes* attributes, const c8* name,
	                      const core::vector3df& vector);
};

} // end namespace irr
