/*
 * Plays a sound file from a scene node, in 3D at the node's absolute position or in 2D. OnAnimate
 * drives playback each frame by PlayMode. Looping starts once and keeps the sound, play-once
 * starts a single time counted by PlayCount, and random waits for each play to finish, then
 * schedules the next start. CurrentSound holds the playing sound and releaseSound drops it. stop()
 * also sets the mode to nothing, so a failed start is not retried. Changing mode, file or 2D flag
 * through attributes stops the sound, and OnAnimate restarts it under the new settings.
 */
#include "CDravel3DSoundSceneNode.h"
#include "DravelNodeAttributes.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"
#include "sound/ISoundEngine.h"

#include <cmath>
#include <cstdlib>

using namespace irr;

namespace
{
// The indices are the PlayMode values: serialization indexes this list by PlayMode, and parsing
// stores the index back into it.
const char* const PlayModeLiterals[] = {"nothing", "random", "looping", "play_once", 0};
const s32 PlayModeCount = 4;
//! Last literal of the file name list, offered by editors to pick a file.
const char* const SelectLiteral = "<select>";
//! Maximum distance that setting "3DRadius" through the properties comes with.
const f32 PropertyMaxDistance = 10000000.f;
//! Volume changes below this are not passed on to a playing sound.
const f32 VolumeEpsilon = 0.000001f;
//! Colour of the box drawn with debug data.
const video::SColor SymbolColour(0xff3080ff);

//! Index of a play mode written as a literal, or as a number; -1 when it is neither.
s32 parsePlayMode(const core::stringc& text)
{
	for (s32 i = 0; i < PlayModeCount; ++i)
	{
		if (text == PlayModeLiterals[i])
			return i;
	}
	// Texts longer than 10 characters are rejected before strtol sees them.
	if (text.size() == 0 || text.size() > 10)
		return -1;
	char* end = 0;
	const long value = strtol(text.c_str(), &end, 10);
	// The whole text must be a number: "2" gives 2, and strtol also accepts " 2". "2x" fails
	// because end points at the x, and "7" fails the range check.
	if (!end || *end != 0)
		return -1;
	return value >= 0 && value < PlayModeCount ? (s32)value : -1;
}

//! The volume in whole percent. A stored volume that is no number counts as silence and one
//! beyond the range of an int as the nearest value it holds: converting them as they are
//! is undefined.
s32 volumePercent(f32 volume)
{
	const f32 percent = volume * 100.f;
	if (std::isnan(percent))
		return 0;
	// 2147483520 is the largest float below 2^31. A volume of 3e7 gives 3e9 percent, which is
	// capped here.
	if (percent >= 2147483520.f)
		return 2147483520;
	// -2^31 is exactly representable as a float and fits in s32.
	if (percent <= -2147483648.f)
		return -2147483647 - 1;
	return (s32)percent;
}
} // namespace

// MaxDistance -1 means no maximum is passed on, since only positive distances reach a sound. The
// engine is grabbed here and dropped in the destructor.
CDravel3DSoundSceneNode::CDravel3DSoundSceneNode(scene::ISceneNode* parent,
                                                 scene::ISceneManager* mgr, s32 id,
                                                 sound::ISoundEngine* soundEngine)
    : ISceneNode(parent, mgr, id), SoundEngine(soundEngine), CurrentSound(0), Radius(100.f),
      MaxDistance(-1.f), PlayMode(EPM_LOOPING), StoredFlag(false), MaxInterval(5000),
      MinInterval(1000), Volume(1.f), PlayAs2D(false), NextPlayTime(0), PlayCount(0),
      Box(-2.5f, -2.5f, -2.5f, 2.5f, 2.5f, 2.5f)
{
	if (SoundEngine)
		SoundEngine->grab();
	setAutomaticCulling(scene::EAC_OFF);
}

CDravel3DSoundSceneNode::~CDravel3DSoundSceneNode()
{
	if (CurrentSound)
		CurrentSound->stop();
	releaseSound();
	if (SoundEngine)
		SoundEngine->drop();
}

void CDravel3DSoundSceneNode::releaseSound()
{
	if (CurrentSound)
		CurrentSound->drop();
	CurrentSound = 0;
}

void CDravel3DSoundSceneNode::stop()
{
	if (CurrentSound)
	{
		CurrentSound->stop();
		releaseSound();
	}
	// Setting the mode to nothing keeps OnAnimate from restarting. Looping and play-once call this
	// after a failed start.
	PlayMode = EPM_NOTHING;
	PlayCount = 0;
}

