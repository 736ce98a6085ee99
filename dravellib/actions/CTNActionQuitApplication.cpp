/*
 * Implements the quit action. create and clone pass on the same device, and execute closes it when
 * one was given. The action has no attributes, and its payload is a single zero.
 */
#include "CTNActionQuitApplication.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"

using namespace irr;

ITNAction* CTNActionQuitApplication::create(sound::ISoundEngine* /*soundEngine*/,
                                            IrrlichtDevice* device)
{
	return new CTNActionQuitApplication(device);
}

ITNAction* CTNActionQuitApplication::clone() const
{
	return new CTNActionQuitApplication(Device);
}

void CTNActionQuitApplication::execute(scene::ISceneNode* /*currentNode*/,
                                       scene::ISceneManager* /*sceneManager*/)
{
	// An action built without a device, as the default constructor allows, does nothing.
	if (Device)
		Device->closeDevice();
}

void CTNActionQuitApplication::serializeAttributes(
    io::IAttributes* /*out*/, io::SAttributeReadWriteOptions* /*options*/) const
{
}

void CTNActionQuitApplication::deserializeAttributes(io::IAttributes* /*in*/,
                                                     io::SAttributeReadWriteOptions* /*options*/)
{
}

void CTNActionQuitApplication::writePayload(CDravelSerializer* writer)
{
	// The only payload is a zero, which readPayload reads back and discards.
	if (writer)
		writer->writeUInt(0);
}

void CTNActionQuitApplication::readPayload(CDravelDeserializer* reader)
{
	if (reader)
		reader->readUInt();
}
