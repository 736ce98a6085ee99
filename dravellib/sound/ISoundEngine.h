#pragma once

#include <irrlicht.h>

namespace irr
{
namespace sound
{

//! A named piece of sound data the engine can play (decoded once, shared by every sound
//! that plays it). Short sounds are decoded whole into memory; long ones are streamed
//! from their bytes in chunks by every sound that plays them.
class ISoundSource : public virtual IReferenceCounted
{
public:
	virtual const char* getName() const = 0;
	//! Length in milliseconds, 0 when unknown.
	virtual u32 getPlayLength() const = 0;
	//! True when sounds of this source are decoded in chunks while they play.
	virtual bool getIsStreamed() const { return false; }
};

//! A playing (or paused) sound, returned when the caller asked to track it. Releasing the
//! handle (drop) does not stop the sound: a sound that was unpaused plays to its end (or,
//! looped, until stopped); one still paused when its last handle goes is discarded.
//! Every operation on a sound that has finished is ignored.
class ISound : public virtual IReferenceCounted
{
public:
	//! 0 is silent, 1 the sound's own level; values outside 0..1 are clamped.
	virtual void setVolume(f32 volume) = 0;
	virtual f32 getVolume() const = 0;
	//! Up to the minimum distance a 3D sound plays at full volume; beyond, its level falls
	//! with minimum / distance until the maximum distance, from where it stays constant.
	//! Values that are not positive are ignored. 2D sounds keep the values without effect.
	virtual void setMinDistance(f32 distance) = 0;
	virtual void setMaxDistance(f32 distance) = 0;
	//! World position of a 3D sound; ignored for 2D sounds.
	virtual void setPosition(const core::vector3df& position) = 0;
	virtual void setIsPaused(bool paused) = 0;
	virtual bool getIsPaused() const = 0;
	//! True once the sound has ended or was stopped; never true for a looped sound that
	//! still plays or for a paused one.
	virtual bool isFinished() = 0;
	virtual void stop() = 0;
};

//! The sound engine the player and the document use. All calls come from the player's
//! thread; mixing happens on a thread of the audio library's own.
//!
//! Names: a name given to play2D or play3D is first looked up among the sound sources
//! (letter case ignored), otherwise it is opened as a file on disk (with '\' read as '/'
//! when the name as given does not open) and, when it decodes, kept as a sound source
//! under that name. A name whose file was missing or did not decode is not tried again.
//!
//! Positions and directions are in the engine's left-handed world (x right, y up, z into
//! the screen).
class ISoundEngine : public virtual IReferenceCounted
{
public:
	//! Listener position, look direction (not necessarily normalised), the camera's up
	//! vector and the world's up vector. The world's up vector stands in for the camera's
	//! when that one is zero or parallel to the look direction; a zero look direction keeps
	//! the previous orientation. Also does the work of update().
	virtual void setListener(const core::vector3df& position, const core::vector3df& lookDirection,
	                         const core::vector3df& upVector, const core::vector3df& worldUp) = 0;

	// --- sound sources ---------------------------------------------------------------
	//! Finds a source by name without creating or loading anything.
	virtual ISoundSource* getSoundSource(const char* name) = 0;
	virtual bool hasSoundSource(const char* name) { return getSoundSource(name) != 0; }
	//! Adds a source from a copy of the bytes of a sound file (WAV, Ogg Vorbis, FLAC,
	//! MP3 and the other formats the decoder reads). Null when the name is taken or the
	//! bytes cannot be decoded. The engine keeps the source; the pointer is not grabbed.
	virtual ISoundSource* addSoundSourceFromMemory(const void* data, u32 size,
	                                               const char* name) = 0;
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

	//! Refills streamed sounds and frees the voices of finished ones. Call it once per pass
	//! of the main loop, also while the window is idle: a streamed sound holds about one
	//! second of decoded audio ahead and falls silent when it is not refilled in time.
	virtual void update() {}
};

//! Settings of the OpenAL sound engine; the defaults suit the player.
struct SSoundEngineOptions
{
	//! Output device as the audio library names it; null opens the default device.
	const char* DeviceName = 0;
	//! Sources whose decoded 16-bit samples would take more bytes than this are streamed.
	u32 StreamThresholdBytes = 2 * 1024 * 1024;
	//! Length of one streaming chunk in milliseconds; four chunks are queued per sound.
	u32 StreamChunkMilliseconds = 250;
	//! Most sounds that can play at the same time; a further play request returns null.
	u32 MaxVoices = 128;
};

//! Opens the default output device. Null when no output device can be opened: the
//! caller then runs silent.
ISoundEngine* createSoundEngine();

//! Opens the output device the options name, with their streaming and voice settings.
//! Null when that device cannot be opened.
ISoundEngine* createSoundEngine(const SSoundEngineOptions& options);

} // end namespace sound
} // end namespace irr
