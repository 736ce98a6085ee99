// The node tree reader: root record, node creation by type code, header application,
// materials, behaviour and metadata framing, nesting and bad input.
#include "SceneTestSupport.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelMetaDataContainer.h"
#include "nodes/CDravelNodeFactory.h"
#include "nodes/IDravelMetaDataEntry.h"

using namespace irr;

namespace
{
//! A material whose fields all differ from the engine defaults; tag names the record.
video::SMaterial makeMaterial(s32 tag)
{
	// Only Shininess depends on tag, so makeMaterial(1) and makeMaterial(2) differ in that one
	// field alone. The settings on texture layer 2 check that layers other than the first are read
	// back in full.
	video::SMaterial m;
	m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
	m.AmbientColor = video::SColor(0x01020304);
	m.DiffuseColor = video::SColor(0x05060708);
	m.EmissiveColor = video::SColor(0x090A0B0C);
	m.SpecularColor = video::SColor(0x0D0E0F10);
	m.Shininess = (f32)tag;
	m.MaterialTypeParam = 0.25f;
	m.MaterialTypeParam2 = -3.5f;
	m.Wireframe = true;
	m.GouraudShading = false;
	m.Lighting = false;
	m.ZWriteEnable = false;
	m.ZBuffer = video::ECFN_GREATER;
	m.BackfaceCulling = false;
	m.FrontfaceCulling = true;
	m.FogEnable = true;
	m.NormalizeNormals = true;
	m.TextureLayer[2].BilinearFilter = false;
	m.TextureLayer[2].TrilinearFilter = true;
	m.TextureLayer[2].AnisotropicFilter = 0xFF;
	m.TextureLayer[2].TextureWrapU = video::ETC_MIRROR;
	m.TextureLayer[2].TextureWrapV = video::ETC_MIRROR;
	return m;
}

// Frames one material as a tag-11 record. Inside a node record, the reader takes that tag as the
// next material for the node.
void writeMaterialRecord(CDravelSerializer& w, const video::SMaterial& m)
{
	w.beginRecord(11);
	w.writeMaterial(m);
	w.endRecord();
}

//! Writes a mesh node payload whose node owns a mesh of the given buffer count.
void writeOwnedMeshPayload(CDravelSerializer& w, u32 buffers)
{
	// A separate scene manager gives the temporary node a parent outside the scene under test.
	// Both are dropped once the payload is written.
	scene::ISceneManager* smgr = sceneTestDevice()->getSceneManager()->createNewSceneManager(false);
	CDravelMeshSceneNode* node = new CDravelMeshSceneNode(0, smgr->getRootSceneNode(), smgr, 1);
	scene::SMesh* mesh = new scene::SMesh();
	// Each buffer holds one vertex and one index. The buffer count sets how many material slots
	// the node reports, which the material test expects to be 3.
	for (u32 i = 0; i < buffers; ++i)
	{
		scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
		buffer->Vertices.push_back(video::S3DVertex());
		buffer->Indices.push_back(0);
		mesh->addMeshBuffer(buffer);
		// addMeshBuffer takes its own reference, so after this drop the mesh alone keeps the
		// buffer alive.
		buffer->drop();
	}
	node->setOwnedMesh(mesh);
	mesh->drop();
	// Tag 10 frames the node's own payload. Within a node record, records placed before it have no
	// node yet to act on, as the tests below show.
	w.beginRecord(10);
	node->writePayload(&w);
	w.endRecord();
	node->drop();
	smgr->drop();
}

void writeMetaDataRecord(CDravelSerializer& w, u32 entries)
{
	CDravelMetaDataContainer container;
	// Every entry is created the same way, so records written by this helper differ only in their
	// entry count, which the metadata test reads back.
	for (u32 i = 0; i < entries; ++i)
	{
		IDravelMetaDataEntry* entry = container.createEntry(0);
		container.addEntry(entry);
		entry->drop();
	}
	container.writePayload(&w);
}

// Counts levels including the node itself. A leaf gives 1 and a node with one leaf child gives 2,
// so a chain of N nodes gives N.
u32 treeDepth(scene::ISceneNode* node)
{
	u32 deepest = 0;
	for (scene::ISceneNode* child : node->getChildren())
		deepest = core::max_(deepest, treeDepth(child));
	return deepest + 1;
}
} // namespace

