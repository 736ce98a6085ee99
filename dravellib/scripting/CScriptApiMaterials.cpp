/*
 * Exposes three script functions for a scene node's materials: a count, and reading or writing one
 * material setting by name. Reads and writes do not touch the material directly. The video driver
 * turns the chosen material into an attribute list, CScriptApiValues reads one entry or writes one
 * from text, and a write is copied back into the node's material only when that write succeeded.
 * Each function checks the argument count, the node handle in argument 0 and the material index,
 * in that order. Failures are logged; the two getters still answer with 0 or false so the script
 * receives a value.
 */
#include "CScriptApiMaterials.h"

#include "CScriptApiArguments.h"
#include "CScriptApiValues.h"
#include "CSquirrelScriptEngine.h"
#include "engine/CRef.h"

namespace irr
{

namespace
{
//! Material index argument 1 when it names one of the node's materials, else -1.
s32 materialIndex(const CScriptApiArguments& arguments, scene::ISceneNode* node)
{
	const s32 index = arguments.getInt(1);
	// The index is checked for sign before the cast to u32, so a negative value cannot wrap into a
	// large valid-looking one. For a node with 3 materials, 0 to 2 pass through, while 3 and -1
	// both give -1.
	return index >= 0 && (u32)index < node->getMaterialCount() ? index : -1;
}
} // namespace

// These are the names scripts call; each entry point reads its own arguments from the VM.
void CScriptApiMaterials::registerFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&getSceneNodeMaterialCount, "tnvGetSceneNodeMaterialCount");
	engine->registerFunction(&getSceneNodeMaterialProperty, "tnvGetSceneNodeMaterialProperty");
	engine->registerFunction(&setSceneNodeMaterialProperty, "tnvSetSceneNodeMaterialProperty");
}

int32_t CScriptApiMaterials::getSceneNodeMaterialCount(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	// Without an engine nothing can be pushed or logged, so the script gets no return value at
	// all.
	if (!engine)
		return 0;
	if (arguments.getCount() != 1)
	{
		engine->log("Could not get material count, wrong amount of parameters.");
		// Pushing a value and returning 1 means a bad call still gives the script a number rather
		// than nothing.
		engine->pushInt(0);
		return 1;
	}
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
	{
		engine->log("Could not get material count, provided scene node is invalid.");
		engine->pushInt(0);
		return 1;
	}
	engine->pushInt((s32)node->getMaterialCount());
	return 1;
}

int32_t CScriptApiMaterials::getSceneNodeMaterialProperty(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	if (arguments.getCount() != 3)
	{
		engine->log("Could not get material property, wrong amount of parameters.");
		engine->pushBool(false);
		return 1;
	}
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
	{
		engine->log("Could not get material property, provided scene node is invalid.");
		engine->pushBool(false);
		return 1;
	}
	const s32 index = materialIndex(arguments, node);
	// The driver is needed to convert the material, and its absence is reported with the same
	// message as a bad index.
	video::IVideoDriver* driver = engine->getDevice() ? engine->getDevice()->getVideoDriver() : 0;
	if (index < 0 || !driver)
	{
		engine->log("Could not get material property, invalid material index.");
		engine->pushBool(false);
		return 1;
	}
	// Irrlicht's create calls return an object the caller must drop, so the list is wrapped with
	// adopt to take over that reference. The list is a snapshot of the material's settings, and
	// reading it leaves the node unchanged.
	CRef<io::IAttributes> attributes = CRef<io::IAttributes>::adopt(
	    driver->createAttributesFromMaterial(node->getMaterial(index)));
	// pushAttribute pushes false for a null list or an unknown name, and always reports one pushed
	// value, which becomes this function's result.
	return CScriptApiValues::pushAttribute(engine, attributes.get(),
	                                       arguments.getString(2).c_str());
}

int32_t CScriptApiMaterials::setSceneNodeMaterialProperty(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	if (arguments.getCount() != 4)
	{
		engine->log("Could not set material property, wrong amount of parameters.");
		return 0;
	}
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
	{
		engine->log("Could not set material property, provided scene node is invalid.");
		return 0;
	}
	const s32 index = materialIndex(arguments, node);
	video::IVideoDriver* driver = engine->getDevice() ? engine->getDevice()->getVideoDriver() : 0;
	if (index < 0 || !driver)
	{
		engine->log("Could not set material property, invalid material index.");
		return 0;
	}
	// A reference, so filling it later writes into the node's own material and not into a copy.
	video::SMaterial& material = node->getMaterial(index);
	CRef<io::IAttributes> attributes =
	    CRef<io::IAttributes>::adopt(driver->createAttributesFromMaterial(material));
	// Without a list there is nothing to change or write back.
	if (!attributes)
		return 0;
	// A name the material does not know changes nothing.
	if (CScriptApiValues::setFromText(attributes.get(), arguments.getString(2).c_str(),
	                                  arguments.getString(3).c_str()))
		driver->fillMaterialStructureFromAttributes(material, attributes.get());
	// The setter never returns a value to the script, whether or not anything changed.
	return 0;
}

} // end namespace irr
