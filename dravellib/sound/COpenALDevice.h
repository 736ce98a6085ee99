#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <irrlicht.h>

namespace irr
{
namespace sound
{

//! An open output device with its OpenAL context and the pool of OpenAL sources (voices)
//! sounds play on. The engine, its sound sources and its sounds each hold a reference, so
//! the context outlives every OpenAL object created in it, whatever order they go in.
class COpenALDevice : public virtual IReferenceCounted
{
public:
	//! Opens the named device (null: the default one) and makes its context current.
	//! Null when it cannot be opened.
	static COpenALDevice* open(const char* deviceName, u32 maxVoices);

	~COpenALDevice() override;

	//! Makes this device's context the current one when another one is.
	void makeCurrent();

	//! A free voice (the caller sets every parameter it relies on); 0 when all maxVoices
	//! are in use.
	ALuint acquireVoice();
	//! Stops the voice, detaches its buffers and returns it to the pool.
	void releaseVoice(ALuint voice);

private:
	COpenALDevice(ALCdevice* device, ALCcontext* context, u32 maxVoices);

	ALCdevice* Device;
	ALCcontext* Context;
	u32 MaxVoices;
	u32 CreatedVoices;
	core::array<ALuint> FreeVoices;
	core::array<ALuint> AllVoices;
};

} // end namespace sound
} // end namespace irr
