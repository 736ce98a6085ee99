/*
 * Holds a grabbed list of textures and, each frame, picks one from the time elapsed since a start.
 * It puts that texture in layer 0 of every material, or of one indexed material. The start is set
 * by restart at the next frame; otherwise it comes from the scene host's first drawing, or,
 * failing that, from the first frame seen. Settings and textures go to the editor as attributes
 * and to documents as a payload. Reading a payload stops before a texture count can run past the
 * record.
 */
#include "CDravelAnimatorAnimateTextures.h"
#include "IBehaviourSceneHost.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

namespace
{
//! Literals of the change mode, in the order of its values.
const c8* const ChangeModeNames[] = {"Change all materials of node", "Change material with index",
                                     0};
//! Smallest stored texture reference: its length prefix.
const long SmallestTextureReference = 4;
} // namespace

CDravelAnimatorAnimateTextures::CDravelAnimatorAnimateTextures(scene::ISceneManager* sceneManager)
    : SceneManager(sceneManager), SceneHost(0), Loop(true), TimePerFrame(200),
      ChangeMode(ECM_MATERIAL_WITH_INDEX), MaterialIndex(0), StartTime(0), HasStart(false),
      RestartPending(false)
{
}

CDravelAnimatorAnimateTextures::~CDravelAnimatorAnimateTextures()
{
	clearTextures();
}

void CDravelAnimatorAnimateTextures::clearTextures()
{
	for (u32 i = 0; i < Textures.size(); ++i)
	{
		if (Textures[i])
			Textures[i]->drop();
	}
	Textures.clear();
}

void CDravelAnimatorAnimateTextures::setTextures(const core::array<video::ITexture*>& textures)
{
	// New textures are grabbed before the old ones are dropped, so a texture held in both arrays
	// never reaches zero references in between.
	for (u32 i = 0; i < textures.size(); ++i)
	{
		if (textures[i])
			textures[i]->grab();
	}
	clearTextures();
	Textures = textures;
}

void CDravelAnimatorAnimateTextures::restart()
{
	RestartPending = true;
}

void CDravelAnimatorAnimateTextures::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	// Without textures nothing changes and no start is fixed.
	if (!node || Textures.empty())
		return;
	if (RestartPending)
	{
		RestartPending = false;
		StartTime = timeMs;
		HasStart = true;
	}
	u32 start = StartTime;
	if (!HasStart)
	{
		// Without a drawn scene to start from, the first frame seen is the start.
		IBehaviourSceneHost* host = SceneHost ? SceneHost : IBehaviourSceneHost::find(SceneManager);
		// HasStart stays false while the host reports a first drawing, so the host is asked again
		// every frame.
		if (!host || !host->getFirstDrawTime(start))
		{
			StartTime = start = timeMs;
			HasStart = true;
		}
	}

	const u32 count = Textures.size();
	const u32 elapsed = timeMs - start;
	u32 index;
	// With 3 textures at 200 ms and 650 ms elapsed, looping gives 650/200 = 3, and 3 % 3 = 0. Not
	// looping, 650 is not below 600, so the last texture (2) shows. The 64-bit product keeps count
	// times TimePerFrame from overflowing. A TimePerFrame of 0 or less shows texture 0 when
	// looping and the last texture otherwise.
	if (Loop || (u64)elapsed < (u64)count * (u64)(TimePerFrame > 0 ? TimePerFrame : 0))
		index = TimePerFrame > 0 ? (elapsed / (u32)TimePerFrame) % count : 0;
	else
		index = count - 1;
	video::ITexture* texture = Textures[index];

	// A ChangeMode other than 0 or 1, as a payload may hold, changes no material.
	if (ChangeMode == ECM_ALL_MATERIALS)
	{
		for (u32 i = 0; i < node->getMaterialCount(); ++i)
			node->getMaterial(i).setTexture(0, texture);
	}
	else if (ChangeMode == ECM_MATERIAL_WITH_INDEX)
	{
		// An index outside the node's materials is ignored.
		if (MaterialIndex >= 0 && (u32)MaterialIndex < node->getMaterialCount())
			node->getMaterial((u32)MaterialIndex).setTexture(0, texture);
	}
}

scene::ISceneNodeAnimator*
CDravelAnimatorAnimateTextures::createClone(scene::ISceneNode*, scene::ISceneManager* newManager)
{
	// The clone keeps the settings and the textures and starts from the first drawing.
	CDravelAnimatorAnimateTextures* clone =
	    new CDravelAnimatorAnimateTextures(newManager ? newManager : SceneManager);
	clone->setTextures(Textures);
	clone->Loop = Loop;
	clone->TimePerFrame = TimePerFrame;
	clone->ChangeMode = ChangeMode;
	clone->MaterialIndex = MaterialIndex;
	return clone;
}

