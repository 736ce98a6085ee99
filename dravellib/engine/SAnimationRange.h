#pragma once

#include <irrlicht.h>

namespace irr
{
namespace scene
{

//! A named span of key frames of a skinned mesh ("Walk", "Attack", ...).
struct SAnimationRange
{
	SAnimationRange() : FirstFrame(0.f), LastFrame(0.f), Speed(0.f) {}

	core::stringc Name;
	f32 FirstFrame;
	f32 LastFrame;
	//! Frames per millisecond for this range; 0 keeps the speed the node already has.
	f32 Speed;
};

} // end namespace scene
} // end namespace irr
