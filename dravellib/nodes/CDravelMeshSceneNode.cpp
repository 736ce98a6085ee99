/*
 * Draws a mesh whose materials come from one of three regimes: copied buffer materials, read-only
 * buffer materials, or an owned private mesh. The regime decides what getMaterial, registration
 * and drawing use. Reference counting keeps both mesh pointers equal and grabbed twice when the
 * node owns its mesh. Registration scans the materials to pick the solid and transparent passes.
 * render then draws, in each pass, only the buffers whose transparency matches it. The payload is
 * a fixed header of box and flags, followed by optional nested records for the source name and the
 * owned geometry, and clones share metadata entries.
 */
#include "CDravelMeshSceneNode.h"
#include "DravelNodeAttributes.h"
#include "format/CDravelDeserializer.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "format/DravelNodeTypes.h"

using namespace irr;

namespace
{
using namespace DravelFormat;
}

// Box is the fallback bounds while there is no mesh; the two mesh pointers start null so setMesh's
// dropMeshes has nothing to release.
CDravelMeshSceneNode::CDravelMeshSceneNode(void* editorHook, scene::ISceneNode* parent,
                                           scene::ISceneManager* mgr, s32 id,
                                           const core::vector3df& position,
                                           const core::vector3df& rotation,
                                           const core::vector3df& scale, scene::IMesh* mesh)
    : scene::IMeshSceneNode(parent, mgr, id, position, rotation, scale), MetaDataPayload(*this),
      Mesh(0), OwnedMesh(0), Box(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f), ReadOnlyMaterials(false),
      OccludesLight(true), Collision(true), FourthFlag(true)
{
	setMesh(mesh);
}

CDravelMeshSceneNode::~CDravelMeshSceneNode()
{
	dropMeshes();
}

// --- mesh ------------------------------------------------------------------------------------

void CDravelMeshSceneNode::dropMeshes()
{
	// In the owned regime both pointers name the same mesh, which holds two references, so two
	// drops balance the two grabs.
	if (OwnedMesh)
		OwnedMesh->drop();
	if (Mesh)
		Mesh->drop();
	OwnedMesh = 0;
	Mesh = 0;
}

void CDravelMeshSceneNode::setMesh(scene::IMesh* mesh)
{
	if (!mesh)
		return;
	// Grab first: the new mesh may be the one held now.
	mesh->grab();
	dropMeshes();
	Mesh = mesh;
	// Copies the new mesh's buffer materials, so later edits through getMaterial stay on the node.
	rebuildMaterials();
}

void CDravelMeshSceneNode::rebuildMaterials()
{
	Materials.clear();
	if (!Mesh)
		return;
	const u32 count = Mesh->getMeshBufferCount();
	// Reserves room for one material per buffer in a single allocation; the loop pushes exactly
	// count entries.
	Materials.reallocate(count);
	video::SMaterial last;
	for (u32 i = 0; i < count; ++i)
	{
		// A missing buffer repeats the material before it.
		const scene::IMeshBuffer* buffer = Mesh->getMeshBuffer(i);
		if (buffer)
			last = buffer->getMaterial();
		Materials.push_back(last);
	}
}

scene::IMesh* CDravelMeshSceneNode::getMesh()
{
	return Mesh;
}

void CDravelMeshSceneNode::setOwnedMesh(scene::IMesh* mesh)
{
	// Owned meshes serve their buffer materials directly, so the copies are discarded.
	Materials.clear();
	if (mesh)
	{
		// One reference as the drawn mesh and one as the owned mesh.
		mesh->grab();
		mesh->grab();
	}
	dropMeshes();
	Mesh = mesh;
	OwnedMesh = mesh;
}

