// Node records both ways: the inspector's description of a node record writes the very
// same bytes again, for every node type our writer writes (meshes of each vertex type,
// metadata, materials with texture references nobody can load), for damaged payloads
// and records kept as bytes; and a description that cannot be written names the place
// and what was expected there.
#include "CDocumentInspector.h"
#include "CFieldCodec.h"
#include "CNodeRecordCodec.h"
#include "behaviours/CDravelAnimatorRotation.h"
#include "document/CDravel3DScene.h"
#include "document/CDravelDocument.h"
#include "format/CDravelSerializer.h"
#include "format/DravelFormat.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravel3DSoundSceneNode.h"
#include "nodes/CDravelAnimatedMeshSceneNode.h"
#include "nodes/CDravelBillboardSceneNode.h"
#include "nodes/CDravelCameraSceneNode.h"
#include "nodes/CDravelDummyTransformationSceneNode.h"
#include "nodes/CDravelHotspotNode.h"
#include "nodes/CDravelLightSceneNode.h"
#include "nodes/CDravelMeshSceneNode.h"
#include "nodes/CDravelMetaDataContainer.h"
#include "nodes/CDravelMetaDataEntryRoomMesh.h"
#include "nodes/CDravelPathSceneNode.h"
#include "nodes/CDravelSkyBoxSceneNode.h"
#include "support/CTestDevice.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace irr;
using namespace DravelFormat;
using nlohmann::json;

