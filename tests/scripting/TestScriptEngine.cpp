/*
 * Tests the script engine on a null-driver test device by running scripts through executeCode,
 * executeFile and the call-by-name methods. The natives registered in the fixture either record
 * the arguments they receive in the global Captured list or push values back, so each test
 * compares what a script handed over or printed. Log text reaches the tests as events caught by
 * CLogLines, so printed lines, error reports and the fixed failure lines can be checked. The later
 * tests cover node handles: a handle must stop naming a node once that node is removed, belongs to
 * another scene manager, or has had its address reused, and the handle registry lets go of removed
 * nodes when it prunes.
 */
#include "engine/CRef.h"
#include "scripting/CSquirrelScriptEngine.h"
#include "support/CTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tsq.h>

#include <cstring>
#include <string>
#include <vector>

using namespace irr;

namespace
{

//! Collects the log lines the device delivers as events.
class CLogLines : public IEventReceiver
{
public:
	// Takes only log text events and returns true for them, which marks them as handled; any other
	// event returns false so it stays with the rest of the device.
	bool OnEvent(const SEvent& event) override
	{
		if (event.EventType != EET_LOG_TEXT_EVENT)
			return false;
		Lines.push_back(event.LogEvent.Text);
		return true;
	}
	// Compares whole lines only, so a line that merely contains the text does not match.
	bool contains(const std::string& line) const
	{
		for (const std::string& l : Lines)
			if (l == line)
				return true;
		return false;
	}
	// Holds one entry per log event in arrival order. Each test clears it right before the step it
	// checks.
	std::vector<std::string> Lines;
};

//! What the native `capture` saw: one "type:value" text per call argument.
std::vector<std::string> Captured;

// Floats and vectors are read through their string form, which gives six decimals, so 2.5 becomes
// "float:2.500000". Node handles print only "pointer" because their value differs from run to run.
std::string describe(io::IAttributes* arguments, u32 i)
{
	switch (arguments->getAttributeType(i))
	{
	case io::EAT_INT:
		return "int:" + std::to_string(arguments->getAttributeAsInt(i));
	case io::EAT_FLOAT:
		return "float:" + std::string(arguments->getAttributeAsString(i).c_str());
	case io::EAT_BOOL:
		return std::string("bool:") + (arguments->getAttributeAsBool(i) ? "true" : "false");
	case io::EAT_STRING:
		return "string:" + std::string(arguments->getAttributeAsString(i).c_str());
	case io::EAT_VECTOR3D:
		return "vector:" + std::string(arguments->getAttributeAsString(i).c_str());
	case io::EAT_USER_POINTER:
		return "pointer";
	default:
		return "other";
	}
}

// Captured is cleared on every call, so only the last call's arguments remain. An argument list
// that comes back null records "none", which keeps it apart from a call that has no arguments.
// Returning 0 pushes no return value to the script.
int32_t captureNative(TsqVM* vm)
{
	Captured.clear();
	CSquirrelScriptEngine* engine = CSquirrelScriptEngine::getEngine(vm);
	CRef<io::IAttributes> arguments = CRef<io::IAttributes>::adopt(engine->getCallArguments(vm));
	if (!arguments)
	{
		Captured.push_back("none");
		return 0;
	}
	for (u32 i = 0; i < arguments->getAttributeCount(); ++i)
		Captured.push_back(describe(arguments.get(), i));
	return 0;
}

//! The node the natives below hand out; set by a test.
scene::ISceneNode* TestNode = 0;

// Returns 1 so the script receives the handle pushed for TestNode. With TestNode still null, the
// script would receive whatever pushNode makes of a null node.
int32_t testNodeNative(TsqVM* vm)
{
	CSquirrelScriptEngine::getEngine(vm)->pushNode(TestNode);
	return 1;
}

//! isNode(handle): whether the handle names a node of the current tree.
int32_t isNodeNative(TsqVM* vm)
{
	// getNodeArgument yields 0 when a handle is not valid for the engine's current scene manager.
	// The tests below rely on this for removed nodes, nodes of another manager and reused
	// addresses.
	CSquirrelScriptEngine* engine = CSquirrelScriptEngine::getEngine(vm);
	CRef<io::IAttributes> arguments = CRef<io::IAttributes>::adopt(engine->getCallArguments(vm));
	engine->pushBool(engine->getNodeArgument(arguments.get(), 0) != 0);
	return 1;
}

int32_t makeVectorNative(TsqVM* vm)
{
	// The value pushed here is checked elsewhere to be an instance of the script class vector3d,
	// with exactly these three components.
	CSquirrelScriptEngine::getEngine(vm)->pushVector3d(1.5f, -2.f, 3.f);
	return 1;
}

class ScriptEngineTest : public testing::Test
{
protected:
	// The log level is information so that print output reaches the receiver. In the engine
	// constructor, the third flag loads the standard libraries and the fourth adds the engine's
	// script API. ServicesFactoryCreatesTheEngine shows what each flag enables.
	ScriptEngineTest()
	    : Device(video::EDT_NULL, core::dimension2d<u32>(64, 64), ELL_INFORMATION),
	      Engine(new CSquirrelScriptEngine(Device.get(), 0, true, true))
	{
		Device->setEventReceiver(&Log);
		Engine->registerFunction(&captureNative, "capture");
		Engine->registerFunction(&testNodeNative, "testNode");
		Engine->registerFunction(&isNodeNative, "isNode");
		Engine->registerFunction(&makeVectorNative, "makeVector");
		// Anything logged while the engine was created or the natives were registered is dropped
		// here, so each test starts with an empty log.
		Log.Lines.clear();
	}
	~ScriptEngineTest() override
	{
		// The engine releases the nodes it holds before the device goes.
		Engine->drop();
		// Members are destroyed in reverse order, so Log goes before Device. Detaching the
		// receiver keeps the device from calling into a destroyed Log. TestNode is reset so the
		// next test never hands out a stale node.
		Device->setEventReceiver(0);
		TestNode = 0;
	}