void CDravelMeshSceneNode::setOwnedEmptyMesh(bool own)
{
	if (own)
	{
		if (OwnedMesh)
			return;
		// Count goes 1 on creation, 3 after setOwnedMesh's two grabs, and 2 after this drop,
		// matching the two pointers.
		scene::SMesh* empty = new scene::SMesh();
		setOwnedMesh(empty);
		empty->drop();
	}
	else if (OwnedMesh)
	{
		dropMeshes();
	}
}

void CDravelMeshSceneNode::setReadOnlyMaterials(bool readonly)
{
	ReadOnlyMaterials = readonly;
}

bool CDravelMeshSceneNode::isReadOnlyMaterials() const
{
	return ReadOnlyMaterials;
}

scene::IShadowVolumeSceneNode* CDravelMeshSceneNode::addShadowVolumeSceneNode(const scene::IMesh*,
                                                                              s32, bool, f32)
{
	return 0;
}

// --- materials -------------------------------------------------------------------------------

bool CDravelMeshSceneNode::usesBufferMaterials() const
{
	// OwnedMesh set implies Mesh equals it, so a true result always means Mesh is non-null.
	return OwnedMesh || (ReadOnlyMaterials && Mesh);
}

video::SMaterial& CDravelMeshSceneNode::getMaterial(u32 i)
{
	if (OwnedMesh)
	{
		// Returns a reference into the owned buffer, so edits change the node's own geometry; an
		// out-of-range index falls through to the scratch default.
		scene::IMeshBuffer* buffer =
		    i < OwnedMesh->getMeshBufferCount() ? OwnedMesh->getMeshBuffer(i) : 0;
		if (buffer)
			return buffer->getMaterial();
	}
	else if (ReadOnlyMaterials && Mesh && i < Mesh->getMeshBufferCount())
	{
		// A copy: changes to it never reach the shared mesh.
		const scene::IMeshBuffer* buffer = Mesh->getMeshBuffer(i);
		ScratchMaterial = buffer ? buffer->getMaterial() : video::SMaterial();
		return ScratchMaterial;
	}
	else if (i < Materials.size())
	{
		return Materials[i];
	}
	// No such material: callers are expected to check getMaterialCount(); hand out a
	// scratch default rather than anything shared.
	ScratchMaterial = video::SMaterial();
	return ScratchMaterial;
}

u32 CDravelMeshSceneNode::getMaterialCount() const
{
	if (OwnedMesh)
		return OwnedMesh->getMeshBufferCount();
	if (ReadOnlyMaterials && Mesh)
		return Mesh->getMeshBufferCount();
	// The count follows the same regime order as getMaterial, so indexes below it are served by
	// the matching branch.
	return Materials.size();
}

const video::SMaterial* CDravelMeshSceneNode::getDrawMaterial(u32 i) const
{
	const scene::IMeshBuffer* buffer = Mesh ? Mesh->getMeshBuffer(i) : 0;
	if (!buffer)
		return 0;
	// Buffers beyond the copied list, such as ones added to a shared mesh after setMesh, draw with
	// their own material.
	if (usesBufferMaterials() || i >= Materials.size())
		return &buffer->getMaterial();
	return &Materials[i];
}

void CDravelMeshSceneNode::findMaterialKinds(bool& solid, bool& transparent) const
{
	solid = false;
	transparent = false;
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;

	if (usesBufferMaterials())
	{
		const u32 count = Mesh->getMeshBufferCount();
		// Stops once both kinds are found; in the buffer regime a missing buffer counts as solid.
		for (u32 i = 0; i < count && !(solid && transparent); ++i)
		{
			const scene::IMeshBuffer* buffer = Mesh->getMeshBuffer(i);
			if (buffer && DravelNodeAttributes::isTransparent(driver, buffer->getMaterial()))
				transparent = true;
			else
				solid = true;
		}
		return;
	}
	for (u32 i = 0; i < Materials.size() && !(solid && transparent); ++i)
	{
		if (DravelNodeAttributes::isTransparent(driver, Materials[i]))
			transparent = true;
		else
			solid = true;
	}
}