TEST(NodeTree, RootRecordSetsNameVisibilityCullingAndAmbientButNotTransform)
{
	// Tag 8 holds the root's node record. The header's id, position, rotation and scale are
	// written but expected to be ignored for the root, while name, visibility and culling are
	// applied.
	CDravelScene* scene =
	    readSceneRecord(0,
	                    [](CDravelSerializer& w)
	                    {
		                    w.beginRecord(8);
		                    SNodeRecordHeader root;
		                    root.Code = "unkn";
		                    root.Id = 77;
		                    root.Name = "World";
		                    root.Position = core::vector3df(5, 6, 7);
		                    root.Rotation = core::vector3df(10, 20, 30);
		                    root.Scale = core::vector3df(2, 2, 2);
		                    root.Visible = false;
		                    root.Culling = 0;
		                    beginNodeRecord(w, root);
		                    w.beginRecord(10);
		                    // Inside the root record, a tag-10 payload holding one colour sets the
		                    // scene manager's ambient light. The same payload on a non-root node
		                    // has no such effect.
		                    w.writeColorf(video::SColorf(0.25f, 0.5f, 0.75f, 1.f));
		                    w.endRecord();
		                    // The three closes end the payload, then the node record opened by
		                    // beginNodeRecord, then tag 8, in that order.
		                    w.endRecord();
		                    w.endRecord();
	                    });
	scene::ISceneNode* root = rootOf(scene);
	EXPECT_STREQ(root->getName(), "World");
	EXPECT_FALSE(root->isVisible());
	EXPECT_EQ(root->getAutomaticCulling(), 0u);
	// The root keeps -1 rather than taking 77 from the header.
	EXPECT_EQ(root->getID(), -1);
	EXPECT_EQ(root->getPosition(), core::vector3df(0, 0, 0));
	EXPECT_EQ(root->getRotation(), core::vector3df(0, 0, 0));
	EXPECT_EQ(root->getScale(), core::vector3df(1, 1, 1));
	const video::SColorf ambient = scene->getSceneManager()->getAmbientLight();
	EXPECT_FLOAT_EQ(ambient.r, 0.25f);
	EXPECT_FLOAT_EQ(ambient.g, 0.5f);
	EXPECT_FLOAT_EQ(ambient.b, 0.75f);
	EXPECT_FLOAT_EQ(ambient.a, 1.f);
	EXPECT_TRUE(root->getChildren().empty());
	scene->drop();
}

