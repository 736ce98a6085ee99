// The embedding interface as a host uses it: running text, calling script functions by
// name, stack and values, natives with parameter checks and free variables, host and
// script classes, handles and references, iteration, suspension, compile and run errors
// through handlers and the standard reports, and the standard library's C entry points.
#include "tsq.h"
#include "tsqstd.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The foreign pointer must point to a std::string. Vm sets it to its output member, and
// HostClassesOwnTheirInstancesPointers sets it again after reopening.
std::string& printed(TsqVM* v)
{
	return *static_cast<std::string*>(tsq_get_foreign_ptr(v));
}

// Appends exactly what was formatted, with no newline, so several print calls run together as in
// "ab!". When vsnprintf reports more than the buffer holds, only sizeof(buffer) - 1 characters are
// kept; n <= 0 adds nothing.
void capturePrint(TsqVM* v, const char* fmt, ...)
{
	char buffer[4096];
	va_list args;
	va_start(args, fmt);
	int n = vsnprintf(buffer, sizeof(buffer), fmt, args);
	va_end(args);
	if (n > 0)
		printed(v).append(buffer, n < (int)sizeof(buffer) ? (size_t)n : sizeof(buffer) - 1);
}

// Adds one line per call, the format used by the bare fixture's expectations such as "6\n9\nBA\n".
void capturePrintLine(TsqVM* v, const char* fmt, ...)
{
	char buffer[4096];
	va_list args;
	va_start(args, fmt);
	vsnprintf(buffer, sizeof(buffer), fmt, args);
	va_end(args);
	printed(v) += buffer;
	printed(v) += '\n';
}

// A VM whose print output is collected, with the standard libraries and
// handlers installed.
class Vm
{
public:
	// A bare VM has neither the standard libraries nor their handlers, and records one
	// line per print call.
	explicit Vm(bool standard = true)
	{
		v = tsq_open(1024);
		// The VM keeps the address of output, so the Vm object has to stay where it is for as long
		// as the VM is open.
		tsq_set_foreign_ptr(v, &output);
		tsq_set_print_func(v, standard ? capturePrint : capturePrintLine);
		if (standard)
		{
			// Standard libraries and error handlers make failed runs print their reports, which
			// StandardErrorReports compares.
			tsqstd_register_all(v);
			tsqstd_set_error_handlers(v);
		}
	}
	~Vm() { tsq_close(v); }

	// Compiles and runs src with the root table as `this`; the stack is left
	// as it was.
	bool run(const std::string& src, const char* name = "test.nut")
	{
		TsqInteger top = tsq_get_top(v);
		bool ok = TSQ_SUCCEEDED(
		    tsq_compile_buffer(v, src.c_str(), (TsqInteger)src.size(), name, TSQ_TRUE));
		if (ok)
		{
			tsq_push_root_table(v);
			// `this` is the root table; the return value is not kept, and the reset below restores
			// the stack whether the run succeeded or not.
			ok = TSQ_SUCCEEDED(tsq_call(v, 1, TSQ_FALSE, TSQ_TRUE));
		}
		tsq_set_top(v, top);
		return ok;
	}

	// Message of the last error (or its type name).
	std::string lastError()
	{
		tsq_get_last_error(v);
		const char* s = nullptr;
		// An error value that is not a string, such as the array thrown in StandardErrorReports,
		// reads as "<not a string>".
		std::string text = TSQ_SUCCEEDED(tsq_get_string(v, -1, &s)) ? s : "<not a string>";
		tsq_pop(v, 1);
		return text;
	}

	TsqVM* v;
	std::string output;
};

// Describes the value on top without popping it, as text that the tests compare. Strings are
// copied by tsq_get_size, so "ab\0cd" keeps its NUL and gives a 12-character description.
std::string describeTop(TsqVM* v)
{
	TsqInteger i;
	TsqFloat f;
	TsqBool b;
	const char* s;
	switch (tsq_get_type(v, -1))
	{
	case TSQ_NULL:
		return "null";
	case TSQ_INTEGER:
		tsq_get_integer(v, -1, &i);
		return "int " + std::to_string(i);
	case TSQ_FLOAT:
		tsq_get_float(v, -1, &f);
		{
			char t[32];
			// %g prints 1.5 as "1.5" and a whole number without decimals.
			snprintf(t, sizeof t, "float %g", f);
			return t;
		}
	case TSQ_BOOL:
		tsq_get_bool(v, -1, &b);
		return b ? "bool true" : "bool false";
	case TSQ_STRING:
		tsq_get_string(v, -1, &s);
		return "string " + std::string(s, (size_t)tsq_get_size(v, -1));
	case TSQ_TABLE:
		return "table";
	case TSQ_ARRAY:
		return "array";
	case TSQ_INSTANCE:
		return "instance";
	case TSQ_CLASS:
		return "class";
	case TSQ_CLOSURE:
		return "closure";
	case TSQ_NATIVECLOSURE:
		return "nativeclosure";
	default:
		return "other";
	}
}

// Looks up a root-table slot and leaves it on top.
bool pushGlobal(TsqVM* v, const char* name)
{
	tsq_push_root_table(v);
	tsq_push_string(v, name, -1);
	// A failed get has already popped the key, leaving only the root table to drop.
	if (TSQ_FAILED(tsq_get(v, -2)))
	{
		tsq_pop(v, 1);
		return false;
	}
	// Removes the root table below the value, so a successful lookup adds exactly one value to the
	// stack.
	tsq_remove(v, -2);
	return true;
}

// One stack case: the operations run on a fresh standard VM, expectedTop is how much they grow the
// stack, and expectedTopValue is describeTop's text for the value on top.
struct SStackCase
{
	const char* name;
	std::function<void(TsqVM*)> operations;
	TsqInteger expectedTop;
	std::string expectedTopValue;
};

// Tests on a bare VM (no standard library) share this fixture; tests that need several
// VMs or the standard library make their own.
class Embedding : public ::testing::Test
{
protected:
	// Uses "test" as the source name, which compile errors show as their prefix.
	bool run(const char* text) { return vm.run(text, "test"); }
	std::string lastError() { return vm.lastError(); }

	void registerGlobal(const char* name, TsqNativeFn fn, TsqInteger nparams, const char* mask)
	{
		tsq_push_root_table(v);
		tsq_push_string(v, name, -1);
		tsq_new_closure(v, fn, 0);
		if (nparams)
			tsq_set_params_check(v, nparams, mask);
		tsq_set_native_closure_name(v, -1, name);
		tsq_new_slot(v, -3, TSQ_FALSE);
		tsq_pop(v, 1);
	}