void CDravel3DSoundSceneNode::setDistances(f32 radius, f32 maxDistance)
{
	Radius = radius;
	MaxDistance = maxDistance;
	if (!CurrentSound)
		return;
	// Non-positive values are stored but never passed to the sound.
	if (Radius > 0.f)
		CurrentSound->setMinDistance(Radius);
	if (MaxDistance > 0.f)
		CurrentSound->setMaxDistance(MaxDistance);
}

void CDravel3DSoundSceneNode::remove()
{
	// Removing the node silences it but keeps its play mode, so a node added again
	// starts over.
	if (CurrentSound)
	{
		CurrentSound->stop();
		releaseSound();
	}
	// Resetting PlayCount lets a play-once node play again.
	PlayCount = 0;
	ISceneNode::remove();
}

sound::ISound* CDravel3DSoundSceneNode::startSound(bool looped, const core::vector3df& position,
                                                   bool distancesFor2D)
{
	if (!SoundEngine)
		return 0;
	// The sound starts paused, takes its volume and distances, and only then is unpaused.
	sound::ISound* started =
	    PlayAs2D ? SoundEngine->play2D(SoundFileName.c_str(), looped, true, true)
	             : SoundEngine->play3D(SoundFileName.c_str(), position, looped, true, true);
	if (!started)
		return 0;
	started->setVolume(Volume);
	// 2D sounds get the distances only when distancesFor2D is set; looping asks for them, the
	// other modes do not.
	if (!PlayAs2D || distancesFor2D)
	{
		if (Radius > 0.f)
			started->setMinDistance(Radius);
		if (MaxDistance > 0.f)
			started->setMaxDistance(MaxDistance);
	}
	started->setIsPaused(false);
	return started;
}

bool CDravel3DSoundSceneNode::isPlacementUnchanged() const
{
	// Exact comparisons: any change, however small, is passed on.
	const auto same = [](const core::vector3df& a, const core::vector3df& b)
	{ return a.X == b.X && a.Y == b.Y && a.Z == b.Z; };
	// Compares everything the absolute transformation is built from: parent pointer, relative
	// translation, rotation and scale, and all 16 entries of the parent's absolute matrix.
	if (!Placement.Known || Placement.Parent != Parent ||
	    !same(Placement.Translation, RelativeTranslation) ||
	    !same(Placement.Rotation, RelativeRotation) || !same(Placement.Scale, RelativeScale))
		return false;
	if (!Parent)
		return true;
	const f32* now = Parent->getAbsoluteTransformation().pointer();
	const f32* then = Placement.ParentTransformation.pointer();
	for (u32 i = 0; i < 16; ++i)
	{
		if (now[i] != then[i])
			return false;
	}
	return true;
}

void CDravel3DSoundSceneNode::updateAbsolutePosition()
{
	// Most sound nodes stand still: comparing what the transformation comes from is
	// cheaper than building the rotation and multiplying by the parent's every frame.
	if (isPlacementUnchanged())
		return;
	ISceneNode::updateAbsolutePosition();
	// The cache is filled only after a real recomputation, so the first call always recomputes.
	Placement.Known = true;
	Placement.Parent = Parent;
	if (Parent)
		Placement.ParentTransformation = Parent->getAbsoluteTransformation();
	Placement.Translation = RelativeTranslation;
	Placement.Rotation = RelativeRotation;
	Placement.Scale = RelativeScale;
}

void CDravel3DSoundSceneNode::OnAnimate(u32 timeMs)
{
	ISceneNode::OnAnimate(timeMs);

	const core::vector3df position = getAbsolutePosition();
	// 2D sounds are not moved with the node.
	if (CurrentSound && !PlayAs2D)
		CurrentSound->setPosition(position);

	switch (PlayMode)
	{
	case EPM_RANDOM:
	{
		if (CurrentSound)
		{
			if (!CurrentSound->isFinished())
				return;
			// Example: MinInterval 1000, MaxInterval 5000 and timeMs 20000 give a spread of 4000
			// and a next start between 21000 and 24999. When MaxInterval is below MinInterval + 2,
			// the spread is 2, so the delay is MinInterval or one more.
			releaseSound();
			// Worked out in 64 bits: the intervals come from the document unchecked.
			s64 spread = (s64)MaxInterval - (s64)MinInterval;
			if (spread < 2)
				spread = 2;
			const s64 next = (s64)timeMs + (s64)MinInterval + (s64)rand() % spread;
			// NextPlayTime is u32: a negative result from a negative MinInterval becomes 0, which
			// plays on the next frame.
			NextPlayTime = (u32)core::clamp<s64>(next, 0, 0xffffffffLL);
			return;
		}
		// 0 means play now; otherwise the start waits until timeMs passes NextPlayTime. A failed
		// start leaves CurrentSound null and is tried again on the next frame.
		if (NextPlayTime != 0 && NextPlayTime >= timeMs)
			return;
		if (SoundFileName.size() == 0)
			return;
		CurrentSound = startSound(false, position, false);
		return;
	}
	case EPM_LOOPING:
		if (CurrentSound || SoundFileName.size() == 0)
			return;
		CurrentSound = startSound(true, position, true);
		if (!CurrentSound)
			stop();
		return;
	case EPM_ONCE:
		if (PlayCount != 0)
			return;
		if (SoundFileName.size() != 0)
			CurrentSound = startSound(false, position, false);
		if (!CurrentSound)
		{
			stop();
			return;
		}
		// Set only after a sound started; an empty file name or a failed start stops the node
		// instead.
		PlayCount = 1;
		return;
	default:
		return;
	}
}

