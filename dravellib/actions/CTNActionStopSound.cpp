/*
 * Implements the stop-sound action. create and clone hand the same sound engine to each new
 * action. execute silences that engine only when the node, scene manager and engine are present
 * and Mode is 0. Mode travels only in the binary payload, never in the editable attributes.
 */
#include "CTNActionStopSound.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "sound/ISoundEngine.h"

using namespace irr;

ITNAction* CTNActionStopSound::create(sound::ISoundEngine* soundEngine, IrrlichtDevice* /*device*/)
{
	return new CTNActionStopSound(soundEngine);
}

CTNActionStopSound::CTNActionStopSound(sound::ISoundEngine* soundEngine)
    : Mode(0), SoundEngine(soundEngine)
{
}

ITNAction* CTNActionStopSound::clone() const
{
	// The copy shares the engine and keeps the mode, so a cloned mode other than 0 stays inert.
	CTNActionStopSound* copy = new CTNActionStopSound(SoundEngine.get());
	copy->Mode = Mode;
	return copy;
}

void CTNActionStopSound::execute(scene::ISceneNode* currentNode, scene::ISceneManager* sceneManager)
{
	if (!currentNode || !sceneManager || !SoundEngine || Mode != 0)
		return;
	SoundEngine->stopAllSounds();
}

void CTNActionStopSound::serializeAttributes(io::IAttributes* /*out*/,
                                             io::SAttributeReadWriteOptions* /*options*/) const
{
	// The mode is not offered for editing.
}

void CTNActionStopSound::deserializeAttributes(io::IAttributes* /*in*/,
                                               io::SAttributeReadWriteOptions* /*options*/)
{
}

void CTNActionStopSound::writePayload(CDravelSerializer* writer)
{
	if (writer)
		writer->writeUInt(Mode);
}

void CTNActionStopSound::readPayload(CDravelDeserializer* reader)
{
	if (reader)
		Mode = reader->readUInt();
}
