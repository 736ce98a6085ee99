#pragma once

#include <irrlicht.h>

class CDravelDeserializer;

//! A scene node factory that also builds the document's node classes from their records.
//! Registered with a scene manager like any engine node factory; the node tree reader
//! asks the first factory of this kind registered with the scene manager it reads into.
class IDravelSceneNodeFactory : public irr::scene::ISceneNodeFactory
{
public:
	//! Builds a node of the given code as a child of parent, following the family's
	//! construction conventions (editor hook from the reader, which may be null, the
	//! header's position where the class takes it). Returns the node with one reference
	//! for the caller, or null for a code without a class.
	virtual irr::scene::ISceneNode* createDravelNode(irr::u32 typeCode, CDravelDeserializer* reader,
	                                                 irr::scene::ISceneNode* parent,
	                                                 irr::scene::ISceneManager* sceneManager,
	                                                 irr::s32 id,
	                                                 const irr::core::vector3df& position) = 0;

	//! The first factory of this kind registered with the scene manager, or null.
	static IDravelSceneNodeFactory* find(irr::scene::ISceneManager* sceneManager)
	{
		if (!sceneManager)
			return 0;
		for (irr::u32 i = 0; i < sceneManager->getRegisteredSceneNodeFactoryCount(); ++i)
		{
			if (IDravelSceneNodeFactory* factory =
			        dynamic_cast<IDravelSceneNodeFactory*>(sceneManager->getSceneNodeFactory(i)))
				return factory;
		}
		return 0;
	}
};
