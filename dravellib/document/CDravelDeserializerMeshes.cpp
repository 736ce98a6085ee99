// Placeholder until the mesh reader lands.
#include "CDravelDeserializer.h"

using namespace irr;

scene::SMesh* CDravelDeserializer::readStaticMesh() { return new scene::SMesh(); }
scene::IMeshBuffer* CDravelDeserializer::readMeshBuffer() { return 0; }
// Returns null, so loadEmbeddedMesh adds nothing to the mesh cache yet still counts the entry as
// handled.
scene::ISkinnedMesh* CDravelDeserializer::readSkinnedMesh(s32) { return 0; }
void CDravelDeserializer::readSkinnedMeshBuffer(scene::ISkinnedMesh*) {}
