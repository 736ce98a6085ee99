// Limits and release as a host sees them: an uncaught stack overflow reaches
// the error handler, and release hooks run at the next collection after an
// object becomes unreachable, and at the latest when the VM closes.
#include "tsq.h"
#include "tsqstd.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{

// Keeps the first 64 KiB printed (a report of a million frames is long) and
// counts the lines.
struct Output
{
	std::string head;
	size_t lines = 0;
};

void keepHead(TsqVM* v, const char* fmt, ...)
{
	Output* out = static_cast<Output*>(tsq_get_foreign_ptr(v));
	char buffer[1024];
	va_list args;
	va_start(args, fmt);
	int n = vsnprintf(buffer, sizeof(buffer), fmt, args);
	va_end(args);
	if (n <= 0)
		return;
	std::string text(buffer, n < (int)sizeof(buffer) ? (size_t)n : sizeof(buffer) - 1);
	for (char c : text)
		out->lines += c == '\n';
	if (out->head.size() < 65536)
		out->head += text;
}

bool runScript(TsqVM* v, const char* src)
{
	if (TSQ_FAILED(tsq_compile_buffer(v, src, -1, "core.nut", TSQ_TRUE)))
		return false;
	tsq_push_root_table(v);
	bool ok = TSQ_SUCCEEDED(tsq_call(v, 1, TSQ_FALSE, TSQ_TRUE));
	tsq_set_top(v, 0);
	return ok;
}

int g_released = 0;

TsqInteger countRelease(void*, TsqInteger)
{
	++g_released;
	return 1;
}

// Script function making a userdata with a release hook.
TsqInteger makeTracked(TsqVM* v)
{
	tsq_new_userdata(v, 8);
	tsq_set_release_hook(v, -1, countRelease);
	return 1;
}

} // namespace

TEST(CoreRuntime, UncaughtStackOverflowIsReportedWithEveryFrame)
{
	Output out;
	TsqVM* v = tsq_open(1024);
	tsq_set_foreign_ptr(v, &out);
	tsq_set_print_func(v, keepHead);
	tsqstd_register_all(v);
	tsqstd_set_error_handlers(v);
	EXPECT_FALSE(runScript(v, "function forever(n) { return forever(n + 1) + 1 }\nforever(0)\n"));
	EXPECT_NE(out.head.find("AN ERROR HAS OCCURED [stack overflow]"), std::string::npos)
	    << out.head;
	EXPECT_NE(out.head.find("*FUNCTION [forever()] core.nut line [1]"), std::string::npos);
	// every script frame is listed: at least a million of them
	EXPECT_GT(out.lines, (size_t)1000000);
	// the VM is usable afterwards
	out = Output();
	EXPECT_TRUE(runScript(v, "print(\"after\")"));
	EXPECT_EQ(out.head, "after");
	tsq_close(v);
}

TEST(CoreRuntime, ReleaseHooksRunAtTheNextCollectionAndAllAtClose)
{
	g_released = 0;
	TsqVM* v = tsq_open(1024);
	tsq_push_root_table(v);
	tsq_push_string(v, "tracked", -1);
	tsq_new_closure(v, makeTracked, 0);
	tsq_new_slot(v, -3, TSQ_FALSE);
	tsq_pop(v, 1);
	// made and dropped inside a finished call, also one left behind by a tail
	// call and one by an unwound frame; kept ones in a global
	ASSERT_TRUE(runScript(v, R"(
		function dropped() { local u = tracked(); return 1 }
		function small(x) { return x }
		function tail() { local a, b, c, u = tracked(); return small(1) }
		function thrower() { local a, b, c, u = tracked(); throw "x" }
		kept <- [tracked(), tracked()]
		function run(z) {
			dropped(); tail()
			try { thrower() } catch (e) {}
			if (z) { local p, q, r, s, t, u, w; }
			collectgarbage()
			return 0
		}
		run(false)
	)"));
	EXPECT_EQ(g_released, 3);
	tsq_close(v);
	EXPECT_EQ(g_released, 5);
}
