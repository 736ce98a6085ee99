/*
 * Drives the node, material, animation, texture, sound and working-directory functions of the
 * script API through Squirrel scripts and checks both what they return and how they change the
 * engine objects. The fixture builds a null-driver device, a script engine with the API
 * registered, and a small named node tree. Whatever a script prints, together with every message
 * the API reports, reaches the test as device log events; CLogCollector stores these lines. run()
 * clears the collected lines, executes one script and hands back only that script's lines. Each
 * test then compares those lines with the expected text and inspects the nodes directly.
 */
#include "../sound/SoundTestSupport.h"
#include "actions/CTNActionHandler.h"
#include "actions/ITNAction.h"
#include "behaviours/CDravelAnimatorCollisionResponse.h"
#include "behaviours/CDravelAnimatorTimer.h"
#include "engine/CRef.h"
#include "engine/CSkinnedMeshRanges.h"
#include "nodes/CDravelAnimatedMeshSceneNode.h"
#include "scripting/CSquirrelScriptEngine.h"
#include "scripting/ScriptApi.h"
#include "support/CTestDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace irr;

namespace
{

//! Collects the log lines the device delivers as events.
class CLogCollector : public IEventReceiver
{
public:
	// Takes only log text events and consumes them by returning true; any other event is passed on
	// unhandled. Script print output and API error messages both arrive here, which is how run()
	// sees them.
	bool OnEvent(const SEvent& event) override
	{
		if (event.EventType != EET_LOG_TEXT_EVENT)
			return false;
		Lines.push_back(event.LogEvent.Text);
		return true;
	}
	// Holds the lines of one script at a time: run() clears it before executing and swaps it out
	// afterwards.
	std::vector<std::string> Lines;
};

//! A node exporting properties of types a script cannot hold, beside one it can.
class CShapeNode : public scene::ISceneNode
{
public:
	// Fixed id 77. Passing the parent to the base constructor adds the node to that parent, which
	// grabs it.
	CShapeNode(scene::ISceneNode* parent, scene::ISceneManager* manager)
	    : scene::ISceneNode(parent, manager, 77)
	{
	}
	void render() override {}
	const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
	// The base attributes go first, so Name, Id, Position and the rest stay available next to the
	// added ones. The rect, matrix and 2D position are types a script cannot hold and read as
	// false, while the float Weight reads as 2.5.
	void serializeAttributes(io::IAttributes* out,
	                         io::SAttributeReadWriteOptions* options) const override
	{
		scene::ISceneNode::serializeAttributes(out, options);
		out->addRect("Area", core::rect<s32>(1, 2, 3, 4));
		out->addMatrix("Frame", core::matrix4());
		out->addPosition2d("Corner", core::position2di(5, 6));
		out->addFloat("Weight", 2.5f);
	}

private:
	// Default-constructed box, returned by reference from getBoundingBox and never changed.
	core::aabbox3d<f32> Box;
};

//! A mesh of two buffers, so its node has two materials.
scene::IMesh* makeTwoMaterialMesh()
{
	// Two buffers, each one triangle with corners (0,0), (1,0) and (2,1), the first at z = 0 and
	// the second at z = 1. A mesh node takes one material per buffer, which gives the two
	// materials the material tests index.
	scene::SMesh* mesh = new scene::SMesh();
	for (int i = 0; i < 2; ++i)
	{
		scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
		for (u16 v = 0; v < 3; ++v)
		{
			buffer->Vertices.push_back(video::S3DVertex((f32)v, (f32)(v == 2), (f32)i, 0, 0, -1,
			                                            video::SColor(0xffffffff), 0, 0));
			buffer->Indices.push_back(v);
		}
		buffer->recalculateBoundingBox();
		mesh->addMeshBuffer(buffer);
		buffer->drop();
	}
	mesh->recalculateBoundingBox();
	return mesh;
}

//! A skinned mesh of one joint keyed at frames 0 and 50.
scene::ISkinnedMesh* makeSkinnedMesh(scene::ISceneManager* smgr)
{
	// One joint named root, keyed at frame 0 (x = 0) and frame 50 (x = 50). finalize runs after
	// all buffers and keys are added; the "all" animation test uses the frame count of the
	// finished mesh.
	scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
	scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
	for (u32 v = 0; v < 3; ++v)
		buffer->Vertices_Standard.push_back(
		    video::S3DVertex((f32)v, (f32)(v == 2), 0, 0, 0, -1, video::SColor(0xffffffff), 0, 0));
	for (u16 v = 0; v < 3; ++v)
		buffer->Indices.push_back(v);
	scene::ISkinnedMesh::SJoint* joint = mesh->addJoint();
	joint->Name = "root";
	for (f32 frame : {0.f, 50.f})
	{
		scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(joint);
		key->frame = frame;
		key->position = core::vector3df(frame, 0, 0);
	}
	mesh->finalize();
	return mesh;
}

//! Prints values so that every kind of result reads as one plain line.
const char* const Prelude = "function show(v) { print(v == null ? \"null\" : \"\" + v); }\n";

} // namespace

