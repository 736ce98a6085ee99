/*
 * Builds, runs, copies and stores the action that changes a node's texture. execute finds the
 * target: a node of the 2D overlay type gets the texture as its image, and any other node gets it
 * on layer 0 of its materials. Copies, attribute reads and payload reads all set the texture
 * through setTexture. The payload wraps the target and texture reference between two uints that
 * are written as 0 and skipped on read.
 */
#include "CTNActionChangeSceneNodeTexture.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravel2DOverlayNode.h"

using namespace irr;

ITNAction* CTNActionChangeSceneNodeTexture::create(sound::ISoundEngine* /*soundEngine*/,
                                                   IrrlichtDevice* /*device*/)
{
	return new CTNActionChangeSceneNodeTexture();
}

CTNActionChangeSceneNodeTexture::CTNActionChangeSceneNodeTexture() = default;

ITNAction* CTNActionChangeSceneNodeTexture::clone() const
{
	CTNActionChangeSceneNodeTexture* copy = new CTNActionChangeSceneNodeTexture();
	copy->Target = Target;
	// The texture goes through setTexture, so the copy keeps the same texture in its own CRef.
	copy->setTexture(getTexture());
	return copy;
}

void CTNActionChangeSceneNodeTexture::execute(scene::ISceneNode* currentNode,
                                              scene::ISceneManager* sceneManager)
{
	if (!currentNode || !sceneManager)
		return;
	scene::ISceneNode* target = Target.find(currentNode, sceneManager);
	if (!target)
		return;
	// The type check comes before the cast. If the cast fails, the node is still left alone rather
	// than having its material changed.
	if (target->getType() == DravelNodeType::Overlay2D)
	{
		CDravel2DOverlayNode* overlay = dynamic_cast<CDravel2DOverlayNode*>(target);
		if (overlay)
			overlay->setImage(Texture.get());
		return;
	}
	// Layer 0 of every material; the other layers stay.
	target->setMaterialTexture(0, Texture.get());
}

void CTNActionChangeSceneNodeTexture::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	Target.serializeAttribute(out, "Change which SceneNode");
	out->addTexture("Texture", Texture.get());
}

void CTNActionChangeSceneNodeTexture::deserializeAttributes(
    io::IAttributes* in, io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	Target.deserializeAttribute(in, "Change which SceneNode");
	// A missing attribute keeps the current texture.
	if (in->existsAttribute("Texture"))
		setTexture(in->getAttributeAsTexture("Texture"));
}

void CTNActionChangeSceneNodeTexture::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	writer->writeUInt(0);
	writer->writeInt(Target.NodeId);
	writer->writeBool(Target.UseCurrentNode);
	writer->writeTextureReference(Texture.get());
	writer->writeUInt(0);
}

void CTNActionChangeSceneNodeTexture::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	// These fields mirror writePayload: a skipped uint, the target, the texture reference and
	// another skipped uint.
	reader->readUInt();
	Target.NodeId = reader->readInt();
	Target.UseCurrentNode = reader->readBool();
	setTexture(reader->readTextureReference());
	reader->readUInt();
}
