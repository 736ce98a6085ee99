#pragma once

#include "format/IDravelSerializationSupport.h"
#include <irrlicht.h>

namespace irr
{
namespace sound
{
class ISoundEngine;
class ISound;
} // namespace sound
} // namespace irr

//! A sound placed in the scene (type code d3ds).
//!
//! Every frame the node keeps a sound of the sound engine going according to its play
//! mode: looping, once, at random intervals or not at all. A 3D sound follows the node's
//! world position; a 2D one plays unpositioned. Without a sound engine, or when the file
//! cannot be played, the node stays silent: a looping or once node then switches itself
//! to "nothing" so it does not try again every frame. The node draws nothing unless a
//! debug flag is set.
class CDravel3DSoundSceneNode : public irr::scene::ISceneNode, public IDravelSerializationSupport
{
public:
	enum E_PLAY_MODE
	{
		EPM_NOTHING = 0,
		EPM_RANDOM = 1,
		EPM_LOOPING = 2,
		EPM_ONCE = 3
	};

	//! Grabs the sound engine when there is one.
	CDravel3DSoundSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* mgr,
	                        irr::s32 id, irr::sound::ISoundEngine* soundEngine);
	~CDravel3DSoundSceneNode() override;

	//! Stops and releases the current sound; the play mode becomes "nothing".
	void stop();
	//! Stores the radius (minimum distance) and maximum distance and applies each one that
	//! is positive to the current sound.
	void setDistances(irr::f32 radius, irr::f32 maxDistance);

	const irr::core::stringc& getSoundFileName() const { return SoundFileName; }
	void setSoundFileName(const irr::core::stringc& name) { SoundFileName = name; }
	irr::s32 getPlayMode() const { return PlayMode; }
	void setPlayMode(irr::s32 mode) { PlayMode = mode; }
	irr::f32 getRadius() const { return Radius; }
	irr::f32 getMaxDistance() const { return MaxDistance; }
	irr::f32 getVolume() const { return Volume; }
	void setVolume(irr::f32 volume) { Volume = volume; }
	bool getPlayAs2D() const { return PlayAs2D; }
	void setPlayAs2D(bool flat) { PlayAs2D = flat; }
	bool getStoredFlag() const { return StoredFlag; }
	irr::s32 getMinInterval() const { return MinInterval; }
	irr::s32 getMaxInterval() const { return MaxInterval; }
	void setIntervals(irr::s32 minimum, irr::s32 maximum)
	{
		MinInterval = minimum;
		MaxInterval = maximum;
	}
	irr::u32 getNextPlayTime() const { return NextPlayTime; }
	irr::s32 getPlayCount() const { return PlayCount; }
	//! The sound being played, or null.
	irr::sound::ISound* getCurrentSound() const { return CurrentSound; }
	irr::sound::ISoundEngine* getSoundEngine() const { return SoundEngine; }

	//! Works out the world transformation again only when the node's own placement or its
	//! parent's world transformation changed since the last time.
	void updateAbsolutePosition() override;
	void OnRegisterSceneNode() override;
	void OnAnimate(irr::u32 timeMs) override;
	void render() override;
	const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return Box; }
	irr::scene::ESCENE_NODE_TYPE getType() const override;
	void remove() override;
	void serializeAttributes(irr::io::IAttributes* out,
	                         irr::io::SAttributeReadWriteOptions* options = 0) const override;
	void deserializeAttributes(irr::io::IAttributes* in,
	                           irr::io::SAttributeReadWriteOptions* options = 0) override;
	irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
	                              irr::scene::ISceneManager* newManager = 0) override;

	void writePayload(CDravelSerializer* writer) override;
	void readPayload(CDravelDeserializer* reader) override;

private:
	//! Starts the file paused, with the node's volume and distances; null when it cannot.
	irr::sound::ISound* startSound(bool looped, const irr::core::vector3df& position,
	                               bool distancesFor2D);
	void releaseSound();
	bool isPlacementUnchanged() const;

	//! What the world transformation was last worked out from.
	struct SPlacement
	{
		bool Known = false;
		const irr::scene::ISceneNode* Parent = 0;
		irr::core::matrix4 ParentTransformation;
		irr::core::vector3df Translation;
		irr::core::vector3df Rotation;
		irr::core::vector3df Scale;
	};

	irr::sound::ISoundEngine* SoundEngine;
	irr::sound::ISound* CurrentSound;
	irr::core::stringc SoundFileName;
	irr::f32 Radius;
	irr::f32 MaxDistance;
	irr::s32 PlayMode;
	bool StoredFlag;
	irr::s32 MaxInterval;
	irr::s32 MinInterval;
	irr::f32 Volume;
	bool PlayAs2D;
	irr::u32 NextPlayTime;
	irr::s32 PlayCount;
	irr::core::aabbox3d<irr::f32> Box;
	SPlacement Placement;
};
