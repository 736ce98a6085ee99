/*
 * Keeps one static table that pairs each four-letter type code with a creator function and a rule
 * for where a record's position goes. Creation, the capability queries and the engine's factory
 * interface all look codes up in that table. createDravelNode builds the node either at the given
 * position or at the origin, and moves it afterwards when the rule asks for setPosition. The node
 * helpers check getType before a dynamic_cast, so only the matching class is touched. registerWith
 * installs at most one factory per scene manager.
 */
#include "CDravelNodeFactory.h"
#include "CDravel2DOverlayNode.h"
#include "CDravel3DSoundSceneNode.h"
#include "CDravelAnimatedMeshSceneNode.h"
#include "CDravelBillboardSceneNode.h"
#include "CDravelCameraSceneNode.h"
#include "CDravelDummyTransformationSceneNode.h"
#include "CDravelHotspotNode.h"
#include "CDravelLightSceneNode.h"
#include "CDravelMeshSceneNode.h"
#include "CDravelPathSceneNode.h"
#include "CDravelSkyBoxSceneNode.h"
#include "format/CDravelDeserializer.h"
#include "format/DravelNodeTypes.h"
#include "format/IDravelSerializationSupport.h"

#include <cstring>

using namespace irr;

namespace
{
// Every creator shares this signature so the table can hold them all. reader is null when nodes
// come from addSceneNode, so each creator guards it before asking for the editor hook, device or
// sound engine.
typedef scene::ISceneNode* (*NodeCreator)(CDravelDeserializer* reader, scene::ISceneNode* parent,
                                          scene::ISceneManager* sceneManager, s32 id,
                                          const core::vector3df& position);

// One row of the table: the type code that getType reports, the position rule and the creator.
struct SNodeClass
{
	u32 Code;
	CDravelNodeFactory::E_POSITION_USE PositionUse;
	//! Null while the class does not exist.
	NodeCreator Create;
};

scene::ISceneNode* createMesh(CDravelDeserializer* reader, scene::ISceneNode* parent,
                              scene::ISceneManager* sceneManager, s32 id,
                              const core::vector3df& position)
{
	return new CDravelMeshSceneNode(reader ? reader->getEditorHook() : 0, parent, sceneManager, id,
	                                position);
}

// The position is ignored here; the sky box row uses EPU_NEVER, so the node stays at the origin.
scene::ISceneNode* createSkyBox(CDravelDeserializer* reader, scene::ISceneNode* parent,
                                scene::ISceneManager* sceneManager, s32 id, const core::vector3df&)
{
	return new CDravelSkyBoxSceneNode(reader ? reader->getEditorHook() : 0, parent, sceneManager,
	                                  id);
}

scene::ISceneNode* createCamera(CDravelDeserializer* reader, scene::ISceneNode* parent,
                                scene::ISceneManager* sceneManager, s32 id,
                                const core::vector3df& position)
{
	return new CDravelCameraSceneNode(reader ? reader->getEditorHook() : 0, parent, sceneManager,
	                                  id, position, core::vector3df(0.f, 0.f, 100.f));
}

// The path node takes nothing from the reader, so a null reader changes nothing.
scene::ISceneNode* createPath(CDravelDeserializer*, scene::ISceneNode* parent,
                              scene::ISceneManager* sceneManager, s32 id,
                              const core::vector3df& position)
{
	return new CDravelPathSceneNode(parent, sceneManager, id, position);
}

// Timer and logger come from the reader's device, and both are null without one. The row's rule is
// EPU_SET_POSITION, so this receives the origin and createDravelNode moves the node afterwards.
scene::ISceneNode* createAnimatedMesh(CDravelDeserializer* reader, scene::ISceneNode* parent,
                                      scene::ISceneManager* sceneManager, s32 id,
                                      const core::vector3df& position)
{
	IrrlichtDevice* device = reader ? reader->getDevice() : 0;
	return new scene::CDravelAnimatedMeshSceneNode(
	    parent, sceneManager, id, position, core::vector3df(0.f, 0.f, 0.f),
	    core::vector3df(1.f, 1.f, 1.f), 0, device ? device->getTimer() : 0,
	    device ? device->getLogger() : 0);
}

scene::ISceneNode* createLight(CDravelDeserializer* reader, scene::ISceneNode* parent,
                               scene::ISceneManager* sceneManager, s32 id,
                               const core::vector3df& position)
{
	return new CDravelLightSceneNode(reader ? reader->getEditorHook() : 0, parent, sceneManager, id,
	                                 position, video::SColorf(video::SColor(0x80ffffff)), 100.f);
}

scene::ISceneNode* createBillboard(CDravelDeserializer* reader, scene::ISceneNode* parent,
                                   scene::ISceneManager* sceneManager, s32 id,
                                   const core::vector3df& position)
{
	const video::SColor white(0xffffffff);
	return new CDravelBillboardSceneNode(reader ? reader->getEditorHook() : 0, parent, sceneManager,
	                                     id, position, core::dimension2d<f32>(10.f, 10.f), white,
	                                     white);
}

scene::ISceneNode* createDummyTransformation(CDravelDeserializer* reader, scene::ISceneNode* parent,
                                             scene::ISceneManager* sceneManager, s32 id,
                                             const core::vector3df&)
{
	return new CDravelDummyTransformationSceneNode(reader ? reader->getEditorHook() : 0, parent,
	                                               sceneManager, id);
}

scene::ISceneNode* createOverlay(CDravelDeserializer* reader, scene::ISceneNode* parent,
                                 scene::ISceneManager* sceneManager, s32 id,
                                 const core::vector3df& position)
{
	IrrlichtDevice* device = reader ? reader->getDevice() : 0;
	return new CDravel2DOverlayNode(parent, sceneManager, id,
	                                device ? device->getGUIEnvironment() : 0,
	                                device ? device->getCursorControl() : 0, position);
}

// The position is unused; the Sound3D row is EPU_SET_POSITION, so the node is moved after
// construction.
scene::ISceneNode* createSound(CDravelDeserializer* reader, scene::ISceneNode* parent,
                               scene::ISceneManager* sceneManager, s32 id, const core::vector3df&)
{
	return new CDravel3DSoundSceneNode(parent, sceneManager, id,
	                                   reader ? reader->getSoundEngine() : 0);
}

// The collision manager is taken from the scene manager, or null when there is none.
scene::ISceneNode* createHotspot(CDravelDeserializer* reader, scene::ISceneNode* parent,
                                 scene::ISceneManager* sceneManager, s32 id,
                                 const core::vector3df& position)
{
	return new CDravelHotspotNode(reader ? reader->getEditorHook() : 0, parent, sceneManager, id,
	                              sceneManager ? sceneManager->getSceneCollisionManager() : 0,
	                              position);
}

// Row order sets the index order of getCreateableSceneNodeType and the search order of
// addSceneNode by name. A row whose Create is null counts as neither creatable nor listed.
const SNodeClass NodeClasses[] = {
    {DravelNodeType::Mesh, CDravelNodeFactory::EPU_CONSTRUCTOR, createMesh},
    {DravelNodeType::SkyBox, CDravelNodeFactory::EPU_NEVER, createSkyBox},
    {DravelNodeType::AnimatedMesh, CDravelNodeFactory::EPU_SET_POSITION, createAnimatedMesh},
    {DravelNodeType::Camera, CDravelNodeFactory::EPU_CONSTRUCTOR, createCamera},
    {DravelNodeType::Light, CDravelNodeFactory::EPU_CONSTRUCTOR, createLight},
    {DravelNodeType::Billboard, CDravelNodeFactory::EPU_CONSTRUCTOR, createBillboard},
    {DravelNodeType::DummyTransformation, CDravelNodeFactory::EPU_NEVER, createDummyTransformation},
    {DravelNodeType::Path, CDravelNodeFactory::EPU_CONSTRUCTOR, createPath},
    {DravelNodeType::Overlay2D, CDravelNodeFactory::EPU_CONSTRUCTOR, createOverlay},
    {DravelNodeType::Sound3D, CDravelNodeFactory::EPU_SET_POSITION, createSound},
    {DravelNodeType::Hotspot, CDravelNodeFactory::EPU_CONSTRUCTOR, createHotspot},
};

// Linear search in which the first matching row wins; codes outside the table give null.
const SNodeClass* findClass(u32 typeCode)
{
	for (const SNodeClass& entry : NodeClasses)
	{
		if (entry.Code == typeCode)
			return &entry;
	}
	return 0;
}
} // namespace