void CDravel3DSoundSceneNode::OnRegisterSceneNode()
{
	// Registered only while debug data shows, so render draws only then; children register either
	// way.
	if (IsVisible && DebugDataVisible)
		SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT);
	ISceneNode::OnRegisterSceneNode();
}

void CDravel3DSoundSceneNode::render()
{
	video::IVideoDriver* driver = SceneManager->getVideoDriver();
	if (!driver || !DebugDataVisible)
		return;
	video::SMaterial material;
	material.Lighting = false;
	driver->setMaterial(material);
	driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
	driver->draw3DBox(Box, SymbolColour);
	// A cross through the centre marks where the sound comes from.
	const core::vector3df centre = Box.getCenter();
	// Half the extent, so each line spans the whole box: the default box of size 5 gets lines from
	// -2.5 to 2.5.
	const core::vector3df extent = Box.getExtent() * 0.5f;
	driver->draw3DLine(centre - core::vector3df(extent.X, 0.f, 0.f),
	                   centre + core::vector3df(extent.X, 0.f, 0.f), SymbolColour);
	driver->draw3DLine(centre - core::vector3df(0.f, extent.Y, 0.f),
	                   centre + core::vector3df(0.f, extent.Y, 0.f), SymbolColour);
	driver->draw3DLine(centre - core::vector3df(0.f, 0.f, extent.Z),
	                   centre + core::vector3df(0.f, 0.f, extent.Z), SymbolColour);
}

scene::ESCENE_NODE_TYPE CDravel3DSoundSceneNode::getType() const
{
	return DravelNodeType::Sound3D;
}

void CDravel3DSoundSceneNode::serializeAttributes(io::IAttributes* out,
                                                  io::SAttributeReadWriteOptions* options) const
{
	if (!out || DravelNodeAttributes::wantsEngineSet(options))
		return;
	DravelNodeAttributes::writeBaseProperties(this, out);

	if (SoundEngine)
	{
		// The sources the engine knows, an empty choice, the node's own file when the
		// engine does not know it, and the picker entry.
		core::array<core::stringc> names;
		const u32 count = SoundEngine->getSoundSourceCount();
		for (u32 i = 0; i < count; ++i)
		{
			sound::ISoundSource* source = SoundEngine->getSoundSource(i);
			const char* name = source ? source->getName() : 0;
			names.push_back(name ? name : "");
		}
		names.push_back("");
		// Adds the node's own file when the engine does not know it, so the current value is among
		// the choices.
		if (SoundFileName.size() != 0 && !SoundEngine->getSoundSource(SoundFileName.c_str()))
			names.push_back(SoundFileName);
		names.push_back(SelectLiteral);
		core::array<const char*> literals;
		literals.reallocate(names.size() + 1);
		for (u32 i = 0; i < names.size(); ++i)
			literals.push_back(names[i].c_str());
		literals.push_back(0);
		out->addEnum("SoundFileName", SoundFileName.c_str(), literals.pointer());
	}
	else
		out->addString("SoundFileName", SoundFileName.c_str());

	out->addInt("Volume", volumePercent(Volume));
	// An out-of-range PlayMode is shown as "nothing".
	const s32 modeIndex = PlayMode >= 0 && PlayMode < PlayModeCount ? PlayMode : 0;
	out->addEnum("PlayMode", PlayModeLiterals[modeIndex], PlayModeLiterals);
	out->addBool("PlayAs2D", PlayAs2D);
	if (!PlayAs2D)
		out->addFloat("3DRadius", Radius);
	if (PlayMode == EPM_RANDOM)
	{
		out->addInt("MinTimeMsInterval", MinInterval);
		out->addInt("MaxTimeMsInterval", MaxInterval);
	}
}