namespace
{
// Path prefix passed to every top-level write, so error and warning lines begin "scenes[0].root";
// the expected messages in RefusesValuesItCannotWriteNamingTheirPath are built on the same prefix.
const char* const RootPath = "scenes[0].root";

// Every helper reaches the driver, scene managers and GUI environment through here, so
// brickTexture can find the texture it added on an earlier call.
IrrlichtDevice* device()
{
	return CTestDevice::shared();
}

//! A document of one 3D scene whose node tree holds the given root record.
std::vector<u8> documentAround(const std::vector<u8>& rootRecord)
{
	// Wraps the root record in the smallest document the inspector reads: header, a document
	// record holding settings, one scene (index 0) whose node tree is the given bytes, and a
	// start-scene record naming scene 0. The root bytes are copied unchanged, so they must already
	// form a whole node record. Each endRecord closes the most recently begun record, so the order
	// of begin and end calls fixes the nesting.
	CDravelSerializer w;
	w.writeHeader();
	w.beginRecord(EDRT_DOCUMENT);
	w.beginRecord(EDRT_SETTINGS);
	w.writeInt(1);
	w.writeString("nodes");
	w.endRecord();
	w.beginRecord(EDRT_SCENE);
	w.writeInt(0);
	w.beginRecord(EDRT_NODE_TREE);
	w.writeBytes(rootRecord.data(), rootRecord.size());
	w.endRecord();
	w.endRecord();
	w.beginRecord(EDRT_START_SCENE);
	w.writeInt(0);
	w.endRecord();
	w.endRecord();
	return w.getBytes();
}

//! The inspector's description of the only scene of a document around the root record.
json describeScene(const std::vector<u8>& rootRecord)
{
	// Inspects the whole document. Only scenes[0] is returned; it carries the "root" and "ambient"
	// keys that writeRoot reads.
	CDocumentInspector inspector(device());
	const json document = inspector.inspect(documentAround(rootRecord));
	EXPECT_EQ(document["scenes"].size(), 1u);
	return document["scenes"][0];
}

//! The root record written back from a scene's description; warnings must be none.
std::vector<u8> writeRoot(const json& scene)
{
	// Writes the scene's root with its ambient light into a fresh serializer. An empty warning
	// list and no open record after the call mean the bytes are one finished record with nothing
	// ignored on the way. A CFieldError from write passes straight out to the caller, as the
	// refusal test needs.
	CDravelSerializer w;
	SFieldWarnings warnings;
	CNodeRecordCodec::write(scene["root"], scene["ambient"], w, RootPath, &warnings, 0);
	EXPECT_EQ(warnings.Lines, std::vector<std::string>());
	EXPECT_EQ(w.getOpenRecordCount(), 0u);
	return w.getBytes();
}

//! Describes the root record and writes it back: the same bytes. Returns the scene.
json expectRoundTrip(const std::vector<u8>& rootRecord)
{
	// Compared as hex text, so a failure prints both byte runs readably rather than as vectors of
	// numbers.
	const json scene = describeScene(rootRecord);
	EXPECT_EQ(CPayloadReader::toHex(writeRoot(scene)), CPayloadReader::toHex(rootRecord));
	return scene;
}

std::vector<u8> rootRecordOf(scene::ISceneManager* smgr)
{
	// The bytes our own writer produces for the scene manager's root and everything under it.
	// These are what documentAround wraps and what a round trip must reproduce exactly.
	CDravelSerializer w;
	w.writeNodeRecord(smgr->getRootSceneNode(), 0);
	return w.getBytes();
}

video::ITexture* brickTexture()
{
	// Returns one 2x2 texture registered under "tex/brick.png". Materials store only that name,
	// which is why the description lists "tex/brick.png" even though no such file exists. The
	// image is dropped once the texture has been made from it.
	video::IVideoDriver* driver = device()->getVideoDriver();
	if (video::ITexture* texture = driver->findTexture("tex/brick.png"))
		return texture;
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
	video::ITexture* texture = driver->addTexture("tex/brick.png", image);
	image->drop();
	return texture;
}

//! A buffer of three vertices of the type, with distinct values in every field.
scene::IMeshBuffer* createBuffer(video::E_VERTEX_TYPE type)
{
	// The buffer is created on the first pass, of the class that matches the vertex type. Any type
	// that is neither standard nor two-coordinate gets a tangent buffer. With f = v + 0.25, vertex
	// 1 gets position (1.25, -1.25, 2.5), normal (0, 1, 0), colour 0x80FF0001, and texture
	// coordinates (1.25 / 3, -0.25).
	scene::IMeshBuffer* buffer = 0;
	for (u32 v = 0; v < 3; ++v)
	{
		const f32 f = (f32)v + 0.25f;
		const video::S3DVertex base(f, -f, 2 * f, 0, 1, 0, video::SColor(0x80FF0000u + v), f / 3,
		                            1 - f);
		if (type == video::EVT_STANDARD)
		{
			if (!buffer)
				buffer = new scene::SMeshBuffer();
			static_cast<scene::SMeshBuffer*>(buffer)->Vertices.push_back(base);
		}
		else if (type == video::EVT_2TCOORDS)
		{
			if (!buffer)
				buffer = new scene::SMeshBufferLightMap();
			// The second coordinate pair (7f, 11f) is the two extra values that make 11 fields per
			// vertex for this type.
			static_cast<scene::SMeshBufferLightMap*>(buffer)->Vertices.push_back(
			    video::S3DVertex2TCoords(base.Pos, base.Normal, base.Color, base.TCoords,
			                             core::vector2df(f * 7, f * 11)));
		}
		else
		{
			if (!buffer)
				buffer = new scene::SMeshBufferTangents();
			// Tangent (1, 0, f) and binormal (0, f, 1). For vertex 0, f = 0.25, so fields 12 and
			// 13 of the description are 0 and 0.25.
			static_cast<scene::SMeshBufferTangents*>(buffer)->Vertices.push_back(
			    video::S3DVertexTangents(base.Pos, base.Normal, base.Color, base.TCoords,
			                             core::vector3df(1, 0, f), core::vector3df(0, f, 1)));
		}
	}
	// Six indices, the same triangle in both windings. Every buffer gets the same list, and the
	// test compares all three against it.
	const u16 indices[] = {0, 1, 2, 2, 1, 0};
	for (u16 index : indices)
	{
		if (type == video::EVT_STANDARD)
			static_cast<scene::SMeshBuffer*>(buffer)->Indices.push_back(index);
		else if (type == video::EVT_2TCOORDS)
			static_cast<scene::SMeshBufferLightMap*>(buffer)->Indices.push_back(index);
		else
			static_cast<scene::SMeshBufferTangents*>(buffer)->Indices.push_back(index);
	}
	// Texture layer 0 and shininess are set on every buffer's own material; the test expects both
	// in each buffer's description.
	buffer->getMaterial().setTexture(0, brickTexture());
	buffer->getMaterial().Shininess = 3.5f;
	// Recomputed after the vertices are filled, so the stored box encloses them.
	buffer->recalculateBoundingBox();
	return buffer;
}

//! A mesh node with a buffer of each vertex type, a source name and a room-mesh entry.
CDravelMeshSceneNode* addMeshNode(scene::ISceneManager* smgr, scene::ISceneNode* parent)
{
	// The node has id 7, is placed at (10, 0, -10) and rotated 45 degrees about Y. Its name holds
	// a byte above 0x7F, so the name field must carry a character outside ASCII.
	CDravelMeshSceneNode* node = new CDravelMeshSceneNode(
	    0, parent, smgr, 7, core::vector3df(10, 0, -10), core::vector3df(0, 45, 0));
	// The name is not compared below; it passes only through the byte-for-byte round trip.
	node->setName("Floor \xE9");
	scene::SMesh* mesh = new scene::SMesh();
	for (video::E_VERTEX_TYPE type :
	     {video::EVT_STANDARD, video::EVT_2TCOORDS, video::EVT_TANGENTS})
	{
		scene::IMeshBuffer* buffer = createBuffer(type);
		mesh->addMeshBuffer(buffer);
		buffer->drop();
	}
	mesh->recalculateBoundingBox();
	// The node keeps the mesh after this call, so the local reference is dropped. The description
	// then reports ownsMesh as true.
	node->setOwnedMesh(mesh);
	mesh->drop();
	node->setSourceName("models/floor.obj");
	node->setCollision(false);
	// Material indices follow buffer order, so 1 is the two-coordinate buffer and 2 the tangent
	// buffer. The test checks both changes at these indices.
	node->getMaterial(1).Lighting = false;
	node->getMaterial(2).TextureLayer[1].TextureWrapU = video::ETC_MIRROR;

	// A room-mesh entry of 3 x 2 cells. Cell (2, 1) falls on the sixth and last byte in row-major
	// order, so the described cells read as five zero bytes followed by ab.
	CDravelMetaDataEntryRoomMesh* entry = new CDravelMetaDataEntryRoomMesh();
	entry->setGridSize(3, 2);
	entry->setCell(2, 1, 0xAB);
	// Slot 4 of the entry's cell textures is set, and the test reads cellTextures[4] back as the
	// texture's name.
	entry->setCellTexture(4, brickTexture());
	entry->setMode(2);
	entry->setVector(core::vector3df(1, 2, 3));
	node->getMetaDataContainer()->addEntry(entry);
	entry->drop();
	// The pointer returned below stays usable only while its parent keeps the node.
	node->drop();
	return node;
}

//! One node of every other type our writer writes, some of them nested.
void addOtherNodes(scene::ISceneManager* smgr, scene::ISceneNode* mesh)
{
	// The camera hangs under the mesh, the light under the camera and the path under the dummy
	// group. The other six hang under the root, so the root ends with eight children, in the order
	// they are created.
	scene::ISceneNode* root = smgr->getRootSceneNode();
	// Camera id 8, at (0, 5, 0) and aimed at (0, 0, 50); the test expects that target back as
	// three numbers.
	CDravelCameraSceneNode* camera = new CDravelCameraSceneNode(
	    0, mesh, smgr, 8, core::vector3df(0, 5, 0), core::vector3df(0, 0, 50));
	camera->setName("Eye");
	camera->setFOV(1.f);
	camera->setActive(true);
	// The rotation animator becomes the camera's first behaviour, described with type 100.
	scene::ISceneNodeAnimator* turn = new CDravelAnimatorRotation(0, core::vector3df(0, 1.5f, 0));
	camera->addAnimator(turn);
	turn->drop();
	camera->drop();

	CDravelSkyBoxSceneNode* sky = new CDravelSkyBoxSceneNode(0, root, smgr, 9);
	// Hidden, so the header's visible flag is written as false for this node.
	sky->setVisible(false);
	sky->drop();

	// The light's colour and radius of 250 go into its payload; the spot type is set afterwards.
	CDravelLightSceneNode* lamp =
	    new CDravelLightSceneNode(0, camera, smgr, 10, core::vector3df(1, 2, 3),
	                              video::SColorf(0.5f, 0.25f, 1.f, 1.f), 250.f);
	lamp->setLightType(video::ELT_SPOT);
	lamp->drop();

	CDravelBillboardSceneNode* sign =
	    new CDravelBillboardSceneNode(0, root, smgr, 11, core::vector3df(0, 0, 0),
	                                  core::dimension2df(30, 60), 0xFFFFFFFF, 0xFFFFFFFF);
	sign->setVertical(true);
	sign->drop();

	CDravelDummyTransformationSceneNode* group =
	    new CDravelDummyTransformationSceneNode(0, root, smgr, 12);
	// The translation is set on the dummy's relative matrix directly, since this node carries a
	// matrix rather than position fields.
	group->getRelativeTransformationMatrix().setTranslation(core::vector3df(5, 0, -2));
	group->drop();

	CDravelPathSceneNode* route = new CDravelPathSceneNode(group, smgr, 13);
	core::array<core::vector3df> points;
	points.push_back(core::vector3df(0, 0, 0));
	points.push_back(core::vector3df(10, 5, 5));
	// Two points, so the path node's payload has points to write.
	route->setPoints(points);
	route->drop();

	scene::CDravelAnimatedMeshSceneNode* man =
	    new scene::CDravelAnimatedMeshSceneNode(root, smgr, 14);
	man->setAnimationSpeed(0.5f);
	man->drop();

	CDravel2DOverlayNode* overlay = new CDravel2DOverlayNode(
	    root, smgr, 15, device()->getGUIEnvironment(), device()->getCursorControl());
	overlay->setText("Score: 0");
	overlay->setPixelMode(true);
	overlay->setPixelPlacement(10, 20, 200, 40);
	overlay->drop();

	// The last argument is 0, so the node is built without that collaborator.
	CDravel3DSoundSceneNode* sound = new CDravel3DSoundSceneNode(root, smgr, 16, 0);
	sound->setSoundFileName("sfx/bird.wav");
	sound->setPlayMode(2);
	sound->drop();

	CDravelHotspotNode* hotspot = new CDravelHotspotNode(0, root, smgr, 17, 0);
	hotspot->setCaption("Door");
	hotspot->setSize(48, 24);
	hotspot->drop();
}
} // namespace

