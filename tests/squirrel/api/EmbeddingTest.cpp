// The embedding interface as a host uses it: running text, calling script
// functions, natives with checks and free variables, host classes, handles,
// iteration, error handlers and suspension.
#include "tsq.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Collects every line printed through the VM's print hook; SetUp clears it so each test compares
// only its own output.
std::string g_printed;

// Formats into a fixed 1024-byte buffer, so vsnprintf cuts longer text short, and appends a
// newline per call: each script print() becomes exactly one line in g_printed.
void capturePrint(TsqVM*, const char* fmt, ...)
{
	char buf[1024];
	va_list ap;
	va_start(ap, fmt);
	vsnprintf(buf, sizeof buf, fmt, ap);
	va_end(ap);
	g_printed += buf;
	g_printed += '\n';
}

// Each test gets a fresh VM, opened with 1024 as its initial stack size and with print output
// captured; TearDown closes whatever v holds at the end.
class Embedding : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_printed.clear();
		v = tsq_open(1024);
		tsq_set_print_func(v, capturePrint);
	}
	// Closes the VM that v points to when the test ends, so a test that closes v itself must open
	// a new one before returning.
	void TearDown() override { tsq_close(v); }

	// Compiles text under the source name "test", then calls the resulting closure with the root
	// table as its only argument, `this`. Resetting the top afterwards discards the closure and
	// anything left behind, whether the compile or the call failed.
	bool run(const char* text)
	{
		TsqInteger top = tsq_get_top(v);
		bool ok = TSQ_SUCCEEDED(tsq_compile_buffer(v, text, -1, "test", TSQ_TRUE));
		if (ok)
		{
			tsq_push_root_table(v);
			// The 1 counts the root table just pushed; TSQ_FALSE asks for no return value, so
			// nothing extra is pushed.
			ok = TSQ_SUCCEEDED(tsq_call(v, 1, TSQ_FALSE, TSQ_TRUE));
		}
		tsq_set_top(v, top);
		return ok;
	}

	// Pushes the last error, reads it as text (s stays "" if it is not a string) and pops it
	// again, so the stack is as before.
	std::string lastError()
	{
		tsq_get_last_error(v);
		const char* s = "";
		tsq_get_string(v, -1, &s);
		std::string r = s;
		tsq_pop(v, 1);
		return r;
	}

	// Stores fn in the root table under name. With nparams 0 no parameter check is set; otherwise
	// mask types each position. The stack goes root, name, closure; tsq_new_slot at -3 consumes
	// name and closure, and the pop removes the root table.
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

	TsqVM* v = nullptr;
};

TEST_F(Embedding, RunsTextAndCallsFunctionsByName)
{
	ASSERT_TRUE(run("function twice(n) { print(\"twice \" + n); return n * 2 }"));
	// Remembers the top so the root table, closure and result can all be dropped with one
	// tsq_set_top.
	TsqInteger top = tsq_get_top(v);
	tsq_push_root_table(v);
	tsq_push_string(v, "twice", -1);
	// tsq_get replaces the key on top with the looked-up value, leaving the closure just above the
	// root table.
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_get(v, -2)));
	// The root table pushed again becomes `this`; together with 21 the call gets 2 parameters.
	tsq_push_root_table(v);
	tsq_push_integer(v, 21);
	// The first TSQ_TRUE keeps the return value on top, where tsq_get_integer reads it: 21 * 2 =
	// 42.
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_call(v, 2, TSQ_TRUE, TSQ_TRUE)));
	TsqInteger result = 0;
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_get_integer(v, -1, &result)));
	EXPECT_EQ(42, result);
	tsq_set_top(v, top);
	EXPECT_EQ("twice 21\n", g_printed);

	// an undefined name fails and leaves the stack as it was
	tsq_push_root_table(v);
	tsq_push_string(v, "undefinedFunction", -1);
	EXPECT_TRUE(TSQ_FAILED(tsq_get(v, -2)));
	// top + 1 shows that the failed get popped the key but left the root table it searched, so the
	// caller still has to drop it.
	EXPECT_EQ(top + 1, tsq_get_top(v));
	tsq_set_top(v, top);
}

