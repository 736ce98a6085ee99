/*
 * Implements the active camera action. execute looks up the node with Camera's id from the scene
 * root, checks that it is a camera, and hands it to the control interface reached through the
 * stagehand services. The selection is edited as the attribute "New active Camera". The payload
 * stores only the node id and a trailing zero.
 */
#include "CTNActionSetActiveCamera.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"
#include "services/ITNControlInterface.h"
#include "services/StagehandServices.h"

using namespace irr;

ITNAction* CTNActionSetActiveCamera::create(sound::ISoundEngine* /*soundEngine*/,
                                            IrrlichtDevice* /*device*/)
{
	return new CTNActionSetActiveCamera();
}

CTNActionSetActiveCamera::CTNActionSetActiveCamera() : Camera(false) {}

ITNAction* CTNActionSetActiveCamera::clone() const
{
	CTNActionSetActiveCamera* copy = new CTNActionSetActiveCamera();
	copy->Camera = Camera;
	return copy;
}

void CTNActionSetActiveCamera::execute(scene::ISceneNode* currentNode,
                                       scene::ISceneManager* sceneManager)
{
	// Id -1 means no camera is chosen, and a current node is required even though the lookup does
	// not use it.
	if (!currentNode || !sceneManager || Camera.NodeId == -1)
		return;
	// The lookup uses only the id and searches from the root, so the selection's current-node flag
	// plays no part here.
	scene::ISceneNode* node =
	    sceneManager->getSceneNodeFromId(Camera.NodeId, sceneManager->getRootSceneNode());
	// The node is accepted as the document's own camera type or the engine's camera type, and the
	// static_cast below relies on this check.
	if (!node ||
	    (node->getType() != DravelNodeType::Camera && node->getType() != scene::ESNT_CAMERA))
		return;
	stagehand::StagehandServices* services = stagehand::getStagehandServices();
	// With no services or no control interface, the active camera stays as it is.
	ITNControlInterface* control = services ? services->getControlInterface() : 0;
	if (control)
		control->setActiveCamera(static_cast<scene::ICameraSceneNode*>(node));
}

void CTNActionSetActiveCamera::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
	Camera.serializeAttribute(out, "New active Camera");
}

void CTNActionSetActiveCamera::deserializeAttributes(io::IAttributes* in,
                                                     io::SAttributeReadWriteOptions* /*options*/)
{
	Camera.deserializeAttribute(in, "New active Camera");
}

void CTNActionSetActiveCamera::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// The current-node flag is not stored; readPayload restores only the id and discards the zero.
	writer->writeInt(Camera.NodeId);
	writer->writeUInt(0);
}

void CTNActionSetActiveCamera::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Camera.NodeId = reader->readInt();
	reader->readUInt();
}
