#pragma once

#include <irrlicht.h>

class CDravelDeserializer;
class IDravelSerializationSupport;
class CDravelMetaDataContainer;

//! Creates the document's node classes from their four-letter type codes and answers the
//! few questions the scene and node tree readers ask about a node without knowing its
//! class.
//!
//! Type codes are those of DravelNodeType.
class CDravelNodeFactory
{
public:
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

	//! Builds a node of the given code as a child of parent, following the family's
	//! construction conventions (editor hook, parent, scene manager, id, and the header
	//! position where the class takes it). Returns the node with one reference for the
	//! caller, or null for a code without a class.
	static irr::scene::ISceneNode* createNode(irr::u32 typeCode, CDravelDeserializer* reader,
		irr::scene::ISceneNode* parent, irr::scene::ISceneManager* sceneManager, irr::s32 id,
		const irr::core::vector3df& position);

	//! The payload interface of a document node, or null for other nodes.
	static IDravelSerializationSupport* getSerialization(irr::scene::ISceneNode* node);
	//! The metadata container of a mesh node (`dmsh` only), or null.
	static CDravelMetaDataContainer* getMetaData(irr::scene::ISceneNode* node);
	//! True for a document camera whose start mark is set.
	static bool isActiveCamera(irr::scene::ISceneNode* node);
	//! The mesh of a mesh node marked for collision, or null.
	static irr::scene::IMesh* getCollisionMesh(irr::scene::ISceneNode* node);

	//! Node records nested deeper than this are skipped by size, so a hostile document
	//! cannot exhaust the stack.
	static const irr::s32 MaxNodeDepth = 256;
};