// Answers from DravelNodeType, not from the table, so a code can be known while canCreate is still
// false.
bool CDravelNodeFactory::isKnownCode(u32 typeCode)
{
	return DravelNodeType::isKnownCode(typeCode);
}

bool CDravelNodeFactory::canCreate(u32 typeCode)
{
	const SNodeClass* entry = findClass(typeCode);
	return entry && entry->Create;
}

// Codes outside the table report EPU_NEVER.
CDravelNodeFactory::E_POSITION_USE CDravelNodeFactory::getPositionUse(u32 typeCode)
{
	const SNodeClass* entry = findClass(typeCode);
	return entry ? entry->PositionUse : EPU_NEVER;
}

scene::ISceneNode* CDravelNodeFactory::createDravelNode(u32 typeCode, CDravelDeserializer* reader,
                                                        scene::ISceneNode* parent,
                                                        scene::ISceneManager* sceneManager, s32 id,
                                                        const core::vector3df& position)
{
	const SNodeClass* entry = findClass(typeCode);
	if (!entry || !entry->Create)
		return 0;
	// Worked example with position (5,0,2): a Mesh row passes (5,0,2) to the creator; an
	// AnimatedMesh row passes the origin and then calls setPosition(5,0,2); a SkyBox row passes
	// the origin and never moves the node.
	const core::vector3df origin(0.f, 0.f, 0.f);
	const bool positionToConstructor = entry->PositionUse == EPU_CONSTRUCTOR;
	scene::ISceneNode* node =
	    entry->Create(reader, parent, sceneManager, id, positionToConstructor ? position : origin);
	if (node && entry->PositionUse == EPU_SET_POSITION)
		node->setPosition(position);
	return node;
}