	// Members are initialised in declaration order, so vm must come before v, which copies vm.v.
	Vm vm{false};
	TsqVM* v = vm.v;
};

TEST_F(Embedding, RunsTextAndCallsFunctionsByName)
{
	ASSERT_TRUE(run("function twice(n) { print(\"twice \" + n); return n * 2 }"));
	TsqInteger top = tsq_get_top(v);
	tsq_push_root_table(v);
	tsq_push_string(v, "twice", -1);
	// The lookup leaves the closure on top, with the root table below it.
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_get(v, -2)));
	tsq_push_root_table(v);
	tsq_push_integer(v, 21);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_call(v, 2, TSQ_TRUE, TSQ_TRUE)));
	TsqInteger result = 0;
	// 21 * 2 = 42 is left on top because the call keeps its return value.
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_get_integer(v, -1, &result)));
	EXPECT_EQ(42, result);
	tsq_set_top(v, top);
	EXPECT_EQ("twice 21\n", printed(v));

	// an undefined name fails and leaves the stack as it was
	tsq_push_root_table(v);
	tsq_push_string(v, "undefinedFunction", -1);
	EXPECT_TRUE(TSQ_FAILED(tsq_get(v, -2)));
	// top + 1: the key was popped, but the root table it searched is still there.
	EXPECT_EQ(top + 1, tsq_get_top(v));
	tsq_set_top(v, top);
}

TsqInteger sumNative(TsqVM* v)
{
	// Index 1 is `this`, so the loop reads arguments 2 to top; sum(1, 2, 3) has top 4 and gives 6.
	TsqInteger n = tsq_get_top(v), total = 0;
	for (TsqInteger i = 2; i <= n; ++i)
	{
		TsqInteger x = 0;
		tsq_get_integer(v, i, &x);
		total += x;
	}
	tsq_push_integer(v, total);
	return 1;
}

TsqInteger failingNative(TsqVM* v)
{
	return tsq_throw_error(v, "native says no");
}

TsqInteger freeVarsNative(TsqVM* v)
{
	// free variables follow the arguments: the last pushed comes first
	const char* a = "";
	const char* b = "";
	// The free variable pushed last ("B") comes at index 2 and the first ("A") at index 3.
	tsq_get_string(v, 2, &a);
	tsq_get_string(v, 3, &b);
	std::string s = std::string(a) + b;
	tsq_push_string(v, s.c_str(), -1);
	return 1;
}

TEST_F(Embedding, NativesCheckParametersAndSeeFreeVariables)
{
	registerGlobal("sum", sumNative, 0, nullptr);
	// A check of 3 means `this` plus two numbers; the messages below are what a wrong count or a
	// string argument produce.
	registerGlobal("sum2", sumNative, 3, ".nn");
	registerGlobal("fails", failingNative, 0, nullptr);
	tsq_push_root_table(v);
	tsq_push_string(v, "joined", -1);
	tsq_push_string(v, "A", -1);
	tsq_push_string(v, "B", -1);
	// The 2 takes "A" and "B" from the stack as free variables.
	tsq_new_closure(v, freeVarsNative, 2);
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_pop(v, 1);

	ASSERT_TRUE(run("print(sum(1, 2, 3)); print(sum2(4, 5)); print(joined())"));
	EXPECT_EQ("6\n9\nBA\n", printed(v));

	struct Case
	{
		const char* text;
		const char* error;
	} cases[] = {
	    {"sum2(1)", "wrong number of parameters"},
	    {"sum2(1, \"x\")", "parameter 2 has an invalid type 'string' ; expected: 'integer|float'"},
	    {"fails()", "native says no"},
	};
	for (const Case& c : cases)
	{
		// Each text must fail, and its message must match the last error.
		EXPECT_FALSE(run(c.text)) << c.text;
		EXPECT_EQ(c.error, lastError()) << c.text;
	}
	printed(v).clear();
	// A native's error is caught by script try/catch with its message as the value.
	ASSERT_TRUE(run("try { fails() } catch (e) { print(\"caught \" + e) }"));
	EXPECT_EQ("caught native says no\n", printed(v));
}

// Counts releases on the bare VM, apart from g_released, which counts releases of the standard-VM
// counter below.
int g_bareReleased = 0;
// Only its address is used, as the type tag of Counter.
int g_tag;

// Frees the int that counterCtor attached and counts the release.
TsqInteger releaseBareCounter(void* p, TsqInteger)
{
	delete (int*)p;
	++g_bareReleased;
	return 0;
}

TsqInteger counterCtor(TsqVM* v)
{
	TsqInteger start = 0;
	tsq_get_integer(v, 2, &start);
	// Index 1 is the new instance; the heap int at index 2's start value becomes its user pointer,
	// and the hook set on the same instance frees it.
	tsq_set_instance_up(v, 1, new int(start));
	tsq_set_release_hook(v, 1, releaseBareCounter);
	return 0;
}

TsqInteger bareCounterNext(TsqVM* v)
{
	void* p = nullptr;
	// Fails for instances without &g_tag; returning TSQ_ERROR gives the "invalid type tag" error
	// the test expects.
	if (TSQ_FAILED(tsq_get_instance_up(v, 1, &p, &g_tag)))
		return TSQ_ERROR;
	// Counter(10) yields 11, then 12 on the second call.
	tsq_push_integer(v, ++*(int*)p);
	return 1;
}

TEST_F(Embedding, HostClassesOwnTheirInstancesPointers)
{
	g_bareReleased = 0;
	tsq_push_root_table(v);
	tsq_push_string(v, "Counter", -1);
	// The stack is root table, "Counter", class; the constructor and next go into the class at -3.
	tsq_new_class(v, TSQ_FALSE);
	tsq_set_type_tag(v, -1, &g_tag);
	tsq_push_string(v, "constructor", -1);
	tsq_new_closure(v, counterCtor, 0);
	tsq_set_params_check(v, 2, ".n");
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_push_string(v, "next", -1);
	tsq_new_closure(v, bareCounterNext, 0);
	tsq_new_slot(v, -3, TSQ_FALSE);
	// Stores the finished class in the root table, which the pop then removes.
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_pop(v, 1);

	ASSERT_TRUE(run("local c = Counter(10); c.next(); print(c.next()); print(typeof c)"));
	EXPECT_EQ("12\ninstance\n", printed(v));
	// a plain script class has no tag, so the typed lookup refuses it
	EXPECT_FALSE(run("class Other { next = Counter.next }; Other().next()"));
	EXPECT_EQ("invalid type tag", lastError());
	// The instance from the first run is unreachable, so exactly one is released.
	tsq_collect_garbage(v);
	EXPECT_EQ(1, g_bareReleased);
	ASSERT_TRUE(run("::keep <- Counter(1)"));
	// ::keep is released only when the VM closes.
	tsq_close(v);
	EXPECT_EQ(2, g_bareReleased);
	// Both v and vm.v point to the new VM, so the Vm destructor closes that one; the foreign
	// pointer is set again so printed(v) still works.
	v = vm.v = tsq_open(64);
	tsq_set_foreign_ptr(v, &vm.output);
}