TEST(NodeTree, HeaderIsAppliedAndPositionFollowsTheClassConvention)
{
	struct SCase
	{
		const char* Code;
		bool KeepsPosition;
	};
	// dsky is the one case whose position is not kept. Its header position 7,8,9 reads back as
	// zero, while its id, name, rotation, scale, visibility and culling still apply.
	const SCase cases[] = {{"dmsh", true}, {"dcam", true}, {"dsky", false}};
	for (const SCase& c : cases)
	{
		CDravelScene* scene = readNodeTree(
		    [&](CDravelSerializer& w)
		    {
			    SNodeRecordHeader h;
			    h.Code = c.Code;
			    h.Id = 5;
			    h.Name = "thing";
			    h.Position = core::vector3df(7, 8, 9);
			    h.Rotation = core::vector3df(0, 90, 0);
			    h.Scale = core::vector3df(3, 3, 3);
			    h.Visible = false;
			    h.Culling = 2;
			    beginNodeRecord(w, h);
			    // The camera code gets a camera payload. The other codes, skybox included, take a
			    // mesh payload.
			    if (std::string(c.Code) == "dcam")
				    writeCameraPayload(w, false);
			    else
				    writeEmptyMeshPayload(w);
			    w.endRecord();
		    });
		std::vector<scene::ISceneNode*> nodes = childrenOf(rootOf(scene));
		ASSERT_EQ(nodes.size(), 1u) << c.Code;
		scene::ISceneNode* node = nodes[0];
		// The node's type equals the four code characters packed by DravelNodeType::make, so the
		// created class follows the header code.
		EXPECT_EQ(node->getType(),
		          (u32)DravelNodeType::make(c.Code[0], c.Code[1], c.Code[2], c.Code[3]));
		EXPECT_EQ(node->getID(), 5) << c.Code;
		EXPECT_STREQ(node->getName(), "thing");
		EXPECT_EQ(node->getRotation(), core::vector3df(0, 90, 0)) << c.Code;
		EXPECT_EQ(node->getScale(), core::vector3df(3, 3, 3)) << c.Code;
		EXPECT_FALSE(node->isVisible()) << c.Code;
		EXPECT_EQ(node->getAutomaticCulling(), 2u) << c.Code;
		EXPECT_EQ(node->getPosition(),
		          c.KeepsPosition ? core::vector3df(7, 8, 9) : core::vector3df(0, 0, 0))
		    << c.Code;
		scene->drop();
	}
}

TEST(NodeTree, ChildRecordsAttachToTheLastCreatedNodeOrElseToTheRecordsParent)
{
	// Node 2's record comes before node 1's tag-10 payload, while node 1 does not exist yet, so
	// node 2 goes to the record's parent, the root. Node 3 comes after the payload and nests under
	// node 1.
	CDravelScene* scene = readNodeTree(
	    [](CDravelSerializer& w)
	    {
		    SNodeRecordHeader a;
		    a.Id = 1;
		    beginNodeRecord(w, a);
		    SNodeRecordHeader early;
		    early.Id = 2;
		    beginNodeRecord(w, early); // before the parent's tag 10
		    writeEmptyMeshPayload(w);
		    w.endRecord();
		    writeEmptyMeshPayload(w);
		    SNodeRecordHeader late;
		    late.Id = 3;
		    beginNodeRecord(w, late);
		    writeEmptyMeshPayload(w);
		    w.endRecord();
		    w.endRecord();
	    });
	std::vector<scene::ISceneNode*> top = childrenOf(rootOf(scene));
	ASSERT_EQ(top.size(), 2u);
	// Node 2 is created before node 1, so it is first among the root's children.
	EXPECT_EQ(top[0]->getID(), 2);
	EXPECT_EQ(top[1]->getID(), 1);
	std::vector<scene::ISceneNode*> inner = childrenOf(top[1]);
	ASSERT_EQ(inner.size(), 1u);
	EXPECT_EQ(inner[0]->getID(), 3);
	scene->drop();
}

TEST(NodeTree, UnknownTypeCreatesNothingDropsItsMaterialsAndBehavioursAndLiftsItsChildren)
{
	// Code zzzz names no node class. Its payload, material and tag-25 record are consumed without
	// effect, and its child, node 10, is attached to the root instead.
	CDravelScene* scene = readNodeTree(
	    [](CDravelSerializer& w)
	    {
		    SNodeRecordHeader odd;
		    odd.Code = "zzzz";
		    odd.Id = 9;
		    beginNodeRecord(w, odd);
		    w.beginRecord(10);
		    w.writeColorf(video::SColorf(1, 1, 1, 1)); // not the root: no ambient light
		    w.endRecord();
		    writeMaterialRecord(w, makeMaterial(1));
		    w.beginRecord(25);
		    w.writeInt(104);
		    w.endRecord();
		    SNodeRecordHeader child;
		    child.Id = 10;
		    beginNodeRecord(w, child);
		    writeEmptyMeshPayload(w);
		    w.endRecord();
		    w.endRecord();
	    },
	    "root", video::SColorf(0.f, 0.f, 0.f, 0.f));
	std::vector<scene::ISceneNode*> top = childrenOf(rootOf(scene));
	ASSERT_EQ(top.size(), 1u);
	EXPECT_EQ(top[0]->getID(), 10);
	EXPECT_FLOAT_EQ(scene->getSceneManager()->getAmbientLight().r, 0.f);
	scene->drop();
}

