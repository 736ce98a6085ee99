// Hotspot node: payload field by field and its click settings in any order, properties,
// cloning, the factory, the screen position and the click rectangle on the null device,
// and a panorama scene that finds its cube and hotspots in a written document.
#include "NodeTestSupport.h"
#include "document/CDravelDocument.h"
#include "document/CDravelPanoramaScene.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravelDummyTransformationSceneNode.h"
#include "nodes/CDravelHotspotNode.h"
#include "nodes/CDravelNodeFactory.h"
#include "nodes/CNodePicking.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;
using namespace nodetest;

namespace
{
const char* const ImageName = "hotspot.png";

class HotspotNode : public ::testing::Test
{
protected:
	scene::ISceneManager* smgr() { return Device.smgr(); }
	CDravelHotspotNode* addNode(const core::vector3df& position = core::vector3df(0, 0, 0))
	{
		CDravelHotspotNode* node = new CDravelHotspotNode(
		    0, smgr()->getRootSceneNode(), smgr(), 5, smgr()->getSceneCollisionManager(), position);
		node->drop();
		return node;
	}
	//! A texture of the null driver registered under the name, as a loaded file would be.
	video::ITexture* addImage(const char* name = ImageName)
	{
		video::IImage* image =
		    Device.driver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(4, 4));
		video::ITexture* texture = Device.driver()->addTexture(name, image);
		image->drop();
		return texture;
	}
	io::IAttributes* properties(scene::ISceneNode* node, io::SAttributeReadWriteOptions* o = 0)
	{
		io::IAttributes* a = Device->getFileSystem()->createEmptyAttributes(Device.driver());
		node->serializeAttributes(a, o);
		return a;
	}
	//! A camera at the origin looking along +Z, active, with its view matrix computed.
	scene::ICameraSceneNode* addCamera(const core::vector3df& target = core::vector3df(0, 0, 1))
	{
		scene::ICameraSceneNode* camera =
		    smgr()->addCameraSceneNode(0, core::vector3df(0, 0, 0), target);
		updateView();
		return camera;
	}
	//! The engine computes a camera's view matrix while drawing.
	void updateView() { smgr()->drawAll(); }
	CTestDevice Device;
};

SBytes& string(SBytes& b, const char* text)
{
	const u32 length = (u32)strlen(text);
	return b.u32v(length).raw(text, length);
}

//! A record around the body: u16 tag, u32 size, body.
SBytes record(u16 tag, const SBytes& body)
{
	SBytes r;
	r.u16v(tag).u32v((u32)body.data.size()).raw(body.data.data(), body.data.size());
	return r;
}

SBytes clickRecord(u16 tag)
{
	SBytes body;
	if (tag == 4)
		string(body, "Hall");
	else if (tag == 5)
		string(string(body, "http://example.org/"), "_blank");
	else if (tag == 6)
		string(body, "openDoor();");
	else
		body.u32v(0xdeadbeef);
	return record(tag, body);
}

//! A hotspot payload record: box, 48 x 24, the data record with the click records in
//! the order given, any records after it, then the trailing marker.
SBytes hotspotRecord(const std::vector<u16>& clicks, const std::vector<u16>& after = {})
{
	SBytes data;
	string(data, "Door");
	string(data, ImageName);
	data.f32v(1.5f).f32v(-2.f);
	data.u32v(7);
	string(data, "kept");
	data.u8v(1);
	for (u16 tag : clicks)
	{
		const SBytes click = clickRecord(tag);
		data.raw(click.data.data(), click.data.size());
	}
	SBytes body;
	body.f32v(-1.f).f32v(-2.f).f32v(-3.f).f32v(1.f).f32v(2.f).f32v(3.f);
	body.u32v(48).u32v(24);
	const SBytes dataRecord = record(3, data);
	body.raw(dataRecord.data.data(), dataRecord.data.size());
	for (u16 tag : after)
	{
		const SBytes other = record(tag, SBytes().u32v(1).u32v(2));
		body.raw(other.data.data(), other.data.size());
	}
	SBytes whole = record(10, body);
	whole.u32v((u32)TrailingMarker);
	return whole;
}

::testing::AssertionResult picks(scene::ISceneManager* smgr, scene::ISceneNode* node, s32 x, s32 y)
{
	if (CNodePicking::pickNode(smgr, node, core::position2di(x, y), false, true, 0))
		return ::testing::AssertionSuccess() << "(" << x << ", " << y << ") picks";
	return ::testing::AssertionFailure() << "(" << x << ", " << y << ") does not pick";
}
} // namespace