TEST_F(Embedding, ScriptClassesAreInstantiatedFromTheHost)
{
	ASSERT_TRUE(
	    run("class vector3d { x = 0; y = 0; z = 0\n"
	        " constructor(...) { if (vargc >= 3) { x = vargv[0]; y = vargv[1]; z = vargv[2] } }\n"
	        " function getLength() { return sqrt(x * x + y * y + z * z) } }\n"
	        "function sqrt(v) { return v == 25 ? 5 : -1 }"));
	// Calls the class as a function with root table and three floats, 4 parameters, keeping the
	// new instance on top.
	tsq_push_root_table(v);
	tsq_push_string(v, "vector3d", -1);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_get(v, -2)));
	tsq_push_root_table(v);
	tsq_push_float(v, 3);
	tsq_push_float(v, 4);
	tsq_push_float(v, 0);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_call(v, 4, TSQ_TRUE, TSQ_TRUE)));
	ASSERT_EQ(TSQ_INSTANCE, tsq_get_type(v, -1));
	tsq_push_string(v, "y", -1);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_get(v, -2)));
	TsqFloat y = 0;
	tsq_get_float(v, -1, &y);
	EXPECT_EQ(4.0f, y);
	tsq_pop(v, 1);
	tsq_push_string(v, "getLength", -1);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_get(v, -2)));
	// The instance copy is `this`; 3 * 3 + 4 * 4 = 25, which the script's sqrt turns into 5.
	tsq_push(v, -2);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_call(v, 1, TSQ_TRUE, TSQ_TRUE)));
	TsqFloat len = 0;
	tsq_get_float(v, -1, &len);
	EXPECT_EQ(5.0f, len);
}

TEST_F(Embedding, IteratesTablesAndKeepsHandlesAlive)
{
	ASSERT_TRUE(run("::data <- { a = 1, b = 2, c = 3 }"));
	tsq_push_root_table(v);
	tsq_push_string(v, "data", -1);
	tsq_get(v, -2);
	TsqInteger sum = 0, count = 0;
	// A null iterator starts the walk; each step pushes key and value, and the pop of 2 removes
	// them.
	tsq_push_null(v);
	while (TSQ_SUCCEEDED(tsq_next(v, -2)))
	{
		TsqInteger x = 0;
		tsq_get_integer(v, -1, &x);
		sum += x;
		++count;
		tsq_pop(v, 2);
	}
	// Drops the iterator, leaving the table on top to be captured.
	tsq_pop(v, 1);
	EXPECT_EQ(3, count);
	EXPECT_EQ(6, sum);

	// a handle with a host reference survives collection of its last script reference
	TsqObject handle;
	tsq_get_stack_obj(v, -1, &handle);
	// The host reference keeps the table alive after delete ::data and the stack reset.
	tsq_add_ref(v, &handle);
	// Pushes a weak reference to the table, captured as the second handle.
	tsq_weak_ref(v, -1);
	TsqObject weak;
	tsq_get_stack_obj(v, -1, &weak);
	tsq_add_ref(v, &weak);
	tsq_set_top(v, 0);
	ASSERT_TRUE(run("delete ::data"));
	tsq_collect_garbage(v);
	tsq_push_object(v, weak);
	tsq_get_weak_ref_val(v, -1);
	EXPECT_EQ(TSQ_TABLE, tsq_get_type(v, -1));
	tsq_set_top(v, 0);
	// Releasing the strong handle lets the next collection free the table, after which the weak
	// reference reads as null.
	EXPECT_TRUE(tsq_release(v, &handle));
	tsq_collect_garbage(v);
	tsq_push_object(v, weak);
	tsq_get_weak_ref_val(v, -1);
	EXPECT_EQ(TSQ_NULL, tsq_get_type(v, -1));
	tsq_set_top(v, 0);
	tsq_release(v, &weak);
}

std::vector<std::string> g_compileErrors;

void recordCompileError(TsqVM*, const char* desc, const char* source, TsqInteger line,
                        TsqInteger column)
{
	// Each entry reads source:line:column description.
	g_compileErrors.push_back(std::string(source) + ":" + std::to_string(line) + ":" +
	                          std::to_string(column) + " " + desc);
}

std::string g_handled;

TsqInteger recordRuntimeError(TsqVM* v)
{
	const char* msg = "";
	tsq_get_string(v, 2, &msg);
	TsqStackInfo si;
	tsq_stack_infos(v, 1, &si);
	g_handled = std::string(msg) + " in " + si.funcname + " line " + std::to_string(si.line);
	// Also pushes the local's value, which the pop removes.
	const char* name = tsq_get_local(v, 1, 0);
	if (name)
	{
		g_handled += std::string(" first local ") + name;
		tsq_pop(v, 1);
	}
	return 0;
}

TEST_F(Embedding, ReportsErrorsThroughHandlers)
{
	g_compileErrors.clear();
	g_handled.clear();
	tsq_set_compile_error_handler(v, recordCompileError);
	// tsq_set_error_handler takes the closure on top, so it is created first.
	tsq_new_closure(v, recordRuntimeError, 0);
	tsq_set_error_handler(v);

	// the position is where the lexer stopped: the last character of the token at which
	// the error was found (at the end of the text, the last character)
	const char* const compileCases[][2] = {
	    {"local a = \n\n 1 +", "test:3:4 expression expected"},
	    {"local x = foo bar;", "test:1:17 end of statement expected (; or lf)"},
	    {"local s = \"abc\\q\"", "test:1:15 unrecognised escaper char"},
	    {"x = 1\nlocal s = @\"open\n\nstill", "test:4:5 unfinished string"},
	};
	for (const auto& c : compileCases)
	{
		// Cleared per case so that each text has to produce exactly one compile error.
		g_compileErrors.clear();
		EXPECT_FALSE(run(c[0]));
		ASSERT_EQ(1u, g_compileErrors.size()) << c[0];
		EXPECT_EQ(c[1], g_compileErrors[0]) << c[0];
	}

	EXPECT_FALSE(run("function f(p) {\n local q = 2\n return p.nothing\n}\nf({})"));
	EXPECT_EQ("the index 'nothing' does not exist in f line 3 first local q", g_handled);

	// caught errors and calls without raising do not reach the handler
	g_handled.clear();
	EXPECT_TRUE(run("try { throw \"x\" } catch (e) {}"));
	// With TSQ_FALSE in both calls the error reaches no handler but stays readable as the last
	// error.
	EXPECT_TRUE(TSQ_SUCCEEDED(tsq_compile_buffer(v, "throw \"quiet\"", -1, "q", TSQ_FALSE)));
	tsq_push_root_table(v);
	EXPECT_TRUE(TSQ_FAILED(tsq_call(v, 1, TSQ_FALSE, TSQ_FALSE)));
	EXPECT_EQ("quiet", lastError());
	EXPECT_EQ("", g_handled);
	// Drops the failed closure and the root table.
	tsq_set_top(v, 0);
}

