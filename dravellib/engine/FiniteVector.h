#pragma once

#include <irrlicht.h>

#include <cmath>

//! True when every component is a finite number. Positions, rotations and targets computed
//! from document values are applied only then, so that NaN or infinity never reaches a node.
inline bool isFiniteVector(const irr::core::vector3df& v)
{
	return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}