TEST(NodeRecordCodec, WritesBackEveryNodeTypeOurWriterWrites)
{
	// A separate scene manager keeps these nodes out of the device's own scene. Its ambient light
	// is the value the description returns beside the root.
	scene::ISceneManager* smgr = device()->getSceneManager()->createNewSceneManager(false);
	smgr->setAmbientLight(video::SColorf(0.5f, 0.25f, 0.f, 1.f));
	CDravelMeshSceneNode* mesh = addMeshNode(smgr, smgr->getRootSceneNode());
	addOtherNodes(smgr, mesh);
	// The record is plain bytes, so dropping the manager on the next line leaves it intact.
	const std::vector<u8> record = rootRecordOf(smgr);
	smgr->drop();

	const json scene = expectRoundTrip(record);
	const json& root = scene["root"];
	// Eight children, matching the eight nodes addOtherNodes hangs directly under the root.
	ASSERT_EQ(root["children"].size(), 8u);
	std::vector<std::string> types;
	for (const json& child : root["children"])
		types.push_back(child["type"]);
	EXPECT_EQ(types, std::vector<std::string>(
	                     {"dmsh", "dsky", "dbll", "ddyt", "danm", "d2do", "d3ds", "hspt"}))
	    << root["children"].dump();

	// Every stored field of the mesh, from the record: three buffers, one of each vertex
	// type, with vertices as stored and texture references nobody could load.
	const json& floor = root["children"][0];
	// Both flags are written from the calls in addMeshNode.
	EXPECT_EQ(floor["sourceName"], "models/floor.obj");
	EXPECT_EQ(floor["collision"], false);
	// Neither flag is set in addMeshNode, so these are the values the node and writer produce
	// unprompted.
	EXPECT_EQ(floor["fourthFlag"], true);
	EXPECT_EQ(floor["occludesLight"], true);
	EXPECT_EQ(floor["ownsMesh"], true);
	const json& buffers = floor["mesh"]["buffers"];
	ASSERT_EQ(buffers.size(), 3u);
	// Field counts per vertex: 3 position + 3 normal + 1 colour + 2 texture = 9. A second
	// coordinate pair adds 2, making 11. Tangent and binormal add 6, making 15.
	const size_t fieldCounts[] = {9, 11, 15};
	for (u32 i = 0; i < 3; ++i)
	{
		// Buffers were added as standard, two-coordinate, then tangents, so buffer i has vertex
		// type i, matching 0, 1 and 2 in the refusal message.
		EXPECT_EQ(buffers[i]["vertexType"], i);
		ASSERT_EQ(buffers[i]["vertices"].size(), 3u);
		EXPECT_EQ(buffers[i]["vertices"][1].size(), fieldCounts[i]);
		EXPECT_EQ(buffers[i]["indices"], json({0, 1, 2, 2, 1, 0}));
		// Four texture slots per material; unset slots are empty names.
		EXPECT_EQ(buffers[i]["material"]["textures"], json({"tex/brick.png", "", "", ""}));
		EXPECT_EQ(buffers[i]["material"]["shininess"], 3.5);
	}
	// Vertex 1 traced from createBuffer with f = 1.25. The expected list mixes floats and doubles,
	// so the comparison only holds because each value is exact or computed the same way.
	EXPECT_EQ(buffers[0]["vertices"][1],
	          json({1.25, -1.25, 2.5, 0.0, 1.0, 0.0, 0x80FF0001u, 1.25f / 3, 1 - 1.25f}));
	// Index 12 is the second field of the binormal (0, f, 1). For vertex 0 (f = 0.25), field 12 is
	// 0 and field 13 is 0.25.
	EXPECT_EQ(buffers[2]["vertices"][0][12], 0.0);
	EXPECT_EQ(buffers[2]["vertices"][0][13], 0.25);
	ASSERT_EQ(floor["materials"].size(), 3u);
	EXPECT_EQ(floor["materials"][1]["lighting"], false);
	// The wrap mode is described by its numeric enum value.
	EXPECT_EQ(floor["materials"][2]["layers"][1]["wrap"], (u32)video::ETC_MIRROR);
	ASSERT_EQ(floor["metadata"].size(), 1u);
	const json& entry = floor["metadata"][0];
	EXPECT_EQ(entry["type"], 0);
	EXPECT_EQ(entry["width"], 3);
	// Six cells, each as two hex digits. Only cell (2, 1), the last one, is non-zero.
	EXPECT_EQ(entry["cells"], "0000000000ab");
	EXPECT_EQ(entry["cellTextures"][4], "tex/brick.png");
	EXPECT_EQ(entry["mode"], 2);

	const json& eye = floor["children"][0];
	EXPECT_EQ(eye["type"], "dcam");
	// The camera's target, field of view and aspect come from its payload. An aspect of 0 goes
	// with the automatic-aspect flag.
	EXPECT_EQ(eye["target"], json({0.0, 0.0, 50.0}));
	EXPECT_EQ(eye["fov"], 1.0);
	EXPECT_EQ(eye["aspect"], 0.0);
	EXPECT_EQ(eye["automaticAspect"], true);
	EXPECT_EQ(eye["behaviours"][0]["type"], 100);
	EXPECT_EQ(eye["children"][0]["type"], "dlgh");
	// The sky box has no metadata record, so its metadata is null. Its mesh, built by the node
	// itself, has six buffers.
	EXPECT_EQ(root["children"][1]["metadata"], nullptr);
	EXPECT_EQ(root["children"][1]["mesh"]["buffers"].size(), 6u);
}