TsqInteger waitNative(TsqVM* v)
{
	// The script pauses inside wait(), and the host's call returns success.
	return tsq_suspend_vm(v);
}

TEST_F(Embedding, SuspendsAndWakesTheVm)
{
	registerGlobal("wait", waitNative, 0, nullptr);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_compile_buffer(
	    v, "print(\"a\"); local r = wait(); print(\"b \" + r); return 7", -1, "s", TSQ_TRUE)));
	tsq_push_root_table(v);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_call(v, 1, TSQ_FALSE, TSQ_TRUE)));
	EXPECT_EQ(TSQ_VMSTATE_SUSPENDED, tsq_get_vm_state(v));
	EXPECT_EQ("a\n", printed(v));
	// This value becomes the result of wait(), giving "b 5"; the return value 7 is then left on
	// top.
	tsq_push_integer(v, 5);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_wakeup_vm(v, TSQ_TRUE, TSQ_TRUE, TSQ_TRUE, TSQ_FALSE)));
	EXPECT_EQ(TSQ_VMSTATE_IDLE, tsq_get_vm_state(v));
	EXPECT_EQ("a\nb 5\n", printed(v));
	TsqInteger r = 0;
	tsq_get_integer(v, -1, &r);
	EXPECT_EQ(7, r);
	// Nothing is suspended any more, so waking up fails.
	EXPECT_TRUE(TSQ_FAILED(tsq_wakeup_vm(v, TSQ_FALSE, TSQ_FALSE, TSQ_FALSE, TSQ_FALSE)));

	// while a run waits, other calls still complete and return their results
	tsq_set_top(v, 0);
	ASSERT_TRUE(run("function add(a, b) { return a + b }"));
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_compile_buffer(v, "wait()", -1, "w", TSQ_TRUE)));
	tsq_push_root_table(v);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_call(v, 1, TSQ_FALSE, TSQ_TRUE)));
	ASSERT_EQ(TSQ_VMSTATE_SUSPENDED, tsq_get_vm_state(v));
	// Lets the nested call's values be dropped before the waiting run is resumed.
	TsqInteger top = tsq_get_top(v);
	tsq_push_root_table(v);
	tsq_push_string(v, "add", -1);
	tsq_get(v, -2);
	tsq_push_root_table(v);
	tsq_push_integer(v, 2);
	tsq_push_integer(v, 3);
	// The nested call runs normally while the other run waits: 2 + 3 = 5.
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_call(v, 3, TSQ_TRUE, TSQ_TRUE)));
	tsq_get_integer(v, -1, &r);
	EXPECT_EQ(5, r);
	tsq_set_top(v, top);
	// Resumes without a value; the run finishes and the VM goes idle.
	EXPECT_TRUE(TSQ_SUCCEEDED(tsq_wakeup_vm(v, TSQ_FALSE, TSQ_FALSE, TSQ_TRUE, TSQ_FALSE)));
	EXPECT_EQ(TSQ_VMSTATE_IDLE, tsq_get_vm_state(v));
}

TEST_F(Embedding, CollectsGarbageWhileScriptsRun)
{
	// each loop makes 200 000 unreachable objects; the collector runs on its
	// own, so little is left for an explicit collection afterwards
	const char* loops[] = {
	    ("class P { x = 0; constructor(a) { x = a } }\n"
	     "for (local i = 0; i < 200000; i++) { local p = P(i) }"),
	    "for (local i = 0; i < 100000; i++) { local a = {}, b = { a = a }; a.b <- b }",
	    "function gen() { yield 1 }\nfor (local i = 0; i < 200000; i++) { local g = gen() }",
	};
	for (const char* loop : loops)
	{
		// Collecting first clears what earlier loops left, so the later count covers only this
		// loop; 100000 is half of the objects each loop makes.
		tsq_collect_garbage(v);
		ASSERT_TRUE(run(loop)) << loop;
		EXPECT_LT(tsq_collect_garbage(v), 100000) << loop;
	}
}

TEST_F(Embedding, SkipsAByteOrderMark)
{
	// The leading bytes are a UTF-8 byte-order mark, which is skipped.
	ASSERT_TRUE(run("\xEF\xBB\xBFprint(\"bom\")"));
	EXPECT_EQ("bom\n", printed(v));
}

TEST_F(Embedding, StackOperations)
{
	tsq_push_integer(v, 1);
	tsq_push_string(v, "two", -1);
	tsq_push_float(v, 3.5f);
	tsq_push_bool(v, TSQ_TRUE);
	EXPECT_EQ(4, tsq_get_top(v));
	// Removing index 2 moves the float down to index 2.
	tsq_remove(v, 2);
	EXPECT_EQ(TSQ_FLOAT, tsq_get_type(v, 2));
	tsq_push(v, 1);
	EXPECT_EQ(TSQ_INTEGER, tsq_get_type(v, -1));
	// The stack grows to 6 with nulls on top.
	tsq_set_top(v, 6);
	EXPECT_EQ(TSQ_NULL, tsq_get_type(v, -1));
	tsq_set_top(v, 1);
	EXPECT_EQ(1, tsq_get_top(v));
	TsqBool b = TSQ_FALSE;
	EXPECT_TRUE(TSQ_FAILED(tsq_get_bool(v, 1, &b)));
	const char* s = nullptr;
	// Reading an integer as a string fails and leaves this message as the last error.
	EXPECT_TRUE(TSQ_FAILED(tsq_get_string(v, 1, &s)));
	EXPECT_EQ("wrong argument type, expected 'string' got 'integer'", lastError());
	tsq_new_array(v, 0);
	tsq_push_integer(v, 9);
	// Appending pops the 9, leaving the array on top with size 1.
	tsq_array_append(v, -2);
	EXPECT_EQ(1, tsq_get_size(v, -1));
	// Pushes "1" without removing the integer.
	tsq_to_string(v, 1);
	tsq_get_string(v, -1, &s);
	EXPECT_STREQ("1", s);
	// out-of-range indices read as null instead of touching memory
	EXPECT_EQ(TSQ_NULL, tsq_get_type(v, 100));
	EXPECT_EQ(TSQ_NULL, tsq_get_type(v, -100));
}