IDravelSerializationSupport* CDravelNodeFactory::getSerialization(scene::ISceneNode* node)
{
	return DravelNodeType::getPayload(node);
}

CDravelMetaDataContainer* CDravelNodeFactory::getMetaData(scene::ISceneNode* node)
{
	// Only mesh nodes read metadata; the sky box derives from the mesh node but keeps
	// its container empty.
	if (!node || node->getType() != DravelNodeType::Mesh)
		return 0;
	// The cast confirms the class after the cheap type check, so a node of another class that
	// reports the Mesh code yields null.
	CDravelMeshSceneNode* mesh = dynamic_cast<CDravelMeshSceneNode*>(node);
	return mesh ? mesh->getMetaDataContainer() : 0;
}

bool CDravelNodeFactory::isActiveCamera(scene::ISceneNode* node)
{
	if (!node || node->getType() != DravelNodeType::Camera)
		return false;
	CDravelCameraSceneNode* camera = dynamic_cast<CDravelCameraSceneNode*>(node);
	return camera && camera->isActive();
}

scene::IMesh* CDravelNodeFactory::getCollisionMesh(scene::ISceneNode* node)
{
	if (!node || node->getType() != DravelNodeType::Mesh)
		return 0;
	CDravelMeshSceneNode* mesh = dynamic_cast<CDravelMeshSceneNode*>(node);
	// Null also when the mesh node is not marked for collision.
	return mesh && mesh->getCollision() ? mesh->getMesh() : 0;
}

scene::ISceneNode* CDravelNodeFactory::addSceneNode(scene::ESCENE_NODE_TYPE type,
                                                    scene::ISceneNode* parent)
{
	if (!parent)
		return 0;
	// The node is built with no reader and id -1, so it has no editor hook, device or sound
	// engine.
	scene::ISceneNode* node = createDravelNode(type, 0, parent, parent->getSceneManager(), -1,
	                                           core::vector3df(0.f, 0.f, 0.f));
	// The parent already holds a reference, so dropping the creator's reference leaves the parent
	// as the only owner. The returned pointer stays valid while the parent keeps the node.
	if (node)
		node->drop();
	return node;
}

scene::ISceneNode* CDravelNodeFactory::addSceneNode(const c8* typeName, scene::ISceneNode* parent)
{
	if (!typeName)
		return 0;
	for (const SNodeClass& entry : NodeClasses)
	{
		// Compares against the text of each row code's name, so only codes present in the table
		// can be created by name.
		if (strcmp(DravelNodeType::toName(entry.Code).text, typeName) == 0)
			return addSceneNode((scene::ESCENE_NODE_TYPE)entry.Code, parent);
	}
	return 0;
}

u32 CDravelNodeFactory::getCreatableSceneNodeTypeCount() const
{
	u32 count = 0;
	// Counts only rows with a creator, which matches the indexes getCreateableSceneNodeType
	// accepts.
	for (const SNodeClass& entry : NodeClasses)
		count += entry.Create ? 1 : 0;
	return count;
}

scene::ESCENE_NODE_TYPE CDravelNodeFactory::getCreateableSceneNodeType(u32 idx) const
{
	for (const SNodeClass& entry : NodeClasses)
	{
		if (!entry.Create)
			continue;
		// idx counts creatable rows only. While every row has a creator, idx 2 gives the
		// AnimatedMesh code; an idx past the last row gives ESNT_UNKNOWN.
		if (idx == 0)
			return (scene::ESCENE_NODE_TYPE)entry.Code;
		--idx;
	}
	return scene::ESNT_UNKNOWN;
}

const c8* CDravelNodeFactory::getCreateableSceneNodeTypeName(u32 idx) const
{
	// Turns the index into a type code first, then looks the name up by code.
	return getCreateableSceneNodeTypeName(getCreateableSceneNodeType(idx));
}

const c8* CDravelNodeFactory::getCreateableSceneNodeTypeName(scene::ESCENE_NODE_TYPE type) const
{
	// The engine's factory interface hands out names that outlive the call.
	static const char* const Names[] = {"dmsh", "dsky", "danm", "dcam", "dlgh", "dbll",
	                                    "ddyt", "dpth", "d2do", "d3ds", "hspt"};
	for (const char* name : Names)
	{
		// Builds the code from the name's four letters and compares it with type; null when no
		// name matches.
		if (DravelNodeType::make(name[0], name[1], name[2], name[3]) == type)
			return name;
	}
	return 0;
}

void CDravelNodeFactory::registerWith(scene::ISceneManager* sceneManager)
{
	// The find check keeps a second factory from being registered with the same manager.
	if (!sceneManager || IDravelSceneNodeFactory::find(sceneManager))
		return;
	CDravelNodeFactory* factory = new CDravelNodeFactory();
	sceneManager->registerSceneNodeFactory(factory);
	// Releases the creator's reference once the scene manager holds the factory.
	factory->drop();
}
