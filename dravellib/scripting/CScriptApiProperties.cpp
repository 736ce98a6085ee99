/*
 * Script functions that read and write a node's properties by name through Irrlicht's attribute
 * serialization. exportProperties builds an attribute list from the node's serializeAttributes.
 * CScriptApiValues then reads one entry or writes one. The setter feeds the whole list back with
 * deserializeAttributes, but only when the write succeeded. A third function sets a node's
 * position directly, first restarting any restartable animator whose type id matches the collision
 * response type.
 */
#include "CScriptApiProperties.h"

#include "CScriptApiArguments.h"
#include "CScriptApiValues.h"
#include "CSquirrelScriptEngine.h"
#include "engine/CRef.h"
#include "services/ITNRestartable.h"

namespace irr
{

namespace
{
//! Type id of the collision response behaviour.
const s32 CollisionResponseType = 103;

//! The node's property set as its attribute export gives it.
CRef<io::IAttributes> exportProperties(CSquirrelScriptEngine* engine, scene::ISceneNode* node)
{
	// Both the device and its file system are needed. Without them the result is an empty
	// reference, which the getter reports as a missing property and the setter treats as nothing
	// to do.
	IrrlichtDevice* device = engine->getDevice();
	if (!device || !device->getFileSystem())
		return CRef<io::IAttributes>();
	// With the driver, texture properties resolve their names.
	CRef<io::IAttributes> attributes = CRef<io::IAttributes>::adopt(
	    device->getFileSystem()->createEmptyAttributes(device->getVideoDriver()));
	// With no options passed, the node writes out its properties with default serialization
	// settings.
	node->serializeAttributes(attributes.get(), 0);
	return attributes;
}
} // namespace

void CScriptApiProperties::registerFunctions(CSquirrelScriptEngine* engine)
{
	engine->registerFunction(&getSceneNodeProperty, "tnvGetSceneNodeProperty");
	engine->registerFunction(&setSceneNodeProperty, "tnvSetSceneNodeProperty");
	engine->registerFunction(&setSceneNodePositionWithoutCollision,
	                         "tnvSetSceneNodePositionWithoutCollision");
}

int32_t CScriptApiProperties::getSceneNodeProperty(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	if (arguments.getCount() != 2)
	{
		engine->log("Could get property, wrong amount of parameters.");
		engine->pushBool(false);
		return 1;
	}
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
	{
		engine->log("Could not get property, provided scene node is invalid.");
		engine->pushBool(false);
		return 1;
	}
	CRef<io::IAttributes> properties = exportProperties(engine, node);
	return CScriptApiValues::pushAttribute(engine, properties.get(),
	                                       arguments.getString(1).c_str());
}

int32_t CScriptApiProperties::setSceneNodeProperty(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	const u32 count = arguments.getCount();
	// Three arguments mean node, name and text; five mean node, name and x, y, z.
	if (count != 3 && count != 5)
	{
		engine->log("Could not set property, wrong amount of parameters.");
		return 0;
	}
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
	{
		engine->log("Could not set property, provided scene node is invalid.");
		return 0;
	}
	CRef<io::IAttributes> properties = exportProperties(engine, node);
	if (!properties)
		return 0;
	const core::stringc name = arguments.getString(1);
	// The name is looked up here so that an unknown property is logged before any value is parsed.
	const s32 index = properties->findAttribute(name.c_str());
	if (index < 0)
	{
		engine->log("Property does not exist", name.c_str());
		return 0;
	}
	bool set = false;
	// Five arguments build a vector only for a 3D vector property, as with "Position", 1, 2, 3.
	// For any other type, argument 2 is taken as text and the last two are ignored.
	if (count == 5 && properties->getAttributeType(index) == io::EAT_VECTOR3D)
	{
		const core::vector3df vector(arguments.getFloat(2), arguments.getFloat(3),
		                             arguments.getFloat(4));
		set = CScriptApiValues::setVector(properties.get(), name.c_str(), vector);
	}
	else
		set = CScriptApiValues::setFromText(properties.get(), name.c_str(),
		                                    arguments.getString(2).c_str());
	// The whole list is read back in, so every other property is set again to the value it was
	// just exported with.
	if (set)
		node->deserializeAttributes(properties.get(), 0);
	return 0;
}

int32_t CScriptApiProperties::setSceneNodePositionWithoutCollision(TsqVM* vm)
{
	CScriptApiArguments arguments(vm);
	CSquirrelScriptEngine* engine = arguments.getEngine();
	if (!engine)
		return 0;
	if (arguments.getCount() != 4)
	{
		engine->log("Could not set property, wrong amount of parameters.");
		return 0;
	}
	scene::ISceneNode* node = arguments.getNode(0);
	if (!node)
	{
		engine->log("Could not set property, provided scene node is invalid.");
		return 0;
	}
	core::vector3df position;
	// The position is read starting at argument 1; if that fails, nothing is moved or restarted.
	if (!arguments.getVector(1, position))
		return 0;
	// A restarted collision response forgets where the node was, so it does not sweep the
	// node back along the way from the old position to the new one.
	for (scene::ISceneNodeAnimator* animator : node->getAnimators())
	{
		// Animators with any other type id are skipped. Only those that also implement
		// ITNRestartable can be restarted.
		if ((s32)animator->getType() != CollisionResponseType)
			continue;
		if (ITNRestartable* restartable = dynamic_cast<ITNRestartable*>(animator))
			restartable->restart();
	}
	node->setPosition(position);
	// Updating the absolute transform now lets later calls in the same script see the new position
	// before the next scene update.
	node->updateAbsolutePosition();
	return 0;
}

} // end namespace irr