TEST_F(Embedding, StackAndValueOperations)
{
	const SStackCase cases[] = {
	    {"integer", [](TsqVM* v) { tsq_push_integer(v, -7); }, 1, "int -7"},
	    {"float read as integer truncates",
	     [](TsqVM* v)
	     {
		     // Reading -3.75 as an integer truncates toward zero to -3; the float stays below it,
		     // so 2 values remain.
		     tsq_push_float(v, -3.75f);
		     TsqInteger i = 0;
		     tsq_get_integer(v, -1, &i);
		     tsq_push_integer(v, i);
	     },
	     2, "int -3"},
	    {"string with explicit length and NUL", [](TsqVM* v) { tsq_push_string(v, "ab\0cd", 5); },
	     1, std::string("string ab\0cd", 12)},
	    {"null string pointer pushes null", [](TsqVM* v) { tsq_push_string(v, nullptr, -1); }, 1,
	     "null"},
	    {"bool from nonzero", [](TsqVM* v) { tsq_push_bool(v, 5); }, 1, "bool true"},
	    {"set_top grows with nulls",
	     [](TsqVM* v)
	     {
		     // Growing the top from 1 to 3 adds two nulls, and the top one is null.
		     tsq_push_integer(v, 1);
		     tsq_set_top(v, 3);
	     },
	     3, "null"},
	    {"remove shifts values down",
	     [](TsqVM* v)
	     {
		     // Stack 1, 2, 3; removing -2 drops the 2, and copying -2 pushes the 1 again, so the 3
		     // values end with int 1 on top.
		     tsq_push_integer(v, 1);
		     tsq_push_integer(v, 2);
		     tsq_push_integer(v, 3);
		     tsq_remove(v, -2);
		     tsq_push(v, -2);
	     },
	     3, "int 1"},
	    {"cmp is positive when the top is greater",
	     [](TsqVM* v)
	     {
		     tsq_push_integer(v, 1);
		     tsq_push_integer(v, 2);
		     // With 1 below and 2 on top the result is positive, as the case name states.
		     TsqInteger c = tsq_cmp(v);
		     tsq_pop(v, 2);
		     tsq_push_bool(v, c > 0);
	     },
	     1, "bool true"},
	    {"tostring of a float",
	     [](TsqVM* v)
	     {
		     tsq_push_float(v, 1.0f);
		     // 1.0 becomes "1"; removing the float leaves only the string.
		     tsq_to_string(v, -1);
		     tsq_remove(v, -2);
	     },
	     1, "string 1"},
	    {"table slot round trip",
	     [](TsqVM* v)
	     {
		     tsq_new_table(v);
		     tsq_push_string(v, "k", -1);
		     tsq_push_integer(v, 9);
		     // tsq_new_slot consumes key and value and leaves the table, which is removed after
		     // the lookup.
		     tsq_new_slot(v, -3, TSQ_FALSE);
		     tsq_push_string(v, "k", -1);
		     tsq_get(v, -2);
		     tsq_remove(v, -2);
	     },
	     1, "int 9"},
	    {"failed get pops the key and pushes nothing",
	     [](TsqVM* v)
	     {
		     tsq_new_table(v);
		     tsq_push_string(v, "missing", -1);
		     // A failed lookup pops the key and pushes nothing, so table and bool are all that is
		     // left.
		     bool failed = TSQ_FAILED(tsq_get(v, -2));
		     tsq_push_bool(v, failed);
	     },
	     2, "bool true"},
	    {"array append, size and iteration",
	     [](TsqVM* v)
	     {
		     tsq_new_array(v, 0);
		     for (int i = 1; i <= 3; ++i)
		     {
			     // Appends 10, 20 and 30.
			     tsq_push_integer(v, i * 10);
			     tsq_array_append(v, -2);
		     }
		     TsqInteger sum = 0;
		     tsq_push_null(v);
		     while (TSQ_SUCCEEDED(tsq_next(v, -2)))
		     {
			     TsqInteger x = 0;
			     tsq_get_integer(v, -1, &x);
			     sum += x;
			     tsq_pop(v, 2);
		     }
		     // After the iterator is popped the array is on top: 60 + size 3 = 63, then the array
		     // is removed below the sum.
		     tsq_pop(v, 1);
		     tsq_push_integer(v, sum + tsq_get_size(v, -1));
		     tsq_remove(v, -2);
	     },
	     1, "int 63"},
	    {"getstring on a non-string fails",
	     [](TsqVM* v)
	     {
		     tsq_push_integer(v, 1);
		     const char* s = nullptr;
		     // The integer stays below the bool, 2 values in all.
		     tsq_push_bool(v, TSQ_FAILED(tsq_get_string(v, -1, &s)));
	     },
	     2, "bool true"},
	};
	for (const SStackCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case gets a fresh standard VM, and base is the top before its operations, so
		// leftovers from setup do not count.
		Vm vm;
		TsqInteger base = tsq_get_top(vm.v);
		c.operations(vm.v);
		EXPECT_EQ(tsq_get_top(vm.v) - base, c.expectedTop);
		EXPECT_EQ(describeTop(vm.v), c.expectedTopValue);
	}
}

// The parameter check of 4 numbers means `this` plus three numbers, so tsq_get_float reads
// integers as well. clamp(5, 0, 2) gives 2; lo > hi throws "empty range".
TsqInteger nativeClamp(TsqVM* v)
{
	TsqFloat x, lo, hi;
	tsq_get_float(v, 2, &x);
	tsq_get_float(v, 3, &lo);
	tsq_get_float(v, 4, &hi);
	if (lo > hi)
		return tsq_throw_error(v, "empty range");
	tsq_push_float(v, x < lo ? lo : (x > hi ? hi : x));
	return 1;
}

// Returns the number of arguments and its free variables joined by ','.
TsqInteger nativeDescribeFrame(TsqVM* v)
{
	// The top counts `this`, the arguments and the free variables: frame(1) has root table, 1,
	// "B", "A", top 4, so the result is "4,1,B,A".
	std::string text = std::to_string(tsq_get_top(v));
	for (TsqInteger i = 2; i <= tsq_get_top(v); ++i)
	{
		// Each converted string is pushed and popped within the step, so tsq_get_top is the same
		// on every loop test.
		tsq_to_string(v, i);
		const char* s = "";
		tsq_get_string(v, -1, &s);
		text += std::string(",") + s;
		tsq_pop(v, 1);
	}
	tsq_push_string(v, text.c_str(), -1);
	return 1;
}

