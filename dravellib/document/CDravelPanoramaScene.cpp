#include "CDravelPanoramaScene.h"
#include "CDravelDeserializer.h"
#include "CDravelSerializer.h"
#include "CDravelNodeFactory.h"
#include "DravelNodeTypes.h"

using namespace irr;

namespace
{
	const u16 TagNodeTree = 8;
	const u16 TagResolution = 1002;
	const u16 TagSettings = 1005;
	const u16 TagTexture = 1006;
}

CDravelPanoramaScene::CDravelPanoramaScene(scene::ISceneManager* sceneManager)
	: CDravelScene(sceneManager), CubeNode(0), PanoramaTexture(0)
{
}

CDravelPanoramaScene::~CDravelPanoramaScene()
{
	setCubeNode(0);
	setPanoramaTexture(0);
}

void CDravelPanoramaScene::createDefaultContent()
{
	setCubeNode(0);
	if (SceneManager)
		SceneManager->clear();
}

void CDravelPanoramaScene::setPanoramaTexture(video::ITexture* texture)
{
	if (texture == PanoramaTexture)
		return;
	if (texture)
		texture->grab();
	if (PanoramaTexture)
		PanoramaTexture->drop();
	PanoramaTexture = texture;
}

void CDravelPanoramaScene::setCubeNode(scene::ISceneNode* node)
{
	if (node == CubeNode)
		return;
	if (node)
		node->grab();
	if (CubeNode)
		CubeNode->drop();
	CubeNode = node;
}

void CDravelPanoramaScene::findCubeNode()
{
	if (SceneManager)
		setCubeNode(SceneManager->getSceneNodeFromType(DravelNodeType::Mesh));
}

void CDravelPanoramaScene::writePayload(CDravelSerializer* writer)
{
	writeNameRecord(writer);

	writer->beginRecord(TagResolution);
	writer->writeInt(R1);
	writer->writeInt(R2);
	writer->endRecord();

	writer->beginRecord(TagSettings);
	writer->writeInt(S1);
	writer->writeInt(S2);
	writer->writeBool(S3);
	writer->endRecord();

	writer->beginRecord(TagTexture);
	writer->writeTextureReference(PanoramaTexture);
	writer->endRecord();

	writer->beginRecord(TagNodeTree);
	if (SceneManager)
		writer->writeNodeTree(SceneManager->getRootSceneNode());
	writer->endRecord();
}

void CDravelPanoramaScene::readPayload(CDravelDeserializer* reader, bool importOnly)
{
	const long end = reader->getCurrentEnd();
	CDravelScene::readPayload(reader, false);

	while (!reader->isAtEnd() && reader->getPos() < end)
	{
		const u16 tag = reader->readTag();
		switch (tag)
		{
		case TagNodeTree:
			if (SceneManager)
			{
				reader->readNodeTree(SceneManager->getRootSceneNode(), SceneManager);
				findCubeNode();
			}
			else
				reader->skipToRecordEnd();
			break;
		case TagResolution:
			R1 = reader->readInt();
			R2 = reader->readInt();
			break;
		case TagSettings:
			S1 = reader->readInt();
			S2 = reader->readInt();
			S3 = reader->readBool();
			break;
		case TagTexture:
			setPanoramaTexture(reader->readTextureReference());
			break;
		default:
			reader->skipToRecordEnd();
			break;
		}
	}
}