	//! Runs a script that must succeed and returns what `capture` saw last.
	std::vector<std::string> capture(const char* script)
	{
		// Clearing first means a script that never calls capture returns an empty list.
		Captured.clear();
		EXPECT_TRUE(Engine->executeCode(script)) << script;
		return Captured;
	}

	CTestDevice Device;
	CLogLines Log;
	CSquirrelScriptEngine* Engine;
};

TEST_F(ScriptEngineTest, PrintWritesOneLogLineWithoutOneTrailingLineFeed)
{
	// print removes exactly one trailing line feed, so "a\n\n" logs "a\n" and "\n" logs an empty
	// line. Percent signs are passed through literally and are never used as a format.
	const struct
	{
		const char* script;
		std::string line;
	} cases[] = {
	    {"print(\"a\\n\")", "a"}, {"print(\"a\\n\\n\")", "a\n"}, {"print(\"b\")", "b"},
	    {"print(\"\")", ""},      {"print(\"\\n\")", ""},        {"print(\"50%s %d\")", "50%s %d"},
	};
	for (const auto& c : cases)
	{
		Log.Lines.clear();
		EXPECT_TRUE(Engine->executeCode(c.script)) << c.script;
		ASSERT_EQ(1u, Log.Lines.size()) << c.script;
		EXPECT_EQ(c.line, Log.Lines[0]) << c.script;
	}
	// Texts are cut at 2047 characters.
	Log.Lines.clear();
	// The loop builds 3000 x characters, and only the first 2047 reach the log line.
	EXPECT_TRUE(Engine->executeCode("local s = \"\"; for (local i = 0; i < 3000; ++i) s += \"x\";"
	                                "print(s);"));
	ASSERT_EQ(1u, Log.Lines.size());
	EXPECT_EQ(std::string(2047, 'x'), Log.Lines[0]);
}

// With fewer than three arguments every component is 0, and a fourth argument is ignored. (3, 4,
// 0) has length sqrt(9 + 16) = 5. A zero vector stays zero when normalized, while (0, 0, 2)
// becomes (0, 0, 1).
TEST_F(ScriptEngineTest, Vector3dClass)
{
	EXPECT_EQ(std::vector<std::string>{"vector:0.000000, 0.000000, 0.000000"},
	          capture("capture(vector3d(1, 2))"));
	EXPECT_EQ(std::vector<std::string>{"vector:1.000000, 2.000000, 3.000000"},
	          capture("capture(vector3d(1, 2, 3, 4))"));
	EXPECT_EQ(std::vector<std::string>{"float:5.000000"},
	          capture("capture(vector3d(3, 4, 0).getLength())"));
	EXPECT_EQ(std::vector<std::string>{"vector:0.000000, 0.000000, 0.000000"},
	          capture("local v = vector3d(0, 0, 0); v.normalize(); capture(v)"));
	EXPECT_EQ(std::vector<std::string>{"vector:0.000000, 0.000000, 1.000000"},
	          capture("local v = vector3d(0, 0, 2); v.normalize(); capture(v)"));
	EXPECT_EQ(std::vector<std::string>{"vector:4.000000, 6.000000, 8.000000"},
	          capture("capture(vector3d(1, 2, 3) + vector3d(3, 4, 5))"));
	EXPECT_EQ(std::vector<std::string>{"vector:-2.000000, -2.000000, -2.000000"},
	          capture("capture(vector3d(1, 2, 3) - vector3d(3, 4, 5))"));
	Log.Lines.clear();
	// print shows a vector as "(x, y, z)" in short number form, not with six decimals.
	EXPECT_TRUE(Engine->executeCode("print(vector3d(1, 2.5, -3))"));
	EXPECT_EQ(std::vector<std::string>{"(1, 2.5, -3)"}, Log.Lines);
	// Defining the class logged nothing, and the class pushed by natives is the same.
	EXPECT_EQ(std::vector<std::string>{"bool:true"},
	          capture("local v = makeVector(); capture(v instanceof vector3d && v.x == 1.5 && "
	                  "v.y == -2 && v.z == 3)"));
}

TEST_F(ScriptEngineTest, CallArgumentsBecomeAttributes)
{
	// A script null arrives as an integer 0, just like the unsupported values in the next case.
	EXPECT_EQ((std::vector<std::string>{"int:1", "float:2.500000", "bool:true", "string:s",
	                                    "vector:1.000000, 2.000000, 3.000000", "int:0"}),
	          capture("capture(1, 2.5, true, \"s\", vector3d(1, 2, 3), null)"));
	// Other instances, arrays, tables, functions and classes are integer 0; a table is
	// skipped only as `this`.
	EXPECT_EQ((std::vector<std::string>{"int:0", "int:0", "int:0", "int:0", "int:0"}),
	          capture("class other { x = 1; y = 2; z = 3; }"
	                  "capture(other(), [1], {a = 1}, function() {}, other)"));
	// A call without arguments still has its `this`: an empty list, not null.
	EXPECT_EQ(std::vector<std::string>{}, capture("capture()"));
	// TestNode has to be set before the script calls testNode().
	TestNode = Device.smgr()->addEmptySceneNode();
	EXPECT_EQ(std::vector<std::string>{"pointer"}, capture("capture(testNode())"))
	    << "node handles travel as user pointers";
	// A subclass of vector3d is still read as a vector.
	EXPECT_EQ(std::vector<std::string>{"vector:7.000000, 0.000000, 0.000000"},
	          capture("class v2 extends vector3d { } local v = v2(); v.x = 7; capture(v)"));
}

TEST_F(ScriptEngineTest, CallByNameLeavesTheStackAsItWas)
{
	ASSERT_TRUE(Engine->executeCode("seen <- []; function f() { seen.append(\"f\"); return 5; }"
	                                "function g(k) { seen.append(k); }"
	                                "function fails() { throw \"no\"; } notAFunction <- 3;"));
	// top is taken after the setup script, and every call below must leave the stack at this
	// height, whether it succeeds or fails.
	TsqVM* vm = Engine->getVM();
	const TsqInteger top = tsq_get_top(vm);
	Log.Lines.clear();
	EXPECT_TRUE(Engine->callFunction("f"));
	EXPECT_TRUE(Engine->callFunctionWithInt("g", 65));
	EXPECT_EQ(top, tsq_get_top(vm));
	EXPECT_TRUE(Log.Lines.empty());

	// Each name fails for its own reason: one is unknown, one is not a function, one throws, and
	// one is empty. None of them adds anything to seen.
	const char* failing[] = {"undefinedName", "notAFunction", "fails", ""};
	for (const char* name : failing)
	{
		Log.Lines.clear();
		EXPECT_FALSE(Engine->callFunction(name)) << name;
		EXPECT_FALSE(Engine->callFunctionWithInt(name, 1)) << name;
		EXPECT_EQ(top, tsq_get_top(vm)) << name;
		EXPECT_FALSE(Log.Lines.empty()) << name << ": the run-time error handler reports it";
	}
	EXPECT_FALSE(Engine->callFunction(0));
	// seen ends up as ["f", 65], since only the two successful calls appended to it.
	EXPECT_EQ(std::vector<std::string>{"string:f,65"},
	          capture("capture(seen[0] + \",\" + seen[1])"));
}

TEST_F(ScriptEngineTest, ErrorsReachTheLogWithTheFixedLine)
{
	const struct
	{
		const char* script;
		const char* fixedLine;
	} cases[] = {
	    {"function (", "Script compilation failed"},
	    {"local x = ;", "Script compilation failed"},
	    {"throw \"boom\";", "Script execution failed"},
	    {"local t = {}; t.missing();", "Script execution failed"},
	    {"local n = null; n();", "Script execution failed"},
	};
	// The stack height has to survive both compile errors and run-time errors.
	TsqVM* vm = Engine->getVM();
	const TsqInteger top = tsq_get_top(vm);
	for (const auto& c : cases)
	{
		Log.Lines.clear();
		EXPECT_FALSE(Engine->executeCode(c.script)) << c.script;
		ASSERT_GE(Log.Lines.size(), 2u) << c.script << ": the report, then the fixed line";
		EXPECT_EQ(c.fixedLine, Log.Lines.back()) << c.script;
		EXPECT_EQ(top, tsq_get_top(vm)) << c.script;
	}
	// Compiling alone runs nothing and always answers false.
	Log.Lines.clear();
	// compileCode returns false even when compiling succeeds. The print never runs, so nothing is
	// logged.
	EXPECT_FALSE(Engine->compileCode("print(\"ran\")", "check"));
	EXPECT_TRUE(Log.Lines.empty());
	EXPECT_FALSE(Engine->compileCode("function (", "check"));
	ASSERT_FALSE(Log.Lines.empty());
	EXPECT_EQ("Script compilation failed", Log.Lines.back());
	EXPECT_FALSE(Engine->executeCode(0));
	// The engine goes on after errors.
	EXPECT_EQ(std::vector<std::string>{"int:2"}, capture("capture(1 + 1)"));
}

//! A read-only archive of one file in memory, mounted in the device's file system the
//! way document files are found by name.
class COneFileArchive : public io::IFileArchive
{
public:
	// The file list holds one entry, index 0, sized to the text. It is sorted because Irrlicht's
	// file list finds names by binary search.
	COneFileArchive(io::IFileSystem* fileSystem, const io::path& name, const std::string& text)
	    : FileSystem(fileSystem), Name(name), Text(text),
	      Files(CRef<io::IFileList>::adopt(fileSystem->createEmptyFileList("", true, true)))
	{
		Files->addItem(Name, 0, (u32)Text.size(), false, 0);
		Files->sort();
	}
	io::IReadFile* createAndOpenFile(const io::path& filename) override
	{
		// A name that matches goes through to index 0. An unknown name gives null.
		return Files->findFile(filename) < 0 ? 0 : createAndOpenFile(0u);
	}
	io::IReadFile* createAndOpenFile(u32 index) override
	{
		if (index != 0)
			return 0;
		// The memory file reads straight from Text and is told not to free it, so this archive
		// must outlive every file it opens.
		return FileSystem->createMemoryReadFile(&Text[0], (s32)Text.size(), Name, false);
	}
	const io::IFileList* getFileList() const override { return Files.get(); }

private:
	io::IFileSystem* FileSystem;
	io::path Name;
	std::string Text;
	CRef<io::IFileList> Files;
};

TEST_F(ScriptEngineTest, ExecuteFileFindsArchiveFiles)
{
	io::IFileSystem* fs = Device->getFileSystem();
	CRef<io::IFileArchive> archive = CRef<io::IFileArchive>::adopt(
	    new COneFileArchive(fs, "scripts/inside.nut", "capture(\"from the archive\")"));
	// The file system takes over one reference when it mounts an archive.
	archive->grab();
	ASSERT_TRUE(fs->addFileArchive(archive.get()));
	Captured.clear();
	// The relative path is resolved through the mounted archive, not the disk.
	EXPECT_TRUE(Engine->executeFile(io::path("scripts/inside.nut")));
	EXPECT_EQ(std::vector<std::string>{"string:from the archive"}, Captured);
	EXPECT_FALSE(Engine->executeFile(io::path("scripts/missing.nut")));
	EXPECT_FALSE(Engine->executeFile((io::IReadFile*)0));

	// A file's errors are reported under its name.
	std::string broken = "function (";
	// The memory file carries the name "broken.nut", and the error report is expected to quote it.
	CRef<io::IReadFile> file = CRef<io::IReadFile>::adopt(
	    fs->createMemoryReadFile(&broken[0], (s32)broken.size(), "broken.nut", false));
	Log.Lines.clear();
	EXPECT_FALSE(Engine->executeFile(file.get()));
	bool named = false;
	for (const std::string& line : Log.Lines)
		named = named || line.find("broken.nut") != std::string::npos;
	EXPECT_TRUE(named);
	EXPECT_EQ("Script compilation failed", Log.Lines.back());
	// Unmounting drops the file system's reference before the test's own CRef releases the
	// archive.
	fs->removeFileArchive(archive.get());
}

TEST_F(ScriptEngineTest, RegisteredParameterCheck)
{
	// The parameter check follows Squirrel's convention: the count 3 includes `this`, and the mask
	// ".ns" means `this` of any type, then a number, then a string. captureTwo(1) fails on the
	// count and ("x", "x") fails on the type.
	Engine->registerFunction(&captureNative, "captureTwo", 3, ".ns");
	EXPECT_EQ((std::vector<std::string>{"int:1", "string:x"}), capture("captureTwo(1, \"x\")"));
	Log.Lines.clear();
	EXPECT_FALSE(Engine->executeCode("captureTwo(1)"));
	EXPECT_FALSE(Engine->executeCode("captureTwo(\"x\", \"x\")"));
	EXPECT_EQ("Script execution failed", Log.Lines.back());
}

TEST_F(ScriptEngineTest, NativesCalledFromAThreadPushOntoIt)
{
	// Inside the thread, makeVector().y is -2 and isNode gives true, which adds 10, so the result
	// is 8. This only works if the natives push onto the calling thread's VM, the one passed to
	// them.
	TestNode = Device.smgr()->addEmptySceneNode();
	EXPECT_EQ(std::vector<std::string>{"bool:true"},
	          capture("local t = ::newthread(function() { return makeVector().y + "
	                  "(isNode(testNode()) ? 10 : 0); });"
	                  "capture(t.call() == 8)"));
}

TEST_F(ScriptEngineTest, ServicesFactoryCreatesTheEngine)
{
	// The global factory is saved here and restored at the end so other tests see it unchanged.
	ScriptEngineFactory previous = scriptEngineFactory();
	scriptEngineFactory() = &CSquirrelScriptEngine::create;
	CRef<IScriptEngine> bare =
	    CRef<IScriptEngine>::adopt(CSquirrelScriptEngine::create(Device.get(), 0, false, false));
	// Without libraries only the base library exists.
	EXPECT_FALSE(bare->executeCode("local x = ::sqrt(4);"));
	EXPECT_FALSE(bare->executeCode("local v = vector3d(1, 2, 3);"));
	EXPECT_FALSE(bare->executeCode("tnvGetRootSceneNode();"));
	CRef<IScriptEngine> withLibraries =
	    CRef<IScriptEngine>::adopt(scriptEngineFactory()(Device.get(), 0, true, false));
	EXPECT_TRUE(withLibraries->executeCode("local x = ::sqrt(4) + ::format(\"%d\", 2).len();"
	                                       "local b = ::blob(4); local t = ::clock();"
	                                       "local f = ::file;"));
	EXPECT_FALSE(withLibraries->executeCode("local v = vector3d(1, 2, 3);"));
	EXPECT_FALSE(withLibraries->executeCode("tnvGetRootSceneNode();"));
	// With the script API the engine's own natives are there.
	EXPECT_EQ(std::vector<std::string>{"pointer"}, capture("capture(tnvGetRootSceneNode())"));
	EXPECT_EQ(Device.smgr(), withLibraries->getSceneManager());
	scriptEngineFactory() = previous;
}

// --- node handles ------------------------------------------------------------------------

//! A node type whose instances are all built in one place in memory, so a node built
//! after another one was freed is guaranteed to have the freed node's address.
class CSameAddressNode : public scene::ISceneNode
{
public:
	CSameAddressNode(scene::ISceneNode* parent, scene::ISceneManager* smgr)
	    : ISceneNode(parent, smgr)
	{
	}
	// Every instance is placed in the one static buffer. The expectation reports a second live
	// instance, and delete only clears Used, so the next new returns the same address.
	static void* operator new(size_t size)
	{
		EXPECT_FALSE(Used) << "one node at a time";
		EXPECT_LE(size, sizeof(Storage));
		Used = true;
		return Storage;
	}
	static void operator delete(void*) { Used = false; }
	void render() override {}
	const core::aabbox3df& getBoundingBox() const override { return Box; }