TEST(NodeTree, MaterialRecordsFillTheNodesMaterialsInOrderAndExtraOnesAreConsumed)
{
	CDravelScene* scene = readNodeTree(
	    [](CDravelSerializer& w)
	    {
		    SNodeRecordHeader h;
		    h.Id = 1;
		    beginNodeRecord(w, h);
		    writeMaterialRecord(w, makeMaterial(100)); // before tag 10: counts, applies to nothing
		    // Three buffers give three material slots to fill from the records that follow.
		    writeOwnedMeshPayload(w, 3);
		    for (s32 i = 1; i <= 3; ++i)
			    writeMaterialRecord(w, makeMaterial(i));
		    // This child still nests under node 1, which shows the surplus material record was
		    // consumed whole rather than misread as something else.
		    SNodeRecordHeader child;
		    child.Id = 2;
		    beginNodeRecord(w, child);
		    writeEmptyMeshPayload(w);
		    w.endRecord();
		    w.endRecord();
	    });
	std::vector<scene::ISceneNode*> top = childrenOf(rootOf(scene));
	ASSERT_EQ(top.size(), 1u);
	scene::ISceneNode* node = top[0];
	ASSERT_EQ(node->getMaterialCount(), 3u);
	// The record before tag 10 took index 0, so the three after it fill indexes 1 and 2
	// and the last one is beyond the count.
	EXPECT_EQ(node->getMaterial(0), video::SMaterial());
	EXPECT_EQ(node->getMaterial(1), makeMaterial(1));
	EXPECT_EQ(node->getMaterial(2), makeMaterial(2));
	ASSERT_EQ(node->getChildren().size(), 1u);
	EXPECT_EQ(childrenOf(node)[0]->getID(), 2);
	scene->drop();
}

TEST(NodeTree, MaterialRecordRoundTripsEveryField)
{
	struct SCase
	{
		s32 StoredType;
		s16 StoredWrap;
		video::E_MATERIAL_TYPE Type;
		u8 Wrap;
	};
	// Each case overwrites the stored material type and layer 1's stored wrap value, and lists
	// what the reader must turn them into. For example, a stored wrap of 4 reads as ETC_MIRROR.
	const SCase cases[] = {
	    {2, 1, video::EMT_LIGHTMAP, video::ETC_CLAMP},
	    {23, 4, video::EMT_ONETEXTURE_BLEND, video::ETC_MIRROR},
	    // A negative type names no material type; it reads as solid.
	    {-5, 0, video::EMT_SOLID, video::ETC_REPEAT},
	};
	for (const SCase& c : cases)
	{
		video::SMaterial source = makeMaterial(7);
		CDravelSerializer w;
		w.writeMaterial(source);
		std::vector<u8> bytes = w.getBytes();
		// The material type occupies the first four bytes of the serialized material, so this
		// overwrite changes nothing else.
		memcpy(&bytes[0], &c.StoredType, 4);
		// Layer 1's wrap value: 41 fixed bytes, layer 0 (9 bytes with an empty name),
		// then layer 1's name length and three filter flags.
		memcpy(&bytes[41 + 9 + 4 + 3], &c.StoredWrap, 2);
		// Pins the layout the offsets rely on: 41 fixed bytes, then four layers of 9 bytes each.
		EXPECT_EQ(bytes.size(), 41u + 4 * 9u);

		io::IReadFile* file = createSceneTestFile(bytes);
		// Reads the bytes with a deserializer directly, without record framing. The position check
		// then proves the read ended exactly at the last byte.
		CDravelDeserializer* reader = new CDravelDeserializer(file, sceneTestDevice(), 0);
		const video::SMaterial read = reader->readMaterial();
		EXPECT_EQ(reader->getPos(), (long)bytes.size());
		reader->drop();
		file->drop();

		// Only the overwritten type and layer 1's wrap may differ from the source. The one stored
		// wrap value goes to both U and V, and every other field, layer 2's settings included,
		// must survive unchanged.
		video::SMaterial expected = source;
		expected.MaterialType = c.Type;
		expected.TextureLayer[1].TextureWrapU = c.Wrap;
		expected.TextureLayer[1].TextureWrapV = c.Wrap;
		EXPECT_EQ(read, expected) << "stored type " << c.StoredType;
	}
}

