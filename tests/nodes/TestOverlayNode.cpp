// The 2D overlay node on the null device: its payload, placement, hover test, properties,
// cloning, and which overlays the screen-space pass reaches.
#include "NodeTestSupport.h"
#include "format/DravelNodeTypes.h"
#include "nodes/CDravel2DOverlayNode.h"
#include "nodes/CDravelNodeFactory.h"
#include "runtime/COverlayPass.h"

using namespace irr;
using namespace nodetest;

namespace
{
// Shares one test device per test and caches its scene manager, driver, GUI environment and cursor
// control in SetUp.
class OverlayNode : public ::testing::Test
{
protected:
	void SetUp() override
	{
		smgr = Device.smgr();
		driver = Device.driver();
		environment = Device->getGUIEnvironment();
		cursor = Device->getCursorControl();
	}

	//! A new overlay under the root, held by the root.
	CDravel2DOverlayNode* addOverlay(scene::ISceneNode* parent = 0, s32 id = -1)
	{
		CDravel2DOverlayNode* node = new CDravel2DOverlayNode(
		    parent ? parent : smgr->getRootSceneNode(), smgr, id, environment, cursor);
		// The constructor attached the node to its parent, which grabbed it. After this drop the
		// parent is the only owner, and the returned pointer stays valid while the node is in the
		// tree.
		node->drop();
		return node;
	}

	// Registers a width x height texture, filled with opaque green, under the given name. The
	// driver holds the texture, so the temporary image can be dropped.
	video::ITexture* texture(const char* name, u32 width = 4, u32 height = 4)
	{
		video::IImage* image =
		    driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(width, height));
		image->fill(video::SColor(0xff00ff00));
		video::ITexture* result = driver->addTexture(name, image);
		image->drop();
		return result;
	}

	CTestDevice Device;
	scene::ISceneManager* smgr = 0;
	video::IVideoDriver* driver = 0;
	gui::IGUIEnvironment* environment = 0;
	gui::ICursorControl* cursor = 0;
};

void expectRect(const core::recti& r, s32 x1, s32 y1, s32 x2, s32 y2)
{
	// recti has no stream output, so on a mismatch both corners of the actual rectangle are
	// printed by hand.
	EXPECT_EQ(core::recti(x1, y1, x2, y2), r)
	    << "got (" << r.UpperLeftCorner.X << ", " << r.UpperLeftCorner.Y << ") to ("
	    << r.LowerRightCorner.X << ", " << r.LowerRightCorner.Y << ")";
}

//! Every stored field of two overlays is the same.
void expectSameState(const CDravel2DOverlayNode& a, const CDravel2DOverlayNode& b)
{
	// Both placements are compared whatever the mode, so a test must make the unused mode's values
	// agree before calling this.
	EXPECT_EQ(a.getPixelMode(), b.getPixelMode());
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ(a.getPixelPlacement()[i], b.getPixelPlacement()[i]) << i;
		EXPECT_EQ(a.getFractionPlacement()[i], b.getFractionPlacement()[i]) << i;
	}
	EXPECT_EQ(a.getDrawBackground(), b.getDrawBackground());
	EXPECT_EQ(a.getBackgroundColor(), b.getBackgroundColor());
	EXPECT_EQ(a.getImage(), b.getImage());
	EXPECT_EQ(a.getHoverImage(), b.getHoverImage());
	EXPECT_EQ(a.getKeepAspectRatio(), b.getKeepAspectRatio());
	EXPECT_EQ(a.getDrawText(), b.getDrawText());
	EXPECT_EQ(a.getAlignment(), b.getAlignment());
	EXPECT_STREQ(a.getText().c_str(), b.getText().c_str());
	EXPECT_STREQ(a.getFontDescription().c_str(), b.getFontDescription().c_str());
	EXPECT_EQ(a.getTextColor(), b.getTextColor());
	EXPECT_EQ(a.getHoverAnimate(), b.getHoverAnimate());
	EXPECT_EQ(a.getHoverSetsTextColor(), b.getHoverSetsTextColor());
	EXPECT_EQ(a.getHoverTextColor(), b.getHoverTextColor());
	EXPECT_EQ(a.getHoverSetsBackgroundColor(), b.getHoverSetsBackgroundColor());
	EXPECT_EQ(a.getHoverBackgroundColor(), b.getHoverBackgroundColor());
	EXPECT_EQ(a.getHoverShowsImage(), b.getHoverShowsImage());
}

