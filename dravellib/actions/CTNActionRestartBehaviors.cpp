/*
 * Implements the behaviour restart action. execute resolves Target, snapshots the node's animators
 * and calls restart on each one that implements ITNRestartable. The node selection is exchanged as
 * the attribute "Change which SceneNode". The payload holds the node id, the current-node flag and
 * a trailing zero.
 */
#include "CTNActionRestartBehaviors.h"
#include "engine/CRef.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "services/ITNRestartable.h"

#include <vector>

using namespace irr;

ITNAction* CTNActionRestartBehaviors::create(sound::ISoundEngine* /*soundEngine*/,
                                             IrrlichtDevice* /*device*/)
{
	return new CTNActionRestartBehaviors();
}

ITNAction* CTNActionRestartBehaviors::clone() const
{
	CTNActionRestartBehaviors* copy = new CTNActionRestartBehaviors();
	copy->Target = Target;
	return copy;
}

void CTNActionRestartBehaviors::execute(scene::ISceneNode* currentNode,
                                        scene::ISceneManager* sceneManager)
{
	// Target.find needs both of these; without them, or without a resolved node, nothing restarts.
	if (!currentNode || !sceneManager)
		return;
	scene::ISceneNode* node = Target.find(currentNode, sceneManager);
	if (!node)
		return;
	// Walk a held copy: a behaviour is free to change the node's list while it restarts.
	std::vector<CRef<scene::ISceneNodeAnimator>> behaviours;
	for (scene::ISceneNodeAnimator* animator : node->getAnimators())
		behaviours.emplace_back(animator);
	for (const CRef<scene::ISceneNodeAnimator>& behaviour : behaviours)
	{
		// Animators that do not implement ITNRestartable fail the cast and are skipped; the rest
		// restart in the snapshot's order.
		if (ITNRestartable* restartable = dynamic_cast<ITNRestartable*>(behaviour.get()))
			restartable->restart();
	}
}

void CTNActionRestartBehaviors::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
	Target.serializeAttribute(out, "Change which SceneNode");
}

void CTNActionRestartBehaviors::deserializeAttributes(io::IAttributes* in,
                                                      io::SAttributeReadWriteOptions* /*options*/)
{
	Target.deserializeAttribute(in, "Change which SceneNode");
}

void CTNActionRestartBehaviors::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// The order is node id, current-node flag, then a zero; readPayload reads the same order and
	// discards the zero.
	writer->writeInt(Target.NodeId);
	writer->writeBool(Target.UseCurrentNode);
	writer->writeUInt(0);
}

void CTNActionRestartBehaviors::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Target.NodeId = reader->readInt();
	Target.UseCurrentNode = reader->readBool();
	reader->readUInt();
}