// Records kept as bytes where the description cannot hold their fields: payloads cut
// short, types without a class, records without payload, a damaged material and metadata
// record, sub-records the loader skips, a root whose payload is not a colour.
TEST(NodeRecordCodec, WritesBackDamagedAndUnknownRecordsFromTheirBytes)
{
	using Body = std::function<void(CDravelSerializer&)>;
	// Writes one node record header: the four-character type code as an id, the node id, a name
	// with a byte above 0x7F, position, rotation, scale, the visible flag and an unsigned value.
	// The body then adds payload, sub-records or children before the record is closed.
	auto node = [](CDravelSerializer& w, const char* code, s32 id, const Body& body)
	{
		w.beginRecord(EDRT_NODE_RECORD);
		w.writeUInt(MAKE_IRR_ID(code[0], code[1], code[2], code[3]));
		w.writeInt(id);
		w.writeString("n\xFF");
		w.writeVector3(core::vector3df(1, 2, 3));
		w.writeVector3(core::vector3df(0, 90, 0));
		w.writeVector3(core::vector3df(1, 1, 1));
		w.writeBool(true);
		w.writeUInt(1);
		body(w);
		w.endRecord();
	};
	CDravelSerializer w;
	// The root is of an unknown type with a three-byte payload. It can only be described as raw
	// bytes, which the test reads back as rawPayload.
	node(w, "unkn", -1,
	     [&](CDravelSerializer& w)
	     {
		     w.writeRecord(EDRT_NODE_PAYLOAD, "\1\2\3", 3);
		     // A camera payload cut short, with a child of a type without a class.
		     node(w, "dcam", 1,
		          [&](CDravelSerializer& w)
		          {
			          // Five bytes, too few for a camera layout. The payload is kept as bytes, and
			          // no target field is described.
			          w.writeRecord(EDRT_NODE_PAYLOAD, "\0\0\x80\x3F\0", 5);
			          // A type code with no class, so its one-byte payload is kept as bytes too.
			          node(w, "zzzz", 2,
			               [](CDravelSerializer& w)
			               { w.writeRecord(EDRT_NODE_PAYLOAD, "\xAA", 1); });
		          });
		     // No payload record at all, but a material record cut short.
		     node(w, "xdyt", 3,
		          [](CDravelSerializer& w) { w.writeRecord(EDRT_MATERIAL, "\1\0\0\0\7", 5); });
		     // A mesh payload with a sub-record the loader skips, trailing bytes after the
		     // layout of a light, a metadata record holding an unknown entry, a skipped
		     // record and bytes that are no record.
		     node(w, "dmsh", 4,
		          [](CDravelSerializer& w)
		          {
			          // The mesh payload has a box, four bytes, then a sub-record of tag 99 that
			          // the loader skips. The mesh is described as null, and the skipped record is
			          // listed under otherRecords with its tag and bytes.
			          w.beginRecord(EDRT_NODE_PAYLOAD);
			          w.writeBox(core::aabbox3df(-1, -1, -1, 1, 1, 1));
			          w.writeBytes("\1\0\1\0", 4);
			          w.writeRecord(99, "\5\6", 2);
			          w.endRecord();
			          // The first entry has an unknown type 5 and is kept as type plus payload.
			          // The second is too short to hold a type and is kept as tag plus payload.
			          // Tag 40 is no entry at all, so it is kept the same way; all three are kept
			          // in their written order.
			          w.beginRecord(EDRT_METADATA);
			          w.beginRecord(EDRT_METADATA_ENTRY);
			          w.writeInt(5);
			          w.writeBytes("\xEE", 1);
			          w.endRecord();
			          w.writeRecord(EDRT_METADATA_ENTRY, "\1", 1);
			          w.writeRecord(40, "\2", 1);
			          w.endRecord();
		          });
		     node(w, "dmsh", 5,
		          [](CDravelSerializer& w)
		          {
			          // Its metadata record holds three bytes that are not records, so the whole
			          // record is kept as rawMetaData.
			          w.beginRecord(EDRT_NODE_PAYLOAD);
			          w.writeBox(core::aabbox3df(-1, -1, -1, 1, 1, 1));
			          w.writeBytes("\0\0\0\0", 4);
			          w.endRecord();
			          w.writeRecord(EDRT_METADATA, "\1\2\3", 3);
		          });
		     node(w, "dlgh", 6,
		          [](CDravelSerializer& w)
		          {
			          // A full light layout followed by two extra bytes. The layout is described
			          // field by field and the extra bytes go to payloadTrailing.
			          w.beginRecord(EDRT_NODE_PAYLOAD);
			          w.writeBox(core::aabbox3df(-1, -1, -1, 1, 1, 1));
			          w.writeInt(1);
			          w.writeColorf(video::SColorf(1, 1, 1, 1));
			          w.writeColorf(video::SColorf(0, 0, 0, 1));
			          w.writeBool(true);
			          w.writeVector3(core::vector3df(0, -1, 0));
			          w.writeFloat(100.f);
			          w.writeBytes("\xBE\xEF", 2);
			          w.endRecord();
		          });
		     // Written by hand so its position can be NaN. A NaN can sit in the json value but has
		     // no number form in JSON text, so the header is kept as rawHeader as well; the test
		     // checks its first 16 bytes.
		     w.beginRecord(EDRT_NODE_RECORD);
		     w.writeUInt(MAKE_IRR_ID('d', 'd', 'y', 't'));
		     w.writeInt(8);
		     w.writeString("");
		     w.writeVector3(core::vector3df(std::numeric_limits<f32>::quiet_NaN(), 0, 0));
		     w.writeVector3(core::vector3df(0, 0, 0));
		     w.writeVector3(core::vector3df(1, 1, 1));
		     w.writeBool(true);
		     w.writeUInt(0);
		     w.endRecord();
		     // The header stops one byte after the id, so it is kept whole as rawHeader, and the
		     // name is described as empty.
		     w.beginRecord(EDRT_NODE_RECORD);
		     w.writeUInt(MAKE_IRR_ID('x', 'x', 'x', 'x'));
		     w.writeInt(9);
		     w.writeByte(0);
		     w.endRecord();
	     });
	// The camera, dummy, two meshes, light, hand-written dummy and cut header are children 0 to 6,
	// in the order written.
	const json scene = expectRoundTrip(w.getBytes());
	const json& root = scene["root"];
	EXPECT_EQ(root["rawPayload"], "010203");
	// Headers JSON cannot hold as fields: a position that is not a number, a header cut
	// short after the id.
	const json& odd = root["children"][5];
	EXPECT_EQ(odd["type"], "ddyt");
	EXPECT_TRUE(std::isnan(odd["position"][0].get<double>()));
	EXPECT_EQ(odd["rawHeader"].get<std::string>().substr(0, 32),
	          "6464797408000000000000000000c07f");
	const json& cut = root["children"][6];
	EXPECT_EQ(cut["rawHeader"], "787878780900000000");
	EXPECT_EQ(cut["name"], "");
	const json& camera = root["children"][0];
	EXPECT_EQ(camera["rawPayload"], "0000803f00");
	EXPECT_FALSE(camera.contains("target"));
	EXPECT_EQ(camera["children"][0]["rawPayload"], "aa");
	const json& dummy = root["children"][1];
	EXPECT_EQ(dummy["payload"], "missing");
	EXPECT_EQ(dummy["materials"], json({{{"payload", "0100000007"}}}));
	const json& mesh = root["children"][2];
	EXPECT_EQ(mesh["otherRecords"], json({{{"tag", 99}, {"payload", "0506"}}}));
	EXPECT_EQ(mesh["mesh"], nullptr);
	EXPECT_EQ(mesh["metadata"], json({{{"type", 5}, {"payload", "ee"}},
	                                  {{"tag", EDRT_METADATA_ENTRY}, {"payload", "01"}},
	                                  {{"tag", 40}, {"payload", "02"}}}));
	EXPECT_EQ(root["children"][3]["rawMetaData"], "010203");
	EXPECT_EQ(root["children"][4]["payloadTrailing"], "beef");
}

