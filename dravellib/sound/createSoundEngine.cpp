/*
 * Both factory forms end in the OpenAL engine's create; the plain form passes default-constructed
 * options.
 */
#include "COpenALSoundEngine.h"
#include "ISoundEngine.h"

namespace irr
{
namespace sound
{

ISoundEngine* createSoundEngine()
{
	return createSoundEngine(SSoundEngineOptions());
}

ISoundEngine* createSoundEngine(const SSoundEngineOptions& options)
{
	return COpenALSoundEngine::create(options);
}

} // end namespace sound
} // end namespace irr