	static bool Used;

private:
	// The buffer is aligned for any type so that a node object can be placed at its start.
	alignas(std::max_align_t) static unsigned char Storage[4096];
	core::aabbox3df Box;
};
bool CSameAddressNode::Used = false;
alignas(std::max_align_t) unsigned char CSameAddressNode::Storage[4096];

TEST_F(ScriptEngineTest, HandlesOfRemovedNodesAreRejected)
{
	scene::ISceneManager* smgr = Device.smgr();
	Engine->setSceneManager(smgr);
	TestNode = smgr->addEmptySceneNode();
	ASSERT_TRUE(Engine->executeCode("kept <- testNode(); print(isNode(kept));"));
	// Asking twice for the same node gives equal handles.
	ASSERT_TRUE(Engine->executeCode("print(testNode() == kept);"));
	TestNode->remove();
	TestNode = 0;
	ASSERT_TRUE(Engine->executeCode("print(isNode(kept));"));
	EXPECT_EQ((std::vector<std::string>{"true", "true", "false"}), Log.Lines);

	// A node of another scene manager is rejected as well, and accepted in its own.
	CRef<scene::ISceneManager> other =
	    CRef<scene::ISceneManager>::adopt(smgr->createNewSceneManager());
	// The handle is handed out while the engine's manager is smgr, so it is rejected at first and
	// accepted once the engine switches to other.
	TestNode = other->addEmptySceneNode();
	Log.Lines.clear();
	ASSERT_TRUE(Engine->executeCode("elsewhere <- testNode(); print(isNode(elsewhere));"));
	Engine->setSceneManager(other.get());
	ASSERT_TRUE(Engine->executeCode("print(isNode(elsewhere));"));
	EXPECT_EQ((std::vector<std::string>{"false", "true"}), Log.Lines);
	TestNode = 0;
	// The engine is switched back to smgr before other is released at the end of the test.
	Engine->setSceneManager(smgr);
}

TEST_F(ScriptEngineTest, HandleOfANodeWhoseAddressWasReusedIsRejected)
{
	scene::ISceneManager* smgr = Device.smgr();
	Engine->setSceneManager(smgr);
	scene::ISceneNode* first = new CSameAddressNode(smgr->getRootSceneNode(), smgr);
	// The parent holds its own reference, so the node lives as long as it stays attached.
	first->drop();
	TestNode = first;
	ASSERT_TRUE(Engine->executeCode("old <- testNode();"));
	first->remove();
	// The handle keeps the removed node alive: nothing can take its place yet.
	EXPECT_TRUE(CSameAddressNode::Used);
	EXPECT_EQ(1u, Engine->getNodeHandles().getCount());
	// Pruning drops the registry's hold on the removed node. That frees the buffer and empties the
	// registry.
	Engine->getNodeHandles().prune();
	EXPECT_FALSE(CSameAddressNode::Used);
	EXPECT_EQ(0u, Engine->getNodeHandles().getCount());

	// Because of the class's single buffer, second is built at first's old address. The old handle
	// must still be rejected and must differ from the new one.
	scene::ISceneNode* second = new CSameAddressNode(smgr->getRootSceneNode(), smgr);
	second->drop();
	ASSERT_EQ(first, second) << "the new node took the old node's address";
	TestNode = second;
	Log.Lines.clear();
	ASSERT_TRUE(
	    Engine->executeCode("current <- testNode();"
	                        "print(isNode(old)); print(isNode(current)); print(old == current);"));
	EXPECT_EQ((std::vector<std::string>{"false", "true", "false"}), Log.Lines);
	second->remove();
	TestNode = 0;
}

TEST(ScriptNodeHandles, RemovedNodesAreLetGoAsHandlesAreHandedOut)
{
	CTestDevice device;
	scene::ISceneManager* smgr = device.smgr();
	// The registry is used here without an engine, with the scene manager passed to each lookup.
	scene::CScriptNodeHandles handles;
	std::vector<void*> seen;
	for (int i = 0; i < 1000; ++i)
	{
		scene::ISceneNode* node = smgr->addEmptySceneNode();
		void* handle = handles.getHandle(node);
		ASSERT_TRUE(handle != 0);
		// Asking twice for the same node returns the same handle.
		EXPECT_EQ(handle, handles.getHandle(node));
		EXPECT_EQ(node, handles.getNode(handle, smgr));
		node->remove();
		seen.push_back(handle);
	}
	// The registry holds only the nodes removed since its last clean-up.
	EXPECT_LE(handles.getCount(), 128u);
	handles.prune();
	EXPECT_EQ(0u, handles.getCount());
	for (void* handle : seen)
		EXPECT_EQ(0, handles.findNode(handle));

	// A removed subtree is let go child by child; nodes still in the tree stay.
	scene::ISceneNode* parent = smgr->addEmptySceneNode();
	scene::ISceneNode* child = smgr->addEmptySceneNode(parent);
	scene::ISceneNode* staying = smgr->addEmptySceneNode();
	void* childHandle = handles.getHandle(child);
	handles.getHandle(parent);
	void* stayingHandle = handles.getHandle(staying);
	parent->remove();
	// The child's parent is no longer in the tree, so getNode rejects the child. findNode still
	// returns it until the next prune.
	EXPECT_EQ(0, handles.getNode(childHandle, smgr));
	EXPECT_EQ(child, handles.findNode(childHandle));
	handles.prune();
	// Only staying survives the prune, because parent and child were both removed with the
	// subtree.
	EXPECT_EQ(1u, handles.getCount());
	EXPECT_EQ(staying, handles.getNode(stayingHandle, smgr));
	// A null node gives a null handle, and a null handle or a null manager gives a null node.
	EXPECT_EQ(0, handles.getHandle(0));
	EXPECT_EQ(0, handles.getNode(0, smgr));
	EXPECT_EQ(0, handles.getNode(stayingHandle, 0));
}

} // namespace