namespace
{
using Body = std::function<void(CDravelSerializer&)>;

// Returns whatever bytes the body writes into a fresh serializer.
std::vector<u8> bytesOf(const Body& body)
{
	CDravelSerializer w;
	body(w);
	return w.getBytes();
}

//! A root record holding one node record of the code with the payload.
std::vector<u8> rootWithPayloadNode(const char* code, const std::vector<u8>& payload)
{
	// The root is an unknown type whose payload is a colour, and it has one child. That child has
	// the given type code, id 3, name "node", distinct position, rotation and scale, visible false
	// and unsigned value 3. The test's payload is copied into the child's payload record
	// unchanged.
	return bytesOf(
	    [&](CDravelSerializer& w)
	    {
		    w.beginRecord(EDRT_NODE_RECORD);
		    w.writeUInt(MAKE_IRR_ID('u', 'n', 'k', 'n'));
		    w.writeInt(-1);
		    w.writeString("");
		    for (int i = 0; i < 3; ++i)
			    w.writeVector3(core::vector3df(1, 1, 1));
		    w.writeBool(true);
		    w.writeUInt(0);
		    w.beginRecord(EDRT_NODE_PAYLOAD);
		    w.writeColorf(video::SColorf(0.25f, 0.5f, 0.75f, 1.f));
		    w.endRecord();
		    w.beginRecord(EDRT_NODE_RECORD);
		    w.writeUInt(MAKE_IRR_ID(code[0], code[1], code[2], code[3]));
		    w.writeInt(3);
		    w.writeString("node");
		    w.writeVector3(core::vector3df(1, 2, 3));
		    w.writeVector3(core::vector3df(4, 5, 6));
		    w.writeVector3(core::vector3df(7, 8, 9));
		    w.writeBool(false);
		    w.writeUInt(3);
		    w.writeRecord(EDRT_NODE_PAYLOAD, payload.data(), (u32)payload.size());
		    w.endRecord();
		    w.endRecord();
	    });
}

// A record of the tag holding the texts as strings, in order.
void writeClick(CDravelSerializer& w, u16 tag, std::initializer_list<const char*> texts)
{
	w.beginRecord(tag);
	for (const char* text : texts)
		w.writeString(text);
	w.endRecord();
}

void writeUnitBox(CDravelSerializer& w)
{
	w.writeBox(core::aabbox3df(-1, -1, -1, 1, 1, 1));
}
} // namespace