//! An overlay whose every field differs from the defaults.
void makeUnusual(CDravel2DOverlayNode* node, video::ITexture* image, video::ITexture* hover)
{
	// A negative pixel x checks that signed placements survive writing and reading.
	node->setPixelPlacement(-7, 12, 300, 40);
	node->setFractionPlacement(0.25f, 0.125f, 0.5f, 0.75f);
	node->setDrawBackground(false);
	node->setBackgroundColor(video::SColor(0x11223344));
	node->setImage(image);
	node->setHoverImage(hover);
	node->setKeepAspectRatio(true);
	node->setDrawText(false); // no font is built while reading
	node->setAlignment(0);
	node->setText("Score: $score$");
	node->setFontDescription("#fnt_24;Title;Times New Roman;Italic;Bold;True");
	node->setTextColor(video::SColor(0xfe010203));
	node->setHoverAnimate(true);
	node->setHoverTextColor(false, video::SColor(0x01020304));
	node->setHoverBackgroundColor(false, video::SColor(0x05060708));
	node->setHoverShowsImage(true);
}
} // namespace

TEST_F(OverlayNode, DefaultsAndType)
{
	CDravel2DOverlayNode* node = addOverlay();
	EXPECT_EQ(DravelNodeType::Overlay2D, node->getType());
	EXPECT_EQ(scene::EAC_OFF, node->getAutomaticCulling());
	EXPECT_FALSE(node->getPixelMode());
	EXPECT_TRUE(node->getDrawBackground());
	EXPECT_EQ(0x80808080u, node->getBackgroundColor().color);
	EXPECT_FALSE(node->getDrawText());
	EXPECT_EQ(1, node->getAlignment());
	// The description keeps its "#fnt_" prefix, while the font itself is the environment's
	// built-in one until a description is built into a font.
	EXPECT_STREQ("#fnt_10;Default;Arial;Normal;Normal;False", node->getFontDescription().c_str());
	EXPECT_EQ(environment->getBuiltInFont(), node->getFont());
	EXPECT_EQ(0xff808080u, node->getHoverTextColor().color);
	EXPECT_EQ(0x80c8c8c8u, node->getHoverBackgroundColor().color);
	EXPECT_TRUE(CDravelNodeFactory::canCreate(DravelNodeType::Overlay2D));

	node->setText("first");
	// A null text is ignored, so the earlier text stays.
	node->setText(0);
	EXPECT_STREQ("first", node->getText().c_str());
}

TEST_F(OverlayNode, PayloadRoundTripInBothModes)
{
	video::ITexture* image = texture("overlay-image.png");
	video::ITexture* hover = texture("overlay-hover.png");
	// The same unusual overlay is written once per placement mode and read into a fresh overlay.
	// The images must come back as the same texture pointers, since expectSameState compares them
	// directly.
	for (bool pixels : {true, false})
	{
		SCOPED_TRACE(pixels ? "pixel mode" : "fraction mode");
		CDravel2DOverlayNode* source = addOverlay();
		makeUnusual(source, image, hover);
		source->setPixelMode(pixels);
		CDravel2DOverlayNode* target = addOverlay();
		// Only the placement of the stored mode travels; the other keeps its defaults.
		const s32 defaultPixels[4] = {100, 100, 128, 64};
		const f32 defaultFractions[4] = {0.5f, 0.5f, 1.f / 6.f, 1.f / 6.f};
		// The source's unused placement is set to the target's defaults, so all eight placement
		// values compare equal after the round trip.
		if (pixels)
			source->setFractionPlacement(defaultFractions[0], defaultFractions[1],
			                             defaultFractions[2], defaultFractions[3]);
		else
			source->setPixelPlacement(defaultPixels[0], defaultPixels[1], defaultPixels[2],
			                          defaultPixels[3]);
		readPayloadRecord(Device.get(), writePayloadRecord(source), target);
		expectSameState(*source, *target);
	}
}

