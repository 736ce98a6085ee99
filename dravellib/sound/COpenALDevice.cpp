#include "COpenALDevice.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace irr
{
namespace sound
{

namespace
{
//! Takes ALSA's error reports and drops them.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

//! Without an output device, the audio libraries print their own error lines on standard
//! error while OpenAL tries its backends; the caller reports the missing device in one
//! line of its own instead. OpenAL Soft reads ALSOFT_LOGLEVEL before its first device is
//! opened, so this runs once before then, and leaves a level the user set alone. ALSA's
//! handler is set through the library already loaded (or loaded here and kept), so that
//! the program needs no link dependency on it.
void quietAudioLibraries()
{
	setenv("ALSOFT_LOGLEVEL", "0", 0);
	void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
	if (!alsa)
		return;
	typedef void (*AlsaErrorHandler)(const char*, int, const char*, int, const char*, ...);
	typedef int (*SetAlsaErrorHandler)(AlsaErrorHandler);
	SetAlsaErrorHandler setHandler = (SetAlsaErrorHandler)dlsym(alsa, "snd_lib_error_set_handler");
	if (setHandler)
		setHandler(dropAlsaMessage);
	// The handle stays open: unloading the library would forget the handler.
}
} // namespace

COpenALDevice* COpenALDevice::open(const char* deviceName, u32 maxVoices)
{
	static std::once_flag quieted;
	std::call_once(quieted, quietAudioLibraries);
	ALCdevice* device = alcOpenDevice(deviceName);
	if (!device)
		return 0;
	ALCcontext* context = alcCreateContext(device, 0);
	if (!context || !alcMakeContextCurrent(context))
	{
		if (context)
			alcDestroyContext(context);
		alcCloseDevice(device);
		return 0;
	}
	// Level = minimum distance / distance between the minimum and maximum distance.
	alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
	return new COpenALDevice(device, context, maxVoices);
}

COpenALDevice::COpenALDevice(ALCdevice* device, ALCcontext* context, u32 maxVoices)
    : Device(device), Context(context), MaxVoices(maxVoices), CreatedVoices(0)
{
}

COpenALDevice::~COpenALDevice()
{
	makeCurrent();
	if (!AllVoices.empty())
		alDeleteSources(static_cast<ALsizei>(AllVoices.size()), AllVoices.pointer());
	if (alcGetCurrentContext() == Context)
		alcMakeContextCurrent(0);
	alcDestroyContext(Context);
	alcCloseDevice(Device);
}

void COpenALDevice::makeCurrent()
{
	if (alcGetCurrentContext() != Context)
		alcMakeContextCurrent(Context);
}

ALuint COpenALDevice::acquireVoice()
{
	makeCurrent();
	if (!FreeVoices.empty())
	{
		const ALuint voice = FreeVoices.getLast();
		FreeVoices.erase(FreeVoices.size() - 1);
		return voice;
	}
	if (CreatedVoices >= MaxVoices)
		return 0;
	alGetError();
	ALuint voice = 0;
	alGenSources(1, &voice);
	if (alGetError() != AL_NO_ERROR || voice == 0)
	{
		// The library's own limit is lower than ours: stop trying to grow.
		MaxVoices = CreatedVoices;
		return 0;
	}
	++CreatedVoices;
	AllVoices.push_back(voice);
	return voice;
}

void COpenALDevice::releaseVoice(ALuint voice)
{
	if (!voice)
		return;
	makeCurrent();
	alSourceStop(voice);
	alSourcei(voice, AL_BUFFER, 0);
	alSourcei(voice, AL_LOOPING, AL_FALSE);
	FreeVoices.push_back(voice);
}

} // end namespace sound
} // end namespace irr
