/*
 * Script functions that walk and change the scene tree: the root, lookup by name, child count and
 * indexed child, a type name, removal and cloning. Nodes reach scripts through engine->pushNode
 * and come back through arguments.getNode(0). When that yields null, the function logs and stops.
 * Most functions check the engine, then the argument count, then the node, before doing any work.
 * Failed lookups mostly return no value, but the child count answers 0. registerFunctions installs
 * the general set, and registerPlayerFunctions installs cloning alone.
 */
#include "CScriptApiNodes.h"

#include "CScriptApiArguments.h"
#include "CSquirrelScriptEngine.h"
#include "format/DravelNodeTypes.h"

namespace irr
{

void CScriptApiNodes::registerFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&getRootSceneNode, "tnvGetRootSceneNode");
	engine->registerFunction(&getSceneNodeFromName, "tnvGetSceneNodeFromName");
	engine->registerFunction(&getSceneNodeChildCount, "tnvGetSceneNodeChildCount");
	engine->registerFunction(&getChildSceneNode, "tnvGetChildSceneNode");
	engine->registerFunction(&getSceneNodeType, "tnvGetSceneNodeType");
	engine->registerFunction(&removeSceneNode, "tnvRemoveSceneNode");
}

void CScriptApiNodes::registerPlayerFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&cloneSceneNode, "tnvCloneSceneNode");
}

int32_t CScriptApiNodes::getRootSceneNode(TsqVM* vm)
{
	// No arguments are read, so the engine is taken straight from the VM without an argument
	// wrapper.
	CSquirrelScriptEngine* engine = CSquirrelScriptEngine::getEngine(vm);
	scene::ISceneManager* sceneManager = engine ? engine->getSceneManager() : 0;
	if (!sceneManager)
		return 0;
	engine->pushNode(sceneManager->getRootSceneNode());
	return 1;
}

int32_t CScriptApiNodes::getSceneNodeFromName(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	scene::ISceneManager* sceneManager = engine ? engine->getSceneManager() : 0;
	// A call without a name returns nothing; extra arguments are ignored.
	if (!sceneManager || arguments.getCount() < 1)
		return 0;
	// The scene manager returns the first node with that name or null, and either is handed to
	// pushNode.
	engine->pushNode(sceneManager->getSceneNodeFromName(arguments.getString(0).c_str()));
	return 1;
}

int32_t CScriptApiNodes::getSceneNodeChildCount(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	if (arguments.getCount() != 1)
	{
		engine->log("Could not get child count, wrong amount of parameters.");
		engine->pushInt(0);
		return 1;
	}
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
	{
		engine->log("Could not get child count, provided scene node is invalid.");
		engine->pushInt(0);
		return 1;
	}
	// Only direct children are counted, not their descendants.
	engine->pushInt((s32)node->getChildren().size());
	return 1;
}

int32_t CScriptApiNodes::getChildSceneNode(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	if (arguments.getCount() != 2)
	{
		engine->log("Could not get child, wrong amount of parameters.");
		return 0;
	}
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
	{
		engine->log("Could not get child, provided scene node is invalid.");
		return 0;
	}
	const core::list<scene::ISceneNode*>& children = node->getChildren();
	const s32 index = arguments.getInt(1);
	// With two children, index 1 is accepted and index 2 is rejected, as is any negative index.
	if (index < 0 || (u32)index >= children.size())
	{
		engine->log("Could not get child, provided index is invalid.");
		return 0;
	}
	// core::list has no random access, so the iterator is stepped forward index times from the
	// first child.
	core::list<scene::ISceneNode*>::ConstIterator child = children.begin();
	child += index;
	engine->pushNode(*child);
	return 1;
}

int32_t CScriptApiNodes::getSceneNodeType(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	if (arguments.getCount() != 1)
	{
		engine->log("Could not get scene node type, wrong amount of parameters.");
		return 0;
	}
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
	{
		engine->log("Could not get scene node type, provided scene node is invalid.");
		return 0;
	}
	const scene::ESCENE_NODE_TYPE type = node->getType();
	scene::ISceneManager* sceneManager = engine->getSceneManager();
	// Each registered factory is asked for a name for this type, and the first one that has a name
	// wins.
	for (u32 i = 0; i < sceneManager->getRegisteredSceneNodeFactoryCount(); ++i)
	{
		scene::ISceneNodeFactory* factory = sceneManager->getSceneNodeFactory(i);
		const c8* name = factory ? factory->getCreateableSceneNodeTypeName(type) : 0;
		if (name)
		{
			engine->pushString(name);
			return 1;
		}
	}
	// Types no factory names (the scene manager's root, for one) go by their four letters.
	engine->pushString(DravelNodeType::toName(type).text);
	return 1;
}

int32_t CScriptApiNodes::removeSceneNode(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	if (arguments.getCount() != 1)
	{
		engine->log("Could not remove node, wrong amount of parameters.");
		return 0;
	}
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
	{
		engine->log("Could not remove node, provided scene node is invalid.");
		return 0;
	}
	// Scripts never run while the tree is being animated or drawn (start script, frame
	// function after drawing, input handlers between frames), so the node can leave its
	// parent at once.
	node->remove();
	return 0;
}

// Registered only through registerPlayerFunctions, and unlike its neighbours it logs nothing on a
// bad call.
int32_t CScriptApiNodes::cloneSceneNode(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine || arguments.getCount() != 1)
		return 0;
	scene::ISceneNode* node = arguments.getNode(0);
	// The clone joins the same parent, which holds it; behaviours and their action lists
	// are cloned by the node's own clone operation.
	scene::ISceneNode* clone = node ? node->clone() : 0;
	// A null node and a failed clone both end here with no value returned.
	if (!clone)
		return 0;
	engine->pushNode(clone);
	return 1;
}

} // end namespace irr