// The payload laid out field by field: pixel mode, draw text on with a text, so that the
// font is built from the description while reading.
TEST_F(OverlayNode, PayloadMatchesFixtureByteForByte)
{
	// Text and font are written as a u32 length followed by raw bytes with no terminator. The font
	// length is sizeof - 1 so that the array's own terminator is dropped.
	const char text[] = "Hi";
	const char font[] = "#fnt_12;L;Arial;Normal;Bold;False";
	SBytes payload;
	payload
	    .u32v(0) // reserved
	    .u8v(1)  // pixel mode
	    .u32v(10)
	    .u32v((u32)-20)
	    .u32v(300)
	    .u32v(50)         // x, y, width, height
	    .u8v(1)           // draw background
	    .u32v(0xff102030) // background colour
	    .u32v(0)          // image: none
	    .u32v(0)          // hover image: none
	    .u8v(0)           // keep aspect ratio
	    .u8v(1)           // draw text
	    .u8v(0)           // alignment: top left
	    .u32v(2)
	    .raw(text, 2) // text
	    .u32v(sizeof(font) - 1)
	    .raw(font, sizeof(font) - 1) // font description
	    .u32v(0xffa0b0c0)            // text colour
	    .u8v(1)                      // hover animate
	    .u8v(0)                      // hover sets text colour
	    .u32v(0xff010101)            // hover text colour
	    .u8v(1)                      // hover sets background colour
	    .u32v(0x80020202)            // hover background colour
	    .u8v(0);                     // hover shows image
	// The record frame is a u16 tag (10), the u32 payload length, the payload, and then the
	// trailing marker that readPayloadRecord expects.
	SBytes record;
	record.u16v(10).u32v((u32)payload.data.size());
	record.raw(payload.data.data(), payload.data.size()).u32v((u32)TrailingMarker);

	CDravel2DOverlayNode* node = addOverlay();
	readPayloadRecord(Device.get(), record.data, node);
	EXPECT_TRUE(node->getPixelMode());
	// x 10, y -20, width 300, height 50 give (10, -20) to (310, 30). The negative y is kept as
	// read.
	expectRect(node->getRectangle(false), 10, -20, 310, 30);
	EXPECT_EQ(0xff102030u, node->getBackgroundColor().color);
	EXPECT_TRUE(node->getDrawText());
	EXPECT_EQ(0, node->getAlignment());
	EXPECT_STREQ("Hi", node->getText().c_str());
	EXPECT_STREQ(font, node->getFontDescription().c_str());
	EXPECT_FALSE(node->getHoverSetsTextColor());
	EXPECT_EQ(0x80020202u, node->getHoverBackgroundColor().color);
	// Draw text with a text: the font was built from the description.
	ASSERT_NE(nullptr, node->getFont());
	EXPECT_NE(environment->getBuiltInFont(), node->getFont());

	// Writing the read overlay back must reproduce every byte, including the frame and marker,
	// which pins down the write order too.
	EXPECT_EQ(record.data, writePayloadRecord(node));
}

TEST_F(OverlayNode, TruncatedPayloadStaysSafe)
{
	CDravel2DOverlayNode* source = addOverlay();
	source->setDrawText(true);
	source->setText("text");
	std::vector<u8> bytes = writePayloadRecord(source);
	// Reads every third prefix length of a valid record, starting with an empty one, into a fresh
	// overlay. The test passes if no read crashes. The tag result is ignored because short
	// prefixes have no whole tag.
	for (size_t keep = 0; keep < bytes.size(); keep += 3)
	{
		std::vector<u8> cut(bytes.begin(), bytes.begin() + (long)keep);
		CDravelDeserializer* reader = openReader(Device.get(), cut);
		reader->readTag();
		addOverlay()->readPayload(reader);
		reader->drop();
	}
}

TEST_F(OverlayNode, PlacementByPixelsAndFractions)
{
	CDravel2DOverlayNode* node = addOverlay();
	// The default, fraction mode on an 800 x 600 viewport equal to the screen.
	expectRect(node->getRectangle(false), 400, 300, 533, 400);
	expectRect(node->getRectangle(true), 400, 300, 533, 400);

	node->setPixelMode(true);
	// Default pixels (100, 100, 128, 64) give (100, 100) to (228, 164). In pixel mode the
	// rectangle is the same whether scaled or not when the viewport fills the screen.
	expectRect(node->getRectangle(false), 100, 100, 228, 164);
	expectRect(node->getRectangle(true), 100, 100, 228, 164);

	// Placements that are not finite or absurdly large stay bounded.
	node->setPixelMode(false);
	// A NaN x must come out as 0 and a huge y as a positive value. No exact values are asserted.
	node->setFractionPlacement(std::nanf(""), 1e30f, -1e30f, 0.1f);
	const core::recti wild = node->getRectangle(true);
	EXPECT_EQ(0, wild.UpperLeftCorner.X);
	EXPECT_GT(wild.UpperLeftCorner.Y, 0);
	node->setPixelMode(true);
	// With all four values at the s32 maximum, the lower right corner must not wrap below the
	// upper left one.
	node->setPixelPlacement(0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff);
	const core::recti huge = node->getRectangle(true);
	EXPECT_GE(huge.LowerRightCorner.X, huge.UpperLeftCorner.X);
}

