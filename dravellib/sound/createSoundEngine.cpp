// Placeholder until the OpenAL engine lands: the player runs silent.
#include "ISoundEngine.h"

namespace irr
{
namespace sound
{

ISoundEngine* createSoundEngine() { return 0; }

} // end namespace sound
} // end namespace irr
