#pragma once

#include "CDravelScene.h"

//! A free 3D world: the base scene plus a default view and a set of stored parameters.
class CDravel3DScene : public CDravelScene
{
public:
	//! Parameters stored with the scene; the player keeps them without acting on them.
	struct SParameters
	{
		irr::s32 P1 = 4;
		irr::s32 P2 = 256;
		irr::s32 P3 = 1000;
		irr::f32 P4 = 0.8f;
		irr::s32 P5 = 1;
		bool Q1 = false;
		bool Q2 = true;
	};

	explicit CDravel3DScene(irr::scene::ISceneManager* sceneManager);

	irr::s32 getSceneType() const override { return 0; }
	void createDefaultContent() override;
	//! Writes the name record, the default view, the parameters and the node tree.
	void writePayload(CDravelSerializer* writer) override;
	//! Reads the name record and then the scene's sub-records up to the scene record's end.
	void readPayload(CDravelDeserializer* reader, bool importOnly) override;

	//! Where the player puts its own camera when the scene has no active camera node.
	const irr::core::vector3df& getViewPosition() const { return ViewPosition; }
	const irr::core::vector3df& getViewTarget() const { return ViewTarget; }
	void setDefaultView(const irr::core::vector3df& position, const irr::core::vector3df& target)
	{
		ViewPosition = position;
		ViewTarget = target;
	}

	const SParameters& getParameters() const { return Parameters; }
	void setParameters(const SParameters& parameters) { Parameters = parameters; }

private:
	void readParameters(CDravelDeserializer* reader);

	irr::core::vector3df ViewPosition;
	irr::core::vector3df ViewTarget;
	SParameters Parameters;
};