//! The script engine on the null device with the whole script API and this tree:
//!   root
//!     parent (empty)        childA (cube, one material), childB (empty)
//!     pair (mesh node with two materials)
//!     shape (a node with properties scripts cannot hold)
class ScriptApiNodes : public ::testing::Test
{
protected:
	// The receiver is set before the engine is created, so its messages reach Log from the start.
	// The API is registered before Prelude runs, and the tree is built afterwards. Parent has
	// children childA (id 2) and childB (id 3) in that order; the root ends up with three
	// children: parent, pair and shape.
	ScriptApiNodes() : Device(video::EDT_NULL, core::dimension2d<u32>(64, 64), ELL_INFORMATION)
	{
		Device->setEventReceiver(&Log);
		Smgr = Device.smgr();
		Engine = CRef<CSquirrelScriptEngine>::adopt(
		    new CSquirrelScriptEngine(Device.get(), 0, true, true));
		registerEngineScriptApi(Engine.get());
		registerPlayerScriptApi(Engine.get());
		Engine->executeCode(Prelude);

		Parent = Smgr->addEmptySceneNode(0, 1);
		Parent->setName("parent");
		ChildA = Smgr->addCubeSceneNode(2.f, Parent, 2);
		ChildA->setName("childA");
		ChildB = Smgr->addEmptySceneNode(Parent, 3);
		ChildB->setName("childB");
		scene::IMesh* mesh = makeTwoMaterialMesh();
		Pair = Smgr->addMeshSceneNode(mesh, 0, 4);
		Pair->setName("pair");
		// addMeshSceneNode grabs the mesh, so dropping the creation reference leaves the node as
		// holder.
		mesh->drop();
		scene::ISceneNode* shape = new CShapeNode(Smgr->getRootSceneNode(), Smgr);
		shape->setName("shape");
		// The root grabbed the node in its constructor, so this drop leaves the tree as owner.
		shape->drop();
	}

	// Members are destroyed in reverse order, so Log goes before Device. The engine is released
	// first while the receiver still points at a live Log. The receiver is then cleared so the
	// device cannot deliver events to Log after Log is gone.
	~ScriptApiNodes() override
	{
		Engine.reset();
		Device->setEventReceiver(0);
	}

	//! Runs a script and returns the log lines it produced.
	std::vector<std::string> run(const std::string& code)
	{
		Log.Lines.clear();
		EXPECT_TRUE(Engine->executeCode(code.c_str())) << code;
		std::vector<std::string> lines;
		lines.swap(Log.Lines);
		return lines;
	}

	// Declared first so it is built before anything that uses it and destroyed last.
	CTestDevice Device;
	CLogCollector Log;
	scene::ISceneManager* Smgr;
	CRef<CSquirrelScriptEngine> Engine;
	scene::ISceneNode* Parent;
	scene::ISceneNode* ChildA;
	scene::ISceneNode* ChildB;
	scene::IMeshSceneNode* Pair;
};

using Lines = std::vector<std::string>;

