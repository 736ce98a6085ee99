/*
 * Builds and draws a sky box: a cube of six textured quads with one buffer per face, lit by
 * nothing, writing no depth, and clamped at the texture edges. The constructor installs a freshly
 * built cube as the owned mesh. setOwnedMesh clamps any mesh that replaces it. Each frame the node
 * registers in the sky box pass. render then takes one of two paths. With a perspective camera it
 * draws every buffer around the camera. With an orthogonal camera it draws only the face the
 * camera looks at, stretched over the render target as a 2D image.
 */
#include "CDravelSkyBoxSceneNode.h"
#include "DravelNodeAttributes.h"
#include "format/DravelNodeTypes.h"

#include <cmath>

using namespace irr;

namespace
{
struct SFaceCorner
{
	f32 x, y, z, u, v;
};

//! One quad per face in buffer order: normal, then the four corners.
struct SFaceTable
{
	f32 nx, ny, nz;
	SFaceCorner corners[4];
};

// Indexed by EFace. A face's normal points into the cube, and the face sits on the side its name's
// direction reaches, e.g. LEFT lies at x = +1.
const SFaceTable CubeFaces[6] = {
    // front
    {0, 0, 1, {{-1, -1, -1, 1, 1}, {1, -1, -1, 0, 1}, {1, 1, -1, 0, 0}, {-1, 1, -1, 1, 0}}},
    // left
    {-1, 0, 0, {{1, -1, -1, 1, 1}, {1, -1, 1, 0, 1}, {1, 1, 1, 0, 0}, {1, 1, -1, 1, 0}}},
    // back
    {0, 0, -1, {{1, -1, 1, 1, 1}, {-1, -1, 1, 0, 1}, {-1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}}},
    // right
    {1, 0, 0, {{-1, -1, 1, 1, 1}, {-1, -1, -1, 0, 1}, {-1, 1, -1, 0, 0}, {-1, 1, 1, 1, 0}}},
    // top
    {0, -1, 0, {{1, 1, -1, 1, 1}, {1, 1, 1, 0, 1}, {-1, 1, 1, 0, 0}, {-1, 1, -1, 1, 0}}},
    // bottom
    {0, 1, 0, {{1, -1, 1, 0, 0}, {1, -1, -1, 1, 0}, {-1, -1, -1, 1, 1}, {-1, -1, 1, 0, 1}}},
};

void clampFirstLayerToEdge(video::SMaterial& material)
{
	material.TextureLayer[0].TextureWrapU = video::ETC_CLAMP_TO_EDGE;
	material.TextureLayer[0].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
}
} // namespace

CDravelSkyBoxSceneNode::CDravelSkyBoxSceneNode(void* editorHook, scene::ISceneNode* parent,
                                               scene::ISceneManager* mgr, s32 id)
    : CDravelMeshSceneNode(editorHook, parent, mgr, id)
{
	// createCubeMesh hands over one reference; the drop below releases it once the mesh is
	// installed.
	scene::SMesh* cube = createCubeMesh();
	setOwnedMesh(cube);
	cube->drop();
	// The cube is moved to the camera only when drawn, so its stored box says nothing about where
	// it appears and must not be used for culling.
	setAutomaticCulling(scene::EAC_OFF);
	Box = core::aabbox3d<f32>(0, 0, 0, 0, 0, 0);
}

scene::SMesh* CDravelSkyBoxSceneNode::createCubeMesh()
{
	scene::SMesh* mesh = new scene::SMesh();
	// Two triangles per quad, sharing the diagonal from corner 0 to corner 2.
	const u16 indices[6] = {0, 1, 2, 0, 2, 3};
	for (u32 f = 0; f < 6; ++f)
	{
		const SFaceTable& face = CubeFaces[f];
		scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
		for (u32 c = 0; c < 4; ++c)
		{
			const SFaceCorner& k = face.corners[c];
			buffer->Vertices.push_back(video::S3DVertex(k.x, k.y, k.z, face.nx, face.ny, face.nz,
			                                            video::SColor(255, 255, 255, 255), k.u,
			                                            k.v));
		}
		for (u32 i = 0; i < 6; ++i)
			buffer->Indices.push_back(indices[i]);

		video::SMaterial& material = buffer->Material;
		material.Lighting = false;
		material.ZBuffer = video::ECFN_NEVER;
		material.ZWriteEnable = false;
		clampFirstLayerToEdge(material);

		buffer->recalculateBoundingBox();
		mesh->addMeshBuffer(buffer);
		// The mesh holds the buffer now; this drops the reference from new.
		buffer->drop();
	}
	mesh->recalculateBoundingBox();
	return mesh;
}

void CDravelSkyBoxSceneNode::setOwnedMesh(scene::IMesh* mesh)
{
	// Replacement meshes come from documents, so their materials are clamped here as well.
	// Otherwise filtering at a face border would blend in texels from the opposite edge and show
	// seams.
	CDravelMeshSceneNode::setOwnedMesh(mesh);
	if (!Mesh)
		return;
	const u32 count = Mesh->getMeshBufferCount();
	for (u32 i = 0; i < count; ++i)
	{
		scene::IMeshBuffer* buffer = Mesh->getMeshBuffer(i);
		if (buffer)
			clampFirstLayerToEdge(buffer->getMaterial());
	}
}