TEST_F(OverlayNode, HoverFollowsTheCursorWithEdgesInside)
{
	ASSERT_NE(nullptr, cursor);
	CDravel2DOverlayNode* node = addOverlay(); // (400, 300) to (533, 400)
	struct
	{
		s32 x, y;
		bool inside;
	} cases[] = {{400, 300, true},  {533, 400, true},  {533, 350, true},  {466, 350, true},
	             {534, 350, false}, {399, 350, false}, {450, 401, false}, {450, 299, false}};
	node->setHoverAnimate(false);
	cursor->setPosition(466, 350);
	// With hover animation off, the overlay never reports hover, even with the cursor in the
	// middle.
	EXPECT_FALSE(node->isHovered()) << "hover animation off";
	node->setHoverAnimate(true);
	for (const auto& c : cases)
	{
		cursor->setPosition(c.x, c.y);
		EXPECT_EQ(c.inside, node->isHovered()) << c.x << ", " << c.y;
	}

	CDravel2DOverlayNode* blind =
	    new CDravel2DOverlayNode(smgr->getRootSceneNode(), smgr, -1, environment, 0);
	blind->drop();
	blind->setHoverAnimate(true);
	cursor->setPosition(466, 350);
	EXPECT_FALSE(blind->isHovered()) << "no cursor control";
}

TEST_F(OverlayNode, PassDrawsVisibleOverlaysAndSkipsHiddenSubtrees)
{
	CDravel2DOverlayNode* shown = addOverlay();
	addOverlay(shown); // drawn: parent visible
	CDravel2DOverlayNode* hidden = addOverlay();
	hidden->setVisible(false);
	addOverlay(hidden); // not drawn: parent hidden
	scene::ISceneNode* group = smgr->addEmptySceneNode();
	addOverlay(group); // drawn under a plain node
	scene::ISceneNode* hiddenGroup = smgr->addEmptySceneNode();
	hiddenGroup->setVisible(false);
	addOverlay(hiddenGroup); // not drawn

	driver->beginScene(true, true, video::SColor(0xff000000));
	// The 3D scene is drawn first, as in drawFrame, and only then the overlay pass.
	smgr->drawAll();
	// Three are drawn: the shown overlay, its child, and the overlay under the visible empty node.
	// A hidden overlay or hidden plain node hides every overlay below it.
	EXPECT_EQ(3u, COverlayPass::draw(smgr));
	driver->endScene();
	// A null manager draws nothing and returns 0.
	EXPECT_EQ(0u, COverlayPass::draw(0));
}

TEST_F(OverlayNode, PropertiesRoundTripAndCarryTheirRules)
{
	CDravel2DOverlayNode* node = addOverlay(0, 42);
	node->setName("panel");
	node->setDrawText(true);
	node->setText("Hello");
	node->setHoverAnimate(true);
	node->setHoverShowsImage(true);
	node->setAutomaticCulling(scene::EAC_BOX);
	node->setDebugDataVisible(scene::EDS_BBOX);

	io::IAttributes* out = Device->getFileSystem()->createEmptyAttributes(driver);
	node->serializeAttributes(out);
	// In fraction mode, positions are written as percent: a fraction of 0.5 becomes 50. The pixel
	// attributes are left out.
	EXPECT_STREQ("relative (percent)", out->getAttributeAsEnumeration("Position Mode"));
	EXPECT_FLOAT_EQ(50.f, out->getAttributeAsFloat("Pos X (percent)"));
	EXPECT_FALSE(out->existsAttribute("Pos X (pixels)"));
	// Alpha is written as a separate attribute: 0x80 from the default background 0x80808080.
	EXPECT_EQ(0x80, out->getAttributeAsInt("Alpha"));
	// The font attribute drops the "#fnt_" prefix that the stored description keeps. Reading it
	// back restores the prefix, as checked after deserializing.
	EXPECT_STREQ("10;Default;Arial;Normal;Normal;False", out->getAttributeAsString("Font").c_str());
	EXPECT_TRUE(out->existsAttribute("OnHover Image"));
	EXPECT_FALSE(out->existsAttribute("Keep Aspect Ratio")) << "written only with an image";
	EXPECT_FALSE(out->existsAttribute("Position"));

	// Written and read back unchanged: the node is as it was, engine state included.
	gui::IGUIFont* fontBefore = node->getFont();
	node->deserializeAttributes(out);
	EXPECT_STREQ("#fnt_10;Default;Arial;Normal;Normal;False", node->getFontDescription().c_str());
	// Reading back the same description must reuse the current font object rather than build a new
	// one.
	EXPECT_EQ(fontBefore, node->getFont()) << "an unchanged description builds no font";
	EXPECT_EQ(42, node->getID());
	EXPECT_EQ(scene::EAC_BOX, node->getAutomaticCulling());
	EXPECT_EQ(scene::EDS_BBOX, node->isDebugDataVisible());
	expectRect(node->getRectangle(false), 400, 300, 533, 400);
	out->drop();
}

