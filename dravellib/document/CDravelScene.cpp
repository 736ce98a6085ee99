/*
 * Wraps one scene manager as a document scene. The constructor grabs the manager and registers the
 * node factory with it. readPayload and writeNameRecord carry the scene's name and background
 * colour, and the other methods search the manager's nodes by type code for the active camera and
 * for collision meshes. Each method that uses the manager checks it for null first, except
 * createMeshSelector, which is called here only from createCollisionSelector after that check.
 */
#include "CDravelScene.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelNodeFactory.h"

using namespace irr;

namespace
{
using namespace DravelFormat;

//! Below this many polygons a flat triangle list answers collision queries faster
//! than an octree.
const s32 MaxPolygonsForPlainSelector = 64;
const s32 MinimalPolygonsPerOctreeNode = 32;
} // namespace

CDravelScene::CDravelScene(scene::ISceneManager* sceneManager) : SceneManager(sceneManager)
{
	if (SceneManager)
		SceneManager->grab();
	// A scene reads its node tree through the node factory of its scene manager.
	CDravelNodeFactory::registerWith(SceneManager);
}

CDravelScene::~CDravelScene()
{
	if (SceneManager)
		SceneManager->drop();
}

void CDravelScene::createDefaultContent()
{
	if (SceneManager)
		SceneManager->clear();
}

void CDravelScene::writePayload(CDravelSerializer* writer)
{
	writeNameRecord(writer);
}

void CDravelScene::readPayload(CDravelDeserializer* reader, bool importOnly)
{
	// When the first tag is not the name record, it is pushed back, so a derived reader's loop
	// sees it as its own first sub-record.
	if (reader->readTag() != EDRT_SCENE_NAME)
	{
		reader->pushBackTag();
		return;
	}
	// The name record is read field by field: its size is not consulted.
	core::stringc name;
	reader->readString(name);
	const video::SColor background = reader->readColor();
	// With importOnly, the fields are still consumed, which moves the reader past the record, but
	// the scene's name and colour stay as they were.
	if (importOnly)
		return;
	Name = name;
	setBackgroundColor(background);
}

void CDravelScene::writeNameRecord(CDravelSerializer* writer)
{
	writer->beginRecord(EDRT_SCENE_NAME);
	writer->writeString(Name);
	writer->writeColor(getBackgroundColor());
	writer->endRecord();
}

video::SColor CDravelScene::getBackgroundColor() const
{
	return SceneManager ? SceneManager->getShadowColor() : video::SColor(0);
}

void CDravelScene::setBackgroundColor(video::SColor color)
{
	if (SceneManager)
		SceneManager->setShadowColor(color);
}

scene::ICameraSceneNode* CDravelScene::findActiveCamera() const
{
	if (!SceneManager)
		return 0;
	core::array<scene::ISceneNode*> cameras;
	SceneManager->getSceneNodesFromType(DravelNodeType::Camera, cameras);
	for (u32 i = 0; i < cameras.size(); ++i)
	{
		// The cast rests on the search by the camera type code; the first marked camera in search
		// order wins.
		if (CDravelNodeFactory::isActiveCamera(cameras[i]))
			return static_cast<scene::ICameraSceneNode*>(cameras[i]);
	}
	return 0;
}

scene::IMetaTriangleSelector* CDravelScene::createCollisionSelector(bool assignToNodes)
{
	if (!SceneManager)
		return 0;
	scene::IMetaTriangleSelector* world = SceneManager->createMetaTriangleSelector();
	core::array<scene::ISceneNode*> meshNodes;
	SceneManager->getSceneNodesFromType(DravelNodeType::Mesh, meshNodes);
	for (u32 i = 0; i < meshNodes.size(); ++i)
	{
		scene::ISceneNode* node = meshNodes[i];
		scene::IMesh* mesh = CDravelNodeFactory::getCollisionMesh(node);
		if (!mesh)
			continue;
		scene::ITriangleSelector* selector = createMeshSelector(mesh, node);
		if (!selector)
			continue;
		world->addTriangleSelector(selector);
		// A node that already has a selector keeps it, and the new selector still joins the world.
		if (assignToNodes && !node->getTriangleSelector())
			node->setTriangleSelector(selector);
		// The world, and the node when one was assigned, hold their own references, so the
		// creation reference is dropped.
		selector->drop();
	}
	return world;
}

scene::ITriangleSelector* CDravelScene::createMeshSelector(scene::IMesh* mesh,
                                                           scene::ISceneNode* node) const
{
	const s32 polygons = SceneManager->getMeshManipulator()->getPolyCount(mesh);
	// A mesh of 64 polygons gets a plain selector; one of 65 gets an octree with at least 32
	// polygons per node.
	if (polygons <= MaxPolygonsForPlainSelector)
		return SceneManager->createTriangleSelector(mesh, node);
	return SceneManager->createOctreeTriangleSelector(mesh, node, MinimalPolygonsPerOctreeNode);
}
