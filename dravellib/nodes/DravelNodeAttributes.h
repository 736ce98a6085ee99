#pragma once

#include <irrlicht.h>

//! Attribute conventions shared by the document's node family.
//!
//! Every family node exchanges one of two attribute sets, chosen by the options flag
//! EngineSetFlag: without it the property set that scripts read and change, with it
//! the engine's complete node attributes followed by the engine-style class attributes.
namespace DravelNodeAttributes
{
//! Options flag that selects the engine attribute set.
const irr::s32 EngineSetFlag = 8;

//! True when the options ask for the engine attribute set.
bool wantsEngineSet(const irr::io::SAttributeReadWriteOptions* options);

//! Writes "Name", "Position", "Rotation", "Scale", "Visible".
void writeBaseProperties(const irr::scene::ISceneNode* node, irr::io::IAttributes* out);

//! Reads the base properties back into the node (each one only when present) and
//! recomputes its absolute transformation. Id, culling and debug flags stay.
void readBaseProperties(irr::scene::ISceneNode* node, irr::io::IAttributes* in);

//! Writes "Name" and "Visible" only.
void writeNameAndVisibility(const irr::scene::ISceneNode* node, irr::io::IAttributes* out);

//! Reads "Name" and "Visible" back, each one only when present.
void readNameAndVisibility(irr::scene::ISceneNode* node, irr::io::IAttributes* in);

//! True when the driver's renderer for the material type reports transparency;
//! an unknown type or a missing renderer counts as solid.
bool isTransparent(irr::video::IVideoDriver* driver, const irr::video::SMaterial& material);
} // namespace DravelNodeAttributes
