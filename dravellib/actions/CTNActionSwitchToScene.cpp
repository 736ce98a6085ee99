/*
 * Implements the scene-switch action. execute asks the stagehand services for the control
 * interface and hands it the stored scene name. The editor attribute lists the document's scene
 * names to pick from, and the payload stores the name followed by one unsigned word. Each step
 * does nothing when a service, node or stream is missing.
 */
#include "CTNActionSwitchToScene.h"
#include "document/CDravelDocument.h"
#include "document/CDravelScene.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "services/ITNControlInterface.h"
#include "services/StagehandServices.h"

using namespace irr;

ITNAction* CTNActionSwitchToScene::create(sound::ISoundEngine* /*soundEngine*/,
                                          IrrlichtDevice* /*device*/)
{
	return new CTNActionSwitchToScene();
}

ITNAction* CTNActionSwitchToScene::clone() const
{
	CTNActionSwitchToScene* copy = new CTNActionSwitchToScene();
	copy->SceneName = SceneName;
	return copy;
}

void CTNActionSwitchToScene::execute(scene::ISceneNode* currentNode,
                                     scene::ISceneManager* sceneManager)
{
	if (!currentNode || !sceneManager)
		return;
	stagehand::StagehandServices* services = stagehand::getStagehandServices();
	ITNControlInterface* control = services ? services->getControlInterface() : 0;
	if (control)
		control->switchToScene(SceneName.c_str());
}

void CTNActionSwitchToScene::serializeAttributes(io::IAttributes* out,
                                                 io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	stagehand::StagehandServices* services = stagehand::getStagehandServices();
	CDravelDocument* document = services ? services->getDocument() : 0;
	if (!document)
	{
		out->addString("Scene", SceneName.c_str());
		return;
	}
	// The list holds pointers to the scenes' own names, not copies, and skips indices for which
	// the document returns no scene.
	core::array<const c8*> names;
	for (u32 i = 0; i < document->getSceneCount(); ++i)
	{
		if (CDravelScene* scene = document->getScene((s32)i))
			names.push_back(scene->getName().c_str());
	}
	// addEnum takes a null-terminated list of literals, so this null marks its end.
	names.push_back(0);
	out->addEnum("Scene", SceneName.c_str(), names.const_pointer());
}

void CTNActionSwitchToScene::deserializeAttributes(io::IAttributes* in,
                                                   io::SAttributeReadWriteOptions* /*options*/)
{
	if (in && in->existsAttribute("Scene"))
		SceneName = in->getAttributeAsString("Scene");
}

void CTNActionSwitchToScene::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	writer->writeString(SceneName);
	// A zero word follows the name; readPayload reads it back and discards it, so both sides must
	// keep it to stay in step.
	writer->writeUInt(0);
}

void CTNActionSwitchToScene::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	reader->readString(SceneName);
	reader->readUInt();
}