// The 300 frames of r() plus the main chunk make 301. 64 of them are printed and 237 are counted,
// and 64 + 237 = 301.
TEST_F(ScriptEngineTest, ReportOfADeepRecursionKeepsItsInnermostFramesAndCountsTheRest)
{
	// 300 frames of r() and the main chunk: 64 frame lines reach the log, one line counts
	// the other 237, and the locals and the fixed line follow as usual. A shallow report
	// right after is whole again.
	EXPECT_FALSE(Engine->executeCode(
	    "function r(n) { if (n == 0) throw \"deep\"; return 1 + r(n - 1); }\nr(299)\n"));
	const auto frameLines = [&]
	{
		return std::count_if(Log.Lines.begin(), Log.Lines.end(),
		                     [](const std::string& line)
		                     { return line.rfind("*FUNCTION [", 0) == 0; });
	};
	EXPECT_EQ(64, frameLines());
	const auto counted = std::find(Log.Lines.begin(), Log.Lines.end(), "*... 237 more frames");
	ASSERT_NE(Log.Lines.end(), counted);
	ASSERT_NE(Log.Lines.end(), counted + 1);
	EXPECT_EQ("\nLOCALS", *(counted + 1));
	EXPECT_EQ("Script execution failed", Log.Lines.back());

	Log.Lines.clear();
	EXPECT_FALSE(Engine->executeCode("function f() { throw \"x\"; }\nf()\n"));
	// The two frames here are f() and the main chunk, which stays under the limit, so no line
	// counts skipped frames.
	EXPECT_EQ(2, frameLines());
	EXPECT_EQ(Log.Lines.end(),
	          std::find_if(Log.Lines.begin(), Log.Lines.end(),
	                       [](const std::string& line)
	                       { return line.find("more frames") != std::string::npos; }));
}
