/*
 * Reads and writes action lists in their payload slot and as binary attributes, and runs them. The
 * slot framing (a leading zero and a presence flag) surrounds the list's own payload, but the
 * attribute form holds only that payload. readAttribute therefore builds a memory file over the
 * decoded bytes and reads it with a fresh deserializer. Lists returned by read, readAttribute and
 * clone carry one reference for the caller.
 */
#include "CActionListSlot.h"
#include "actions/CTNActionHandler.h"
#include "engine/CRef.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "services/StagehandServices.h"

#include <vector>

using namespace irr;

ITNActionHandler* CActionListSlot::read(CDravelDeserializer* reader, bool leadingZero)
{
	if (!reader)
		return 0;
	// The leading u32 is read and discarded, whatever its value.
	if (leadingZero)
		reader->readUInt();
	// A zero presence flag means no list follows.
	if (reader->readUInt() == 0)
		return 0;
	CTNActionHandler* list = new CTNActionHandler();
	list->readPayload(reader);
	return list;
}

void CActionListSlot::write(CDravelSerializer* writer, ITNActionHandler* list, bool leadingZero)
{
	if (!writer)
		return;
	if (leadingZero)
		writer->writeUInt(0);
	// A list writes flag 1 before its payload; a null list writes 0 and nothing else.
	writer->writeUInt(list ? 1 : 0);
	if (list)
		list->writePayload(writer);
}

void CActionListSlot::writeAttribute(io::IAttributes* out, const c8* name, ITNActionHandler* list)
{
	if (!out)
		return;
	// The bytes are the payload alone, with no slot framing, and are empty for a null list.
	CDravelSerializer writer;
	if (list)
		list->writePayload(&writer);
	std::vector<u8> bytes = writer.getBytes();
	out->addBinary(name, bytes.empty() ? 0 : bytes.data(), (s32)bytes.size());
}

bool CActionListSlot::readAttribute(io::IAttributes* in, const c8* name,
                                    scene::ISceneManager* sceneManager, ITNActionHandler*& list)
{
	if (!in || !in->existsAttribute(name))
		return false;
	// A binary value is kept as two hex digits per byte.
	const core::stringc hex = in->getAttributeAsString(name);
	// Two hex digits make one byte, so "0a1b" gives 2 bytes.
	const u32 size = hex.size() / 2;
	CRef<ITNActionHandler> result;
	io::IFileSystem* fileSystem = sceneManager ? sceneManager->getFileSystem() : 0;
	// An empty value or a missing file system leaves result null, so list becomes null while the
	// call still returns true.
	if (size > 0 && fileSystem)
	{
		// The bytes are declared before the file and the reader, so they are destroyed after both.
		std::vector<u8> bytes(size);
		in->getAttributeAsBinaryData(name, bytes.data(), (s32)size);
		CRef<io::IReadFile> file = CRef<io::IReadFile>::adopt(
		    fileSystem->createMemoryReadFile(bytes.data(), (s32)size, "action list", false));
		IrrlichtDevice* device = 0;
		sound::ISoundEngine* soundEngine = 0;
		if (stagehand::StagehandServices* services = stagehand::getStagehandServices())
		{
			device = services->getDevice();
			soundEngine = services->getSoundEngine();
		}
		CRef<CDravelDeserializer> reader = CRef<CDravelDeserializer>::adopt(
		    new CDravelDeserializer(file.get(), device, soundEngine));
		result = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
		result->readPayload(reader.get());
	}
	// The old list is dropped only after the new one has been read.
	if (list)
		list->drop();
	list = result.release();
	return true;
}

ITNActionHandler* CActionListSlot::clone(const ITNActionHandler* list)
{
	return list ? list->clone() : 0;
}

void CActionListSlot::run(IReferenceCounted* owner, ITNActionHandler* list, scene::ISceneNode* node,
                          scene::ISceneManager* sceneManager)
{
	if (!list)
		return;
	// An action may remove the behaviour from its node, which would release the behaviour
	// and its list in the middle of the run.
	CRef<IReferenceCounted> keepOwner(owner);
	CRef<ITNActionHandler> keepList(list);
	list->runActions(node, sceneManager);
}