void registerNatives(TsqVM* v)
{
	tsq_push_root_table(v);
	tsq_push_string(v, "clamp", -1);
	tsq_new_closure(v, nativeClamp, 0);
	tsq_set_params_check(v, 4, ".nnn");
	tsq_set_native_closure_name(v, -1, "clamp");
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_push_string(v, "frame", -1);
	tsq_push_string(v, "A", -1);
	tsq_push_string(v, "B", -1);
	// No parameter check is set, so frame accepts any number of arguments.
	tsq_new_closure(v, nativeDescribeFrame, 2);
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_pop(v, 1);
}

struct SScriptCase
{
	const char* source;
	const char* expected;
};

TEST_F(Embedding, NativeFunctionsAndParameterChecks)
{
	const SScriptCase cases[] = {
	    {"print(clamp(5, 0, 2))", "2"},
	    {"print(clamp(-1.5, -1, 2))", "-1"},
	    {"try clamp(1, 2) catch (e) print(e)", "wrong number of parameters"},
	    {"try clamp(1, \"x\", 2) catch (e) print(e)",
	     "parameter 2 has an invalid type 'string' ; expected: 'integer|float'"},
	    {"try clamp(1, 3, 2) catch (e) print(e)", "empty range"},
	    // free variables follow the arguments, the last pushed first
	    {"print(frame(1))", "4,1,B,A"},
	};
	// Each source runs on a fresh VM with the natives registered; output is compared whole,
	// without separators, because the standard VM's print adds none.
	for (const SScriptCase& c : cases)
	{
		SCOPED_TRACE(c.source);
		Vm vm;
		registerNatives(vm.v);
		EXPECT_TRUE(vm.run(c.source));
		EXPECT_EQ(vm.output, c.expected);
	}
}

// A host class: a counter object created by its constructor, tagged, with a
// release hook that records destruction.
int g_released = 0;
// Only the addresses of the two tags are used: Counter carries g_counterTag, and g_otherTag is set
// on no class, so a lookup with it fails.
char g_counterTag;
char g_otherTag;

TsqInteger releaseCounter(void* p, TsqInteger)
{
	// Frees the int attached by counterConstructor and counts the release.
	delete static_cast<int*>(p);
	++g_released;
	return 1;
}

TsqInteger counterConstructor(TsqVM* v)
{
	TsqInteger start = 0;
	tsq_get_integer(v, 2, &start);
	// Index 1 is the new instance and index 2 the start value; the hook set on the same instance
	// frees the int.
	tsq_set_instance_up(v, 1, new int(start));
	tsq_set_release_hook(v, 1, releaseCounter);
	return 0;
}

TsqInteger counterNext(TsqVM* v)
{
	void* p = nullptr;
	// A failed tag lookup or a missing user pointer both become the script error "not a counter".
	if (TSQ_FAILED(tsq_get_instance_up(v, 1, &p, &g_counterTag)) || !p)
		return tsq_throw_error(v, "not a counter");
	tsq_push_integer(v, ++*static_cast<int*>(p));
	return 1;
}

TEST_F(Embedding, HostClassWithTypeTagAndReleaseHook)
{
	g_released = 0;
	{
		Vm vm;
		tsq_push_root_table(vm.v);
		tsq_push_string(vm.v, "Counter", -1);
		tsq_new_class(vm.v, TSQ_FALSE);
		tsq_set_type_tag(vm.v, -1, &g_counterTag);
		tsq_push_string(vm.v, "constructor", -1);
		tsq_new_closure(vm.v, counterConstructor, 0);
		tsq_set_params_check(vm.v, 2, "xn");
		tsq_new_slot(vm.v, -3, TSQ_FALSE);
		tsq_push_string(vm.v, "next", -1);
		tsq_new_closure(vm.v, counterNext, 0);
		tsq_new_slot(vm.v, -3, TSQ_FALSE);
		tsq_new_slot(vm.v, -3, TSQ_FALSE);
		tsq_pop(vm.v, 1);

		// c prints 12 after two steps from 10; Sub(1).next() gives 2, so an instance of a subclass
		// passes the tag check, and instanceof holds.
		EXPECT_TRUE(vm.run("local c = Counter(10); c.next(); print(c.next());"
		                   "class Sub extends Counter {}; print(\" \" + Sub(1).next());"
		                   "print(\" \" + (c instanceof Counter));"));
		EXPECT_EQ(vm.output, "12 2 true");
		// unreachable instances are gone at the latest after a collection
		tsq_collect_garbage(vm.v);
		EXPECT_EQ(g_released, 2);

		// the tag check refuses instances of other classes
		EXPECT_TRUE(vm.run("class Other {} ; o <- Other();"));
		ASSERT_TRUE(pushGlobal(vm.v, "o"));
		void* p = nullptr;
		// Other carries no tag, so lookups with either tag fail.
		EXPECT_TRUE(TSQ_FAILED(tsq_get_instance_up(vm.v, -1, &p, &g_counterTag)));
		EXPECT_TRUE(TSQ_FAILED(tsq_get_instance_up(vm.v, -1, &p, &g_otherTag)));
		tsq_pop(vm.v, 1);

		// kept stays reachable until the Vm leaves this block and closes the VM, which releases it
		// as the third.
		EXPECT_TRUE(vm.run("kept <- Counter(0);"));
	}
	// closing the VM releases what scripts still held
	EXPECT_EQ(g_released, 3);
}

TEST_F(Embedding, HostReferencesKeepCallbacksAlive)
{
	Vm vm;
	ASSERT_TRUE(vm.run("function make(n) { return function(x) : (n) { return x * n } }"
	                   "cb <- make(3);"));
	TsqObject callback;
	// Starts the handle in a reset state before it is filled from the stack.
	tsq_reset_object(&callback);
	ASSERT_TRUE(pushGlobal(vm.v, "cb"));
	tsq_get_stack_obj(vm.v, -1, &callback);
	// The host reference keeps the closure alive after cb is deleted and collected.
	tsq_add_ref(vm.v, &callback);
	tsq_pop(vm.v, 1);
	ASSERT_TRUE(vm.run("delete cb; collectgarbage();"));

	TsqInteger top = tsq_get_top(vm.v);
	tsq_push_object(vm.v, callback);
	tsq_push_root_table(vm.v);
	tsq_push_integer(vm.v, 14);
	// The closure captured n = 3, so calling it with 14 gives 42.
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_call(vm.v, 2, TSQ_TRUE, TSQ_TRUE)));
	EXPECT_EQ(describeTop(vm.v), "int 42");
	tsq_set_top(vm.v, top);
	// Drops the host reference taken above.
	EXPECT_TRUE(tsq_release(vm.v, &callback));
}

