#include "COpenALDevice.h"

namespace irr
{
namespace sound
{

COpenALDevice* COpenALDevice::open(const char* deviceName, u32 maxVoices)
{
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
