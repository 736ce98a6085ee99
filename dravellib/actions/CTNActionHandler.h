#pragma once

#include "ITNActionHandler.h"
#include "engine/CRef.h"
#include "sound/ISoundEngine.h"

#include <irrlicht.h>
#include <vector>

//! The ordered action list of behaviours and conditional actions.
//!
//! The list keeps the sound engine (one reference) for the sound actions it creates and
//! the device (no reference) for the quit action; a list read from a document takes both
//! from the reader when it has none. Lists nested inside actions of lists are read only
//! down to MaxNestingDepth; deeper lists stay empty, so a hostile document cannot
//! exhaust the stack, and running nested lists stops at the same depth.
class CTNActionHandler : public ITNActionHandler
{
public:
	//! Deepest nesting of lists (a list inside an action of a list is one level deeper)
	//! that is read or run.
	static constexpr irr::s32 MaxNestingDepth = 64;

	explicit CTNActionHandler(irr::sound::ISoundEngine* soundEngine = 0,
	                          irr::IrrlichtDevice* device = 0);
	~CTNActionHandler() override;

	ITNActionHandler* clone() const override;
	void runActions(irr::scene::ISceneNode* currentNode,
	                irr::scene::ISceneManager* sceneManager) override;
	irr::s32 getActionCount() const override;
	ITNAction* getAction(irr::s32 index) const override;
	void addAction(ITNAction* action) override;
	void removeAction(ITNAction* action) override;
	void removeActionAt(irr::s32 index) override;
	ITNAction* findActionByType(irr::u32 type) const override;
	ITNAction* createAction(irr::u32 type) override;

	//! Writes record 29 with one record 30 per action.
	void writePayload(CDravelSerializer* writer) override;
	//! Reads record 29; a record with another tag is skipped and the list stays empty.
	//! Actions read are appended to those already in the list.
	void readPayload(CDravelDeserializer* reader) override;

	irr::sound::ISoundEngine* getSoundEngine() const { return SoundEngine.get(); }
	irr::IrrlichtDevice* getDevice() const { return Device; }

private:
	std::vector<CRef<ITNAction>> Actions;
	CRef<irr::sound::ISoundEngine> SoundEngine;
	//! Not held: the device outlives every document object.
	irr::IrrlichtDevice* Device;
};
