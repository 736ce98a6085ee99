/*
 * Runs scripts in one virtual machine and connects it to the host. Source text and files are
 * compiled and then called with the root table as `this`, global functions are called by name, and
 * natives are registered behind the callNative wrapper. Every method that touches the stack takes
 * a CStackTopGuard, so the stack is left as it was found on every return path. The machine's
 * foreign pointer holds the engine, which lets the static print hook and getEngine reach it. While
 * a native runs, CallVM names its machine, so the push helpers answer on the machine that made the
 * call rather than the main one.
 */
#include "CSquirrelScriptEngine.h"
#include "ScriptApi.h"

#include "sound/ISoundEngine.h"

#include <tsq.h>
#include <tsqstd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace irr
{

namespace
{

//! Initial value stack of the virtual machine, in slots.
const TsqInteger StackSize = 1024;
//! Script files larger than this are refused instead of being read into memory.
const long MaxScriptFileBytes = 64L * 1024 * 1024;

//! Frame lines of a call stack report that reach the log; deeper frames are counted.
const u32 MaxReportFrames = 64;

//! The 3D vector class scripts and natives exchange positions, rotations and colours in.
const c8* const Vector3dClass = "class vector3d\n"
                                "{\n"
                                "	x = 0;\n"
                                "	y = 0;\n"
                                "	z = 0;\n"
                                "	constructor(...)\n"
                                "	{\n"
                                "		if (vargc >= 3)\n"
                                "		{\n"
                                "			x = vargv[0];\n"
                                "			y = vargv[1];\n"
                                "			z = vargv[2];\n"
                                "		}\n"
                                "	}\n"
                                "	function _add(other)\n"
                                "	{\n"
                                "		return ::vector3d(x + other.x, y + other.y, z + other.z);\n"
                                "	}\n"
                                "	function _sub(other)\n"
                                "	{\n"
                                "		return ::vector3d(x - other.x, y - other.y, z - other.z);\n"
                                "	}\n"
                                "	function getLength()\n"
                                "	{\n"
                                "		return ::sqrt(x * x + y * y + z * z);\n"
                                "	}\n"
                                "	function normalize()\n"
                                "	{\n"
                                "		local length = getLength();\n"
                                "		if (length != 0)\n"
                                "		{\n"
                                "			local factor = 1.0 / length;\n"
                                "			x *= factor;\n"
                                "			y *= factor;\n"
                                "			z *= factor;\n"
                                "		}\n"
                                "	}\n"
                                "	function _tostring()\n"
                                "	{\n"
                                "		return \"(\" + x + \", \" + y + \", \" + z + \")\";\n"
                                "	}\n"
                                "}\n";

//! Restores the stack top of a virtual machine when it goes out of scope.
class CStackTopGuard
{
public:
	// Takes the top at construction. The destructor sets it back, dropping whatever was pushed in
	// between, including values left behind by early returns.
	explicit CStackTopGuard(TsqVM* vm) : VM(vm), Top(tsq_get_top(vm)) {}
	~CStackTopGuard() { tsq_set_top(VM, Top); }
	CStackTopGuard(const CStackTopGuard&) = delete;
	CStackTopGuard& operator=(const CStackTopGuard&) = delete;

private:
	TsqVM* VM;
	TsqInteger Top;
};

//! Sets the virtual machine of the running native call and puts the previous one back.
class CCallVMScope
{
public:
	// Saves the slot's value before overwriting it, so each nested native call restores the
	// machine of the call around it instead of clearing the slot.
	CCallVMScope(TsqVM*& slot, TsqVM* vm) : Slot(slot), Previous(slot) { Slot = vm; }
	~CCallVMScope() { Slot = Previous; }
	CCallVMScope(const CCallVMScope&) = delete;
	CCallVMScope& operator=(const CCallVMScope&) = delete;

private:
	TsqVM*& Slot;
	TsqVM* Previous;
};

//! Pushes the root table's value of that name; false (nothing pushed) when there is none.
bool pushGlobal(TsqVM* vm, const c8* name)
{
	// On success the root table under the value is removed, leaving exactly one new slot. On
	// failure one slot is popped and nothing is left.
	tsq_push_root_table(vm);
	tsq_push_string(vm, name, -1);
	if (TSQ_FAILED(tsq_get(vm, -2)))
	{
		tsq_pop(vm, 1);
		return false;
	}
	tsq_remove(vm, -2);
	return true;
}

//! Values a call can be made on: functions, classes, and objects that may define `_call`.
bool isCallable(TsqType type)
{
	// Tables, instances and userdata are accepted because a `_call` metamethod may make them
	// callable. Null, numbers, strings and the like are refused before any call is tried.
	return type == TSQ_CLOSURE || type == TSQ_NATIVECLOSURE || type == TSQ_CLASS ||
	       type == TSQ_INSTANCE || type == TSQ_TABLE || type == TSQ_USERDATA;
}

// `instance` must be an absolute (positive) index, because pushing the key would shift a negative
// one. A missing member, or one that is not a number, reads as 0.
f32 readMember(TsqVM* vm, TsqInteger instance, const c8* name)
{
	f32 value = 0.f;
	tsq_push_string(vm, name, -1);
	if (TSQ_SUCCEEDED(tsq_get(vm, instance)))
	{
		if (TSQ_FAILED(tsq_get_float(vm, -1, &value)))
			value = 0.f;
		tsq_pop(vm, 1);
	}
	return value;
}

} // namespace

CSquirrelScriptEngine::CSquirrelScriptEngine(IrrlichtDevice* device,
                                             sound::ISoundEngine* soundEngine,
                                             bool registerLibraries, bool registerApi)
    : Device(device), SoundEngine(soundEngine), SceneManager(0), VM(0), CallVM(0), Quiet(false),
      ReportFrames(0), ReportFramesLeftOut(0)
{
	// The sound engine is grabbed here and dropped in the destructor; the device is not held.
	if (SoundEngine)
		SoundEngine->grab();
	VM = tsq_open(StackSize);
	tsq_set_print_func(VM, &CSquirrelScriptEngine::printFunction);
	// getEngine and printFunction use this stored pointer to get back to the engine.
	tsq_set_foreign_ptr(VM, this);
	// registerApi alone also registers the standard libraries. The guard removes anything
	// registration leaves on the stack.
	if (registerLibraries || registerApi)
	{
		CStackTopGuard guard(VM);
		tsqstd_register_all(VM);
	}
	if (registerApi)
	{
		// The class must exist before natives run, since pushVector3d pushes null without it.
		defineVector3d();
		registerEngineScriptApi(this);
	}
}

CSquirrelScriptEngine::~CSquirrelScriptEngine()
{
	// The machine is closed before the node handles are cleared and before the held managers are
	// dropped.
	tsq_close(VM);
	// Removed nodes still registered are released while their scene manager is held.
	NodeHandles.clear();
	if (SceneManager)
		SceneManager->drop();
	if (SoundEngine)
		SoundEngine->drop();
}

IScriptEngine* CSquirrelScriptEngine::create(IrrlichtDevice* device,
                                             sound::ISoundEngine* soundEngine,
                                             bool registerLibraries, bool registerApi)
{
	return new CSquirrelScriptEngine(device, soundEngine, registerLibraries, registerApi);
}

CSquirrelScriptEngine* CSquirrelScriptEngine::getEngine(TsqVM* vm)
{
	return vm ? static_cast<CSquirrelScriptEngine*>(tsq_get_foreign_ptr(vm)) : 0;
}

void CSquirrelScriptEngine::setSceneManager(scene::ISceneManager* sceneManager)
{
	// The new manager is grabbed before the old one is dropped, so passing the same manager again
	// never drops its last reference in between.
	if (sceneManager)
		sceneManager->grab();
	if (SceneManager)
		SceneManager->drop();
	SceneManager = sceneManager;
}

scene::ISceneManager* CSquirrelScriptEngine::getSceneManager()
{
	if (SceneManager)
		return SceneManager;
	// Null when no manager was set and no device was given.
	return Device ? Device->getSceneManager() : 0;
}

void CSquirrelScriptEngine::log(const c8* text) const
{
	if (Device && Device->getLogger())
		Device->getLogger()->log(text, ELL_INFORMATION);
}

void CSquirrelScriptEngine::log(const c8* text, const c8* hint) const
{
	if (Device && Device->getLogger())
		Device->getLogger()->log(text, hint ? hint : "", ELL_INFORMATION);
}

void CSquirrelScriptEngine::printFunction(TsqVM* vm, const c8* format, ...)
{
	c8 text[2048];
	va_list arguments;
	va_start(arguments, format);
	// Output longer than 2047 characters is cut to fit the buffer, and a formatting error drops
	// the line entirely.
	const int written = vsnprintf(text, sizeof(text), format, arguments);
	va_end(arguments);
	if (written < 0)
		return;
	const size_t length = strlen(text);
	// Only one trailing newline is removed, since each print already becomes its own log line:
	// "a\n\n" is logged as "a\n".
	if (length > 0 && text[length - 1] == '\n')
		text[length - 1] = 0;
	if (CSquirrelScriptEngine* engine = getEngine(vm))
		engine->logPrinted(text);
}

void CSquirrelScriptEngine::logPrinted(const c8* text)
{
	// A runaway recursion is reported with a line per frame, up to about a million of them;
	// each becomes a console line. The innermost frames say where it went wrong, so the
	// report keeps those and counts the others.
	if (strncmp(text, "\nCALLSTACK", 10) == 0)
	{
		// A new report starts, so counts from the previous report are reset.
		ReportFrames = 0;
		ReportFramesLeftOut = 0;
	}
	else if (strncmp(text, "*FUNCTION [", 11) == 0 && ++ReportFrames > MaxReportFrames)
	{
		++ReportFramesLeftOut;
		return;
	}
	else if (strncmp(text, "\nLOCALS", 8) == 0 && ReportFramesLeftOut > 0)
	{
		c8 leftOut[64];
		snprintf(leftOut, sizeof(leftOut), "*... %u more frames", ReportFramesLeftOut);
		log(leftOut);
		ReportFramesLeftOut = 0;
	}
	log(text);
}

void CSquirrelScriptEngine::defineVector3d()
{
	// Quiet silences only the host's own "failed" lines; the installed error handlers still print
	// their reports.
	Quiet = true;
	executeCode(Vector3dClass);
	Quiet = false;
}

bool CSquirrelScriptEngine::compileCode(const c8* code, const c8* sourceName)
{
	if (!code)
		return false;
	// The compiled closure stays on the stack until the guard discards it, so nothing is run or
	// kept.
	CStackTopGuard guard(VM);
	// Handlers are installed before each compile so that compiler errors are reported through the
	// print hook.
	tsqstd_set_error_handlers(VM);
	if (TSQ_FAILED(tsq_compile_buffer(VM, code, (TsqInteger)strlen(code),
	                                  sourceName ? sourceName : "script", TSQ_TRUE)) &&
	    !Quiet)
		log("Script compilation failed");
	// Compiling alone never counts as running the script.
	return false;
}

bool CSquirrelScriptEngine::run(const c8* code, u32 length, const c8* sourceName)
{
	CStackTopGuard guard(VM);
	tsqstd_set_error_handlers(VM);
	// The length is passed explicitly, so the text does not need a terminating zero at `length`.
	if (TSQ_FAILED(tsq_compile_buffer(VM, code, (TsqInteger)length, sourceName, TSQ_TRUE)))
	{
		if (!Quiet)
			log("Script compilation failed");
		return false;
	}
	tsq_push_root_table(VM);
	// The call has one parameter, the root table as `this`, and keeps no return value. The guard
	// pops the closure.
	if (TSQ_FAILED(tsq_call(VM, 1, TSQ_FALSE, TSQ_TRUE)))
	{
		if (!Quiet)
			log("Script execution failed");
		return false;
	}
	return true;
}

bool CSquirrelScriptEngine::executeCode(const c8* code)
{
	if (!code)
		return false;
	return run(code, (u32)strlen(code), "script");
}

bool CSquirrelScriptEngine::executeFile(io::IReadFile* file)
{
	if (!file)
		return false;
	const long size = file->getSize();
	// A negative size or anything over 64 MiB is refused before any memory is allocated.
	if (size < 0 || size > MaxScriptFileBytes)
	{
		log("Script file is too large to run", file->getFileName().c_str());
		return false;
	}
	// One extra zero byte terminates the text. An empty file gives a one-byte buffer and runs as
	// an empty script.
	std::vector<c8> text((size_t)size + 1, 0);
	// A short read fails the whole file rather than running part of it.
	if (size > 0 && file->read(text.data(), (u32)size) < (s32)size)
		return false;
	text[(size_t)size] = 0;
	// strlen, not size, sets the length, so a zero byte inside the file ends the script there.
	return run(text.data(), (u32)strlen(text.data()), file->getFileName().c_str());
}

bool CSquirrelScriptEngine::executeFile(const io::path& fileName)
{
	if (!Device || !Device->getFileSystem())
		return false;
	io::IReadFile* file = Device->getFileSystem()->createAndOpenFile(fileName);
	if (!file)
		return false;
	const bool result = executeFile(file);
	// Drops the reference from createAndOpenFile whatever the result.
	file->drop();
	return result;
}

bool CSquirrelScriptEngine::callByName(const c8* name, bool withInt, s32 value)
{
	if (!name)
		return false;
	CStackTopGuard guard(VM);
	if (!pushGlobal(VM, name))
	{
		// The machine raises nothing for a missing global, so the message goes through reportError
		// to look like any other run-time error.
		reportError((core::stringc("the index '") + name + "' does not exist").c_str());
		return false;
	}
	if (!isCallable(tsq_get_type(VM, -1)))
	{
		reportError(
		    (core::stringc("attempt to call '") + name + "', which is no function").c_str());
		return false;
	}
	// `this` is the root table. withInt adds one integer, so the call takes 2 parameters instead
	// of 1.
	tsq_push_root_table(VM);
	if (withInt)
		tsq_push_integer(VM, value);
	// The return value is pushed, but the guard discards it.
	return TSQ_SUCCEEDED(tsq_call(VM, withInt ? 2 : 1, TSQ_TRUE, TSQ_TRUE));
}

void CSquirrelScriptEngine::reportError(const c8* message)
{
	// The machine raises no error for a call the host cannot make, so the run-time error
	// handler is given the message here and reports it like any other error.
	CStackTopGuard guard(VM);
	tsqstd_set_error_handlers(VM);
	// Fetches the handler installed just before. When it is not callable, the guard pops it and
	// nothing is reported.
	tsq_get_error_handler(VM);
	if (!isCallable(tsq_get_type(VM, -1)))
		return;
	tsq_push_root_table(VM);
	tsq_push_string(VM, message, -1);
	// The handler gets the root table and the message; its result and any failure are ignored.
	tsq_call(VM, 2, TSQ_FALSE, TSQ_FALSE);
}

bool CSquirrelScriptEngine::callFunction(const c8* name)
{
	return callByName(name, false, 0);
}

bool CSquirrelScriptEngine::callFunctionWithInt(const c8* name, s32 value)
{
	return callByName(name, true, value);
}

int32_t CSquirrelScriptEngine::callNative(TsqVM* vm)
{
	// The wrapper's two free variables follow the arguments: the engine, then a userdata
	// holding the native function. They are taken off before the native sees its stack.
	void* enginePointer = 0;
	void* block = 0;
	if (TSQ_FAILED(tsq_get_user_pointer(vm, -2, &enginePointer)) ||
	    TSQ_FAILED(tsq_get_userdata(vm, -1, &block, 0)) || !enginePointer || !block)
		return tsq_throw_error(vm, "native function without its engine");
	TsqNativeFn function = 0;
	// The function pointer is copied out of the userdata's bytes, the same way registerFunction
	// copied it in.
	memcpy(&function, block, sizeof(function));
	// Once both values are popped, the native sees only `this` and its arguments.
	tsq_pop(vm, 2);
	CSquirrelScriptEngine* engine = static_cast<CSquirrelScriptEngine*>(enginePointer);
	// Threads a script creates start without the engine pointer of the main machine.
	if (!tsq_get_foreign_ptr(vm))
		tsq_set_foreign_ptr(vm, engine);
	// Until the native returns, the push helpers target this machine. The previous CallVM comes
	// back afterwards, also for nested calls.
	CCallVMScope scope(engine->CallVM, vm);
	return function(vm);
}

void CSquirrelScriptEngine::registerFunction(TsqNativeFn function, const c8* name)
{
	registerFunction(function, name, 0, 0);
}

void CSquirrelScriptEngine::registerFunction(TsqNativeFn function, const c8* name,
                                             s32 parameterCount, const c8* typeMask)
{
	if (!function || !name)
		return;
	CStackTopGuard guard(VM);
	tsq_push_root_table(VM);
	tsq_push_string(VM, name, -1);
	void* block = tsq_new_userdata(VM, sizeof(TsqNativeFn));
	memcpy(block, &function, sizeof(function));
	tsq_push_user_pointer(VM, this);
	// The two values just pushed become the closure's free variables, which callNative reads after
	// the arguments.
	tsq_new_closure(VM, &CSquirrelScriptEngine::callNative, 2);
	if (parameterCount != 0)
		tsq_set_params_check(VM, parameterCount, typeMask);
	// Gives error reports the native's own name instead of the shared wrapper's.
	tsq_set_native_closure_name(VM, -1, name);
	// -3 is the root table under the name and the closure. The guard then pops the table.
	tsq_new_slot(VM, -3, TSQ_FALSE);
}

io::IAttributes* CSquirrelScriptEngine::getCallArguments(TsqVM* vm)
{
	if (!vm || !Device || !Device->getFileSystem())
		return 0;
	// The top counts `this` too, so a call with no arguments has count 1.
	const TsqInteger count = tsq_get_top(vm);
	if (count <= 0)
		return 0;
	io::IAttributes* arguments =
	    Device->getFileSystem()->createEmptyAttributes(Device->getVideoDriver());
	CStackTopGuard guard(vm);
	// The class index is taken right after the push, and it is absolute, so pushes inside the loop
	// cannot shift it. Without the class, no instance is read as a vector.
	const bool haveVectorClass = pushGlobal(vm, "vector3d");
	const TsqInteger vectorClass = tsq_get_top(vm);
	for (TsqInteger i = 1; i <= count; ++i)
	{
		switch (tsq_get_type(vm, i))
		{
		case TSQ_INTEGER:
		{
			TsqInteger value = 0;
			tsq_get_integer(vm, i, &value);
			arguments->addInt("", value);
			break;
		}
		case TSQ_FLOAT:
		{
			TsqFloat value = 0.f;
			tsq_get_float(vm, i, &value);
			arguments->addFloat("", value);
			break;
		}
		case TSQ_BOOL:
		{
			TsqBool value = TSQ_FALSE;
			tsq_get_bool(vm, i, &value);
			arguments->addBool("", value != TSQ_FALSE);
			break;
		}
		case TSQ_STRING:
		{
			const c8* value = "";
			tsq_get_string(vm, i, &value);
			arguments->addString("", value);
			break;
		}
		case TSQ_USERPOINTER:
		{
			void* value = 0;
			tsq_get_user_pointer(vm, i, &value);
			arguments->addUserPointer("", value);
			break;
		}
		case TSQ_TABLE:
			// The call's own `this` is no argument, so index 0 is the first real one.
			if (i != 1)
				arguments->addInt("", 0);
			break;
		case TSQ_INSTANCE:
		{
			bool isVector = false;
			if (haveVectorClass)
			{
				// instance_of tests the pushed instance against the pushed class; both copies are
				// popped afterwards.
				tsq_push(vm, vectorClass);
				tsq_push(vm, i);
				isVector = tsq_instance_of(vm) != TSQ_FALSE;
				tsq_pop(vm, 2);
			}
			if (isVector)
				arguments->addVector3d("", core::vector3df(readMember(vm, i, "x"),
				                                           readMember(vm, i, "y"),
				                                           readMember(vm, i, "z")));
			else
				arguments->addInt("", 0);
			break;
		}
		default:
			arguments->addInt("", 0);
			break;
		}
	}
	// The caller owns the new list and must drop it.
	return arguments;
}

s32 CSquirrelScriptEngine::pushVector3d(f32 x, f32 y, f32 z)
{
	TsqVM* vm = getPushVM();
	// Without the class, null is pushed so the caller still gets exactly one value.
	if (!pushGlobal(vm, "vector3d"))
	{
		tsq_push_null(vm);
		return TSQ_ERROR;
	}
	tsq_push_root_table(vm);
	tsq_push_float(vm, x);
	tsq_push_float(vm, y);
	tsq_push_float(vm, z);
	// Four parameters: the root table as `this`, then x, y and z. Because the return value is
	// kept, the stack then holds the class with the new instance on top.
	const TsqResult result = tsq_call(vm, 4, TSQ_TRUE, TSQ_TRUE);
	if (TSQ_FAILED(result))
	{
		// The class stays where the result would be: give the caller null instead.
		tsq_pop(vm, 1);
		tsq_push_null(vm);
		return result;
	}
	// The class below the new instance is no longer needed.
	tsq_remove(vm, -2);
	return result;
}

void CSquirrelScriptEngine::pushInt(s32 value)
{
	tsq_push_integer(getPushVM(), value);
}

void CSquirrelScriptEngine::pushBool(bool value)
{
	tsq_push_bool(getPushVM(), value ? TSQ_TRUE : TSQ_FALSE);
}

void CSquirrelScriptEngine::pushString(const c8* text)
{
	tsq_push_string(getPushVM(), text, -1);
}

void CSquirrelScriptEngine::pushFloat(f32 value)
{
	tsq_push_float(getPushVM(), value);
}

void CSquirrelScriptEngine::pushUserPointer(void* pointer)
{
	tsq_push_user_pointer(getPushVM(), pointer);
}

void CSquirrelScriptEngine::pushNull()
{
	tsq_push_null(getPushVM());
}

scene::ISceneNode* CSquirrelScriptEngine::getNodeArgument(io::IAttributes* arguments, s32 index)
{
	// Only user-pointer attributes can be node handles; any other type, or an index outside the
	// list, gives null.
	if (!arguments || index < 0 || (u32)index >= arguments->getAttributeCount() ||
	    arguments->getAttributeType(index) != io::EAT_USER_POINTER)
		return 0;
	// The handle is resolved against the current scene manager.
	return NodeHandles.getNode(arguments->getAttributeAsUserPointer(index), getSceneManager());
}

void CSquirrelScriptEngine::pushNode(scene::ISceneNode* node)
{
	// Scripts get the handle, never the node pointer itself.
	if (node)
		pushUserPointer(NodeHandles.getHandle(node));
	else
		pushNull();
}

} // end namespace irr