CDravelSkyBoxSceneNode::EFace CDravelSkyBoxSceneNode::getFaceForDirection(const core::vector3df& d)
{
	// The dominant axis wins, and ties go to X before Y before Z. Example: (0.5, 0.5, -0.2) gives
	// FACE_LEFT. A zero vector falls through to FACE_RIGHT.
	const f32 ax = fabsf(d.X), ay = fabsf(d.Y), az = fabsf(d.Z);
	// The face that lies in the looking direction, the same one a perspective camera
	// sees in the middle of its view.
	if (ax >= ay && ax >= az)
		return d.X > 0 ? FACE_LEFT : FACE_RIGHT;
	if (ay >= az)
		return d.Y > 0 ? FACE_TOP : FACE_BOTTOM;
	return d.Z > 0 ? FACE_BACK : FACE_FRONT;
}

void CDravelSkyBoxSceneNode::OnRegisterSceneNode()
{
	if (!IsVisible)
		return;
	SceneManager->registerNodeForRendering(this, scene::ESNRP_SKY_BOX);
	// This calls ISceneNode directly to register the children, passing over the mesh node's own
	// registration.
	ISceneNode::OnRegisterSceneNode();
}

void CDravelSkyBoxSceneNode::render()
{
	video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : 0;
	scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : 0;
	if (!Mesh || !driver || !camera)
		return;
	if (camera->isOrthogonal())
		renderOrthogonalFace(driver, camera);
	else
		renderAroundCamera(driver, camera);
}

void CDravelSkyBoxSceneNode::renderAroundCamera(video::IVideoDriver* driver,
                                                scene::ICameraSceneNode* camera)
{
	core::matrix4 world(AbsoluteTransformation);
	// The node's rotation and scale are kept, but its position is replaced by the camera's.
	world.setTranslation(camera->getAbsolutePosition());
	// Half way between the clip planes, so the cube is neither cut by the near plane
	// nor beyond the far plane.
	const f32 distance = (camera->getNearValue() + camera->getFarValue()) * 0.5f;
	core::matrix4 scale;
	scale.setScale(core::vector3df(distance, distance, distance));
	driver->setTransform(video::ETS_WORLD, world * scale);

	const u32 count = Mesh->getMeshBufferCount();
	for (u32 i = 0; i < count; ++i)
	{
		const video::SMaterial* material = getDrawMaterial(i);
		// Buffers without a draw material are skipped.
		if (!material)
			continue;
		driver->setMaterial(*material);
		driver->drawMeshBuffer(Mesh->getMeshBuffer(i));
	}
}

void CDravelSkyBoxSceneNode::renderOrthogonalFace(video::IVideoDriver* driver,
                                                  scene::ICameraSceneNode* camera)
{
	core::vector3df look = camera->getTarget() - camera->getAbsolutePosition();
	look.normalize();
	// Buffer indices follow EFace, so the face enum selects the material directly.
	const video::SMaterial* material = getDrawMaterial(getFaceForDirection(look));
	video::ITexture* texture = material ? material->getTexture(0) : 0;
	if (!texture)
		return;
	const core::dimension2d<u32> source = texture->getOriginalSize();
	const core::dimension2d<u32> target = driver->getCurrentRenderTargetSize();
	// The face's whole texture is scaled to the size of the current render target.
	driver->draw2DImage(texture,
	                    core::rect<s32>(core::position2d<s32>(-1, 0),
	                                    core::dimension2d<s32>(target.Width, target.Height)),
	                    core::rect<s32>(0, 0, (s32)source.Width, (s32)source.Height));
}

scene::ESCENE_NODE_TYPE CDravelSkyBoxSceneNode::getType() const
{
	return DravelNodeType::SkyBox;
}

void CDravelSkyBoxSceneNode::serializeAttributes(io::IAttributes* out,
                                                 io::SAttributeReadWriteOptions*) const
{
	// Only the base properties are written; the faces travel as the owned mesh.
	DravelNodeAttributes::writeBaseProperties(this, out);
}

void CDravelSkyBoxSceneNode::deserializeAttributes(io::IAttributes* in,
                                                   io::SAttributeReadWriteOptions*)
{
	DravelNodeAttributes::readBaseProperties(this, in);
}

scene::ISceneNode* CDravelSkyBoxSceneNode::clone(scene::ISceneNode* newParent,
                                                 scene::ISceneManager* newManager)
{
	if (!newParent)
		newParent = Parent;
	if (!newManager)
		newManager = SceneManager;

	// The hook is not carried over; the ID is.
	CDravelSkyBoxSceneNode* node = new CDravelSkyBoxSceneNode(0, newParent, newManager, ID);
	node->cloneMembers(this, newManager);
	node->copyMeshState(this);

	if (newParent)
		node->drop();
	return node;
}