// Children are listed in the order they were added, childA before childB. An extra argument to the
// name lookup is ignored. Name lookup is case sensitive, so "Parent" gives null. A lookup without
// arguments also gives null, with no message. The root's type prints as smng, and it has three
// children.
TEST_F(ScriptApiNodes, WalksTheTreeByNameAndChildOrder)
{
	EXPECT_EQ((Lines{"2", "childA cube", "childB empty", "true", "null", "smng", "true", "null"}),
	          run(R"(
		local p = tnvGetSceneNodeFromName("parent", "extra arguments are ignored");
		show(tnvGetSceneNodeChildCount(p));
		for (local i = 0; i < tnvGetSceneNodeChildCount(p); i++)
		{
			local c = tnvGetChildSceneNode(p, i);
			show(tnvGetSceneNodeProperty(c, "Name") + " " + tnvGetSceneNodeType(c));
		}
		show(tnvGetChildSceneNode(p, 1) == tnvGetSceneNodeFromName("childB"));
		show(tnvGetSceneNodeFromName("Parent"));
		show(tnvGetSceneNodeType(tnvGetRootSceneNode()));
		show(tnvGetSceneNodeChildCount(tnvGetRootSceneNode()) == 3);
		show(tnvGetSceneNodeFromName());
	)"));
}

TEST_F(ScriptApiNodes, NamesTheDocumentsNodeTypes)
{
	scene::ISkinnedMesh* mesh = makeSkinnedMesh(Smgr);
	// Built directly with the root as parent so the document's own animated node type is used; its
	// type code is checked below. The root holds the node after the drop, and the node holds the
	// mesh.
	scene::ISceneNode* walker = new scene::CDravelAnimatedMeshSceneNode(
	    Smgr->getRootSceneNode(), Smgr, 9, core::vector3df(), core::vector3df(),
	    core::vector3df(1, 1, 1), mesh, Device->getTimer());
	walker->setName("walker");
	walker->drop();
	mesh->drop();
	EXPECT_EQ((Lines{"danm"}),
	          run("show(tnvGetSceneNodeType(tnvGetSceneNodeFromName(\"walker\")));"));
	scene::CSkinnedMeshRanges::releaseAll();
}

// Every message of the functions, with what the call returns.
TEST_F(ScriptApiNodes, ReportsWrongCallsWithTheirMessages)
{
	struct SCase
	{
		const char* Call;
		Lines Expected;
	};
	// Each entry is a call and the lines it must produce: the API message if any, then what show
	// prints of the return value. Counts return 0 on failure, property getters false and the
	// others null. Indices are range-checked: childA has one material, so index 1 fails; parent
	// has none, so index 0 fails. Index 2 fails for parent's two children. A name string is not a
	// node handle.
	const SCase cases[] = {
	    {"tnvGetSceneNodeChildCount()",
	     {"Could not get child count, wrong amount of parameters.", "0"}},
	    {"tnvGetSceneNodeChildCount(null)",
	     {"Could not get child count, provided scene node is invalid.", "0"}},
	    {"tnvGetChildSceneNode(P)", {"Could not get child, wrong amount of parameters.", "null"}},
	    {"tnvGetChildSceneNode(\"parent\", 0)",
	     {"Could not get child, provided scene node is invalid.", "null"}},
	    {"tnvGetChildSceneNode(P, 2)", {"Could not get child, provided index is invalid.", "null"}},
	    {"tnvGetChildSceneNode(P, -1)",
	     {"Could not get child, provided index is invalid.", "null"}},
	    {"tnvGetSceneNodeType()",
	     {"Could not get scene node type, wrong amount of parameters.", "null"}},
	    {"tnvGetSceneNodeType(1)",
	     {"Could not get scene node type, provided scene node is invalid.", "null"}},
	    {"tnvRemoveSceneNode(P, P)",
	     {"Could not remove node, wrong amount of parameters.", "null"}},
	    {"tnvRemoveSceneNode(null)",
	     {"Could not remove node, provided scene node is invalid.", "null"}},
	    {"tnvCloneSceneNode()", {"null"}},
	    {"tnvCloneSceneNode(P, P)", {"null"}},
	    {"tnvCloneSceneNode(null)", {"null"}},
	    {"tnvGetSceneNodeFromName(\"nothing\")", {"null"}},
	    {"tnvGetSceneNodeProperty(P)",
	     {"Could get property, wrong amount of parameters.", "false"}},
	    {"tnvGetSceneNodeProperty(null, \"Name\")",
	     {"Could not get property, provided scene node is invalid.", "false"}},
	    {"tnvGetSceneNodeProperty(P, \"Nope\")", {"Property does not exist: Nope", "false"}},
	    {"tnvSetSceneNodeProperty(P, \"Name\")",
	     {"Could not set property, wrong amount of parameters.", "null"}},
	    {"tnvSetSceneNodeProperty(P, \"Position\", 1, 2)",
	     {"Could not set property, wrong amount of parameters.", "null"}},
	    {"tnvSetSceneNodeProperty(null, \"Name\", \"x\")",
	     {"Could not set property, provided scene node is invalid.", "null"}},
	    {"tnvSetSceneNodeProperty(P, \"Nope\", 1)", {"Property does not exist: Nope", "null"}},
	    {"tnvSetSceneNodePositionWithoutCollision(P, 1, 2)",
	     {"Could not set property, wrong amount of parameters.", "null"}},
	    {"tnvSetSceneNodePositionWithoutCollision(null, 1, 2, 3)",
	     {"Could not set property, provided scene node is invalid.", "null"}},
	    {"tnvGetSceneNodeMaterialCount()",
	     {"Could not get material count, wrong amount of parameters.", "0"}},
	    {"tnvGetSceneNodeMaterialCount(null)",
	     {"Could not get material count, provided scene node is invalid.", "0"}},
	    {"tnvGetSceneNodeMaterialProperty(A, 0)",
	     {"Could not get material property, wrong amount of parameters.", "false"}},
	    {"tnvGetSceneNodeMaterialProperty(null, 0, \"Lighting\")",
	     {"Could not get material property, provided scene node is invalid.", "false"}},
	    {"tnvGetSceneNodeMaterialProperty(A, 1, \"Lighting\")",
	     {"Could not get material property, invalid material index.", "false"}},
	    {"tnvGetSceneNodeMaterialProperty(P, 0, \"Lighting\")",
	     {"Could not get material property, invalid material index.", "false"}},
	    {"tnvGetSceneNodeMaterialProperty(A, 0, \"Nope\")",
	     {"Property does not exist: Nope", "false"}},
	    {"tnvSetSceneNodeMaterialProperty(A, 0, \"Lighting\")",
	     {"Could not set material property, wrong amount of parameters.", "null"}},
	    {"tnvSetSceneNodeMaterialProperty(null, 0, \"Lighting\", false)",
	     {"Could not set material property, provided scene node is invalid.", "null"}},
	    {"tnvSetSceneNodeMaterialProperty(A, -1, \"Lighting\", false)",
	     {"Could not set material property, invalid material index.", "null"}},
	    {"tnvSetSceneNodeMaterialProperty(A, 0, \"Nope\", 1)", {"null"}},
	    {"tnvSetSceneNodeAnimation(P)",
	     {"Could not set animation, wrong amount of parameters.", "null"}},
	    {"tnvSetSceneNodeAnimation(null, \"All\")",
	     {"Could not set animation, provided scene node is invalid.", "null"}},
	    {"tnvSetSceneNodeAnimation(P, \"All\")", {"null"}},
	    {"tnvSetSceneNodeAnimationLoop(P, true, 1)",
	     {"Could not set animation, wrong amount of parameters.", "null"}},
	    {"tnvSetSceneNodeAnimationLoop(null, true)",
	     {"Could not set animation, provided scene node is invalid.", "null"}},
	    {"tnvSetSceneNodeAnimationSpeed(P)",
	     {"Could not set animation, wrong amount of parameters.", "null"}},
	    {"tnvSetSceneNodeAnimationSpeed(vector3d(1, 2, 3), 30)",
	     {"Could not set animation, provided scene node is invalid.", "null"}},
	    {"tnvLoadTexture()", {"Could not load texture, wrong amount of parameters.", "false"}},
	    {"tnvLoadTexture(\"a\", \"b\")",
	     {"Could not load texture, wrong amount of parameters.", "false"}},
	    {"tnvPlaySound()", {"Could not play sound, wrong amount of parameters", "null"}},
	    {"tnvPlaySound(\"missing.wav\")", {"null"}},
	    {"tnvSetWorkingDirectory()",
	     {"Could not set working directory, wrong amount of parameters.", "null"}},
	};
	for (const SCase& c : cases)
	{
		// P and A are looked up again in every script, so a case that changed the tree would
		// affect the cases after it; the checks after the loop show none did.
		const std::string code = std::string("local P = tnvGetSceneNodeFromName(\"parent\");\n"
		                                     "local A = tnvGetSceneNodeFromName(\"childA\");\n"
		                                     "show(") +
		                         c.Call + ");";
		EXPECT_EQ(c.Expected, run(code)) << c.Call;
	}
	// None of the calls changed the tree.
	EXPECT_EQ(2u, Parent->getChildren().size());
	EXPECT_STREQ("parent", Parent->getName());
	EXPECT_TRUE(ChildA->getMaterial(0).Lighting);
}

// A second scene manager holds a node named elsewhere. Handles taken while the engine uses it are
// rejected once the engine switches back. The `<-` slot syntax puts away and awayRoot in the root
// table, so they survive into the next executeCode call, which locals would not.
TEST_F(ScriptApiNodes, HandlesOfRemovedNodesAndOtherScenesAreRejected)
{
	CRef<scene::ISceneManager> other =
	    CRef<scene::ISceneManager>::adopt(Smgr->createNewSceneManager());
	other->addEmptySceneNode(0, 5)->setName("elsewhere");
	// Switches the scene the API functions work on; the lookups in the next script find elsewhere
	// and its root in the other manager.
	Engine->setSceneManager(other.get());
	EXPECT_EQ((Lines{"0"}), run(R"(
		away <- tnvGetSceneNodeFromName("elsewhere");
		awayRoot <- tnvGetRootSceneNode();
		show(tnvGetSceneNodeChildCount(away));
	)"));
	Engine->setSceneManager(Smgr);
	// The last line is "1" because a rejected child count returns 0 and the script adds 1.
	EXPECT_EQ((Lines{"Could not get child count, provided scene node is invalid.", "0",
	                 "Could not get property, provided scene node is invalid.", "false",
	                 "Could not remove node, provided scene node is invalid.",
	                 "Could not get child count, provided scene node is invalid.", "1"}),
	          run(R"(
		show(tnvGetSceneNodeChildCount(awayRoot));
		show(tnvGetSceneNodeProperty(away, "Name"));
		tnvRemoveSceneNode(away);
		show(tnvGetSceneNodeChildCount(awayRoot) + 1);
	)"));
	EXPECT_EQ(1u, other->getRootSceneNode()->getChildren().size());

	// Every node function checks the handle against the current scene.
	const std::pair<const char*, const char*> calls[] = {
	    {"tnvGetChildSceneNode(awayRoot, 0)",
	     "Could not get child, provided scene node is invalid."},
	    {"tnvGetSceneNodeType(away)",
	     "Could not get scene node type, provided scene node is invalid."},
	    {"tnvSetSceneNodeProperty(away, \"Name\", \"x\")",
	     "Could not set property, provided scene node is invalid."},
	    {"tnvSetSceneNodePositionWithoutCollision(away, 1, 2, 3)",
	     "Could not set property, provided scene node is invalid."},
	    {"tnvGetSceneNodeMaterialCount(away)",
	     "Could not get material count, provided scene node is invalid."},
	    {"tnvGetSceneNodeMaterialProperty(away, 0, \"Lighting\")",
	     "Could not get material property, provided scene node is invalid."},
	    {"tnvSetSceneNodeMaterialProperty(away, 0, \"Lighting\", false)",
	     "Could not set material property, provided scene node is invalid."},
	    {"tnvSetSceneNodeAnimation(away, \"All\")",
	     "Could not set animation, provided scene node is invalid."},
	    {"tnvSetSceneNodeAnimationLoop(away, true)",
	     "Could not set animation, provided scene node is invalid."},
	    {"tnvSetSceneNodeAnimationSpeed(away, 1)",
	     "Could not set animation, provided scene node is invalid."},
	};
	// These calls are not wrapped in show, so each one produces only its message line.
	for (const auto& call : calls)
		EXPECT_EQ((Lines{call.second}), run(std::string(call.first) + ";")) << call.first;
	// The clone function returns null for a foreign handle without any message.
	EXPECT_EQ((Lines{"null"}), run("show(tnvCloneSceneNode(away));"));
	EXPECT_EQ(1u, other->getRootSceneNode()->getChildren().size());
	EXPECT_STREQ("elsewhere", other->getSceneNodeFromName("elsewhere")->getName());

	// A removed node's handle fails, also after a new node took its place.
	EXPECT_EQ((Lines{"1", "Could not get child count, provided scene node is invalid.", "0",
	                 "Could not set property, provided scene node is invalid."}),
	          run(R"(
		gone <- tnvGetSceneNodeFromName("childB");
		tnvRemoveSceneNode(gone);
		show(tnvGetSceneNodeChildCount(tnvGetSceneNodeFromName("parent")));
		show(tnvGetSceneNodeChildCount(gone));
		tnvSetSceneNodeProperty(gone, "Name", "back");
	)"));
	// Removing childB leaves parent one child, and the name lookup in the scene manager no longer
	// finds it.
	EXPECT_EQ(1u, Parent->getChildren().size());
	EXPECT_EQ(0, Smgr->getSceneNodeFromName("childB"));
	Engine->getNodeHandles().prune();
	// The new node takes childB's parent and id 3 after the handle store was pruned. The old
	// handle still fails, so handles do not resolve by id or by position in the tree.
	Smgr->addEmptySceneNode(Parent, 3)->setName("newcomer");
	EXPECT_EQ((Lines{"Could not get scene node type, provided scene node is invalid.", "null"}),
	          run("show(tnvGetSceneNodeType(gone));"));
}

// Reading: Position prints as a vector, Id as a number, and Visible as a bool. The shape node's
// rect, matrix and 2D position read as false, and its float Weight as 2.5. Writing: Position takes
// three numbers and Rotation one comma-separated string. Extra arguments after a single-valued
// Name are ignored. Id 7.9 is truncated to 7.
TEST_F(ScriptApiNodes, ReadsAndWritesProperties)
{
	ChildA->setPosition(core::vector3df(1, 2, 3));
	scene::ILightSceneNode* lamp = Smgr->addLightSceneNode();
	lamp->setName("lamp");
	EXPECT_EQ((Lines{"(1, 2, 3)", "2", "true", "1", "childA", "false", "false", "false", "2.5"}),
	          run(R"(
		local a = tnvGetSceneNodeFromName("childA");
		local p = tnvGetSceneNodeProperty(a, "Position");
		show(p);
		show(tnvGetSceneNodeProperty(a, "Id"));
		show(tnvGetSceneNodeProperty(a, "Visible"));
		show(tnvGetSceneNodeProperty(a, "AutomaticCulling"));
		show(tnvGetSceneNodeProperty(a, "Name"));
		local s = tnvGetSceneNodeFromName("shape");
		show(tnvGetSceneNodeProperty(s, "Area"));
		show(tnvGetSceneNodeProperty(s, "Frame"));
		show(tnvGetSceneNodeProperty(s, "Corner"));
		show(tnvGetSceneNodeProperty(s, "Weight"));
	)"));

	EXPECT_EQ(Lines{}, run(R"(
		local a = tnvGetSceneNodeFromName("childA");
		tnvSetSceneNodeProperty(a, "Position", 4, 5.5, -6);
		tnvSetSceneNodeProperty(a, "Rotation", "10, 20, 30");
		tnvSetSceneNodeProperty(a, "Name", "renamed", 1, 2);
		tnvSetSceneNodeProperty(a, "Id", 7.9);
		tnvSetSceneNodeProperty(a, "Visible", false);
	)"));
	EXPECT_EQ(core::vector3df(4, 5.5f, -6), ChildA->getPosition());
	EXPECT_EQ(core::vector3df(10, 20, 30), ChildA->getRotation());
	EXPECT_STREQ("renamed", ChildA->getName());
	EXPECT_EQ(7, ChildA->getID());
	EXPECT_FALSE(ChildA->isVisible());

	// A bool property takes only the text "true"; an integer 1 reads as "1".
	run("tnvSetSceneNodeProperty(tnvGetSceneNodeFromName(\"renamed\"), \"Visible\", 1);");
	EXPECT_FALSE(ChildA->isVisible());
	run("tnvSetSceneNodeProperty(tnvGetSceneNodeFromName(\"renamed\"), \"Visible\", \"true\");");
	EXPECT_TRUE(ChildA->isVisible());

	// Values that are not finite and enumeration texts without a name leave the node as
	// it was.
	EXPECT_EQ(Lines{}, run(R"(
		local a = tnvGetSceneNodeFromName("renamed");
		tnvSetSceneNodeProperty(a, "Position", 1e30 * 1e30, 0, 0);
		tnvSetSceneNodeProperty(a, "Position", "3.4e39, 0, 0");
		tnvSetSceneNodeProperty(a, "Scale", 0, 0, 1e30 * 1e30 - 1e30 * 1e30);
		tnvSetSceneNodeProperty(tnvGetSceneNodeFromName("lamp"), "LightType", "Sun");
		tnvSetSceneNodeProperty(tnvGetSceneNodeFromName("shape"), "Weight", "1e39");
	)"));
	EXPECT_EQ(core::vector3df(4, 5.5f, -6), ChildA->getPosition());
	EXPECT_EQ(core::vector3df(1, 1, 1), ChildA->getScale());
	EXPECT_EQ(video::ELT_POINT, lamp->getLightType());
	// LightType reads as its enumeration name and is set by name.
	EXPECT_EQ((Lines{"Point", "Spot"}), run(R"(
		local lamp = tnvGetSceneNodeFromName("lamp");
		show(tnvGetSceneNodeProperty(lamp, "LightType"));
		tnvSetSceneNodeProperty(lamp, "LightType", "Spot");
		show(tnvGetSceneNodeProperty(lamp, "LightType"));
	)"));
	EXPECT_EQ(video::ELT_SPOT, lamp->getLightType());
}

TEST_F(ScriptApiNodes, MovesWithoutTheCollisionResponseSweepingBack)
{
	// A wall of a 2-unit cube at x = 10 between the visitor and x = 20.
	scene::IMeshSceneNode* wall = Smgr->addCubeSceneNode(
	    2.f, 0, -1, core::vector3df(10, 0, 0), core::vector3df(), core::vector3df(1, 10, 10));
	// No frame has run yet, so the absolute transform would still be the identity. The selector
	// takes the wall's triangles through its node, and without this update the wall would sit at
	// the origin.
	wall->updateAbsolutePosition();
	CRef<scene::ITriangleSelector> selector =
	    CRef<scene::ITriangleSelector>::adopt(Smgr->createTriangleSelector(wall->getMesh(), wall));
	scene::ISceneNode* visitor = Smgr->addEmptySceneNode(0, 8);
	visitor->setName("visitor");
	CDravelAnimatorCollisionResponse* response = new CDravelAnimatorCollisionResponse(Smgr);
	// Radius 1 and no gravity, so only the scripted move can move the node.
	response->setEllipsoidRadius(core::vector3df(1, 1, 1));
	response->setGravity(core::vector3df(0, 0, 0));
	response->setWorld(selector.get());
	visitor->addAnimator(response);
	response->drop();

	// Each frame advances the clock 16 ms from 1000 and animates only the visitor. The first two
	// frames let the response see the node at the origin before any script moves it.
	u32 now = 1000;
	auto frame = [&]
	{
		now += 16;
		visitor->OnAnimate(now);
	};
	frame();
	frame();

	// Moved through its property, the response carries the node from where it was and
	// stops it at the wall.
	run("tnvSetSceneNodeProperty(tnvGetSceneNodeFromName(\"visitor\"), \"Position\", 20, 0, 0);");
	frame();
	// The response sweeps from the origin toward x = 20 and stops on the near side of the wall.
	EXPECT_LT(visitor->getPosition().X, 10.f);

	// Moved without collision it stays where it was put, and its absolute position follows
	// at once.
	run("tnvSetSceneNodePositionWithoutCollision(tnvGetSceneNodeFromName(\"visitor\"), 20, 0, 1);");
	// Checked before any frame runs: the function updates the absolute position itself.
	EXPECT_EQ(core::vector3df(20, 0, 1), visitor->getAbsolutePosition());
	frame();
	frame();
	EXPECT_EQ(core::vector3df(20, 0, 1), visitor->getPosition());

	// Coordinates that are not finite are ignored.
	run("tnvSetSceneNodePositionWithoutCollision(tnvGetSceneNodeFromName(\"visitor\"), 1e30 * "
	    "1e30, 0, 0);");
	EXPECT_EQ(core::vector3df(20, 0, 1), visitor->getPosition());
}

// The walker carries a timer animator whose action list holds one action. The clone gets the same
// name, parent and id, and one animator of the same type. That animator has an action list of its
// own with the same count, not the original list. Parent then has four children: childA, childB,
// walker and the clone.
TEST_F(ScriptApiNodes, RemovesAndClonesNodesWithTheirBehaviours)
{
	scene::ISceneNode* walker = Smgr->addEmptySceneNode(Parent, 9);
	walker->setName("walker");
	CDravelAnimatorTimer* timer = new CDravelAnimatorTimer(Smgr, Device->getTimer());
	CRef<ITNActionHandler> actions = CRef<ITNActionHandler>::adopt(new CTNActionHandler());
	CRef<ITNAction> quit = CRef<ITNAction>::adopt(actions->createAction(14));
	actions->addAction(quit.get());
	timer->setActionList(actions.get());
	walker->addAnimator(timer);
	// addAnimator grabs the timer, so the node is its holder after this drop.
	timer->drop();

	EXPECT_EQ((Lines{"walker", "4"}), run(R"(
		local c = tnvCloneSceneNode(tnvGetSceneNodeFromName("walker"));
		show(tnvGetSceneNodeProperty(c, "Name"));
		tnvSetSceneNodeProperty(c, "Name", "walker2");
		show(tnvGetSceneNodeChildCount(tnvGetSceneNodeFromName("parent")));
	)"));
	scene::ISceneNode* clone = Smgr->getSceneNodeFromName("walker2");
	ASSERT_NE(nullptr, clone);
	EXPECT_NE(walker, clone);
	EXPECT_EQ(Parent, clone->getParent());
	EXPECT_EQ(9, clone->getID());
	ASSERT_EQ(1u, clone->getAnimators().size());
	CDravelAnimatorTimer* clonedTimer =
	    dynamic_cast<CDravelAnimatorTimer*>(*clone->getAnimators().begin());
	ASSERT_NE(nullptr, clonedTimer);
	ASSERT_NE(nullptr, clonedTimer->getActionList());
	EXPECT_NE(actions.get(), clonedTimer->getActionList());
	EXPECT_EQ(1, clonedTimer->getActionList()->getActionCount());

	// The root cannot be cloned; removing leaves the other nodes in place.
	EXPECT_EQ((Lines{"null", "3"}), run(R"(
		show(tnvCloneSceneNode(tnvGetRootSceneNode()));
		tnvRemoveSceneNode(tnvGetSceneNodeFromName("walker"));
		show(tnvGetSceneNodeChildCount(tnvGetSceneNodeFromName("parent")));
	)"));
	EXPECT_EQ(0, Smgr->getSceneNodeFromName("walker"));
	EXPECT_EQ(clone, Smgr->getSceneNodeFromName("walker2"));
}

// childA's cube has one material, pair two, and the empty parent none. Values print as text: Type
// by name, Diffuse as three channels, an unset texture as 0.
TEST_F(ScriptApiNodes, ReadsAndWritesMaterials)
{
	EXPECT_EQ((Lines{"1", "2", "0", "true", "solid", "(255, 255, 255)", "0", "0", "false"}), run(R"(
		local a = tnvGetSceneNodeFromName("childA");
		local pair = tnvGetSceneNodeFromName("pair");
		show(tnvGetSceneNodeMaterialCount(a));
		show(tnvGetSceneNodeMaterialCount(pair));
		show(tnvGetSceneNodeMaterialCount(tnvGetSceneNodeFromName("parent")));
		show(tnvGetSceneNodeMaterialProperty(pair, 1, "Lighting"));
		show(tnvGetSceneNodeMaterialProperty(pair, 1, "Type"));
		show(tnvGetSceneNodeMaterialProperty(pair, 1, "Diffuse"));
		show(tnvGetSceneNodeMaterialProperty(pair, 1, "Shininess"));
		show(tnvGetSceneNodeMaterialProperty(pair, 1, "Texture1"));
		show(tnvGetSceneNodeMaterialProperty(pair, 1, "Wireframe"));
	)"));

	// Type is written by name and Diffuse as hex text, alpha first. On material 0, an unknown type
	// name and a shininess beyond the float range are both dropped silently. Reading back after
	// the writes gives the names, not numbers.
	EXPECT_EQ(Lines{}, run(R"(
		local pair = tnvGetSceneNodeFromName("pair");
		tnvSetSceneNodeMaterialProperty(pair, 1, "Lighting", false);
		tnvSetSceneNodeMaterialProperty(pair, 1, "Shininess", 12.5);
		tnvSetSceneNodeMaterialProperty(pair, 1, "Type", "trans_add");
		tnvSetSceneNodeMaterialProperty(pair, 1, "Diffuse", "ff102030");
		tnvSetSceneNodeMaterialProperty(pair, 0, "Type", "no such type");
		tnvSetSceneNodeMaterialProperty(pair, 0, "Shininess", "1e39");
	)"));
	// Only the material addressed changed.
	EXPECT_FALSE(Pair->getMaterial(1).Lighting);
	EXPECT_TRUE(Pair->getMaterial(0).Lighting);
	EXPECT_FLOAT_EQ(12.5f, Pair->getMaterial(1).Shininess);
	EXPECT_EQ(video::EMT_TRANSPARENT_ADD_COLOR, Pair->getMaterial(1).MaterialType);
	EXPECT_EQ(video::SColor(0xff102030), Pair->getMaterial(1).DiffuseColor);
	EXPECT_EQ(video::EMT_SOLID, Pair->getMaterial(0).MaterialType);
	EXPECT_FLOAT_EQ(0.f, Pair->getMaterial(0).Shininess);
	EXPECT_EQ((Lines{"false", "trans_add"}), run(R"(
		local pair = tnvGetSceneNodeFromName("pair");
		show(tnvGetSceneNodeMaterialProperty(pair, 1, "Lighting"));
		show(tnvGetSceneNodeMaterialProperty(pair, 1, "Type"));
	)"));
}

// A 4x4 grey BMP is written to a scratch directory. Loading it twice gives true both times, and
// the driver then holds the texture. Loading a file that does not exist gives false.
TEST_F(ScriptApiNodes, LoadsTexturesAndNamesThemInMaterials)
{
	const std::string directory = soundtest::scratchDirectory();
	const std::string image = directory + "/stone.bmp";
	{
		CRef<video::IImage> pixels = CRef<video::IImage>::adopt(
		    Device.driver()->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(4, 4)));
		pixels->fill(video::SColor(0xff808080));
		ASSERT_TRUE(Device.driver()->writeImageToFile(pixels.get(), image.c_str()));
	}
	EXPECT_EQ((Lines{"true", "true", "false"}),
	          [&]
	          {
		          // Loading also makes the engine log lines of its own, so only the true and false
		          // lines printed by show are kept.
		          Lines lines = run(
		              "show(tnvLoadTexture(\"" + image + "\"));\nshow(tnvLoadTexture(\"" + image +
		              "\"));\nshow(tnvLoadTexture(\"" + directory + "/missing.png\"));");
		          // The engine's own lines about loading are not the script's.
		          Lines shown;
		          for (const std::string& line : lines)
			          if (line == "true" || line == "false")
				          shown.push_back(line);
		          return shown;
	          }());
	EXPECT_NE(nullptr, Device.driver()->findTexture(image.c_str()));

	// A Texture1 value set as a path loads or finds that texture. Reading it back gives the same
	// path.
	run("tnvSetSceneNodeMaterialProperty(tnvGetSceneNodeFromName(\"childA\"), 0, \"Texture1\", \"" +
	    image + "\");");
	ASSERT_NE(nullptr, ChildA->getMaterial(0).getTexture(0));
	EXPECT_EQ(image,
	          std::string(ChildA->getMaterial(0).getTexture(0)->getName().getPath().c_str()));
	EXPECT_EQ((Lines{image}),
	          run("show(tnvGetSceneNodeMaterialProperty(tnvGetSceneNodeFromName(\"childA\"), 0, "
	              "\"Texture1\"));"));
}

// Two named ranges on the mesh: Walk (10.7 to 20.9, speed 0.05) and Idle (30 to 40). The node
// starts at speed 0.01 with looping off, and a plain engine animated node shares the mesh.
TEST_F(ScriptApiNodes, SetsAnimationsOfAnimatedMeshes)
{
	scene::ISkinnedMesh* mesh = makeSkinnedMesh(Smgr);
	scene::SAnimationRange* walk =
	    scene::CSkinnedMeshRanges::getForMesh(mesh)->addRange("Walk", 10.7f, 20.9f);
	walk->Speed = 0.05f;
	scene::CSkinnedMeshRanges::getForMesh(mesh)->addRange("Idle", 30.f, 40.f);
	scene::CDravelAnimatedMeshSceneNode* node = new scene::CDravelAnimatedMeshSceneNode(
	    Smgr->getRootSceneNode(), Smgr, 40, core::vector3df(), core::vector3df(),
	    core::vector3df(1, 1, 1), mesh, Device->getTimer());
	node->setName("walker");
	node->drop();
	node->setAnimationSpeed(0.01f);
	node->setLoopMode(false);
	scene::IAnimatedMeshSceneNode* engineNode = Smgr->addAnimatedMeshSceneNode(mesh);
	engineNode->setName("engine");

	const char* const walker = "local n = tnvGetSceneNodeFromName(\"walker\");\n";
	// A named range, letter case ignored: its frames truncated and its speed; the loop mode
	// stays.
	run(std::string(walker) + "tnvSetSceneNodeAnimation(n, \"wALK\");");
	// 10.7 and 20.9 are truncated to 10 and 20. Letter case is ignored ("wALK" finds Walk). The
	// range's speed replaces 0.01, and looping stays off.
	EXPECT_EQ(10, node->getStartFrame());
	EXPECT_EQ(20, node->getEndFrame());
	EXPECT_FLOAT_EQ(0.05f, node->getAnimationSpeed());
	EXPECT_FALSE(node->getLoopMode());
	run(std::string(walker) + "tnvSetSceneNodeAnimation(n, \"Idle\");");
	EXPECT_EQ(30, node->getStartFrame());
	EXPECT_FLOAT_EQ(0.05f, node->getAnimationSpeed());
	// An unknown range name changes nothing; the start frame stays at Idle's 30.
	run(std::string(walker) + "tnvSetSceneNodeAnimation(n, \"Dance\");");
	EXPECT_EQ(30, node->getStartFrame());
	// all spans frame 0 to the frame count minus 1; NONE sets the end frame to 0.
	run(std::string(walker) + "tnvSetSceneNodeAnimation(n, \"all\");");
	EXPECT_EQ(0, node->getStartFrame());
	EXPECT_EQ((s32)mesh->getFrameCount() - 1, node->getEndFrame());
	run(std::string(walker) + "tnvSetSceneNodeAnimation(n, \"NONE\");");
	EXPECT_EQ(0, node->getEndFrame());

	// Loop mode and speed in frames per second, on the document's node and the engine's.
	EXPECT_EQ(Lines{}, run(std::string(walker) + R"(
		tnvSetSceneNodeAnimationLoop(n, true);
		tnvSetSceneNodeAnimationSpeed(n, 30);
		local e = tnvGetSceneNodeFromName("engine");
		tnvSetSceneNodeAnimationLoop(e, false);
		tnvSetSceneNodeAnimationSpeed(e, 12.5);
		tnvSetSceneNodeAnimationSpeed(e, 1e30 * 1e30);
		local p = tnvGetSceneNodeFromName("parent");
		tnvSetSceneNodeAnimation(p, "Walk");
		tnvSetSceneNodeAnimationLoop(p, true);
		tnvSetSceneNodeAnimationSpeed(p, 5);
	)"));
	EXPECT_TRUE(node->getLoopMode());
	// Speed is given in frames per second and stored per millisecond on the document's node, so 30
	// becomes 0.03. The engine node keeps 12.5 as given, and the infinite value is ignored. The
	// calls on the empty parent node produce no lines.
	EXPECT_FLOAT_EQ(0.03f, node->getAnimationSpeed());
	EXPECT_FALSE(engineNode->getLoopMode());
	EXPECT_FLOAT_EQ(12.5f, engineNode->getAnimationSpeed());

	mesh->drop();
	scene::CSkinnedMeshRanges::releaseAll();
}

// Success and failure each log one line naming the directory. A failed change leaves the process
// directory where the successful one put it. The original directory is restored so later tests run
// where they started.
TEST_F(ScriptApiNodes, ChangesTheWorkingDirectory)
{
	io::IFileSystem* fs = Device->getFileSystem();
	const io::path before = fs->getWorkingDirectory();
	const std::string directory = soundtest::scratchDirectory();
	EXPECT_EQ((Lines{"Set working directory to: " + directory}),
	          run("tnvSetWorkingDirectory(\"" + directory + "\");"));
	EXPECT_EQ(std::filesystem::path(directory), std::filesystem::current_path());
	EXPECT_EQ((Lines{"Could not set working directory to: /no/such/directory"}),
	          run("tnvSetWorkingDirectory(\"/no/such/directory\");"));
	EXPECT_EQ(std::filesystem::path(directory), std::filesystem::current_path());
	fs->changeWorkingDirectoryTo(before);
}

// A 0.3-second tone is played through a recorded wave output. One sound source, about 0.3 s of
// audible output and a single burst show it played once without looping. A second engine with no
// sound engine runs the same call without error and without any log line.
TEST(ScriptApiSound, PlaysAFileOnceOrStaysSilentWithoutASoundEngine)
{
	soundtest::useWaveOutput();
	const std::string tone =
	    soundtest::writeFile("tone.wav", soundtest::makeTone(soundtest::WAV_PCM16, 0.3));
	CTestDevice device(video::EDT_NULL, core::dimension2d<u32>(64, 64), ELL_INFORMATION);
	CLogCollector log;
	device->setEventReceiver(&log);
	const std::string script = "tnvPlaySound(\"" + tone + "\");";

	const soundtest::SRecording recording = soundtest::record(
	    [&](sound::ISoundEngine* soundEngine)
	    {
		    // An ASSERT inside the lambda returns only from the lambda, skipping the rest of it.
		    ASSERT_NE(nullptr, soundEngine);
		    CRef<CSquirrelScriptEngine> engine = CRef<CSquirrelScriptEngine>::adopt(
		        new CSquirrelScriptEngine(device.get(), soundEngine, true, true));
		    registerEngineScriptApi(engine.get());
		    EXPECT_TRUE(engine->executeCode(script.c_str()));
		    // Pumps 0.8 s, longer than the tone, so a looping sound would show as more audible
		    // time or more bursts.
		    soundtest::pump(soundEngine, 0.8);
		    EXPECT_EQ(1u, soundEngine->getSoundSourceCount());
	    });
	// Played once, not looped.
	EXPECT_NEAR(0.3, recording.audibleSeconds(), 0.05);
	EXPECT_EQ(1, recording.countBursts());

	CRef<CSquirrelScriptEngine> silent =
	    CRef<CSquirrelScriptEngine>::adopt(new CSquirrelScriptEngine(device.get(), 0, true, true));
	registerEngineScriptApi(silent.get());
	log.Lines.clear();
	EXPECT_TRUE(silent->executeCode(script.c_str()));
	EXPECT_TRUE(log.Lines.empty());
	silent.reset();
	// log was declared after device and is destroyed first, so the receiver is cleared before it
	// goes.
	device->setEventReceiver(0);
}
