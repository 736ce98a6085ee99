#pragma once

#include <irrlicht.h>

namespace irr
{
namespace sound
{

//! A named piece of sound data the engine can play (decoded once, shared by every sound
//! that plays it).
class ISoundSource : public virtual IReferenceCounted
{
public:
	virtual const char* getName() const = 0;
	//! Length in milliseconds, 0 when unknown.
	virtual u32 getPlayLength() const = 0;
};

//! A playing (or paused) sound, returned when the caller asked to track it.
class ISound : public virtual IReferenceCounted
{
public:
	virtual void setVolume(f32 volume) = 0;
	virtual f32 getVolume() const = 0;
	virtual void setMinDistance(f32 distance) = 0;
	virtual void setMaxDistance(f32 distance) = 0;
	virtual void setPosition(const core::vector3df& position) = 0;
	virtual void setIsPaused(bool paused) = 0;
	virtual bool getIsPaused() const = 0;
	virtual bool isFinished() = 0;
	virtual void stop() = 0;
};

//! The sound engine the player and the document use. All calls come from the player's
//! thread; mixing may happen on threads of the engine's own.
class ISoundEngine : public virtual IReferenceCounted
{
public:
	//! Listener position, look direction (not necessarily normalised), the camera's up
	//! vector and the world's up vector.
	virtual void setListener(const core::vector3df& position, const core::vector3df& lookDirection,
		const core::vector3df& upVector, const core::vector3df& worldUp) = 0;

	// --- sound sources ---------------------------------------------------------------
	//! Finds a source by name without creating or loading anything.
	virtual ISoundSource* getSoundSource(const char* name) = 0;
	virtual bool hasSoundSource(const char* name) { return getSoundSource(name) != 0; }
	//! Adds a source from a copy of the bytes of a sound file. Null when the name is taken
	//! or the bytes cannot be decoded.
	virtual ISoundSource* addSoundSourceFromMemory(const void* data, u32 size, const char* name) = 0;
	virtual u32 getSoundSourceCount() const = 0;
	virtual ISoundSource* getSoundSource(u32 index) = 0;

	// --- playing -----------------------------------------------------------------------
	//! Plays a sound source of that name, or else the file of that name on disk.
	//! Returns a handle (one reference for the caller) only when track is true; null when
	//! nothing can be played.
	virtual ISound* play2D(const char* name, bool looped = false, bool startPaused = false,
		bool track = false) = 0;
	virtual ISound* play3D(const char* name, const core::vector3df& position, bool looped = false,
		bool startPaused = false, bool track = false) = 0;
	virtual void stopAllSounds() = 0;
};

//! Opens the default output device. Null when no output device can be opened: the
//! caller then runs silent.
ISoundEngine* createSoundEngine();

} // end namespace sound
} // end namespace irr