// Adds every argument after `this`, which sits at index 1, by reading indices 2 to top. For sum(1,
// 2, 3), top is 4 and the total is 6; returning 1 makes the pushed total the call's result.
TsqInteger sumNative(TsqVM* v)
{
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
	// Returning the value of tsq_throw_error makes the call fail with this message, which a script
	// try/catch receives and lastError() reads after a failed run.
	return tsq_throw_error(v, "native says no");
}

// For `joined`, "A" is pushed first and "B" last, so index 2 holds "B" and index 3 holds "A", and
// the result is "BA".
TsqInteger freeVarsNative(TsqVM* v)
{
	// free variables follow the arguments: the last pushed comes first
	const char* a = "";
	const char* b = "";
	tsq_get_string(v, 2, &a);
	tsq_get_string(v, 3, &b);
	std::string s = std::string(a) + b;
	tsq_push_string(v, s.c_str(), -1);
	return 1;
}

TEST_F(Embedding, NativesCheckParametersAndSeeFreeVariables)
{
	registerGlobal("sum", sumNative, 0, nullptr);
	// A check of 3 covers `this` plus two values; the error text expected below shows that 'n'
	// accepts integer or float, so sum2(1) and sum2(1, "x") both fail before sumNative runs.
	registerGlobal("sum2", sumNative, 3, ".nn");
	registerGlobal("fails", failingNative, 0, nullptr);
	tsq_push_root_table(v);
	tsq_push_string(v, "joined", -1);
	tsq_push_string(v, "A", -1);
	tsq_push_string(v, "B", -1);
	// The two strings pushed above become free variables of the closure, leaving root table, key
	// and closure for tsq_new_slot.
	tsq_new_closure(v, freeVarsNative, 2);
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_pop(v, 1);

	ASSERT_TRUE(run("print(sum(1, 2, 3)); print(sum2(4, 5)); print(joined())"));
	EXPECT_EQ("6\n9\nBA\n", g_printed);

	struct Case
	{
		const char* text;
		const char* error;
	} cases[] = {
	    {"sum2(1)", "wrong number of parameters"},
	    {"sum2(1, \"x\")", "parameter 2 has an invalid type 'string' ; expected: 'integer|float'"},
	    {"fails()", "native says no"},
	};
	// Each text must fail, and the message left as the last error must match exactly.
	for (const Case& c : cases)
	{
		EXPECT_FALSE(run(c.text)) << c.text;
		EXPECT_EQ(c.error, lastError()) << c.text;
	}
	g_printed.clear();
	// An error thrown by a native is caught like any script exception, and its message is the
	// caught value.
	ASSERT_TRUE(run("try { fails() } catch (e) { print(\"caught \" + e) }"));
	EXPECT_EQ("caught native says no\n", g_printed);
}

// Counts how often the release hook ran; the test compares it after a collection and after closing
// the VM.
int g_released = 0;
// Only the address of g_tag is used, as the type tag of Counter and as the tag that counterNext
// requires.
int g_tag;

// Frees the int that counterCtor attached, counting each release.
TsqInteger releaseCounter(void* p, TsqInteger)
{
	delete (int*)p;
	++g_released;
	return 0;
}

// Index 1 is the new instance and index 2 the start value. The heap int becomes the instance's
// user pointer, and the hook set on the same instance frees it when the instance goes away.
TsqInteger counterCtor(TsqVM* v)
{
	TsqInteger start = 0;
	tsq_get_integer(v, 2, &start);
	tsq_set_instance_up(v, 1, new int(start));
	tsq_set_release_hook(v, 1, releaseCounter);
	return 0;
}

TsqInteger counterNext(TsqVM* v)
{
	void* p = nullptr;
	// The lookup succeeds only for an instance whose class carries &g_tag; returning TSQ_ERROR
	// then fails the call with "invalid type tag".
	if (TSQ_FAILED(tsq_get_instance_up(v, 1, &p, &g_tag)))
		return TSQ_ERROR;
	// Pre-increment: Counter(10) gives 11 on the first next() and 12 on the second, which is what
	// the script prints.
	tsq_push_integer(v, ++*(int*)p);
	return 1;
}

