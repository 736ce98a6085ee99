/*
 * Implements the shared attribute helpers of the node family: a flag test that chooses between the
 * two attribute sets, matching writer and reader pairs for the full base transform set and for the
 * name-and-visibility set, and a transparency query through the driver's material renderer. Each
 * writer and reader returns without effect when the node or the attribute object is null.
 */
#include "DravelNodeAttributes.h"

using namespace irr;

namespace DravelNodeAttributes
{

bool wantsEngineSet(const io::SAttributeReadWriteOptions* options)
{
	// A null options pointer selects the script property set, as does any Flags value without the
	// EngineSetFlag bit; for example Flags 12 contains 8 and gives true, Flags 4 gives false.
	return options && (options->Flags & EngineSetFlag) != 0;
}

void writeBaseProperties(const scene::ISceneNode* node, io::IAttributes* out)
{
	if (!node || !out)
		return;
	out->addString("Name", node->getName());
	out->addVector3d("Position", node->getPosition());
	out->addVector3d("Rotation", node->getRotation());
	out->addVector3d("Scale", node->getScale());
	out->addBool("Visible", node->isVisible());
}

void readBaseProperties(scene::ISceneNode* node, io::IAttributes* in)
{
	if (!node || !in)
		return;
	if (in->existsAttribute("Name"))
		node->setName(in->getAttributeAsString("Name"));
	if (in->existsAttribute("Position"))
		node->setPosition(in->getAttributeAsVector3d("Position"));
	if (in->existsAttribute("Rotation"))
		node->setRotation(in->getAttributeAsVector3d("Rotation"));
	if (in->existsAttribute("Scale"))
		node->setScale(in->getAttributeAsVector3d("Scale"));
	if (in->existsAttribute("Visible"))
		node->setVisible(in->getAttributeAsBool("Visible"));
	// The setters change only the relative transform, so the absolute transformation is recomputed
	// here for anything that reads it before the next scene update.
	node->updateAbsolutePosition();
}

void writeNameAndVisibility(const scene::ISceneNode* node, io::IAttributes* out)
{
	if (!node || !out)
		return;
	out->addString("Name", node->getName());
	out->addBool("Visible", node->isVisible());
}

void readNameAndVisibility(scene::ISceneNode* node, io::IAttributes* in)
{
	if (!node || !in)
		return;
	if (in->existsAttribute("Name"))
		node->setName(in->getAttributeAsString("Name"));
	if (in->existsAttribute("Visible"))
		node->setVisible(in->getAttributeAsBool("Visible"));
}

bool isTransparent(video::IVideoDriver* driver, const video::SMaterial& material)
{
	if (!driver)
		return false;
	video::IMaterialRenderer* renderer = driver->getMaterialRenderer(material.MaterialType);
	return renderer && renderer->isTransparent();
}

} // namespace DravelNodeAttributes
