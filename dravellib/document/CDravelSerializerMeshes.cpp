// Placeholder until the mesh writer lands.
#include "CDravelSerializer.h"

using namespace irr;

void CDravelSerializer::writeStaticMesh(scene::IMesh*) {}
void CDravelSerializer::writeMeshBuffer(scene::IMeshBuffer*) {}
void CDravelSerializer::writeSkinnedMesh(scene::ISkinnedMesh*) {}