// --- drawing ---------------------------------------------------------------------------------

void CDravelMeshSceneNode::OnRegisterSceneNode()
{
	// Returning before the base call also leaves the children unregistered.
	if (!IsVisible)
		return;
	bool solid, transparent;
	findMaterialKinds(solid, transparent);
	// A node with no materials is queued for neither pass and is not drawn.
	if (solid)
		SceneManager->registerNodeForRendering(this, scene::ESNRP_SOLID);
	if (transparent)
		SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT);
	ISceneNode::OnRegisterSceneNode();
}

void CDravelMeshSceneNode::render()
{
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	if (!Mesh || !driver)
		return;

	const bool transparentPass = SceneManager->getSceneNodeRenderPass() == scene::ESNRP_TRANSPARENT;
	driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
	// Box follows the mesh so it still holds the last bounds if the mesh is later removed.
	Box = Mesh->getBoundingBox();

	const u32 count = Mesh->getMeshBufferCount();
	for (u32 i = 0; i < count; ++i)
	{
		const video::SMaterial* material = getDrawMaterial(i);
		if (!material)
			continue;
		// Each buffer is drawn in exactly one of the two passes, so a mixed mesh draws every
		// buffer once.
		if (DravelNodeAttributes::isTransparent(driver, *material) != transparentPass)
			continue;
		driver->setMaterial(*material);
		driver->drawMeshBuffer(Mesh->getMeshBuffer(i));
	}
}

const core::aabbox3d<f32>& CDravelMeshSceneNode::getBoundingBox() const
{
	return Mesh ? Mesh->getBoundingBox() : Box;
}

scene::ESCENE_NODE_TYPE CDravelMeshSceneNode::getType() const
{
	return DravelNodeType::Mesh;
}

// --- attributes ------------------------------------------------------------------------------

void CDravelMeshSceneNode::serializeAttributes(io::IAttributes* out,
                                               io::SAttributeReadWriteOptions* options) const
{
	if (!out)
		return;
	if (DravelNodeAttributes::wantsEngineSet(options))
	{
		ISceneNode::serializeAttributes(out, options);
		io::path meshName;
		// With no mesh the empty name is written.
		if (Mesh && SceneManager)
			meshName = SceneManager->getMeshCache()->getMeshName(Mesh).getPath();
		out->addString("Mesh", meshName.c_str());
		out->addBool("ReadOnlyMaterials", ReadOnlyMaterials);
		return;
	}
	DravelNodeAttributes::writeBaseProperties(this, out);
	out->addBool("Collision", Collision);
	out->addBool("OccludesLight", OccludesLight);
}

void CDravelMeshSceneNode::deserializeAttributes(io::IAttributes* in,
                                                 io::SAttributeReadWriteOptions* options)
{
	if (!in)
		return;
	if (DravelNodeAttributes::wantsEngineSet(options))
	{
		// Only base node attributes are read in the engine set.
		ISceneNode::deserializeAttributes(in, options);
		return;
	}
	DravelNodeAttributes::readBaseProperties(this, in);
	if (in->existsAttribute("Collision"))
		Collision = in->getAttributeAsBool("Collision");
	if (in->existsAttribute("OccludesLight"))
		OccludesLight = in->getAttributeAsBool("OccludesLight");
}

// --- cloning ---------------------------------------------------------------------------------

void CDravelMeshSceneNode::copyMeshState(CDravelMeshSceneNode* from)
{
	if (from->OwnedMesh)
	{
		scene::IMeshManipulator* manipulator =
		    SceneManager ? SceneManager->getMeshManipulator() : 0;
		// The owned mesh is deep-copied; with no manipulator or a failed copy the clone keeps no
		// mesh.
		scene::SMesh* copy = manipulator ? manipulator->createMeshCopy(from->OwnedMesh) : 0;
		if (copy)
		{
			// The copy gets the source's bounding box explicitly.
			copy->setBoundingBox(from->OwnedMesh->getBoundingBox());
			setOwnedMesh(copy);
			copy->drop();
		}
	}
	else if (from->Mesh)
	{
		// A shared mesh stays shared.
		from->Mesh->grab();
		// Grab before dropMeshes, as in setMesh, since the meshes may be the same.
		dropMeshes();
		Mesh = from->Mesh;
	}
	Materials = from->Materials;
	Box = from->Box;
	ReadOnlyMaterials = from->ReadOnlyMaterials;
}