TEST_F(HotspotNode, DefaultsAndFactory)
{
	CDravelHotspotNode* node = addNode();
	EXPECT_EQ(DravelNodeType::Hotspot, node->getType());
	EXPECT_EQ(core::aabbox3df(-1.f, -1.f, -1.f, 1.f, 1.f, 1.f), node->getBoundingBox());
	EXPECT_EQ(core::dimension2di(32, 32), node->getSize());
	EXPECT_EQ(-1, node->Word);
	EXPECT_EQ(nullptr, node->getImage());
	EXPECT_FALSE(node->OpenWebsite || node->GoToScene || node->ExecuteScript || node->StoredFlag);

	ASSERT_TRUE(CDravelNodeFactory::canCreate(DravelNodeType::Hotspot));
	CDravelNodeFactory factory;
	scene::ISceneNode* made =
	    factory.createDravelNode(DravelNodeType::Hotspot, 0, smgr()->getRootSceneNode(), smgr(), 3,
	                             core::vector3df(1.f, 2.f, 3.f));
	ASSERT_NE(nullptr, made);
	CDravelHotspotNode* hotspot = dynamic_cast<CDravelHotspotNode*>(made);
	ASSERT_NE(nullptr, hotspot);
	EXPECT_EQ(core::vector3df(1.f, 2.f, 3.f), made->getPosition());
	EXPECT_EQ(smgr()->getSceneCollisionManager(), hotspot->getCollisionManager());
	EXPECT_NE(nullptr, CDravelNodeFactory::getSerialization(made));
	made->drop();
}

// Every field in stored order; the writer puts the click records in the authoring tool's
// order (6, 4, 5), so the same bytes come back.
TEST_F(HotspotNode, PayloadFieldByFieldReadsAndWritesBackByteForByte)
{
	video::ITexture* image = addImage();
	const SBytes bytes = hotspotRecord({6, 4, 5});
	CDravelHotspotNode* node = addNode();
	readPayloadRecord(Device.get(), bytes.data, node);
	EXPECT_EQ(core::aabbox3df(-1.f, -2.f, -3.f, 1.f, 2.f, 3.f), node->getBoundingBox());
	EXPECT_EQ(core::dimension2di(48, 24), node->getSize());
	EXPECT_STREQ("Door", node->getCaption().c_str());
	EXPECT_EQ(image, node->getImage());
	EXPECT_EQ(core::vector2df(1.5f, -2.f), node->Pair);
	EXPECT_EQ(7, node->Word);
	EXPECT_STREQ("kept", node->StoredText.c_str());
	EXPECT_TRUE(node->StoredFlag);
	EXPECT_TRUE(node->ExecuteScript);
	EXPECT_STREQ("openDoor();", node->Script.c_str());
	EXPECT_TRUE(node->GoToScene);
	EXPECT_STREQ("Hall", node->SceneName.c_str());
	EXPECT_TRUE(node->OpenWebsite);
	EXPECT_STREQ("http://example.org/", node->Website.c_str());
	EXPECT_STREQ("_blank", node->WebsiteTarget.c_str());
	EXPECT_EQ(bytes.data, writePayloadRecord(node));

	// Without click settings the data record ends after the flag.
	CDravelHotspotNode* plain = addNode();
	plain->setSize(48, 24);
	plain->setBoundingBox(node->getBoundingBox());
	plain->setCaption("Door");
	plain->setImage(image);
	plain->Pair = node->Pair;
	plain->Word = 7;
	plain->StoredText = "kept";
	plain->StoredFlag = true;
	EXPECT_EQ(hotspotRecord({}).data, writePayloadRecord(plain));
}

TEST_F(HotspotNode, ClickSettingsReadInAnyOrderAndOtherRecordsAreSkipped)
{
	addImage();
	const struct
	{
		std::vector<u16> Clicks;
		std::vector<u16> After;
	} cases[] = {
	    {{5, 4, 6}, {}},
	    {{4, 9, 6, 5}, {}},
	    {{6, 5, 4}, {2, 11}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << "first click record " << c.Clicks[0]);
		CDravelHotspotNode* node = addNode();
		readPayloadRecord(Device.get(), hotspotRecord(c.Clicks, c.After).data, node);
		EXPECT_TRUE(node->GoToScene);
		EXPECT_STREQ("Hall", node->SceneName.c_str());
		EXPECT_TRUE(node->OpenWebsite);
		EXPECT_STREQ("_blank", node->WebsiteTarget.c_str());
		EXPECT_TRUE(node->ExecuteScript);
		EXPECT_STREQ("openDoor();", node->Script.c_str());
		EXPECT_STREQ("kept", node->StoredText.c_str());
	}
}

