/*
 * Keeps a script text for this action. clone copies it, the attribute calls store it under
 * "JavaScript", and the payload holds a uint written as 0 and skipped on read, followed by the
 * string. execute ignores its arguments and does nothing.
 */
#include "CTNActionExecuteJavaScript.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

ITNAction* CTNActionExecuteJavaScript::create(sound::ISoundEngine* /*soundEngine*/,
                                              IrrlichtDevice* /*device*/)
{
	return new CTNActionExecuteJavaScript();
}

ITNAction* CTNActionExecuteJavaScript::clone() const
{
	CTNActionExecuteJavaScript* copy = new CTNActionExecuteJavaScript();
	copy->Script = Script;
	return copy;
}

void CTNActionExecuteJavaScript::execute(scene::ISceneNode* /*currentNode*/,
                                         scene::ISceneManager* /*sceneManager*/)
{
	// Scripts of this player run through the document script, not through actions.
}

void CTNActionExecuteJavaScript::serializeAttributes(
    io::IAttributes* out, io::SAttributeReadWriteOptions* /*options*/) const
{
	if (out)
		out->addString("JavaScript", Script.c_str());
}

void CTNActionExecuteJavaScript::deserializeAttributes(io::IAttributes* in,
                                                       io::SAttributeReadWriteOptions* /*options*/)
{
	// A missing attribute or null input keeps the current text.
	if (in && in->existsAttribute("JavaScript"))
		Script = in->getAttributeAsString("JavaScript");
}

void CTNActionExecuteJavaScript::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	writer->writeUInt(0);
	writer->writeString(Script);
}

void CTNActionExecuteJavaScript::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	// This discards the leading uint that writePayload sets to 0, so the string read starts where
	// it was written.
	reader->readUInt();
	reader->readString(Script);
}
