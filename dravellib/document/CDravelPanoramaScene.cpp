/*
 * Builds and stores a panorama scene: a cube of six quads around the origin that face inward, a
 * texture, the base scene's name record and a few stored values. createDefaultContent makes a
 * fresh cube. readPayload restores the values, the texture and the node tree, then searches the
 * tree again for the cube node and the hotspots. The cube node and the texture each hold one
 * reference, taken in their setters and released in the destructor.
 */
#include "CDravelPanoramaScene.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelNodeFactory.h"

using namespace irr;

namespace
{
using namespace DravelFormat;

//! Half the edge length of a new panorama cube.
const f32 CubeHalfSize = 50.f;

//! One face of the cube as seen from its centre: the direction to the face and the
//! face's up direction. Its right direction is up x forward.
struct SFace
{
	core::vector3df Forward;
	core::vector3df Up;
};

//! Front, left, back, right, top, bottom.
const SFace CubeFaces[6] = {
    {core::vector3df(0, 0, 1), core::vector3df(0, 1, 0)},
    {core::vector3df(-1, 0, 0), core::vector3df(0, 1, 0)},
    {core::vector3df(0, 0, -1), core::vector3df(0, 1, 0)},
    {core::vector3df(1, 0, 0), core::vector3df(0, 1, 0)},
    {core::vector3df(0, 1, 0), core::vector3df(0, 0, -1)},
    {core::vector3df(0, -1, 0), core::vector3df(0, 0, 1)},
};

//! A quad facing the cube's centre, wound so that it is front-facing from inside.
scene::SMeshBuffer* createFace(const SFace& face)
{
	// For the front face, (0,1,0) x (0,0,1) gives right = (1,0,0), so the first corner is
	// (-1,-1,1), which is scaled to (-50,-50,50).
	const core::vector3df right = face.Up.crossProduct(face.Forward);
	const core::vector3df corners[4] = {
	    face.Forward - right - face.Up,
	    face.Forward - right + face.Up,
	    face.Forward + right + face.Up,
	    face.Forward + right - face.Up,
	};
	// Texture coordinates run from (0,1) at the first corner, which is bottom left as seen from
	// inside, over the top to (1,1), so each face shows the whole texture upright.
	const core::vector2df uv[4] = {{0.f, 1.f}, {0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}};
	const video::SColor white(255, 255, 255, 255);

	scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
	for (u32 i = 0; i < 4; ++i)
	{
		const core::vector3df position = corners[i] * CubeHalfSize;
		buffer->Vertices.push_back(video::S3DVertex(position, -face.Forward, white, uv[i]));
		// The box is reset to the first corner, so it holds only this face's corners.
		if (i == 0)
			buffer->BoundingBox.reset(position);
		else
			buffer->BoundingBox.addInternalPoint(position);
	}
	const u16 indices[6] = {0, 1, 2, 0, 2, 3};
	for (u16 index : indices)
		buffer->Indices.push_back(index);
	return buffer;
}
} // namespace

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
	// The old cube's reference is released before the scene manager's clear removes its nodes.
	setCubeNode(0);
	if (!SceneManager)
		return;
	SceneManager->clear();

	CDravelMeshSceneNode* cube =
	    new CDravelMeshSceneNode(0, SceneManager->getRootSceneNode(), SceneManager, -1);
	cube->setOwnedEmptyMesh(true);
	// Faces are added only when the node's mesh is a plain SMesh; otherwise the cube stays empty.
	if (scene::SMesh* mesh = dynamic_cast<scene::SMesh*>(cube->getMesh()))
	{
		for (const SFace& face : CubeFaces)
		{
			scene::SMeshBuffer* buffer = createFace(face);
			mesh->addMeshBuffer(buffer);
			buffer->drop();
		}
		mesh->recalculateBoundingBox();
	}
	setCubeNode(cube);
	// The parent and CubeNode keep the node alive; this drops the reference taken by new.
	cube->drop();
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
	// The first mesh node found becomes the cube; when there is none, the cube is set to null and
	// the previous one is released.
	if (SceneManager)
		setCubeNode(SceneManager->getSceneNodeFromType(DravelNodeType::Mesh));
}

void CDravelPanoramaScene::findHotspots()
{
	// The search finds every hotspot of the tree, also those a second tree record
	// would add beside the first.
	Hotspots.clear();
	if (!SceneManager)
		return;
	core::array<scene::ISceneNode*> found;
	SceneManager->getSceneNodesFromType(DravelNodeType::Hotspot, found);
	for (u32 i = 0; i < found.size(); ++i)
	{
		if (CDravelHotspotNode* hotspot = dynamic_cast<CDravelHotspotNode*>(found[i]))
			Hotspots.push_back(CRef<CDravelHotspotNode>(hotspot));
	}
}

void CDravelPanoramaScene::writePayload(CDravelSerializer* writer)
{
	writeNameRecord(writer);

	writer->beginRecord(EDRT_PANORAMA_RESOLUTION);
	writer->writeInt(R1);
	writer->writeInt(R2);
	writer->endRecord();

	writer->beginRecord(EDRT_PANORAMA_SETTINGS);
	writer->writeInt(S1);
	writer->writeInt(S2);
	writer->writeBool(S3);
	writer->endRecord();

	writer->beginRecord(EDRT_PANORAMA_TEXTURE);
	writer->writeTextureReference(PanoramaTexture);
	writer->endRecord();

	// The node tree goes last; without a scene manager, an empty tree record is still written.
	writer->beginRecord(EDRT_NODE_TREE);
	if (SceneManager)
		writer->writeNodeTree(SceneManager->getRootSceneNode());
	writer->endRecord();
}

void CDravelPanoramaScene::readPayload(CDravelDeserializer* reader, bool importOnly)
{
	// The scene record's end is taken before the base reads the name record, so the loop stays
	// within this scene's bytes.
	const long end = reader->getCurrentEnd();
	CDravelScene::readPayload(reader, false);

	// Sub-records may come in any order; each known tag is read field by field, and any other tag
	// is skipped by its size.
	while (!reader->isAtEnd() && reader->getPos() < end)
	{
		const u16 tag = reader->readTag();
		switch (tag)
		{
		case EDRT_NODE_TREE:
			if (SceneManager)
			{
				reader->readNodeTree(SceneManager->getRootSceneNode(), SceneManager);
				// The cube and hotspot lists are rebuilt after each tree record, so they match the
				// nodes now in the scene manager.
				findCubeNode();
				findHotspots();
			}
			else
				reader->skipToRecordEnd();
			break;
		case EDRT_PANORAMA_RESOLUTION:
			R1 = reader->readInt();
			R2 = reader->readInt();
			break;
		case EDRT_PANORAMA_SETTINGS:
			S1 = reader->readInt();
			S2 = reader->readInt();
			S3 = reader->readBool();
			break;
		case EDRT_PANORAMA_TEXTURE:
			setPanoramaTexture(reader->readTextureReference());
			break;
		default:
			reader->skipToRecordEnd();
			break;
		}
	}
}