// A hotspot record whose sizes lie or that ends early: the reader stops at the payload's
// end and takes nothing from beyond it.
TEST_F(HotspotNode, DamagedPayloadsAreReadUpToTheirEnd)
{
	SBytes overlong;
	overlong.f32v(0).f32v(0).f32v(0).f32v(1).f32v(1).f32v(1).u32v(10).u32v(20);
	overlong.u16v(3).u32v(0x7fffffff);
	string(overlong, "Cut");
	SBytes cut;
	cut.f32v(0).f32v(0);
	for (const SBytes& body : {overlong, cut})
	{
		SBytes bytes = record(10, body);
		bytes.u32v((u32)TrailingMarker);
		CDravelHotspotNode* node = addNode();
		readPayloadRecord(Device.get(), bytes.data, node);
	}
}

TEST_F(HotspotNode, PropertySetInOrderWithConditionalEntries)
{
	CDravelHotspotNode* node = addNode();
	const auto names = [&]()
	{
		io::IAttributes* a = properties(node);
		std::vector<std::string> list;
		for (u32 i = 0; i < a->getAttributeCount(); ++i)
			list.push_back(a->getAttributeName((s32)i));
		a->drop();
		return list;
	};
	const std::vector<std::string> base = {
	    "Name",           "Position",        "Rotation", "Scale", "Visible",
	    "Width (pixels)", "Height (pixels)", "Caption",  "Image"};
	std::vector<std::string> expected = base;
	expected.insert(expected.end(),
	                {"OnClick open website", "OnClick goto scene", "OnClick execute JScript"});
	EXPECT_EQ(expected, names());

	node->OpenWebsite = node->GoToScene = node->ExecuteScript = true;
	expected = base;
	expected.insert(expected.end(),
	                {"OnClick open website", "Website", "Target", "OnClick goto scene", "Scene",
	                 "OnClick execute JScript", "JScript"});
	EXPECT_EQ(expected, names());

	io::SAttributeReadWriteOptions engineSet;
	engineSet.Flags = 8;
	io::IAttributes* none = properties(node, &engineSet);
	EXPECT_EQ(0u, none->getAttributeCount());
	none->drop();
}

TEST_F(HotspotNode, PropertiesReadBackAndAMissingImageKeepsTheImage)
{
	video::ITexture* image = addImage();
	video::ITexture* other = addImage("other.png");
	CDravelHotspotNode* node = addNode();
	node->setImage(image);
	node->setAutomaticCulling(scene::EAC_OFF);
	node->setDebugDataVisible(scene::EDS_BBOX);

	io::IAttributes* a = properties(node);
	a->setAttribute("Width (pixels)", 64);
	a->setAttribute("Caption", "Exit");
	a->setAttribute("OnClick goto scene", true);
	a->addString("Scene", "Hall");
	a->setAttribute("OnClick execute JScript", true);
	a->addString("JScript", "go();");
	a->addString("Website", "ignored while its flag is off");
	node->deserializeAttributes(a);
	a->drop();
	EXPECT_EQ(core::dimension2di(64, 32), node->getSize());
	EXPECT_STREQ("Exit", node->getCaption().c_str());
	EXPECT_EQ(image, node->getImage());
	EXPECT_TRUE(node->GoToScene);
	EXPECT_STREQ("Hall", node->SceneName.c_str());
	EXPECT_TRUE(node->ExecuteScript);
	EXPECT_STREQ("go();", node->Script.c_str());
	EXPECT_FALSE(node->OpenWebsite);
	EXPECT_EQ(0u, node->Website.size());
	EXPECT_EQ(5, node->getID());
	EXPECT_EQ(scene::EAC_OFF, node->getAutomaticCulling());
	EXPECT_EQ((u32)scene::EDS_BBOX, node->isDebugDataVisible());

	// A set without "Image" keeps the image; one with it replaces it.
	io::IAttributes* partial = Device->getFileSystem()->createEmptyAttributes(Device.driver());
	partial->addInt("Height (pixels)", 10);
	node->deserializeAttributes(partial);
	EXPECT_EQ(image, node->getImage());
	EXPECT_EQ(core::dimension2di(64, 10), node->getSize());
	partial->addTexture("Image", other);
	node->deserializeAttributes(partial);
	EXPECT_EQ(other, node->getImage());
	partial->drop();
}

