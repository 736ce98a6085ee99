/*
 * Maps stored node type codes to scene node constructors through one table. Each entry pairs a
 * code with how the stored position is applied and with a creator, which is null for a code that
 * is known but not built. Every query finds its entry by a linear search of that table. createNode
 * builds and places the node. The other helpers reach the serialization, metadata, camera and
 * collision views of a node by checking getType before a dynamic_cast.
 */
#include "CDravelNodeFactory.h"
#include "CDravelDeserializer.h"
#include "IDravelSerializationSupport.h"
#include "DravelNodeTypes.h"
#include "CDravelMeshSceneNode.h"
#include "CDravelSkyBoxSceneNode.h"
#include "CDravelCameraSceneNode.h"

using namespace irr;

namespace
{
	// The position passed in is already chosen by createNode: the stored one or the origin.
	typedef scene::ISceneNode* (*NodeCreator)(CDravelDeserializer* reader, scene::ISceneNode* parent,
		scene::ISceneManager* sceneManager, s32 id, const core::vector3df& position);

	struct SNodeClass
	{
		u32 Code;
		CDravelNodeFactory::E_POSITION_USE PositionUse;
		//! Null while the class does not exist.
		NodeCreator Create;
	};

	scene::ISceneNode* createMesh(CDravelDeserializer* reader, scene::ISceneNode* parent,
		scene::ISceneManager* sceneManager, s32 id, const core::vector3df& position)
	{
		return new CDravelMeshSceneNode(reader->getEditorHook(), parent, sceneManager, id, position);
	}

	scene::ISceneNode* createSkyBox(CDravelDeserializer* reader, scene::ISceneNode* parent,
		scene::ISceneManager* sceneManager, s32 id, const core::vector3df&)
	{
		// Takes no position; its EPU_NEVER entry also makes createNode pass the origin.
		return new CDravelSkyBoxSceneNode(reader->getEditorHook(), parent, sceneManager, id);
	}

	scene::ISceneNode* createCamera(CDravelDeserializer* reader, scene::ISceneNode* parent,
		scene::ISceneManager* sceneManager, s32 id, const core::vector3df& position)
	{
		return new CDravelCameraSceneNode(reader->getEditorHook(), parent, sceneManager, id, position,
			core::vector3df(0.f, 0.f, 100.f));
	}

	// findClass returns the first entry with a matching code. An entry with a null creator is
	// known but not created: createNode returns null, and readNodeRecord then skips the payload,
	// or reads the ambient light for the root.
	const SNodeClass NodeClasses[] =
	{
		{ DravelNodeType::Mesh, CDravelNodeFactory::EPU_CONSTRUCTOR, createMesh },
		{ DravelNodeType::SkyBox, CDravelNodeFactory::EPU_NEVER, createSkyBox },
		{ DravelNodeType::AnimatedMesh, CDravelNodeFactory::EPU_SET_POSITION, 0 },
		{ DravelNodeType::Camera, CDravelNodeFactory::EPU_CONSTRUCTOR, createCamera },
		{ DravelNodeType::Light, CDravelNodeFactory::EPU_CONSTRUCTOR, 0 },
		{ DravelNodeType::Billboard, CDravelNodeFactory::EPU_CONSTRUCTOR, 0 },
		{ DravelNodeType::DummyTransformation, CDravelNodeFactory::EPU_NEVER, 0 },
		{ DravelNodeType::Path, CDravelNodeFactory::EPU_CONSTRUCTOR, 0 },
		{ DravelNodeType::Overlay2D, CDravelNodeFactory::EPU_CONSTRUCTOR, 0 },
		{ DravelNodeType::Sound3D, CDravelNodeFactory::EPU_SET_POSITION, 0 },
		{ DravelNodeType::Hotspot, CDravelNodeFactory::EPU_CONSTRUCTOR, 0 },
	};

	// Searches all 11 entries in order; an unknown code gives null.
	const SNodeClass* findClass(u32 typeCode)
	{
		for (const SNodeClass& entry : NodeClasses)
		{
			if (entry.Code == typeCode)
				return &entry;
		}
		return 0;
	}
}

bool CDravelNodeFactory::isKnownCode(u32 typeCode)
{
	return findClass(typeCode) != 0;
}

bool CDravelNodeFactory::canCreate(u32 typeCode)
{
	const SNodeClass* entry = findClass(typeCode);
	return entry && entry->Create;
}

CDravelNodeFactory::E_POSITION_USE CDravelNodeFactory::getPositionUse(u32 typeCode)
{
	const SNodeClass* entry = findClass(typeCode);
	// Unknown codes report EPU_NEVER.
	return entry ? entry->PositionUse : EPU_NEVER;
}

scene::ISceneNode* CDravelNodeFactory::createNode(u32 typeCode, CDravelDeserializer* reader,
	scene::ISceneNode* parent, scene::ISceneManager* sceneManager, s32 id, const core::vector3df& position)
{
	const SNodeClass* entry = findClass(typeCode);
	if (!entry || !entry->Create)
		return 0;
	// Example: an EPU_SET_POSITION entry gets the origin from its creator and the stored position
	// from setPosition afterwards. EPU_CONSTRUCTOR passes the stored position in. EPU_NEVER leaves
	// the node at the origin.
	const core::vector3df origin(0.f, 0.f, 0.f);
	const bool positionToConstructor = entry->PositionUse == EPU_CONSTRUCTOR;
	scene::ISceneNode* node = entry->Create(reader, parent, sceneManager, id,
		positionToConstructor ? position : origin);
	if (node && entry->PositionUse == EPU_SET_POSITION)
		node->setPosition(position);
	return node;
}

IDravelSerializationSupport* CDravelNodeFactory::getSerialization(scene::ISceneNode* node)
{
	// The known-code test comes first, so a node whose getType is not in the table gets null even
	// if it implements the interface.
	if (!node || !isKnownCode(node->getType()))
		return 0;
	return dynamic_cast<IDravelSerializationSupport*>(node);
}

CDravelMetaDataContainer* CDravelNodeFactory::getMetaData(scene::ISceneNode* node)
{
	// Only mesh nodes read metadata; the sky box derives from the mesh node but keeps
	// its container empty.
	if (!node || node->getType() != DravelNodeType::Mesh)
		return 0;
	// The cast guards against a node that reports the mesh code without being a
	// CDravelMeshSceneNode.
	CDravelMeshSceneNode* mesh = dynamic_cast<CDravelMeshSceneNode*>(node);
	return mesh ? mesh->getMetaDataContainer() : 0;
}

bool CDravelNodeFactory::isActiveCamera(scene::ISceneNode* node)
{
	if (!node || node->getType() != DravelNodeType::Camera)
		return false;
	CDravelCameraSceneNode* camera = dynamic_cast<CDravelCameraSceneNode*>(node);
	// True only for a node of the camera code that is a CDravelCameraSceneNode and is active.
	return camera && camera->isActive();
}

scene::IMesh* CDravelNodeFactory::getCollisionMesh(scene::ISceneNode* node)
{
	if (!node || node->getType() != DravelNodeType::Mesh)
		return 0;
	CDravelMeshSceneNode* mesh = dynamic_cast<CDravelMeshSceneNode*>(node);
	// Returns the node's mesh only when getCollision is set; otherwise null.
	return mesh && mesh->getCollision() ? mesh->getMesh() : 0;
}