void CDravel3DSoundSceneNode::deserializeAttributes(io::IAttributes* in,
                                                    io::SAttributeReadWriteOptions* options)
{
	if (!in || DravelNodeAttributes::wantsEngineSet(options))
		return;
	DravelNodeAttributes::readBaseProperties(this, in);

	const core::stringc oldFileName = SoundFileName;
	if (in->existsAttribute("SoundFileName"))
		SoundFileName = in->getAttributeAsString("SoundFileName");

	// Mode and 2D flag are held aside until the end, because stop() overwrites PlayMode.
	s32 newMode = PlayMode;
	if (in->existsAttribute("PlayMode"))
	{
		const s32 parsed = parsePlayMode(in->getAttributeAsString("PlayMode"));
		if (parsed >= 0)
			newMode = parsed;
	}
	bool new2D = PlayAs2D;
	if (in->existsAttribute("PlayAs2D"))
		new2D = in->getAttributeAsBool("PlayAs2D");

	const f32 oldVolume = Volume;
	if (in->existsAttribute("Volume"))
		Volume = core::clamp((f32)in->getAttributeAsInt("Volume") / 100.f, 0.f, 1.f);

	if (!new2D && in->existsAttribute("3DRadius"))
		setDistances(in->getAttributeAsFloat("3DRadius"), PropertyMaxDistance);

	if (in->existsAttribute("MinTimeMsInterval"))
		MinInterval = in->getAttributeAsInt("MinTimeMsInterval");
	if (in->existsAttribute("MaxTimeMsInterval"))
		MaxInterval = in->getAttributeAsInt("MaxTimeMsInterval");

	if (std::fabs(Volume - oldVolume) > VolumeEpsilon && CurrentSound)
		CurrentSound->setVolume(Volume);

	if (newMode != PlayMode || SoundFileName != oldFileName || new2D != PlayAs2D)
	{
		stop();
		// Resetting NextPlayTime makes a node switched to random play at once.
		NextPlayTime = 0;
		PlayMode = newMode;
		PlayAs2D = new2D;
	}
}

scene::ISceneNode* CDravel3DSoundSceneNode::clone(scene::ISceneNode* newParent,
                                                  scene::ISceneManager* newManager)
{
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;
	// The clone gets the configuration but neither the playing sound nor PlayCount, so it starts
	// playback afresh.
	CDravel3DSoundSceneNode* node =
	    new CDravel3DSoundSceneNode(newParent, newManager, ID, SoundEngine);
	node->setPosition(RelativeTranslation);
	node->cloneMembers(this, newManager);
	node->SoundFileName = SoundFileName;
	node->Radius = Radius;
	node->MaxDistance = MaxDistance;
	node->Box = Box;
	node->PlayMode = PlayMode;
	node->NextPlayTime = NextPlayTime;
	node->StoredFlag = StoredFlag;
	node->MaxInterval = MaxInterval;
	node->MinInterval = MinInterval;
	node->PlayAs2D = PlayAs2D;
	node->Volume = Volume;
	if (newParent)
		node->drop();
	return node;
}

void CDravel3DSoundSceneNode::writePayload(CDravelSerializer* writer)
{
	// Every field must stay in the same order as in readPayload; the trailing 0 is read and
	// discarded there.
	writer->writeBox(Box);
	writer->writeString(SoundFileName);
	writer->writeFloat(Radius);
	writer->writeFloat(MaxDistance);
	writer->writeInt(PlayMode);
	writer->writeBool(StoredFlag);
	writer->writeInt(MaxInterval);
	writer->writeInt(MinInterval);
	writer->writeFloat(Volume);
	writer->writeBool(PlayAs2D);
	writer->writeInt(0);
}

void CDravel3DSoundSceneNode::readPayload(CDravelDeserializer* reader)
{
	Box = reader->readBox();
	SoundFileName = reader->readFileReference();
	Radius = reader->readFloat();
	MaxDistance = reader->readFloat();
	// The mode is taken as stored; a value outside the known modes plays nothing in OnAnimate.
	PlayMode = reader->readInt();
	StoredFlag = reader->readBool();
	MaxInterval = reader->readInt();
	MinInterval = reader->readInt();
	Volume = reader->readFloat();
	PlayAs2D = reader->readBool();
	reader->readInt();
}