TEST(NodeTree, OnlyTheFirstMetadataRecordOfAMeshNodeIsRead)
{
	// The metadata before the first node's payload is skipped. Of the two records after it only
	// the one-entry record counts, so the result is 1, not 2 or 3. The dsky node takes none of its
	// metadata.
	CDravelScene* scene = readNodeTree(
	    [](CDravelSerializer& w)
	    {
		    SNodeRecordHeader h;
		    beginNodeRecord(w, h);
		    writeMetaDataRecord(w, 3); // before tag 10: skipped
		    writeEmptyMeshPayload(w);
		    writeMetaDataRecord(w, 1);
		    writeMetaDataRecord(w, 2);
		    w.endRecord();
		    SNodeRecordHeader sky;
		    sky.Code = "dsky";
		    beginNodeRecord(w, sky);
		    writeEmptyMeshPayload(w);
		    writeMetaDataRecord(w, 1);
		    w.endRecord();
	    });
	std::vector<scene::ISceneNode*> top = childrenOf(rootOf(scene));
	ASSERT_EQ(top.size(), 2u);
	// Both nodes must be CDravelMeshSceneNode, dsky included, before their metadata containers are
	// checked.
	CDravelMeshSceneNode* mesh = dynamic_cast<CDravelMeshSceneNode*>(top[0]);
	CDravelMeshSceneNode* sky = dynamic_cast<CDravelMeshSceneNode*>(top[1]);
	ASSERT_TRUE(mesh && sky);
	EXPECT_EQ(mesh->getMetaDataContainer()->getEntryCount(), 1);
	EXPECT_EQ(sky->getMetaDataContainer()->getEntryCount(), 0);
	scene->drop();
}

TEST(NodeTree, BehaviourRecordsWithoutAClassAreSkippedBySize)
{
	// Tag-25 records start with a behaviour id. None written here yields an animator, so each
	// record must be passed over by its size, and the node record nested inside must never become
	// a child.
	CDravelScene* scene = readNodeTree(
	    [](CDravelSerializer& w)
	    {
		    SNodeRecordHeader h;
		    h.Id = 1;
		    beginNodeRecord(w, h);
		    w.beginRecord(25); // before tag 10: no node to attach to
		    w.writeInt(100);
		    w.endRecord();
		    writeEmptyMeshPayload(w);
		    for (s32 id : {99, 104, 114})
		    {
			    w.beginRecord(25);
			    w.writeInt(id);
			    // A payload that looks like a child record must not be taken for one.
			    SNodeRecordHeader fake;
			    fake.Id = 66;
			    beginNodeRecord(w, fake);
			    writeEmptyMeshPayload(w);
			    w.endRecord();
			    w.endRecord();
		    }
		    SNodeRecordHeader child;
		    child.Id = 2;
		    beginNodeRecord(w, child);
		    writeEmptyMeshPayload(w);
		    w.endRecord();
		    w.endRecord();
	    });
	std::vector<scene::ISceneNode*> top = childrenOf(rootOf(scene));
	ASSERT_EQ(top.size(), 1u);
	// No animator was attached for any of the behaviour records.
	EXPECT_TRUE(top[0]->getAnimators().empty());
	std::vector<scene::ISceneNode*> inner = childrenOf(top[0]);
	ASSERT_EQ(inner.size(), 1u);
	// Only the real child 2 is found. Id 66 from the nested records never appears.
	EXPECT_EQ(inner[0]->getID(), 2);
	scene->drop();
}

