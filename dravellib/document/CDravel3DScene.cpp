/*
 * Saves and loads a 3D scene as a sequence of records: the name, the default view, the parameters
 * and the scene manager's node tree. Loading reads sub-records until the scene record ends and
 * skips unknown tags. An import takes only the node tree and keeps this scene's view and
 * parameters.
 */
#include "CDravel3DScene.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"

using namespace irr;

namespace
{
using namespace DravelFormat;
}

CDravel3DScene::CDravel3DScene(scene::ISceneManager* sceneManager)
    : CDravelScene(sceneManager), ViewPosition(0.f, 0.f, 0.f), ViewTarget(0.f, 0.f, 0.f)
{
}

void CDravel3DScene::createDefaultContent()
{
	// The default content is an empty scene manager.
	if (SceneManager)
		SceneManager->clear();
}

void CDravel3DScene::writePayload(CDravelSerializer* writer)
{
	writeNameRecord(writer);

	writer->beginRecord(EDRT_DEFAULT_VIEW);
	writer->writeVector3(ViewPosition);
	writer->writeVector3(ViewTarget);
	writer->endRecord();

	// readParameters reads these fields back in the same order, so both must change together.
	writer->beginRecord(EDRT_SCENE_PARAMETERS);
	writer->writeInt(Parameters.P1);
	writer->writeInt(Parameters.P2);
	writer->writeInt(Parameters.P3);
	writer->writeFloat(Parameters.P4);
	writer->writeInt(Parameters.P5);
	writer->writeBool(Parameters.Q1);
	writer->writeBool(Parameters.Q2);
	writer->endRecord();

	writer->beginRecord(EDRT_NODE_TREE);
	if (SceneManager)
		writer->writeNodeTree(SceneManager->getRootSceneNode());
	writer->endRecord();
}

void CDravel3DScene::readPayload(CDravelDeserializer* reader, bool importOnly)
{
	// The scene record's end is taken before the base class reads the name record.
	const long end = reader->getCurrentEnd();
	// The base always reads with importOnly false, so the name record is read even on import.
	CDravelScene::readPayload(reader, false);

	while (!reader->isAtEnd() && reader->getPos() < end)
	{
		const u16 tag = reader->readTag();
		if (tag == EDRT_NODE_TREE)
		{
			if (SceneManager)
				reader->readNodeTree(SceneManager->getRootSceneNode(), SceneManager);
			else
				reader->skipToRecordEnd();
		}
		else if (tag == EDRT_SCENE_PARAMETERS && !importOnly)
			readParameters(reader);
		else if (tag == EDRT_DEFAULT_VIEW && !importOnly)
		{
			ViewPosition = reader->readVector3();
			ViewTarget = reader->readVector3();
		}
		else
			reader->skipToRecordEnd();
	}
}

void CDravel3DScene::readParameters(CDravelDeserializer* reader)
{
	Parameters.P1 = reader->readInt();
	Parameters.P2 = reader->readInt();
	Parameters.P3 = reader->readInt();
	Parameters.P4 = reader->readFloat();
	Parameters.P5 = reader->readInt();
	Parameters.Q1 = reader->readBool();
	Parameters.Q2 = reader->readBool();
}
