/*
 * Holds an address and a browser target, exchanges them as the "URL" and "Target" attributes, and
 * stores them in the payload after a leading zero. Running the action changes nothing.
 */
#include "CTNActionOpenWebpage.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

ITNAction* CTNActionOpenWebpage::create(sound::ISoundEngine* /*soundEngine*/,
                                        IrrlichtDevice* /*device*/)
{
	return new CTNActionOpenWebpage();
}

// A new action starts with a bare scheme prefix and the target "_blank".
CTNActionOpenWebpage::CTNActionOpenWebpage() : Address("http://"), Target("_blank") {}

ITNAction* CTNActionOpenWebpage::clone() const
{
	CTNActionOpenWebpage* copy = new CTNActionOpenWebpage();
	copy->Address = Address;
	copy->Target = Target;
	return copy;
}

void CTNActionOpenWebpage::execute(scene::ISceneNode* /*currentNode*/,
                                   scene::ISceneManager* /*sceneManager*/)
{
	// The player opens no browser.
}

void CTNActionOpenWebpage::serializeAttributes(io::IAttributes* out,
                                               io::SAttributeReadWriteOptions* /*options*/) const
{
	if (!out)
		return;
	out->addString("URL", Address.c_str());
	out->addString("Target", Target.c_str());
}

void CTNActionOpenWebpage::deserializeAttributes(io::IAttributes* in,
                                                 io::SAttributeReadWriteOptions* /*options*/)
{
	if (!in)
		return;
	// An attribute that is absent leaves its field unchanged.
	if (in->existsAttribute("URL"))
		Address = in->getAttributeAsString("URL");
	if (in->existsAttribute("Target"))
		Target = in->getAttributeAsString("Target");
}

void CTNActionOpenWebpage::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	// The payload order is zero, address, target, and readPayload reads the same order back.
	writer->writeUInt(0);
	writer->writeString(Address);
	writer->writeString(Target);
}

void CTNActionOpenWebpage::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	// The leading zero is read and discarded.
	reader->readUInt();
	reader->readString(Address);
	reader->readString(Target);
}