TEST_F(Embedding, HostClassesOwnTheirInstancesPointers)
{
	g_released = 0;
	tsq_push_root_table(v);
	tsq_push_string(v, "Counter", -1);
	// The stack is now root table, "Counter", class; the slots below are added to the class at -3.
	tsq_new_class(v, TSQ_FALSE);
	tsq_set_type_tag(v, -1, &g_tag);
	tsq_push_string(v, "constructor", -1);
	tsq_new_closure(v, counterCtor, 0);
	// A check of 2 means `this` plus one number.
	tsq_set_params_check(v, 2, ".n");
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_push_string(v, "next", -1);
	tsq_new_closure(v, counterNext, 0);
	tsq_new_slot(v, -3, TSQ_FALSE);
	// With the class's slots filled, this stores the class in the root table under "Counter".
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_pop(v, 1);

	ASSERT_TRUE(run("local c = Counter(10); c.next(); print(c.next()); print(typeof c)"));
	EXPECT_EQ("12\ninstance\n", g_printed);
	// a plain script class has no tag, so the typed lookup refuses it
	EXPECT_FALSE(run("class Other { next = Counter.next }; Other().next()"));
	EXPECT_EQ("invalid type tag", lastError());
	// The instance `c` from the first run is unreachable by now, so one collection releases
	// exactly one counter.
	tsq_collect_garbage(v);
	EXPECT_EQ(1, g_released);
	// ::keep holds its instance, so only closing the VM runs its hook, bringing the count to 2.
	ASSERT_TRUE(run("::keep <- Counter(1)"));
	tsq_close(v);
	EXPECT_EQ(2, g_released);
	// Gives TearDown a VM to close; the new VM has a smaller initial stack and no print hook.
	v = tsq_open(64);
}

TEST_F(Embedding, ScriptClassesAreInstantiatedFromTheHost)
{
	ASSERT_TRUE(
	    run("class vector3d { x = 0; y = 0; z = 0\n"
	        " constructor(...) { if (vargc >= 3) { x = vargv[0]; y = vargv[1]; z = vargv[2] } }\n"
	        " function getLength() { return sqrt(x * x + y * y + z * z) } }\n"
	        "function sqrt(v) { return v == 25 ? 5 : -1 }"));
	// A class is called like a function: class, root table as `this`, then three floats, 4
	// parameters in all.
	tsq_push_root_table(v);
	tsq_push_string(v, "vector3d", -1);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_get(v, -2)));
	tsq_push_root_table(v);
	tsq_push_float(v, 3);
	tsq_push_float(v, 4);
	tsq_push_float(v, 0);
	// With the return value kept, the new instance is left on top of the stack, above the root
	// table fetched earlier.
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
	// Copies the instance above getLength as its `this`. 3 * 3 + 4 * 4 + 0 * 0 = 25, and the
	// script's own sqrt turns 25 into 5.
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
	// A null iterator starts the walk; each tsq_next on the table at -2 pushes a key and value,
	// which the pop of 2 removes so the iterator is back on top.
	tsq_push_null(v);
	while (TSQ_SUCCEEDED(tsq_next(v, -2)))
	{
		TsqInteger x = 0;
		tsq_get_integer(v, -1, &x);
		sum += x;
		++count;
		tsq_pop(v, 2);
	}
	// Drops the iterator, leaving root table and table; the table on top is then captured as a
	// handle.
	tsq_pop(v, 1);
	EXPECT_EQ(3, count);
	EXPECT_EQ(6, sum);

	// a handle with a host reference survives collection of its last script reference
	TsqObject handle;
	tsq_get_stack_obj(v, -1, &handle);
	// The added host reference is what keeps the table alive once ::data is deleted and the stack
	// is cleared.
	tsq_add_ref(v, &handle);
	// Pushes a weak reference to the table, which the second handle captures.
	tsq_weak_ref(v, -1);
	TsqObject weak;
	tsq_get_stack_obj(v, -1, &weak);
	tsq_add_ref(v, &weak);
	// Empties the stack so only the two host references point at the table.
	tsq_set_top(v, 0);
	ASSERT_TRUE(run("delete ::data"));
	tsq_collect_garbage(v);
	tsq_push_object(v, weak);
	tsq_get_weak_ref_val(v, -1);
	// The table survived the collection because the strong handle still refers to it.
	EXPECT_EQ(TSQ_TABLE, tsq_get_type(v, -1));
	tsq_set_top(v, 0);
	EXPECT_TRUE(tsq_release(v, &handle));
	// After the strong handle is released, this collection frees the table and the weak reference
	// then reads as null.
	tsq_collect_garbage(v);
	tsq_push_object(v, weak);
	tsq_get_weak_ref_val(v, -1);
	EXPECT_EQ(TSQ_NULL, tsq_get_type(v, -1));
	tsq_set_top(v, 0);
	tsq_release(v, &weak);
}