scene::ISceneNode* CDravelMeshSceneNode::clone(scene::ISceneNode* newParent,
                                               scene::ISceneManager* newManager)
{
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;

	CDravelMeshSceneNode* node =
	    new CDravelMeshSceneNode(0, newParent, newManager, ID, RelativeTranslation);
	node->cloneMembers(this, newManager);
	node->copyMeshState(this);
	node->OccludesLight = OccludesLight;
	node->Collision = Collision;
	node->FourthFlag = FourthFlag;
	node->SourceName = SourceName;
	// Metadata entries are shared with the source, not duplicated.
	node->copyFrom(this);

	// The parent holds the clone; without one the caller keeps the construction reference.
	if (newParent)
		node->drop();
	return node;
}

// --- payload ---------------------------------------------------------------------------------

void CDravelMeshSceneNode::writePayload(CDravelSerializer* writer)
{
	if (!writer)
		return;
	writer->writeBox(Box);
	writer->writeBool(ReadOnlyMaterials);
	writer->writeBool(FourthFlag);
	writer->writeBool(Collision);
	writer->writeBool(OccludesLight);
	// The nested records follow the fixed header that readPayload reads first; each is written
	// only when it has content.
	if (SourceName.size() > 0)
	{
		writer->beginRecord(EDRT_MESH_SOURCE_NAME);
		writer->writeString(SourceName);
		writer->endRecord();
	}
	if (OwnedMesh)
	{
		writer->beginRecord(EDRT_STATIC_MESH);
		writer->writeStaticMesh(OwnedMesh);
		writer->endRecord();
	}
}

void CDravelMeshSceneNode::readPayload(CDravelDeserializer* reader)
{
	if (!reader)
		return;
	const long end = reader->getCurrentEnd();
	Box = reader->readBox();
	ReadOnlyMaterials = reader->readBool();
	FourthFlag = reader->readBool();
	Collision = reader->readBool();
	OccludesLight = reader->readBool();

	// Each nested record is found by tag; unknown tags are skipped by seeking to their end.
	while (!reader->isAtEnd() && reader->getPos() < end)
	{
		const u16 tag = reader->readTag();
		// A nested record never reaches past the payload, whatever its size claims.
		const long recordEnd = reader->getCurrentEnd() < end ? reader->getCurrentEnd() : end;
		if (tag == EDRT_STATIC_MESH)
		{
			scene::SMesh* mesh = reader->readStaticMesh();
			if (mesh)
			{
				setOwnedMesh(mesh);
				// setOwnedMesh has taken the node's two references, so the one handed over by the
				// reader is released.
				mesh->drop();
			}
		}
		else if (tag == EDRT_MESH_SOURCE_NAME)
		{
			reader->readString(SourceName);
		}
		reader->seek(recordEnd);
	}
}

IDravelSerializationSupport* CDravelMeshSceneNode::getMetaDataPayload()
{
	// A derived node reports another type and so gets null.
	return getType() == DravelNodeType::Mesh ? &MetaDataPayload : 0;
}

void CDravelMeshSceneNode::CMetaDataPayload::writePayload(CDravelSerializer* writer)
{
	// An empty container writes no record at all.
	if (Container.getEntryCount() > 0)
		Container.writePayload(writer);
}

void CDravelMeshSceneNode::CMetaDataPayload::readPayload(CDravelDeserializer* reader)
{
	Container.readPayload(reader);
}
