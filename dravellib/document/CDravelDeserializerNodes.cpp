// Placeholder until the node tree reader lands: reads nothing.
#include "CDravelDeserializer.h"

using namespace irr;

video::SMaterial CDravelDeserializer::readMaterial() { return video::SMaterial(); }
void CDravelDeserializer::readNodeTree(scene::ISceneNode*, scene::ISceneManager*) {}
void CDravelDeserializer::readNodeRecord(scene::ISceneNode*, scene::ISceneManager*, s32) {}
void CDravelDeserializer::readBehaviourRecord(scene::ISceneNode*, scene::ISceneManager*) {}