TEST_F(HotspotNode, CloneCopiesEveryField)
{
	video::ITexture* image = addImage();
	CDravelHotspotNode* node = addNode(core::vector3df(4, 5, 6));
	node->setName("Door");
	node->setSize(40, 20);
	node->setCaption("Exit");
	node->setImage(image);
	node->Word = 3;
	node->StoredText = "t";
	node->GoToScene = true;
	node->SceneName = "Hall";
	node->OpenWebsite = true;
	node->Website = "w";
	node->WebsiteTarget = "t";
	CDravelHotspotNode* child = new CDravelHotspotNode(0, node, smgr(), 8, 0);
	child->drop();

	CDravelHotspotNode* copy = dynamic_cast<CDravelHotspotNode*>(node->clone());
	ASSERT_NE(nullptr, copy);
	EXPECT_EQ(5, copy->getID());
	EXPECT_STREQ("Door", copy->getName());
	EXPECT_EQ(core::vector3df(4, 5, 6), copy->getPosition());
	EXPECT_EQ(core::dimension2di(40, 20), copy->getSize());
	EXPECT_STREQ("Exit", copy->getCaption().c_str());
	EXPECT_EQ(image, copy->getImage());
	EXPECT_EQ(3, copy->Word);
	EXPECT_TRUE(copy->GoToScene && copy->OpenWebsite);
	EXPECT_FALSE(copy->ExecuteScript);
	EXPECT_STREQ("Hall", copy->SceneName.c_str());
	EXPECT_STREQ("w", copy->Website.c_str());
	EXPECT_EQ(1u, copy->getChildren().size());
	EXPECT_EQ(smgr()->getRootSceneNode(), copy->getParent());
}

// The projection matches the engine's own for a viewport that fills the screen, and the
// click rectangle runs from the screen position to it plus the size, edges included.
TEST_F(HotspotNode, ScreenPositionAndClickRectangle)
{
	CDravelHotspotNode* node = addNode(core::vector3df(0, 0, 50));
	EXPECT_EQ(CDravelHotspotNode::OffScreen, node->getScreenPosition()) << "no camera";
	EXPECT_FALSE(picks(smgr(), node, -10000, -10000));

	scene::ICameraSceneNode* camera = addCamera();
	EXPECT_EQ(core::position2di(400, 300), node->getScreenPosition()) << "straight ahead";

	const core::vector3df points[] = {{10, 5, 50}, {-30, -12, 40}, {3, 40, 60}, {-0.3f, 0, 1}};
	for (const core::vector3df& p : points)
	{
		node->setPosition(p);
		node->updateAbsolutePosition();
		EXPECT_EQ(smgr()->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(p, camera),
		          node->getScreenPosition(camera));
	}

	// The rectangle from (400, 300) to (440, 320); the node has no image and still counts.
	node->setPosition(core::vector3df(0, 0, 50));
	node->updateAbsolutePosition();
	node->setSize(40, 20);
	const struct
	{
		s32 X, Y;
		bool Inside;
	} probes[] = {{400, 300, true},  {440, 320, true},  {420, 310, true},  {399, 310, false},
	              {441, 310, false}, {420, 299, false}, {420, 321, false}, {380, 290, false}};
	for (const auto& p : probes)
		EXPECT_EQ(p.Inside, (bool)picks(smgr(), node, p.X, p.Y)) << p.X << ", " << p.Y;

	// Behind the camera: off the screen and never picked, not even at the marker position.
	node->setPosition(core::vector3df(0, 0, -50));
	node->updateAbsolutePosition();
	EXPECT_EQ(CDravelHotspotNode::OffScreen, node->getScreenPosition());
	EXPECT_FALSE(picks(smgr(), node, -10000, -10000));
	EXPECT_FALSE(picks(smgr(), node, 400, 300));
}

// Positions the projection cannot place (not finite) and sizes at the limits of the
// integers neither crash nor wrap around.
TEST_F(HotspotNode, ExtremePositionsAndSizes)
{
	addCamera();
	CDravelHotspotNode* node = addNode(core::vector3df(0, 0, 50));
	node->setSize(0x7fffffff, 0x7fffffff);
	EXPECT_TRUE(picks(smgr(), node, 1 << 30, 1 << 30));
	node->setSize(-0x7fffffff - 1, 5);
	EXPECT_FALSE(picks(smgr(), node, 400, 300));
	const f32 nan = std::nanf("");
	const f32 huge = 3e38f;
	const core::vector3df positions[] = {{nan, 0, 50}, {huge, huge, 50}, {1, 1, 1e-30f}};
	for (const core::vector3df& p : positions)
	{
		node->setPosition(p);
		node->updateAbsolutePosition();
		const core::position2di at = node->getScreenPosition();
		EXPECT_LE(abs(at.X), 1 << 28);
		EXPECT_LE(abs(at.Y), 1 << 28);
	}
}

