/*
 * Implements the sound action. execute starts the file paused through the sound engine, in 2D or
 * at getPlayPosition, sets volume and 3D distances, then unpauses it. Attribute output offers the
 * engine's sound sources as an enum when an engine is present, and volume is edited as a whole
 * percentage. The payload stores every setting except Looped, which reading always clears.
 */
#include "CTNActionPlaySound.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "sound/ISoundEngine.h"

#include <vector>

using namespace irr;

ITNAction* CTNActionPlaySound::create(sound::ISoundEngine* soundEngine, IrrlichtDevice* /*device*/)
{
	return new CTNActionPlaySound(soundEngine);
}

// MaxDistance starts at -1, which is not positive and so is never passed on to the sound.
CTNActionPlaySound::CTNActionPlaySound(sound::ISoundEngine* soundEngine)
    : MinDistance(100.f), MaxDistance(-1.f), Volume(1.f), PlayAs2D(true), Position(0.f, 0.f, 0.f),
      Looped(false), SoundEngine(soundEngine)
{
}

ITNAction* CTNActionPlaySound::clone() const
{
	// The copy uses the same sound engine as the original.
	CTNActionPlaySound* copy = new CTNActionPlaySound(SoundEngine.get());
	copy->FileName = FileName;
	copy->MinDistance = MinDistance;
	copy->MaxDistance = MaxDistance;
	copy->Volume = Volume;
	copy->PlayAs2D = PlayAs2D;
	copy->RelativeNode = RelativeNode;
	copy->Position = Position;
	copy->Looped = Looped;
	return copy;
}

core::vector3df CTNActionPlaySound::getPlayPosition(scene::ISceneNode* currentNode,
                                                    scene::ISceneManager* sceneManager) const
{
	scene::ISceneNode* relative = RelativeNode.find(currentNode, sceneManager);
	// If Position is (0,10,0) and the node is at (5,0,5), the sound plays at (5,10,5); with no
	// node found, Position is used as the world position.
	return relative ? Position + relative->getAbsolutePosition() : Position;
}

void CTNActionPlaySound::execute(scene::ISceneNode* currentNode, scene::ISceneManager* sceneManager)
{
	// A current node and scene manager are required even for 2D sounds, and an empty file name
	// plays nothing.
	if (!currentNode || !sceneManager || !SoundEngine || FileName.size() == 0)
		return;
	// Started paused so that volume and distances apply from the first sample.
	CRef<sound::ISound> sound;
	// adopt takes over the returned handle's reference, which is released when sound leaves scope.
	if (PlayAs2D)
		sound =
		    CRef<sound::ISound>::adopt(SoundEngine->play2D(FileName.c_str(), Looped, true, true));
	else
		sound = CRef<sound::ISound>::adopt(SoundEngine->play3D(
		    FileName.c_str(), getPlayPosition(currentNode, sceneManager), Looped, true, true));
	// When the engine returns no handle, nothing is adjusted or unpaused.
	if (!sound)
		return;
	sound->setVolume(Volume);
	if (!PlayAs2D)
	{
		// Only positive distances are applied, so the default MaxDistance of -1 leaves the
		// engine's setting.
		if (MinDistance > 0.f)
			sound->setMinDistance(MinDistance);
		if (MaxDistance > 0.f)
			sound->setMaxDistance(MaxDistance);
	}
	// The sound plays on after the handle goes.
	sound->setIsPaused(false);
}

void CTNActionPlaySound::serializeAttributes(io::IAttributes* out,
                                             io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	if (SoundEngine)
	{
		// The choices are the select literal, the current file, then every engine source except a
		// duplicate of the current file, ending in a null; the pointers stay valid while addEnum
		// runs.
		std::vector<const c8*> literals;
		literals.push_back(CTNNodeSelection::SelectLiteral);
		if (FileName.size() > 0)
			literals.push_back(FileName.c_str());
		const u32 count = SoundEngine->getSoundSourceCount();
		for (u32 i = 0; i < count; ++i)
		{
			sound::ISoundSource* source = SoundEngine->getSoundSource(i);
			if (source && source->getName() && FileName != source->getName())
				literals.push_back(source->getName());
		}
		literals.push_back(0);
		out->addEnum("SoundFileName",
		             FileName.size() > 0 ? FileName.c_str() : CTNNodeSelection::SelectLiteral,
		             literals.data());
	}
	else
	{
		out->addString("SoundFileName", FileName.c_str());
	}
	// Volume is shown as a rounded percentage: 0.755 becomes 75.5 and rounds to 76.
	out->addInt("Volume", core::round32(Volume * 100.f));
	out->addBool("Looped", Looped);
	out->addBool("PlayAs2D", PlayAs2D);
	// A 2D sound shows no 3D settings; MaxDistance is never shown at all.
	if (PlayAs2D)
		return;
	out->addFloat("3DRadius", MinDistance);
	out->addVector3d("3DPosition", Position);
	out->addBool("Relative to Scene Node", RelativeNode.isSet());
	if (RelativeNode.isSet())
		RelativeNode.serializeAttribute(out, "Relative to which SceneNode");
}

void CTNActionPlaySound::deserializeAttributes(io::IAttributes* in,
                                               io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	if (in->existsAttribute("SoundFileName"))
	{
		const core::stringc name = in->getAttributeAsString("SoundFileName");
		// The select literal maps back to an empty name, which execute treats as nothing to play.
		FileName = name == CTNNodeSelection::SelectLiteral ? core::stringc() : name;
	}
	if (in->existsAttribute("Volume"))
		Volume = core::clamp((f32)in->getAttributeAsInt("Volume") / 100.f, 0.f, 1.f);
	if (in->existsAttribute("Looped"))
		Looped = in->getAttributeAsBool("Looped");
	if (in->existsAttribute("PlayAs2D"))
		PlayAs2D = in->getAttributeAsBool("PlayAs2D");
	if (in->existsAttribute("3DRadius"))
		MinDistance = in->getAttributeAsFloat("3DRadius");
	if (in->existsAttribute("3DPosition"))
		Position = in->getAttributeAsVector3d("3DPosition");
	// Only an explicit false clears the selection; when the flag is absent or true, the selection
	// is read from its attribute.
	if (in->existsAttribute("Relative to Scene Node") &&
	    !in->getAttributeAsBool("Relative to Scene Node"))
	{
		RelativeNode.NodeId = -1;
		RelativeNode.UseCurrentNode = false;
	}
	else
	{
		RelativeNode.deserializeAttribute(in, "Relative to which SceneNode");
	}
}

void CTNActionPlaySound::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// The order is zero, file, min and max distance, volume, 2D flag, node id, current-node flag,
	// position; Looped is not written.
	writer->writeUInt(0);
	writer->writeString(FileName);
	writer->writeFloat(MinDistance);
	writer->writeFloat(MaxDistance);
	writer->writeFloat(Volume);
	writer->writeBool(PlayAs2D);
	writer->writeInt(RelativeNode.NodeId);
	writer->writeBool(RelativeNode.UseCurrentNode);
	writer->writeVector3(Position);
}

void CTNActionPlaySound::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	reader->readUInt();
	// The file name is read through readFileReference, while writePayload writes it as a plain
	// string.
	FileName = reader->readFileReference();
	MinDistance = reader->readFloat();
	MaxDistance = reader->readFloat();
	Volume = reader->readFloat();
	PlayAs2D = reader->readBool();
	RelativeNode.NodeId = reader->readInt();
	RelativeNode.UseCurrentNode = reader->readBool();
	Position = reader->readVector3();
	// Sounds of documents play once.
	Looped = false;
}
