// Placeholder until the node tree writer lands.
#include "CDravelSerializer.h"

using namespace irr;

void CDravelSerializer::writeMaterial(const video::SMaterial&) {}
void CDravelSerializer::writeNodeTree(scene::ISceneNode*) {}
void CDravelSerializer::writeNodeRecord(scene::ISceneNode*, s32) {}
void CDravelSerializer::writeBehaviourRecord(scene::ISceneNodeAnimator*) {}