// A panorama written with the document writer and loaded again: the cube is found, and so
// is every hotspot of the tree (also below another node), in search order, with its
// image from the archive. The scene keeps them alive when they leave the tree.
TEST(HotspotPanorama, PanoramaSceneFindsCubeAndHotspotsInAWrittenDocument)
{
	std::vector<u8> bytes;
	{
		CTestDevice writing;
		CDravelDocument* document = new CDravelDocument(writing.get(), 0);
		scene::ISceneManager* smgr = writing.smgr()->createNewSceneManager(false);
		CDravelPanoramaScene* panorama = new CDravelPanoramaScene(smgr);
		smgr->drop();
		panorama->setName("Pano");
		panorama->createDefaultContent();
		document->addScene(panorama);
		panorama->drop();

		video::IImage* image =
		    writing.driver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(8, 8));
		image->fill(video::SColor(255, 255, 0, 0));
		std::vector<u8> png(8192);
		io::IWriteFile* file = writing->getFileSystem()->createMemoryWriteFile(
		    png.data(), (s32)png.size(), ImageName, false);
		ASSERT_TRUE(writing.driver()->writeImageToFile(image, file));
		document->addEmbeddedFile(CDravelDocument::EEK_TEXTURE, ImageName, png.data(),
		                          (u32)file->getPos());
		file->drop();
		video::ITexture* texture = writing.driver()->addTexture(ImageName, image);
		image->drop();

		CDravelDummyTransformationSceneNode* group =
		    new CDravelDummyTransformationSceneNode(0, smgr->getRootSceneNode(), smgr, 20);
		group->drop();
		const struct
		{
			scene::ISceneNode* Parent;
			s32 Id;
		} hotspots[] = {{smgr->getRootSceneNode(), 10}, {group, 11}};
		for (const auto& h : hotspots)
		{
			CDravelHotspotNode* node =
			    new CDravelHotspotNode(0, h.Parent, smgr, h.Id, smgr->getSceneCollisionManager());
			node->setImage(texture);
			node->setCaption(core::stringc("Spot ") + core::stringc(h.Id));
			node->GoToScene = true;
			node->SceneName = "Hall";
			node->drop();
		}
		CDravelSerializer writer;
		document->save(&writer);
		bytes = writer.getBytes();
		document->drop();
	}

	CTestDevice reading;
	CDravelDocument* document = new CDravelDocument(reading.get(), 0);
	io::IReadFile* file = reading->getFileSystem()->createMemoryReadFile(
	    bytes.data(), (s32)bytes.size(), "panorama.drvl", false);
	ASSERT_EQ(CDravelDocument::ELR_LOADED, document->load(file));
	file->drop();
	CDravelPanoramaScene* panorama = dynamic_cast<CDravelPanoramaScene*>(document->getScene(0));
	ASSERT_NE(nullptr, panorama);
	ASSERT_NE(nullptr, panorama->getCubeNode());
	EXPECT_EQ(DravelNodeType::Mesh, panorama->getCubeNode()->getType());
	const std::vector<CRef<CDravelHotspotNode>>& hotspots = panorama->getHotspots();
	// Depth first: the group, with the hotspot below it, comes before the root's hotspot.
	ASSERT_EQ(2u, hotspots.size());
	const s32 ids[2] = {11, 10};
	for (s32 i = 0; i < 2; ++i)
	{
		EXPECT_EQ(ids[i], hotspots[i]->getID());
		EXPECT_STREQ((core::stringc("Spot ") + core::stringc(ids[i])).c_str(),
		             hotspots[i]->getCaption().c_str());
		EXPECT_TRUE(hotspots[i]->GoToScene);
		EXPECT_NE(nullptr, hotspots[i]->getImage());
	}

	CDravelHotspotNode* removed = hotspots[0].get();
	removed->remove();
	EXPECT_STREQ("Spot 11", removed->getCaption().c_str());
	EXPECT_EQ(2u, panorama->getHotspots().size());
	document->drop();
}