// One entry per compile error, formatted as source:line:column followed by the description.
std::vector<std::string> g_compileErrors;

void recordCompileError(TsqVM*, const char* desc, const char* source, TsqInteger line,
                        TsqInteger column)
{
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
	// The closure is made first because tsq_set_error_handler takes the closure on top of the
	// stack.
	tsq_new_closure(v, recordRuntimeError, 0);
	tsq_set_error_handler(v);

	EXPECT_FALSE(run("local a = \n\n 1 +"));
	ASSERT_EQ(1u, g_compileErrors.size());
	EXPECT_EQ("test:3:5 expression expected", g_compileErrors[0]);

	EXPECT_FALSE(run("function f(p) {\n local q = 2\n return p.nothing\n}\nf({})"));
	EXPECT_EQ("the index 'nothing' does not exist in f line 3 first local q", g_handled);

	// caught errors and calls without raising do not reach the handler
	g_handled.clear();
	EXPECT_TRUE(run("try { throw \"x\" } catch (e) {}"));
	// Compiled and called with TSQ_FALSE as the last argument, the error goes to neither handler,
	// but it is still readable as the last error.
	EXPECT_TRUE(TSQ_SUCCEEDED(tsq_compile_buffer(v, "throw \"quiet\"", -1, "q", TSQ_FALSE)));
	tsq_push_root_table(v);
	EXPECT_TRUE(TSQ_FAILED(tsq_call(v, 1, TSQ_FALSE, TSQ_FALSE)));
	EXPECT_EQ("quiet", lastError());
	EXPECT_EQ("", g_handled);
	// Drops the failed closure and the root table left by the call.
	tsq_set_top(v, 0);
}

TsqInteger waitNative(TsqVM* v)
{
	// Returning the result of tsq_suspend_vm pauses the script inside wait(); the host's tsq_call
	// then returns success.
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
	EXPECT_EQ("a\n", g_printed);
	// The value pushed before waking up becomes the result of wait(), giving "b 5"; the script's
	// return value 7 is then left on top.
	tsq_push_integer(v, 5);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_wakeup_vm(v, TSQ_TRUE, TSQ_TRUE, TSQ_TRUE, TSQ_FALSE)));
	EXPECT_EQ(TSQ_VMSTATE_IDLE, tsq_get_vm_state(v));
	EXPECT_EQ("a\nb 5\n", g_printed);
	TsqInteger r = 0;
	tsq_get_integer(v, -1, &r);
	EXPECT_EQ(7, r);
	// With nothing suspended, waking up fails.
	EXPECT_TRUE(TSQ_FAILED(tsq_wakeup_vm(v, TSQ_FALSE, TSQ_FALSE, TSQ_FALSE, TSQ_FALSE)));

	// while a run waits, other calls still complete and return their results
	tsq_set_top(v, 0);
	ASSERT_TRUE(run("function add(a, b) { return a + b }"));
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_compile_buffer(v, "wait()", -1, "w", TSQ_TRUE)));
	tsq_push_root_table(v);
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_call(v, 1, TSQ_FALSE, TSQ_TRUE)));
	ASSERT_EQ(TSQ_VMSTATE_SUSPENDED, tsq_get_vm_state(v));
	// Remembers the top so the nested call's closure, root table and result can be dropped before
	// resuming.
	TsqInteger top = tsq_get_top(v);
	tsq_push_root_table(v);
	tsq_push_string(v, "add", -1);
	tsq_get(v, -2);
	tsq_push_root_table(v);
	tsq_push_integer(v, 2);
	tsq_push_integer(v, 3);
	// A call made while another run is suspended completes normally: 2 + 3 = 5.
	ASSERT_TRUE(TSQ_SUCCEEDED(tsq_call(v, 3, TSQ_TRUE, TSQ_TRUE)));
	tsq_get_integer(v, -1, &r);
	EXPECT_EQ(5, r);
	tsq_set_top(v, top);
	// Resumes the waiting run without pushing a value; after it finishes, the VM is idle again.
	EXPECT_TRUE(TSQ_SUCCEEDED(tsq_wakeup_vm(v, TSQ_FALSE, TSQ_FALSE, TSQ_TRUE, TSQ_FALSE)));
	EXPECT_EQ(TSQ_VMSTATE_IDLE, tsq_get_vm_state(v));
}