// Payload layouts our writer does not produce, from byte-exact fixtures: each is
// described field by field (or as bytes where the fields cannot hold it) and written back
// byte for byte.
TEST(NodeRecordCodec, WritesBackPayloadsOfEveryLayoutBranch)
{
	// One fixture per layout branch. Only the keys in Expected are compared; every other field is
	// left to the byte-for-byte round trip.
	struct SCase
	{
		const char* Code;
		std::vector<u8> Payload;
		json Expected;
		//! The payload cannot be listed field by field: its bytes are.
		bool AsBytes = false;
	};
	// A hotspot with size 48 x -24 and a data record holding all its text fields, three click
	// records and an unknown tag 9. An unknown tag 7 follows outside the data record. clickRecords
	// lists the click tags in the order written; tag 9 goes to otherDataRecords and tag 7 to
	// otherRecords.
	const SCase cases[] = {
	    {"hspt",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         writeUnitBox(w);
		         w.writeInt(48);
		         w.writeInt(-24);
		         w.beginRecord(EDRT_HOTSPOT_DATA);
		         w.writeString("Door \xE9");
		         w.writeString("pano/sky.png");
		         w.writeVector2(core::vector2df(0.5f, -3.f));
		         w.writeInt(7);
		         w.writeString("note");
		         w.writeBool(true);
		         writeClick(w, EDRT_HOTSPOT_OPEN_WEBSITE, {"https://example.org/", "_blank"});
		         writeClick(w, EDRT_HOTSPOT_GO_TO_SCENE, {"Cellar"});
		         writeClick(w, EDRT_HOTSPOT_EXECUTE_SCRIPT, {"go();"});
		         w.writeRecord(9, "\1\2", 2);
		         w.endRecord();
		         w.writeRecord(7, "\xFF", 1);
	         }),
	     {{"clickRecords", {5, 4, 6}},
	      {"Website", "https://example.org/"},
	      {"OnClick goto scene", true},
	      {"otherDataRecords", {{{"tag", 9}, {"payload", "0102"}}}},
	      {"otherRecords", {{{"tag", 7}, {"payload", "ff"}}}}}},
	    {"hspt",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         // A hotspot with only its box and two zero sizes, so the width is described as 0.
		         writeUnitBox(w);
		         w.writeInt(0);
		         w.writeInt(0);
	         }),
	     {{"width", 0}}},
	    {"d2do",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         // An overlay payload of fixed fields; three of them are compared: pixelMode, x
		         // and alignment.
		         w.writeInt(0);
		         w.writeBool(false);
		         for (f32 v : {0.25f, 0.5f, 0.125f, 0.0625f})
			         w.writeFloat(v);
		         w.writeBool(true);
		         w.writeUInt(0x80102030u);
		         w.writeString("a.png");
		         w.writeString("");
		         w.writeBool(false);
		         w.writeBool(true);
		         w.writeByte(0xFF);
		         w.writeString("Hello");
		         w.writeString("#fnt_Arial");
		         for (int i = 0; i < 2; ++i)
		         {
			         w.writeUInt(0xFF00FF00u);
			         w.writeBool(true);
			         w.writeBool(false);
		         }
		         w.writeUInt(7);
		         w.writeBool(true);
	         }),
	     {{"pixelMode", false}, {"x", 0.25}, {"alignment", -1}}},
	    {"dbll",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         // Box, two floats and one byte are too few for a billboard layout, so the whole
		         // payload is kept as rawPayload.
		         writeUnitBox(w);
		         w.writeFloat(1.f);
		         w.writeFloat(2.f);
		         w.writeByte(4);
	         }),
	     {{"rawPayload", "000080bf000080bf000080bf0000803f0000803f0000803f0000803f0000004004"}}},
	    {"dmsh",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         // A static mesh whose one buffer has an empty two-coordinate vertex record, no
		         // material and no indices. Missing records are described as null. Unknown tag 50
		         // inside the buffer and 51 inside the mesh each go to the otherRecords list of
		         // their enclosing record.
		         writeUnitBox(w);
		         w.writeBytes("\0\1\0\1", 4);
		         w.beginRecord(EDRT_STATIC_MESH);
		         writeUnitBox(w);
		         w.beginRecord(EDRT_MESH_BUFFER);
		         writeUnitBox(w);
		         w.writeRecord(EDRT_VERTICES_2TCOORDS, 0, 0);
		         w.writeRecord(50, "\5", 1);
		         w.endRecord();
		         w.writeRecord(51, "", 0);
		         w.endRecord();
	         }),
	     {{"mesh",
	       {{"box", {{"min", {-1.0, -1.0, -1.0}}, {"max", {1.0, 1.0, 1.0}}}},
	        {"buffers",
	         {{{"box", {{"min", {-1.0, -1.0, -1.0}}, {"max", {1.0, 1.0, 1.0}}}},
	           {"material", nullptr},
	           {"vertexType", 1},
	           {"vertices", json::array()},
	           {"indices", nullptr},
	           {"otherRecords", {{{"tag", 50}, {"payload", "05"}}}}}}},
	        {"otherRecords", {{{"tag", 51}, {"payload", ""}}}}}}}},
	    // Vertex records that are not whole vertices, and two index records.
	    {"dsky",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         // Three bytes cannot make whole vertices, so the payload can only be kept as
		         // bytes.
		         writeUnitBox(w);
		         w.writeBytes("\0\0\0\0", 4);
		         w.beginRecord(EDRT_STATIC_MESH);
		         writeUnitBox(w);
		         w.beginRecord(EDRT_MESH_BUFFER);
		         writeUnitBox(w);
		         w.writeRecord(EDRT_VERTICES, "\1\2\3", 3);
		         w.endRecord();
		         w.endRecord();
	         }),
	     json::object(), true},
	    {"dsky",
	     bytesOf(
	         [](CDravelSerializer& w)
	         {
		         // Two index records cannot both fit the one indices field, so this payload is
		         // kept as bytes as well.
		         writeUnitBox(w);
		         w.writeBytes("\0\0\0\0", 4);
		         w.beginRecord(EDRT_STATIC_MESH);
		         writeUnitBox(w);
		         w.beginRecord(EDRT_MESH_BUFFER);
		         writeUnitBox(w);
		         w.writeRecord(EDRT_VERTICES, 0, 0);
		         w.writeRecord(EDRT_INDICES, "\1\0", 2);
		         w.writeRecord(EDRT_INDICES, "\1\0", 2);
		         w.endRecord();
		         w.endRecord();
	         }),
	     json::object(), true},
	};
	// Each case is wrapped as the only child of the root, described and written back.
	for (const SCase& c : cases)
	{
		const json scene = expectRoundTrip(rootWithPayloadNode(c.Code, c.Payload));
		const json& node = scene["root"]["children"][0];
		EXPECT_EQ(node["type"], c.Code);
		for (const auto& field : c.Expected.items())
			EXPECT_EQ(node.value(field.key(), json()), field.value())
			    << c.Code << " " << field.key();
		if (c.AsBytes)
		{
			// For AsBytes cases, the whole payload must come back as its hex.
			EXPECT_EQ(node.value("rawPayload", json()), CPayloadReader::toHex(c.Payload)) << c.Code;
		}
	}
}

