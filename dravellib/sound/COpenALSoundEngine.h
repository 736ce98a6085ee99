#pragma once

#include "COpenALDevice.h"
#include "COpenALSound.h"
#include "COpenALSoundSource.h"
#include "ISoundEngine.h"

namespace irr
{
namespace sound
{

//! The sound engine over OpenAL: named sound sources, the listener, and the sounds that
//! play. The engine keeps every sound that still has a voice; update() (also run by
//! setListener and by each play request) refills streams and lets finished sounds go.
//! Dropping the engine stops every sound; handles and sources that callers still hold stay
//! valid and silent.
class COpenALSoundEngine : public ISoundEngine
{
public:
	//! Null when the device cannot be opened.
	static COpenALSoundEngine* create(const SSoundEngineOptions& options);

	~COpenALSoundEngine() override;

	void setListener(const core::vector3df& position, const core::vector3df& lookDirection,
	                 const core::vector3df& upVector, const core::vector3df& worldUp) override;

	ISoundSource* getSoundSource(const char* name) override;
	ISoundSource* addSoundSourceFromMemory(const void* data, u32 size, const char* name) override;
	u32 getSoundSourceCount() const override { return Sources.size(); }
	ISoundSource* getSoundSource(u32 index) override;

	ISound* play2D(const char* name, bool looped, bool startPaused, bool track) override;
	ISound* play3D(const char* name, const core::vector3df& position, bool looped, bool startPaused,
	               bool track) override;
	void stopAllSounds() override;
	void update() override;

private:
	COpenALSoundEngine(COpenALDevice* device, const SSoundEngineOptions& options);
	COpenALSoundSource* findSource(const char* name) const;
	COpenALSoundSource* loadSourceFromDisk(const char* name);
	COpenALSoundSource* tryLoadFromDisk(const char* name);
	ISound* play(const char* name, bool is3D, const core::vector3df& position, bool looped,
	             bool startPaused, bool track);
	void setListenerOrientation(const core::vector3df& look, const core::vector3df& up,
	                            const core::vector3df& worldUp);

	COpenALDevice* Device;
	SSoundEngineOptions Options;
	core::array<COpenALSoundSource*> Sources;
	core::array<COpenALSound*> Sounds;
	//! Names whose file was missing or did not decode, most recent last.
	core::array<core::stringc> FailedNames;
	static const u32 MaxFailedNames = 256;
};

} // end namespace sound
} // end namespace irr
