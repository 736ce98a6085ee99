// The sky box node: the cube it builds, payload, attribute sets, face choice and cloning.
#include "NodeTestSupport.h"
#include "nodes/CDravelSkyBoxSceneNode.h"
#include "nodes/IDravelMetaDataEntry.h"

using namespace irr;
using namespace nodetest;

namespace
{
class SkyBoxNode : public ::testing::Test
{
protected:
	// Drops the constructor's reference at once; the root then keeps the node, so the returned
	// pointer stays valid while Device lives.
	CDravelSkyBoxSceneNode* add()
	{
		CDravelSkyBoxSceneNode* node =
		    new CDravelSkyBoxSceneNode(0, Device.smgr()->getRootSceneNode(), Device.smgr(), 4);
		node->drop();
		return node;
	}
	CTestDevice Device;
};
} // namespace

TEST_F(SkyBoxNode, BuildsSixUnlitFacesAroundTheOrigin)
{
	CDravelSkyBoxSceneNode* sky = add();
	EXPECT_EQ(MAKE_IRR_ID('d', 's', 'k', 'y'), (u32)sky->getType());
	EXPECT_EQ((u32)scene::EAC_OFF, sky->getAutomaticCulling());
	EXPECT_EQ(core::vector3df(0, 0, 0), sky->getPosition());
	ASSERT_TRUE(sky->ownsMesh());
	ASSERT_EQ(6u, sky->getMaterialCount());

	// Every face lies on one side of the cube: axis, side, and the normal pointing inwards.
	struct SFace
	{
		int axis;
		f32 side;
		core::vector3df normal;
	};
	// Rows follow mesh buffer order 0 to 5: axis picks X, Y or Z, side is the value of that
	// coordinate on all four vertices, and the normal points back toward the origin, e.g. front at
	// Z = -1 has normal +Z.
	const SFace faces[6] = {
	    {2, -1, core::vector3df(0, 0, 1)}, // front
	    {0, 1, core::vector3df(-1, 0, 0)}, // left
	    {2, 1, core::vector3df(0, 0, -1)}, // back
	    {0, -1, core::vector3df(1, 0, 0)}, // right
	    {1, 1, core::vector3df(0, -1, 0)}, // top
	    {1, -1, core::vector3df(0, 1, 0)}, // bottom
	};
	// Two triangles, (0, 1, 2) and (0, 2, 3), cover each four-vertex quad.
	const u16 indices[6] = {0, 1, 2, 0, 2, 3};
	for (u32 f = 0; f < 6; ++f)
	{
		// Adds the face index to any failure reported inside this iteration.
		SCOPED_TRACE(f);
		scene::IMeshBuffer* buffer = sky->getMesh()->getMeshBuffer(f);
		ASSERT_EQ(4u, buffer->getVertexCount());
		ASSERT_EQ(6u, buffer->getIndexCount());
		const video::S3DVertex* v = (const video::S3DVertex*)buffer->getVertices();
		for (u32 i = 0; i < 4; ++i)
		{
			// Lets faces[f].axis pick the component, e.g. axis 2 compares Z and axis 0 compares X.
			const f32 coordinate[3] = {v[i].Pos.X, v[i].Pos.Y, v[i].Pos.Z};
			EXPECT_EQ(faces[f].side, coordinate[faces[f].axis]);
			EXPECT_EQ(faces[f].normal, v[i].Normal);
			EXPECT_EQ(0xFFFFFFFFu, v[i].Color.color);
		}
		for (u32 i = 0; i < 6; ++i)
			EXPECT_EQ(indices[i], buffer->getIndices()[i]);
		// Each face has its own material, so every setting is checked six times.
		const video::SMaterial& m = sky->getMaterial(f);
		EXPECT_FALSE(m.Lighting);
		EXPECT_EQ((u8)video::ECFN_NEVER, m.ZBuffer);
		EXPECT_FALSE(m.ZWriteEnable);
		EXPECT_EQ((u8)video::ETC_CLAMP_TO_EDGE, m.TextureLayer[0].TextureWrapU);
		EXPECT_EQ((u8)video::ETC_CLAMP_TO_EDGE, m.TextureLayer[0].TextureWrapV);
	}
	// Spot checks of the texture corners of the front and bottom faces.
	const video::S3DVertex* front =
	    (const video::S3DVertex*)sky->getMesh()->getMeshBuffer(0)->getVertices();
	// The loop checks only the constant coordinate of each face; these corners also pin the vertex
	// order and texture orientation within a face.
	EXPECT_EQ(core::vector3df(-1, -1, -1), front[0].Pos);
	EXPECT_EQ(core::vector2df(1, 1), front[0].TCoords);
	const video::S3DVertex* bottom =
	    (const video::S3DVertex*)sky->getMesh()->getMeshBuffer(5)->getVertices();
	EXPECT_EQ(core::vector3df(1, -1, 1), bottom[0].Pos);
	EXPECT_EQ(core::vector2df(0, 0), bottom[0].TCoords);
}

