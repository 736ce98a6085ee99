/*
 * Implements a grouping node whose relative transformation is one stored matrix, with a fixed unit
 * box and no drawing of its own. Registration only passes on to the children, and only while the
 * node is visible. The named attributes carry nothing but name and visibility. The box and all 16
 * matrix entries travel only in the binary payload, and clone copies both by hand after the base
 * members.
 */
#include "CDravelDummyTransformationSceneNode.h"
#include "DravelNodeAttributes.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelNodeTypes.h"

using namespace irr;

CDravelDummyTransformationSceneNode::CDravelDummyTransformationSceneNode(void*,
                                                                         scene::ISceneNode* parent,
                                                                         scene::ISceneManager* mgr,
                                                                         s32 id)
    : scene::IDummyTransformationSceneNode(parent, mgr, id), Box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f)
{
	// The unit box says nothing about where the children are, so it takes no part in culling.
	setAutomaticCulling(scene::EAC_OFF);
}

// The reference lets callers write the matrix in place; whatever they write becomes the node's
// relative transformation as it stands.
core::matrix4& CDravelDummyTransformationSceneNode::getRelativeTransformationMatrix()
{
	return RelativeTransformationMatrix;
}

core::matrix4 CDravelDummyTransformationSceneNode::getRelativeTransformation() const
{
	core::matrix4 m = RelativeTransformationMatrix;
	// The caller may have changed the matrix through the modifiable reference.
	m.setDefinitelyIdentityMatrix(false);
	return m;
}

// An invisible node keeps its whole subtree out of the frame, because the children are never asked
// to register.
void CDravelDummyTransformationSceneNode::OnRegisterSceneNode()
{
	// Nothing of its own to draw: only the children register.
	if (IsVisible)
		ISceneNode::OnRegisterSceneNode();
}

const core::aabbox3d<f32>& CDravelDummyTransformationSceneNode::getBoundingBox() const
{
	return Box;
}

scene::ESCENE_NODE_TYPE CDravelDummyTransformationSceneNode::getType() const
{
	return DravelNodeType::DummyTransformation;
}

// Only name and visibility are written here; the box and matrix are left to writePayload.
void CDravelDummyTransformationSceneNode::serializeAttributes(io::IAttributes* out,
                                                              io::SAttributeReadWriteOptions*) const
{
	if (out)
		DravelNodeAttributes::writeNameAndVisibility(this, out);
}

void CDravelDummyTransformationSceneNode::deserializeAttributes(io::IAttributes* in,
                                                                io::SAttributeReadWriteOptions*)
{
	if (in)
		DravelNodeAttributes::readNameAndVisibility(this, in);
}

// A null parent or manager falls back to this node's own.
scene::ISceneNode* CDravelDummyTransformationSceneNode::clone(scene::ISceneNode* newParent,
                                                              scene::ISceneManager* newManager)
{
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;
	CDravelDummyTransformationSceneNode* node =
	    new CDravelDummyTransformationSceneNode(0, newParent, newManager, ID);
	node->ISceneNode::cloneMembers(this, newManager);
	// The matrix and box belong to this class, so they are copied after the base members.
	node->RelativeTransformationMatrix = RelativeTransformationMatrix;
	node->Box = Box;
	// The parent keeps its own reference to the clone, so dropping the creation reference leaves
	// the parent as sole owner; without a parent the caller owns that one reference.
	if (newParent)
		node->drop();
	return node;
}

// Payload layout is the box followed by the 16 matrix entries in the matrix's storage order;
// readPayload reads back exactly this sequence.
void CDravelDummyTransformationSceneNode::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	writer->writeBox(Box);
	for (u32 i = 0; i < 16; ++i)
		writer->writeFloat(RelativeTransformationMatrix[i]);
}

void CDravelDummyTransformationSceneNode::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	Box = reader->readBox();
	for (u32 i = 0; i < 16; ++i)
		RelativeTransformationMatrix[i] = reader->readFloat();
}