TEST_F(Embedding, SuspendAndWakeUpFromTheHost)
{
	Vm vm;
	ASSERT_TRUE(vm.run(
	    "function wait() { print(\"a\"); local got = suspend(1); print(\"b\" + got); return 7 }"));
	ASSERT_TRUE(pushGlobal(vm.v, "wait"));
	tsq_push_root_table(vm.v);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_call(vm.v, 1, TSQ_FALSE, TSQ_TRUE)));
	EXPECT_EQ(tsq_get_vm_state(vm.v), TSQ_VMSTATE_SUSPENDED);
	EXPECT_EQ(vm.output, "a");
	tsq_push_string(vm.v, "!", -1);
	// The pushed "!" becomes suspend's result, so the function prints "b!" after "a" and returns
	// 7, left on top.
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_wakeup_vm(vm.v, TSQ_TRUE, TSQ_TRUE, TSQ_TRUE, TSQ_FALSE)));
	EXPECT_EQ(tsq_get_vm_state(vm.v), TSQ_VMSTATE_IDLE);
	EXPECT_EQ(describeTop(vm.v), "int 7");
	EXPECT_EQ(vm.output, "ab!");
	EXPECT_TRUE(TSQ_FAILED(tsq_wakeup_vm(vm.v, TSQ_FALSE, TSQ_FALSE, TSQ_FALSE, TSQ_FALSE)));
	// Once the suspended call has finished, waking up fails with this message.
	EXPECT_EQ(vm.lastError(), "cannot resume a vm that is not running any code");
}

// One report case: the source to run, the full text the standard handlers print, and the expected
// last error.
struct SReportCase
{
	const char* name;
	const char* source;
	const char* report;
	const char* lastError;
};

TEST_F(Embedding, StandardErrorReports)
{
	// Locals are listed innermost frame first, each frame from its last local to its first and
	// ending with [this]; foreach loops add hidden @ITERATOR@ and @INDEX@ locals.
	const SReportCase cases[] = {
	    {"run-time error with call stack and locals",
	     "function foo(a, b)\n"
	     "{\n"
	     "\tlocal x = 1.5, s = \"str\"\n"
	     "\tlocal t = {}\n"
	     "\treturn t.c\n"
	     "}\n"
	     "local r = null\n"
	     "foo(1, {})\n",
	     "\nAN ERROR HAS OCCURED [the index 'c' does not exist]\n"
	     "\nCALLSTACK\n"
	     "*FUNCTION [foo()] test.nut line [5]\n"
	     "*FUNCTION [main()] test.nut line [8]\n"
	     "\nLOCALS\n"
	     "[t] TABLE\n"
	     "[s] \"str\"\n"
	     "[x] 1.5\n"
	     "[b] TABLE\n"
	     "[a] 1\n"
	     "[this] TABLE\n"
	     "[r] NULL\n"
	     "[this] TABLE\n",
	     "the index 'c' does not exist"},
	    {"thrown non-string value in an anonymous function",
	     "local f = function() { throw [1] }\n"
	     "f()\n",
	     "\nAN ERROR HAS OCCURED [unknown]\n"
	     "\nCALLSTACK\n"
	     "*FUNCTION [unknown()] test.nut line [1]\n"
	     "*FUNCTION [main()] test.nut line [2]\n"
	     "\nLOCALS\n"
	     "[this] TABLE\n"
	     "[f] CLOSURE\n"
	     "[this] TABLE\n",
	     "<not a string>"},
	    {"error raised by a native", "format(\"%d\", \"x\")\n",
	     "\nAN ERROR HAS OCCURED [integer expected for the specified format]\n"
	     "\nCALLSTACK\n"
	     "*FUNCTION [main()] test.nut line [1]\n"
	     "\nLOCALS\n"
	     "[this] TABLE\n",
	     "integer expected for the specified format"},
	    {"hidden locals of foreach loops, innermost first",
	     "function f(arr)\n"
	     "{\n"
	     "\tforeach (v in arr)\n"
	     "\t\tforeach (k, w in { a = 1 })\n"
	     "\t\t\tif (v == 3) throw \"stop\"\n"
	     "}\n"
	     "f([3])\n",
	     "\nAN ERROR HAS OCCURED [stop]\n"
	     "\nCALLSTACK\n"
	     "*FUNCTION [f()] test.nut line [5]\n"
	     "*FUNCTION [main()] test.nut line [7]\n"
	     "\nLOCALS\n"
	     "[@ITERATOR@] 1\n"
	     "[w] 1\n"
	     "[k] \"a\"\n"
	     "[@ITERATOR@] 1\n"
	     "[v] 3\n"
	     "[@INDEX@] 0\n"
	     "[arr] ARRAY\n"
	     "[this] TABLE\n"
	     "[this] TABLE\n",
	     "stop"},
	    {"compile error", "local a = 1\nlocal = 2\n",
	     "test.nut line = (2) column = (7) : error expected 'IDENTIFIER'\n",
	     "expected 'IDENTIFIER'"},
	};
	for (const SReportCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		Vm vm;
		// Each case runs on a fresh standard VM, so the report is the whole output.
		EXPECT_FALSE(vm.run(c.source));
		EXPECT_EQ(vm.output, c.report);
		EXPECT_EQ(vm.lastError(), c.lastError);
	}
}

std::string tempPath(const char* name)
{
	// The process id in the name keeps concurrent test processes from sharing a file.
	return std::string("/tmp/tenvara-sqapi-") + std::to_string(getpid()) + "-" + name;
}

