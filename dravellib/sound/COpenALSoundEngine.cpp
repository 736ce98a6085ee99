#include "COpenALSoundEngine.h"

#include <cmath>

namespace irr
{
namespace sound
{

namespace
{

bool isFinite(const core::vector3df& v)
{
	return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

//! The unit vector of v, or zero when v is (almost) zero.
core::vector3df unitOrZero(const core::vector3df& v)
{
	const f64 length = v.getLength();
	return length > 1e-12 ? v / static_cast<f32>(length) : core::vector3df();
}

} // end anonymous namespace

COpenALSoundEngine* COpenALSoundEngine::create(const SSoundEngineOptions& options)
{
	COpenALDevice* device =
	    COpenALDevice::open(options.DeviceName, core::max_(1u, options.MaxVoices));
	if (!device)
		return 0;
	COpenALSoundEngine* engine = new COpenALSoundEngine(device, options);
	device->drop();
	return engine;
}

COpenALSoundEngine::COpenALSoundEngine(COpenALDevice* device, const SSoundEngineOptions& options)
    : Device(device), Options(options)
{
	// The name was only needed to open the device; the caller's string may not outlive us.
	Options.DeviceName = 0;
	Device->grab();
}

COpenALSoundEngine::~COpenALSoundEngine()
{
	stopAllSounds();
	for (u32 i = 0; i < Sources.size(); ++i)
		Sources[i]->drop();
	Device->drop();
}

void COpenALSoundEngine::setListener(const core::vector3df& position,
                                     const core::vector3df& lookDirection,
                                     const core::vector3df& upVector,
                                     const core::vector3df& worldUp)
{
	Device->makeCurrent();
	// OpenAL's world is right-handed: the engine's z axis points the other way.
	if (isFinite(position))
		alListener3f(AL_POSITION, position.X, position.Y, -position.Z);
	if (isFinite(lookDirection) && isFinite(upVector) && isFinite(worldUp))
		setListenerOrientation(lookDirection, upVector, worldUp);
	update();
}

void COpenALSoundEngine::setListenerOrientation(const core::vector3df& look,
                                                const core::vector3df& up,
                                                const core::vector3df& worldUp)
{
	const core::vector3df forward = unitOrZero(look);
	if (forward.getLengthSQ() == 0.f)
		return;
	// The first candidate that is clearly not parallel to the look direction becomes up.
	const core::vector3df candidates[] = {unitOrZero(up), unitOrZero(worldUp),
	                                      fabsf(forward.Y) < 0.9f ? core::vector3df(0.f, 1.f, 0.f)
	                                                              : core::vector3df(1.f, 0.f, 0.f)};
	core::vector3df chosen = candidates[2];
	for (u32 i = 0; i < 2; ++i)
	{
		if (forward.crossProduct(candidates[i]).getLengthSQ() > 1e-6f)
		{
			chosen = candidates[i];
			break;
		}
	}
	const ALfloat orientation[6] = {forward.X, forward.Y, -forward.Z,
	                                chosen.X,  chosen.Y,  -chosen.Z};
	alListenerfv(AL_ORIENTATION, orientation);
}

COpenALSoundSource* COpenALSoundEngine::findSource(const char* name) const
{
	if (!name || !*name)
		return 0;
	const core::stringc wanted(name);
	for (u32 i = 0; i < Sources.size(); ++i)
	{
		if (wanted.equals_ignore_case(Sources[i]->getName()))
			return Sources[i];
	}
	return 0;
}

ISoundSource* COpenALSoundEngine::getSoundSource(const char* name)
{
	return findSource(name);
}

ISoundSource* COpenALSoundEngine::getSoundSource(u32 index)
{
	return index < Sources.size() ? Sources[index] : 0;
}

ISoundSource* COpenALSoundEngine::addSoundSourceFromMemory(const void* data, u32 size,
                                                           const char* name)
{
	if (!name || !*name || findSource(name))
		return 0;
	COpenALSoundSource* source = COpenALSoundSource::createFromMemory(Device, name, data, size,
	                                                                  Options.StreamThresholdBytes);
	if (source)
		Sources.push_back(source);
	return source;
}

COpenALSoundSource* COpenALSoundEngine::loadSourceFromDisk(const char* name)
{
	// A node that plays at random intervals asks again every frame; a file that failed once
	// is not opened and decoded again each time.
	for (u32 i = 0; i < FailedNames.size(); ++i)
	{
		if (FailedNames[i] == name)
			return 0;
	}
	COpenALSoundSource* source = tryLoadFromDisk(name);
	if (!source)
	{
		if (FailedNames.size() >= MaxFailedNames)
			FailedNames.erase(0);
		FailedNames.push_back(name);
		return 0;
	}
	Sources.push_back(source);
	return source;
}

COpenALSoundSource* COpenALSoundEngine::tryLoadFromDisk(const char* name)
{
	COpenALSoundSource* source =
	    COpenALSoundSource::createFromFile(Device, name, name, Options.StreamThresholdBytes);
	if (!source)
	{
		// Names written on another system may separate folders with backslashes.
		core::stringc path(name);
		if (path.findFirst('\\') < 0)
			return 0;
		path.replace('\\', '/');
		source = COpenALSoundSource::createFromFile(Device, name, path.c_str(),
		                                            Options.StreamThresholdBytes);
	}
	return source;
}

ISound* COpenALSoundEngine::play2D(const char* name, bool looped, bool startPaused, bool track)
{
	return play(name, false, core::vector3df(), looped, startPaused, track);
}

ISound* COpenALSoundEngine::play3D(const char* name, const core::vector3df& position, bool looped,
                                   bool startPaused, bool track)
{
	return play(name, true, position, looped, startPaused, track);
}

ISound* COpenALSoundEngine::play(const char* name, bool is3D, const core::vector3df& position,
                                 bool looped, bool startPaused, bool track)
{
	if (!name || !*name)
		return 0;
	// Frees the voices of sounds that ended since the last pass.
	update();
	COpenALSoundSource* source = findSource(name);
	if (!source)
		source = loadSourceFromDisk(name);
	if (!source)
		return 0;
	COpenALSound* sound = COpenALSound::create(Device, source, is3D, position, looped, startPaused,
	                                           Options.StreamChunkMilliseconds);
	if (!sound)
		return 0;
	Sounds.push_back(sound);
	if (!track)
		return 0;
	sound->grab();
	return sound;
}

void COpenALSoundEngine::update()
{
	for (u32 i = Sounds.size(); i > 0; --i)
	{
		COpenALSound* sound = Sounds[i - 1];
		sound->update();
		// A sound left paused by a caller who no longer holds it can never resume.
		const bool abandoned = sound->getReferenceCount() == 1 && sound->getIsPaused();
		if (sound->hasEnded() || abandoned)
		{
			sound->stop();
			sound->drop();
			Sounds.erase(i - 1);
		}
	}
}

void COpenALSoundEngine::stopAllSounds()
{
	for (u32 i = 0; i < Sounds.size(); ++i)
	{
		Sounds[i]->stop();
		Sounds[i]->drop();
	}
	Sounds.clear();
}

} // end namespace sound
} // end namespace irr
