#include "CTNActionHandler.h"
#include "CTNActionFactory.h"
#include "ITNAction.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "sound/ISoundEngine.h"

using namespace irr;

namespace
{
//! How deep lists are nested in the read or run going on. Everything runs on the
//! player's thread.
s32 ReadDepth = 0;
s32 RunDepth = 0;

//! Counts one level of nesting for as long as it lives.
class CDepthGuard
{
public:
	explicit CDepthGuard(s32& depth) : Depth(depth) { ++Depth; }
	~CDepthGuard() { --Depth; }
	CDepthGuard(const CDepthGuard&) = delete;
	CDepthGuard& operator=(const CDepthGuard&) = delete;
	bool tooDeep() const { return Depth > CTNActionHandler::MaxNestingDepth; }

private:
	s32& Depth;
};
} // namespace

CTNActionHandler::CTNActionHandler(sound::ISoundEngine* soundEngine, IrrlichtDevice* device)
    : SoundEngine(soundEngine), Device(device)
{
}

CTNActionHandler::~CTNActionHandler() = default;

ITNActionHandler* CTNActionHandler::clone() const
{
	// The copy keeps the sound engine; the device went into the actions that needed it.
	CTNActionHandler* copy = new CTNActionHandler(SoundEngine.get(), 0);
	for (const CRef<ITNAction>& action : Actions)
	{
		CRef<ITNAction> actionCopy = CRef<ITNAction>::adopt(action->clone());
		copy->addAction(actionCopy.get());
	}
	return copy;
}

void CTNActionHandler::runActions(scene::ISceneNode* currentNode,
                                  scene::ISceneManager* sceneManager)
{
	CDepthGuard depth(RunDepth);
	if (depth.tooDeep())
		return;
	// The actions run on a copy of the list: an action may change the list that runs it
	// (or drop the behaviour that owns it), and every action present at the start runs.
	const std::vector<CRef<ITNAction>> running = Actions;
	for (const CRef<ITNAction>& action : running)
		action->execute(currentNode, sceneManager);
}

s32 CTNActionHandler::getActionCount() const
{
	return (s32)Actions.size();
}

ITNAction* CTNActionHandler::getAction(s32 index) const
{
	if (index < 0 || index >= getActionCount())
		return 0;
	return Actions[(size_t)index].get();
}

void CTNActionHandler::addAction(ITNAction* action)
{
	if (action)
		Actions.emplace_back(action);
}

void CTNActionHandler::removeAction(ITNAction* action)
{
	for (size_t i = 0; i < Actions.size(); ++i)
	{
		if (Actions[i].get() == action)
		{
			Actions.erase(Actions.begin() + (long)i);
			return;
		}
	}
}

void CTNActionHandler::removeActionAt(s32 index)
{
	if (index < 0 || index >= getActionCount())
		return;
	Actions.erase(Actions.begin() + index);
}

ITNAction* CTNActionHandler::findActionByType(u32 type) const
{
	for (const CRef<ITNAction>& action : Actions)
	{
		if (action->getType() == type)
			return action.get();
	}
	return 0;
}

ITNAction* CTNActionHandler::createAction(u32 type)
{
	return CTNActionFactory::createAction(type, SoundEngine.get(), Device);
}

void CTNActionHandler::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	writer->beginRecord(DravelFormat::EDRT_ACTION_LIST);
	for (const CRef<ITNAction>& action : Actions)
	{
		writer->beginRecord(DravelFormat::EDRT_ACTION);
		writer->writeUInt(action->getType());
		action->writePayload(writer);
		writer->endRecord();
	}
	writer->endRecord();
}

void CTNActionHandler::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	if (reader->readTag() != DravelFormat::EDRT_ACTION_LIST)
	{
		reader->skipToRecordEnd();
		return;
	}
	if (!SoundEngine)
		SoundEngine.reset(reader->getSoundEngine());
	if (!Device)
		Device = reader->getDevice();

	const long listEnd = reader->getCurrentEnd();
	CDepthGuard depth(ReadDepth);
	if (depth.tooDeep())
	{
		reader->seek(listEnd);
		return;
	}

	while (!reader->isAtEnd() && reader->getPos() < listEnd)
	{
		if (reader->readTag() != DravelFormat::EDRT_ACTION)
		{
			reader->skipToRecordEnd();
			continue;
		}
		const long actionEnd = reader->getCurrentEnd();
		CRef<ITNAction> action = CRef<ITNAction>::adopt(createAction(reader->readUInt()));
		if (!action)
		{
			reader->seek(actionEnd);
			continue;
		}
		// A known action reads exactly its payload; the next record header follows it.
		action->readPayload(reader);
		addAction(action.get());
	}
}