TEST_F(Embedding, CollectsGarbageWhileScriptsRun)
{
	// each loop makes 200 000 unreachable objects; the collector runs on its
	// own, so little is left for an explicit collection afterwards
	const char* loops[] = {
	    "class P { x = 0; constructor(a) { x = a } }\nfor (local i = 0; i < 200000; i++) { local p "
	    "= P(i) }",
	    "for (local i = 0; i < 100000; i++) { local a = {}, b = { a = a }; a.b <- b }",
	    "function gen() { yield 1 }\nfor (local i = 0; i < 200000; i++) { local g = gen() }",
	};
	for (const char* loop : loops)
	{
		// A collection before each loop clears what earlier loops left, so the count after the
		// loop covers only that loop. The bound of 100000 stays below the 200000 objects each loop
		// makes.
		tsq_collect_garbage(v);
		ASSERT_TRUE(run(loop)) << loop;
		EXPECT_LT(tsq_collect_garbage(v), 100000) << loop;
	}
}

TEST_F(Embedding, SkipsAByteOrderMark)
{
	// The three leading bytes are a UTF-8 byte-order mark, which the compiler skips.
	ASSERT_TRUE(run("\xEF\xBB\xBFprint(\"bom\")"));
	EXPECT_EQ("bom\n", g_printed);
}

TEST_F(Embedding, StackOperations)
{
	// Fills indices 1 to 4 with integer, string, float and bool.
	tsq_push_integer(v, 1);
	tsq_push_string(v, "two", -1);
	tsq_push_float(v, 3.5f);
	tsq_push_bool(v, TSQ_TRUE);
	EXPECT_EQ(4, tsq_get_top(v));
	// Removing index 2 shifts the float down to index 2.
	tsq_remove(v, 2);
	EXPECT_EQ(TSQ_FLOAT, tsq_get_type(v, 2));
	// Copies the integer at index 1 to the top.
	tsq_push(v, 1);
	EXPECT_EQ(TSQ_INTEGER, tsq_get_type(v, -1));
	// Growing the top to 6 pads the stack with nulls.
	tsq_set_top(v, 6);
	EXPECT_EQ(TSQ_NULL, tsq_get_type(v, -1));
	tsq_set_top(v, 1);
	EXPECT_EQ(1, tsq_get_top(v));
	TsqBool b = TSQ_FALSE;
	// The integer left at index 1 can be read neither as a bool nor as a string; the failed string
	// read sets the last error.
	EXPECT_TRUE(TSQ_FAILED(tsq_get_bool(v, 1, &b)));
	const char* s = nullptr;
	EXPECT_TRUE(TSQ_FAILED(tsq_get_string(v, 1, &s)));
	EXPECT_EQ("wrong argument type, expected 'string' got 'integer'", lastError());
	tsq_new_array(v, 0);
	tsq_push_integer(v, 9);
	// Appending pops the 9, so the array is back on top and its size is 1.
	tsq_array_append(v, -2);
	EXPECT_EQ(1, tsq_get_size(v, -1));
	// tsq_to_string pushes "1" as a new value and leaves the integer in place.
	tsq_to_string(v, 1);
	tsq_get_string(v, -1, &s);
	EXPECT_STREQ("1", s);
	// out-of-range indices read as null instead of touching memory
	EXPECT_EQ(TSQ_NULL, tsq_get_type(v, 100));
	EXPECT_EQ(TSQ_NULL, tsq_get_type(v, -100));
}

} // namespace