TEST(NodeTree, DeepNestingIsBoundedAndTheRestOfTheTreeIsStillRead)
{
	const s32 levels = 1000;
	CDravelScene* scene = readNodeTree(
	    [&](CDravelSerializer& w)
	    {
		    // Each level opens a node record and its payload before any record is closed, so the
		    // records nest 1000 deep. After the closes, one top-level record must still be read as
		    // the root's second child.
		    for (s32 i = 0; i < levels; ++i)
		    {
			    SNodeRecordHeader h;
			    h.Id = i;
			    beginNodeRecord(w, h);
			    writeEmptyMeshPayload(w);
		    }
		    for (s32 i = 0; i < levels; ++i)
			    w.endRecord();
		    SNodeRecordHeader after;
		    after.Id = 5000;
		    beginNodeRecord(w, after);
		    writeEmptyMeshPayload(w);
		    w.endRecord();
	    });
	std::vector<scene::ISceneNode*> top = childrenOf(rootOf(scene));
	ASSERT_EQ(top.size(), 2u);
	EXPECT_EQ(top[1]->getID(), 5000);
	// The root, then one level per accepted record depth.
	EXPECT_EQ(treeDepth(top[0]), (u32)CDravelNodeFactory::MaxNodeDepth);
	scene->drop();
}

TEST(NodeTree, WrittenTreeReadsBackWithTheSameShape)
{
	// Builds node 1 under the root and node 2 under node 1, plus an engine empty node with id 3,
	// then writes the tree as a scene payload.
	scene::ISceneManager* smgr = sceneTestDevice()->getSceneManager()->createNewSceneManager(false);
	smgr->setAmbientLight(video::SColorf(0.1f, 0.2f, 0.3f, 0.4f));
	scene::ISceneNode* root = smgr->getRootSceneNode();
	root->setName("top");
	CDravelMeshSceneNode* a = new CDravelMeshSceneNode(0, root, smgr, 1, core::vector3df(1, 2, 3));
	CDravelMeshSceneNode* b = new CDravelMeshSceneNode(0, a, smgr, 2);
	b->setCollision(false);
	b->setName("inner");
	// Engine nodes have no record of their own and are left out.
	smgr->addEmptySceneNode(root, 3);
	// Each node's parent holds a reference through addChild, so dropping the creation references
	// leaves the tree owning the nodes.
	a->drop();
	b->drop();
	CDravel3DScene source(smgr);
	smgr->drop();

	CDravelScene* scene =
	    readSceneRecord(0, [&](CDravelSerializer& w) { source.writePayload(&w); });
	scene::ISceneNode* readRoot = rootOf(scene);
	EXPECT_STREQ(readRoot->getName(), "top");
	EXPECT_FLOAT_EQ(scene->getSceneManager()->getAmbientLight().b, 0.3f);
	std::vector<scene::ISceneNode*> top = childrenOf(readRoot);
	// One child, not two: the empty node with id 3 was not written.
	ASSERT_EQ(top.size(), 1u);
	EXPECT_EQ(top[0]->getID(), 1);
	EXPECT_EQ(top[0]->getPosition(), core::vector3df(1, 2, 3));
	std::vector<scene::ISceneNode*> inner = childrenOf(top[0]);
	ASSERT_EQ(inner.size(), 1u);
	EXPECT_STREQ(inner[0]->getName(), "inner");
	// The collision flag set to false on node 2 survives the round trip.
	EXPECT_FALSE(dynamic_cast<CDravelMeshSceneNode*>(inner[0])->getCollision());
	scene->drop();
}