scene::ISceneNodeAnimator*
CDravelAnimatorAnimateTextures::create(scene::ISceneManager* sceneManager, gui::ICursorControl*,
                                       u32)
{
	return new CDravelAnimatorAnimateTextures(sceneManager);
}

scene::ESCENE_NODE_ANIMATOR_TYPE CDravelAnimatorAnimateTextures::getType() const
{
	return (scene::ESCENE_NODE_ANIMATOR_TYPE)TypeId;
}

void CDravelAnimatorAnimateTextures::serializeAttributes(io::IAttributes* out,
                                                         io::SAttributeReadWriteOptions*) const
{
	if (!out)
		return;
	out->addInt("TimePerFrame", TimePerFrame);
	// Any mode other than 0 is shown as the indexed mode.
	const u32 mode = ChangeMode == ECM_ALL_MATERIALS ? ECM_ALL_MATERIALS : ECM_MATERIAL_WITH_INDEX;
	out->addEnum("Change which material", ChangeModeNames[mode], ChangeModeNames);
	if (mode == ECM_MATERIAL_WITH_INDEX)
		out->addInt("Material Index to change", MaterialIndex);
	// One entry per texture and an empty one for adding a texture.
	for (u32 i = 0; i < Textures.size(); ++i)
		out->addTexture("Texture", Textures[i]);
	// On reading, this trailing empty entry is skipped, as are null textures, so null frames do
	// not survive a round trip through attributes.
	out->addTexture("Texture", 0);
}

void CDravelAnimatorAnimateTextures::deserializeAttributes(io::IAttributes* in,
                                                           io::SAttributeReadWriteOptions*)
{
	if (!in)
		return;
	if (in->existsAttribute("TimePerFrame"))
		TimePerFrame = in->getAttributeAsInt("TimePerFrame");
	if (in->existsAttribute("Change which material"))
	{
		const s32 mode = in->getAttributeAsEnumeration("Change which material", ChangeModeNames);
		// An unknown literal gives a negative value and keeps the current mode.
		if (mode >= 0)
			ChangeMode = (u32)mode;
	}
	if (in->existsAttribute("Material Index to change"))
		MaterialIndex = in->getAttributeAsInt("Material Index to change");

	// The texture entries, in order; empty entries add nothing.
	core::array<video::ITexture*> textures;
	bool any = false;
	for (u32 i = 0; i < in->getAttributeCount(); ++i)
	{
		if (core::stringc("Texture") != in->getAttributeName((s32)i))
			continue;
		any = true;
		if (video::ITexture* texture = in->getAttributeAsTexture((s32)i))
			textures.push_back(texture);
	}
	// The textures are replaced only when some Texture entry exists; if every entry is empty, they
	// are cleared.
	if (any)
		setTextures(textures);
}

void CDravelAnimatorAnimateTextures::writePayload(CDravelSerializer* writer)
{
	// The field order is mode, time per frame, material index, loop flag, count, then one
	// reference per texture; readPayload reads them in the same order.
	writer->writeUInt(ChangeMode);
	writer->writeInt(TimePerFrame);
	writer->writeInt(MaterialIndex);
	writer->writeBool(Loop);
	writer->writeUInt(Textures.size());
	for (u32 i = 0; i < Textures.size(); ++i)
		writer->writeTextureReference(Textures[i]);
}

void CDravelAnimatorAnimateTextures::readPayload(CDravelDeserializer* reader)
{
	ChangeMode = reader->readUInt();
	TimePerFrame = reader->readInt();
	MaterialIndex = reader->readInt();
	Loop = reader->readBool();
	const u32 count = reader->readUInt();

	// A count beyond what the record can hold reads only the references that are there.
	clearTextures();
	for (u32 i = 0; i < count; ++i)
	{
		// The room is the smaller of two values: the current record's end minus the position, and
		// the reader's bytes left. Each reference takes at least 4 bytes, so a count of 1000 over
		// 12 bytes reads at most 3.
		long room = reader->getCurrentEnd() - reader->getPos();
		const long left = reader->getBytesLeft();
		if (left < room)
			room = left;
		if (room < SmallestTextureReference)
			break;
		// The reference arrives with the reader's reference or none; keep it as ours.
		video::ITexture* texture = reader->readTextureReference();
		if (texture)
			texture->grab();
		// A null reference is kept as an empty frame.
		Textures.push_back(texture);
	}
}
