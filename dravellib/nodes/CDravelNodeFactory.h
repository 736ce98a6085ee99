#pragma once

#include "format/DravelFormat.h"
#include "format/IDravelSceneNodeFactory.h"

#include <irrlicht.h>

class CDravelDeserializer;
class IDravelSerializationSupport;
class CDravelMetaDataContainer;

//! Creates the document's node classes from their four-letter type codes. Registered with
//! every scene manager a document reads into; the static helpers answer the few questions
//! scenes and tools ask about a node without knowing its class.
//!
//! Type codes are those of DravelNodeType.
class CDravelNodeFactory : public IDravelSceneNodeFactory
{
public:
	//! Node creation through the engine's factory interface: by code or by the code's four
	//! letters, at the origin, without editor hook. The parent keeps the node.
	irr::scene::ISceneNode* addSceneNode(irr::scene::ESCENE_NODE_TYPE type,
	                                     irr::scene::ISceneNode* parent = 0) override;
	irr::scene::ISceneNode* addSceneNode(const irr::c8* typeName,
	                                     irr::scene::ISceneNode* parent = 0) override;
	irr::u32 getCreatableSceneNodeTypeCount() const override;
	irr::scene::ESCENE_NODE_TYPE getCreateableSceneNodeType(irr::u32 idx) const override;
	const irr::c8* getCreateableSceneNodeTypeName(irr::u32 idx) const override;
	const irr::c8* getCreateableSceneNodeTypeName(irr::scene::ESCENE_NODE_TYPE type) const override;

	irr::scene::ISceneNode* createDravelNode(irr::u32 typeCode, CDravelDeserializer* reader,
	                                         irr::scene::ISceneNode* parent,
	                                         irr::scene::ISceneManager* sceneManager, irr::s32 id,
	                                         const irr::core::vector3df& position) override;

	//! Registers a new node factory with the scene manager unless one is registered.
	static void registerWith(irr::scene::ISceneManager* sceneManager);

	//! Where the header's position goes when a node is built from its record.
	enum E_POSITION_USE
	{
		//! Passed to the constructor.
		EPU_CONSTRUCTOR,
		//! The node is built at the origin and moved by setPosition afterwards.
		EPU_SET_POSITION,
		//! The node stays at the origin.
		EPU_NEVER
	};

	//! True when the code names one of the document's node classes (all eleven codes,
	//! whether or not their class is available yet).
	static bool isKnownCode(irr::u32 typeCode);
	//! True when a node of this code can be created now.
	static bool canCreate(irr::u32 typeCode);
	static E_POSITION_USE getPositionUse(irr::u32 typeCode);

	//! The payload interface of a document node, or null for other nodes.
	static IDravelSerializationSupport* getSerialization(irr::scene::ISceneNode* node);
	//! The metadata container of a mesh node (`dmsh` only), or null.
	static CDravelMetaDataContainer* getMetaData(irr::scene::ISceneNode* node);
	//! True for a document camera whose start mark is set.
	static bool isActiveCamera(irr::scene::ISceneNode* node);
	//! The mesh of a mesh node marked for collision, or null.
	static irr::scene::IMesh* getCollisionMesh(irr::scene::ISceneNode* node);

	//! Node records nested deeper than this are skipped by size.
	static const irr::s32 MaxNodeDepth = DravelFormat::MaxNodeDepth;
};