// Type codes keep every byte, zero bytes too.
TEST(NodeRecordCodec, WritesBackTypeCodesWithZeroBytes)
{
	// A four-character code with two zero bytes. The expected string is built with an explicit
	// length, because the zeros would otherwise end it after "a".
	std::vector<u8> record = rootWithPayloadNode("a\0\0b", {1, 2});
	const json scene = expectRoundTrip(record);
	EXPECT_EQ(scene["root"]["children"][0]["type"], std::string("a\0\0b", 4));
	EXPECT_EQ(scene["root"]["children"][0]["rawPayload"], "0102");
}

// Nodes nested as deep as the reader reads are written; one level more is refused.
TEST(NodeRecordCodec, WritesNodeTreesAsDeepAsTheReaderReads)
{
	// Builds levels + 1 identical nodes, each the only child of the one above. For example, levels
	// = 2 gives root, child and grandchild.
	auto chain = [](u32 levels)
	{
		json node = {{"type", "xxxx"},
		             {"id", 1},
		             {"name", ""},
		             {"position", {0, 0, 0}},
		             {"rotation", {0, 0, 0}},
		             {"scale", {1, 1, 1}},
		             {"visible", true},
		             {"culling", 0},
		             {"payload", "missing"},
		             {"materials", json::array()},
		             {"behaviours", json::array()},
		             {"children", json::array()}};
		json tree = node;
		for (u32 i = 0; i < levels; ++i)
		{
			json parent = node;
			parent["children"].push_back(std::move(tree));
			tree = std::move(parent);
		}
		return tree;
	};
	// Four numbers, as write requires for the ambient light.
	const json ambient = {0, 0, 0, 1};
	CDravelSerializer w;
	// The fifth argument is 0 here, so no warnings are collected.
	EXPECT_NO_THROW(CNodeRecordCodec::write(chain(MaxNodeDepth), ambient, w, "r", 0, 0));
	CDravelSerializer deeper;
	try
	{
		// One level past MaxNodeDepth must throw a CFieldError, whose message ends with the path
		// of the deepest children array and the 256-level limit.
		CNodeRecordCodec::write(chain(MaxNodeDepth + 1), ambient, deeper, "r", 0, 0);
		ADD_FAILURE() << "a tree one level too deep was written";
	}
	catch (const CFieldError& error)
	{
		const std::string message = error.what();
		const std::string end = "].children: nested deeper than 256 levels";
		// Guards the substr below against a message shorter than the expected ending.
		ASSERT_GT(message.size(), end.size());
		EXPECT_EQ(message.substr(message.size() - end.size()), end) << message;
	}
}