TEST_F(SkyBoxNode, DocumentFacesReplaceTheCubeAndAreClampedToTheEdge)
{
	// A mesh node carrying a one-face mesh writes the same payload a sky box reads.
	CDravelMeshSceneNode* writerNode =
	    new CDravelMeshSceneNode(0, Device.smgr()->getRootSceneNode(), Device.smgr(), 1);
	// Wrap U is set to repeat and lighting turned on so the test can see which stored material
	// fields survive the read.
	scene::SMesh* faces = CDravelSkyBoxSceneNode::createCubeMesh();
	for (u32 i = 0; i < faces->getMeshBufferCount(); ++i)
	{
		faces->getMeshBuffer(i)->getMaterial().TextureLayer[0].TextureWrapU = video::ETC_REPEAT;
		faces->getMeshBuffer(i)->getMaterial().Lighting = true;
	}
	writerNode->setOwnedMesh(faces);
	faces->drop();

	CDravelSkyBoxSceneNode* sky = add();
	// Kept to prove the cube was replaced rather than edited in place.
	scene::IMesh* cube = sky->getMesh();
	readPayloadRecord(Device.get(), writePayloadRecord(writerNode), sky);
	writerNode->drop();

	ASSERT_NE(cube, sky->getMesh());
	ASSERT_EQ(6u, sky->getMaterialCount());
	// Face 3 keeps the stored lighting flag, but its U wrap comes back as clamp-to-edge although
	// repeat was written, so reading forces the clamp.
	EXPECT_TRUE(sky->getMaterial(3).Lighting);
	EXPECT_EQ((u8)video::ETC_CLAMP_TO_EDGE, sky->getMaterial(3).TextureLayer[0].TextureWrapU);
}

TEST_F(SkyBoxNode, BothAttributeModesHoldTheBasePropertiesOnly)
{
	CDravelSkyBoxSceneNode* sky = add();
	// Culling is not among the five attributes; setting it first shows that deserializing leaves
	// it alone.
	sky->setAutomaticCulling(scene::EAC_BOX);
	io::SAttributeReadWriteOptions engine;
	engine.Flags = 8;
	// Null options and a non-null options object must yield the same five attributes.
	for (io::SAttributeReadWriteOptions* options : {(io::SAttributeReadWriteOptions*)0, &engine})
	{
		io::IAttributes* a = Device.get()->getFileSystem()->createEmptyAttributes(Device.driver());
		sky->serializeAttributes(a, options);
		ASSERT_EQ(5u, a->getAttributeCount());
		EXPECT_STREQ("Visible", a->getAttributeName(4));
		// Flipping Visible proves the set is read back; setVisible(true) resets it for the next
		// round.
		a->setAttribute("Visible", false);
		sky->deserializeAttributes(a, options);
		a->drop();
		EXPECT_FALSE(sky->isVisible());
		sky->setVisible(true);
		EXPECT_EQ(4, sky->getID());
		EXPECT_EQ((u32)scene::EAC_BOX, sky->getAutomaticCulling());
	}
}

TEST_F(SkyBoxNode, OrthogonalFaceIsTheOneInTheLookingDirection)
{
	struct SCase
	{
		core::vector3df direction;
		CDravelSkyBoxSceneNode::EFace face;
	};
	// The largest absolute component picks the axis and its sign picks the side, positive X being
	// LEFT and negative Z FRONT as in the cube above; (-1, 0.5, 0) is dominated by negative X,
	// hence RIGHT.
	const SCase cases[] = {
	    {core::vector3df(0, -1, 0), CDravelSkyBoxSceneNode::FACE_BOTTOM},
	    {core::vector3df(0.2f, 1, 0.3f), CDravelSkyBoxSceneNode::FACE_TOP},
	    {core::vector3df(1, 0, 1), CDravelSkyBoxSceneNode::FACE_LEFT}, // ties go to X
	    {core::vector3df(-1, 0.5f, 0), CDravelSkyBoxSceneNode::FACE_RIGHT},
	    {core::vector3df(0, 0, -1), CDravelSkyBoxSceneNode::FACE_FRONT},
	    {core::vector3df(0.1f, 0, 1), CDravelSkyBoxSceneNode::FACE_BACK},
	};
	for (const SCase& c : cases)
		EXPECT_EQ(c.face, CDravelSkyBoxSceneNode::getFaceForDirection(c.direction))
		    << c.direction.X << " " << c.direction.Y << " " << c.direction.Z;
}

TEST_F(SkyBoxNode, CloneDeepCopiesTheFacesButNotTheMetadata)
{
	CDravelSkyBoxSceneNode* sky = add();
	// Read-only materials, a metadata entry and a changed shininess on face 2 give the clone
	// things to copy or to leave out.
	sky->setReadOnlyMaterials(true);
	sky->setCollision(false);
	IDravelMetaDataEntry* entry = sky->getMetaDataContainer()->createEntry(0);
	sky->getMetaDataContainer()->addEntry(entry);
	entry->drop();
	sky->getMaterial(2).Shininess = 3.f;

	CDravelSkyBoxSceneNode* copy = static_cast<CDravelSkyBoxSceneNode*>(sky->clone());
	ASSERT_NE(nullptr, copy);
	EXPECT_EQ(MAKE_IRR_ID('d', 's', 'k', 'y'), (u32)copy->getType());
	EXPECT_TRUE(copy->isReadOnlyMaterials());
	// Distinct mesh pointers together with an equal shininess show that the faces were copied, not
	// shared.
	EXPECT_NE(sky->getMesh(), copy->getMesh());
	EXPECT_FLOAT_EQ(3.f, copy->getMaterial(2).Shininess);
	EXPECT_EQ(0, copy->getMetaDataContainer()->getEntryCount());
}