TEST_F(OverlayNode, PropertyReadsConvertModesAndClampAlpha)
{
	CDravel2DOverlayNode* node = addOverlay();
	io::IAttributes* in = Device->getFileSystem()->createEmptyAttributes(driver);

	// Switching to pixels keeps the overlay where it is; given pixel values are ignored.
	const char* const modes[] = {"absolute (pixels)", "relative (percent)", 0};
	// Only the mode and a pixel x are given, so the first read switches modes. The current
	// rectangle (400, 300, 133 x 100) is converted to pixels, and the given x of 1 is ignored.
	in->addEnum("Position Mode", 0, modes);
	in->addInt("Pos X (pixels)", 1);
	node->deserializeAttributes(in);
	EXPECT_TRUE(node->getPixelMode());
	expectRect(node->getRectangle(false), 400, 300, 533, 400);
	// In the same mode the values are taken.
	node->deserializeAttributes(in);
	expectRect(node->getRectangle(false), 1, 300, 134, 400);
	// Back to fractions, again keeping the place.
	in->clear();
	in->addEnum("Position Mode", 1, modes);
	node->deserializeAttributes(in);
	EXPECT_FALSE(node->getPixelMode());
	// Converting back keeps the place: x fraction = 1 / 800.
	EXPECT_FLOAT_EQ(1.f / 800.f, node->getFractionPlacement()[0]);
	expectRect(node->getRectangle(false), 1, 300, 134, 400);

	struct
	{
		s32 alpha;
		u32 expected;
	} alphas[] = {{300, 0xff112233}, {-5, 0x00112233}, {0x40, 0x40112233}};
	for (const auto& c : alphas)
	{
		in->clear();
		in->addBool("Draw Background", true);
		in->addColor("Background Color", video::SColor(0x99112233));
		in->addInt("Alpha", c.alpha);
		node->deserializeAttributes(in);
		EXPECT_EQ(c.expected, node->getBackgroundColor().color) << c.alpha;
	}

	// Text colours are forced opaque; the hover background takes the background's alpha.
	in->clear();
	in->addBool("Draw Text", true);
	in->addColor("TextColor", video::SColor(0x00abcdef));
	in->addString("Font", "  24;X;Arial;Normal;Normal;False ");
	in->addBool("OnHover Animate", true);
	in->addBool("OnHover Set BackgroundColor", true);
	in->addColor("OnHover BackgroundColor", video::SColor(0xff445566));
	node->deserializeAttributes(in);
	// The text colour's alpha 0x00 is forced to 0xff. The font string is trimmed and given the
	// "#fnt_" prefix.
	EXPECT_EQ(0xffabcdefu, node->getTextColor().color);
	EXPECT_STREQ("#fnt_24;X;Arial;Normal;Normal;False", node->getFontDescription().c_str());
	// The hover background keeps its RGB but takes the background's alpha 0x40, left by the last
	// alpha case, instead of its own 0xff.
	EXPECT_EQ(0x40445566u, node->getHoverBackgroundColor().color);
	in->drop();
}

TEST_F(OverlayNode, CloneCopiesEverythingAndSharesImagesAndFont)
{
	video::ITexture* image = texture("clone-image.png");
	video::ITexture* hover = texture("clone-hover.png");
	CDravel2DOverlayNode* source = addOverlay(0, 7);
	makeUnusual(source, image, hover);
	// A child overlay checks that cloning copies the subtree.
	addOverlay(source);
	// The image count is taken once all setup is done, so only the clone's own reference is
	// measured.
	const s32 imageReferences = image->getReferenceCount();

	scene::ISceneNode* copy = source->clone();
	ASSERT_NE(nullptr, copy);
	CDravel2DOverlayNode* clone = dynamic_cast<CDravel2DOverlayNode*>(copy);
	ASSERT_NE(nullptr, clone);
	EXPECT_EQ(7, clone->getID());
	EXPECT_EQ(1u, clone->getChildren().size());
	expectSameState(*source, *clone);
	EXPECT_EQ(source->getFont(), clone->getFont());
	// The clone holds one more reference to the image rather than a copy of the texture.
	EXPECT_EQ(imageReferences + 1, image->getReferenceCount());
	clone->remove();
	// Removing the clone gives that reference back, as the count returns to the recorded value.
	EXPECT_EQ(imageReferences, image->getReferenceCount());
}