// Descriptions that cannot be written: one line naming the value's path and what was
// expected there. Unknown keys are written around, with a warning naming them.
TEST(NodeRecordCodec, RefusesValuesItCannotWriteNamingTheirPath)
{
	// A scene of only the mesh node, so its description is the base that each case alters one
	// value of.
	scene::ISceneManager* smgr = device()->getSceneManager()->createNewSceneManager(false);
	addMeshNode(smgr, smgr->getRootSceneNode());
	const std::vector<u8> record = rootRecordOf(smgr);
	smgr->drop();
	const json scene = describeScene(record);

	const std::string floor = "scenes[0].root.children[0]";
	struct SCase
	{
		const char* Pointer;
		json Value;
		std::string Message;
	};
	// Each case replaces one value at a JSON pointer taken from the root, except ambient. The
	// expected text names the path in dotted form, then what that place needs. For example, buffer
	// 1 holds two-coordinate vertices, so nine values fall short of 11.
	const SCase cases[] = {
	    {"/children/0/mesh/buffers/1/vertices/2", json({1, 2, 3, 4, 5, 6, 7, 8, 9}),
	     floor + ".mesh.buffers[1].vertices[2]: expected 11 values for this vertex type"},
	    {"/children/0/mesh/buffers/0/vertices/0/6", -1,
	     floor + ".mesh.buffers[0].vertices[0][6]: expected a packed colour (an unsigned 32-bit "
	             "integer)"},
	    {"/children/0/mesh/buffers/0/vertices/0/0", "x",
	     floor + ".mesh.buffers[0].vertices[0][0]: expected a number"},
	    {"/children/0/mesh/buffers/2/indices/4", 65536,
	     floor + ".mesh.buffers[2].indices[4]: expected an integer from 0 to 65535"},
	    {"/children/0/mesh/buffers/0/vertexType", 3,
	     floor + ".mesh.buffers[0].vertexType: expected 0 (standard), 1 (two texture "
	             "coordinates) or 2 (tangents)"},
	    {"/children/0/type", "dms",
	     floor + ".type: expected a type code of four characters (U+0000 to U+00FF)"},
	    {"/children/0/type", "zzzz",
	     floor + ".rawPayload: expected the payload bytes in hexadecimal (the type has no "
	             "layout), or \"payload\": \"missing\""},
	    {"/children/0/payload", "gone",
	     floor + ".payload: expected \"missing\" (the record holds no payload record)"},
	    {"/children/0/position", json({1, 2}), floor + ".position: expected 3 numbers"},
	    {"/children/0/materials/1/layers", json::array({json::object()}),
	     floor + ".materials[1].layers: expected 4 layer objects"},
	    {"/children/0/materials/0/textures/3", 7,
	     floor + ".materials[0].textures[3]: expected text of characters U+0000 to U+00FF"},
	    {"/children/0/metadata/0/cells", "00",
	     floor + ".metadata[0].cells: expected width x height bytes (6) in hexadecimal"},
	    {"/children/0/rawPayload", "abc",
	     floor + ".rawPayload: expected hexadecimal bytes (an even number of digits 0-9, a-f)"},
	    {"/children/0/children", 5, floor + ".children: expected an array"},
	    {"/ambient", json({1, 2}), "scenes[0].ambient: expected 4 numbers"},
	};
	for (const SCase& c : cases)
	{
		// The pointers lead into the root record, the scene's ambient light beside it.
		json changed = scene;
		const std::string pointer = c.Pointer;
		// "/ambient" names the scene's ambient light; every other pointer gets "/root" in front.
		changed[json::json_pointer(pointer == "/ambient" ? pointer : "/root" + pointer)] = c.Value;
		try
		{
			// write throws before writeRoot's own checks run; reaching the next line means the bad
			// value was written.
			writeRoot(changed);
			ADD_FAILURE() << c.Pointer << " was written";
		}
		catch (const CFieldError& error)
		{
			EXPECT_EQ(error.what(), c.Message) << c.Pointer;
		}
	}

	// Two unknown keys, one on the node and one deep in a buffer's material. Writing ignores them,
	// so the bytes must equal the original record, and one warning per key is collected, compared
	// in the exact order shown.
	json extra = scene;
	extra["root"]["children"][0]["colour"] = 1;
	extra["root"]["children"][0]["mesh"]["buffers"][0]["material"]["glow"] = true;
	CDravelSerializer w;
	SFieldWarnings warnings;
	CNodeRecordCodec::write(extra["root"], extra["ambient"], w, RootPath, &warnings, 0);
	EXPECT_EQ(CPayloadReader::toHex(w.getBytes()), CPayloadReader::toHex(record));
	EXPECT_EQ(warnings.Lines, std::vector<std::string>(
	                              {floor + ".mesh.buffers[0].material.glow: unknown field, ignored",
	                               floor + ".colour: unknown field, ignored"}));
}