void writeFile(const std::string& path, const std::string& bytes)
{
	// Binary mode writes the bytes unchanged; a failed ASSERT here returns only from writeFile.
	FILE* f = fopen(path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
}

struct SLoadCase
{
	const char* name;
	std::string bytes;
	bool loads;
	const char* result;
};

TEST_F(Embedding, LoadingScriptFilesAcceptsOnlySourceText)
{
	// Each UCS-2 case is 18 bytes: a 2-byte byte-order mark plus 8 characters of 2 bytes each.
	const SLoadCase cases[] = {
	    {"plain text", "return 40 + 2", true, "int 42"},
	    {"UTF-8 with byte-order mark", "\xEF\xBB\xBFreturn \"\xC3\xA9\"", true, "string \xC3\xA9"},
	    {"UCS-2 little endian",
	     std::string("\xFF\xFEr\0e\0t\0u\0r\0n\0 \0"
	                 "7\0",
	                 18),
	     true, "int 7"},
	    {"UCS-2 big endian",
	     std::string("\xFE\xFF\0r\0e\0t\0u\0r\0n\0 \0"
	                 "8",
	                 18),
	     true, "int 8"},
	    {"compiled closure image", std::string("\xFA\xFA\x01\x00\x00\x00", 6), false,
	     "compiled scripts cannot be loaded, only source text"},
	    {"compile error", "return )", false, nullptr},
	};
	for (const SLoadCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		Vm vm;
		std::string path = tempPath("load.nut");
		writeFile(path, c.bytes);
		TsqInteger top = tsq_get_top(vm.v);
		tsq_push_root_table(vm.v);
		// The root table pushed first is `this`; the returned value is left on top for
		// describeTop.
		TsqResult r = tsqstd_do_file(vm.v, path.c_str(), TSQ_TRUE, TSQ_FALSE);
		EXPECT_EQ(TSQ_SUCCEEDED(r), c.loads);
		if (c.loads)
		{
			EXPECT_EQ(describeTop(vm.v), c.result);
		}
		else if (c.result)
		{
			// For the compile error case only the failure is checked, not the message.
			EXPECT_EQ(vm.lastError(), c.result);
		}
		// Nothing is printed for any case, the failing ones included.
		EXPECT_EQ(vm.output, "");
		tsq_set_top(vm.v, top);
		// Deleted after each case so the next one writes a new file.
		remove(path.c_str());
	}
	Vm vm;
	// A file that does not exist fails with "cannot open the file".
	EXPECT_TRUE(TSQ_FAILED(tsqstd_load_file(vm.v, tempPath("missing.nut").c_str(), TSQ_TRUE)));
	EXPECT_EQ(vm.lastError(), "cannot open the file");
}

TEST_F(Embedding, StandardLibraryEntryPoints)
{
	Vm vm;
	TsqVM* v = vm.v;

	// a host-made blob is a script blob
	unsigned char* bytes = static_cast<unsigned char*>(tsqstd_create_blob(v, 4));
	ASSERT_NE(bytes, nullptr);
	bytes[0] = 0x41;
	bytes[3] = 0xFF;
	EXPECT_EQ(tsqstd_get_blob_size(v, -1), 4);
	tsq_push_root_table(v);
	tsq_push_string(v, "hostblob", -1);
	// Copies the blob above key and root, stores it as hostblob, then pops root and the original
	// blob.
	tsq_push(v, -3);
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_pop(v, 2);
	EXPECT_TRUE(vm.run("print(typeof hostblob + \" \" + hostblob.len() + \" \" + hostblob[0] + \" "
	                   "\" + hostblob[3])"));
	EXPECT_EQ(vm.output, "blob 4 65 255");

	// a script blob read back from the host; other values are not blobs
	ASSERT_TRUE(vm.run("b <- blob(); b.writen(0x01020304, 'i');"));
	ASSERT_TRUE(pushGlobal(v, "b"));
	void* data = nullptr;
	ASSERT_TRUE(TSQ_SUCCEEDED(tsqstd_get_blob(v, -1, &data)));
	// writen with 'i' stores the 32-bit value low byte first, so the first byte is 0x04.
	EXPECT_EQ(static_cast<unsigned char*>(data)[0], 0x04);
	tsq_pop(v, 1);
	tsq_new_table(v);
	// For a value that is not a blob, the size is -1 and tsqstd_get_blob fails.
	EXPECT_EQ(tsqstd_get_blob_size(v, -1), -1);
	EXPECT_TRUE(TSQ_FAILED(tsqstd_get_blob(v, -1, &data)));
	tsq_pop(v, 1);

	// format with its arguments on the stack
	tsq_push_string(v, "%5.1f|%-3d|%s", -1);
	tsq_push_float(v, 2.25f);
	tsq_push_integer(v, 7);
	tsq_push_string(v, "x", -1);
	TsqInteger length = 0;
	char* text = nullptr;
	// The format string is at -4 and its three arguments follow it; 2.25 with %5.1f prints as "
	// 2.2", padded to width 5.
	ASSERT_TRUE(TSQ_SUCCEEDED(tsqstd_format(v, -4, &length, &text)));
	EXPECT_EQ(std::string(text, (size_t)length), "  2.2|7  |x");
	tsq_pop(v, 4);

	// the regular expression engine without a VM
	const char* error = nullptr;
	// A pattern that fails to compile returns null and sets the error text.
	EXPECT_EQ(tsqstd_rex_compile("(ab", &error), nullptr);
	EXPECT_STREQ(error, "expected paren");
	TsqRex* rex = tsqstd_rex_compile("(\\d+)-(x)?(\\d+)", &error);
	ASSERT_NE(rex, nullptr);
	const char* subject = "ab 12-345 c";
	const char* begin = nullptr;
	const char* end = nullptr;
	ASSERT_TRUE(tsqstd_rex_search(rex, subject, &begin, &end));
	EXPECT_EQ(std::string(begin, end), "12-345");
	// 4 counts the whole match plus three groups.
	EXPECT_EQ(tsqstd_rex_get_subexp_count(rex), 4);
	TsqRexMatch group;
	ASSERT_TRUE(tsqstd_rex_get_subexp(rex, 3, &group));
	EXPECT_EQ(std::string(group.begin, (size_t)group.len), "345");
	ASSERT_TRUE(tsqstd_rex_get_subexp(rex, 2, &group));
	// The optional group (x)? did not take part in the match, so its begin is null.
	EXPECT_EQ(group.begin, nullptr);
	// Index 4 is past the last group and fails.
	EXPECT_FALSE(tsqstd_rex_get_subexp(rex, 4, &group));
	// tsqstd_rex_match needs the whole subject to match, unlike search.
	EXPECT_FALSE(tsqstd_rex_match(rex, subject));
	EXPECT_TRUE(tsqstd_rex_match(rex, "1-2"));
	tsqstd_rex_free(rex);

	// a file instance over a host stream
	FILE* f = tmpfile();
	ASSERT_NE(f, nullptr);
	// Wraps the host stream in a file instance left on the stack; tsqstd_get_file hands back the
	// same FILE pointer.
	ASSERT_TRUE(TSQ_SUCCEEDED(tsqstd_create_file(v, f, TSQ_TRUE)));
	FILE* back = nullptr;
	ASSERT_TRUE(TSQ_SUCCEEDED(tsqstd_get_file(v, -1, &back)));
	EXPECT_EQ(back, f);
	tsq_pop(v, 1);
}

} // namespace
