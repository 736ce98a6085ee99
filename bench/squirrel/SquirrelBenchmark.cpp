// Timings of the script VM on typical workloads: recursion, numeric loops,
// string building, table and array work, method calls and closures. Each
// benchmark reports the peak resident set of the process as a counter.
#include "tsq.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace
{

// A named script: the name is handed to the compiler as the source name, and the source must
// define a global function run that the timed loop calls with only the root table as this.
struct Script
{
	const char* name;
	const char* source;
};

const Script kFib = {"fib", R"(
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }
function run() { return fib(27) }
)"};

const Script kLoops = {"loops", R"(
function run() {
	local sum = 0, f = 0.0
	for (local i = 0; i < 3000000; i++) {
		sum += i % 7
		f += i * 0.5
	}
	return sum
}
)"};

const Script kStrings = {"strings", R"(
function run() {
	local parts = []
	for (local i = 0; i < 100000; i++) parts.append("item" + i)
	local s = ""
	for (local i = 0; i < 2000; i++) s += parts[i] + ","
	return s.len()
}
)"};

const Script kTables = {"tables", R"(
function run() {
	local t = {}
	for (local i = 0; i < 200000; i++) t["k" + (i % 5000)] <- i
	local a = []
	for (local i = 0; i < 300000; i++) a.append(i)
	local sum = 0
	foreach (v in a) sum += v
	foreach (k, v in t) sum += v
	a.sort(function(x, y) { return y <=> x })
	return sum
}
)"};

const Script kMethods = {"methods", R"(
class Point {
	x = 0; y = 0
	constructor(ax, ay) { x = ax; y = ay }
	function add(o) { x += o.x; y += o.y; return this }
	function length2() { return x * x + y * y }
}
function run() {
	local p = Point(0, 0), d = Point(1, 2)
	local total = 0
	for (local i = 0; i < 1000000; i++) {
		p.add(d)
		total += p.length2() & 0xFF
	}
	return total
}
)"};

const Script kClosures = {"closures", R"(
function makeAdder(n) { return function(v) : (n) { return v + n } }
function run() {
	local sum = 0
	for (local i = 0; i < 300000; i++) {
		local f = makeAdder(i)
		sum += f(1)
	}
	local g = makeAdder(3)
	for (local i = 0; i < 1000000; i++) sum = g(sum) & 0xFFFF
	return sum
}
)"};

// Set as the VM's print function, so any output from the scripts is dropped and console writes add
// no time to the timings.
void quietPrint(TsqVM*, const char*, ...) {}

// ru_maxrss is the process's high-water mark, in kilobytes on Linux; it never falls, so each
// benchmark reports at least the peak of every benchmark run before it.
long peakRssKb()
{
	struct rusage u;
	getrusage(RUSAGE_SELF, &u);
	return u.ru_maxrss;
}

void runScript(benchmark::State& state, const Script& script)
{
	TsqVM* v = tsq_open(1024);
	tsq_set_print_func(v, quietPrint);
	if (TSQ_FAILED(tsq_compile_buffer(v, script.source, -1, script.name, TSQ_TRUE)))
	{
		state.SkipWithError("compile failed");
		tsq_close(v);
		return;
	}
	// Running the compiled closure once with the root table as this executes the top-level
	// statements, which define run; the pop then drops the closure so the stack is back where it
	// was before the compile.
	tsq_push_root_table(v);
	tsq_call(v, 1, TSQ_FALSE, TSQ_TRUE);
	tsq_pop(v, 1);
	for (auto _ : state)
	{
		// The top is saved here and restored after the call so that the root table, the looked-up
		// function and any return value do not pile up on the stack from one iteration to the
		// next.
		TsqInteger top = tsq_get_top(v);
		tsq_push_root_table(v);
		tsq_push_string(v, "run", -1);
		tsq_get(v, -2);
		// The root table again, as the one parameter the call counts: the this of run.
		tsq_push_root_table(v);
		if (TSQ_FAILED(tsq_call(v, 1, TSQ_TRUE, TSQ_TRUE)))
			state.SkipWithError("run failed");
		tsq_set_top(v, top);
	}
	state.counters["peak_rss_kb"] = (double)peakRssKb();
	tsq_close(v);
}

// A loop that keeps creating cyclic garbage: memory stays flat because the
// collector runs on allocation volume.
void cyclicGarbage(benchmark::State& state)
{
	const char* src = R"(
function run() {
	for (local i = 0; i < 200000; i++) {
		local a = { n = i }, b = { prev = a }
		a.next <- b
		a.list <- [a, b]
	}
}
)";
	TsqVM* v = tsq_open(1024);
	tsq_compile_buffer(v, src, -1, "cycles", TSQ_TRUE);
	tsq_push_root_table(v);
	tsq_call(v, 1, TSQ_FALSE, TSQ_TRUE);
	tsq_pop(v, 1);
	for (auto _ : state)
	{
		tsq_push_root_table(v);
		tsq_push_string(v, "run", -1);
		tsq_get(v, -2);
		tsq_push_root_table(v);
		tsq_call(v, 1, TSQ_FALSE, TSQ_TRUE);
		// Clearing the whole stack to zero matches the saved-top restore in runScript, because the
		// earlier pop left nothing from setup on it.
		tsq_set_top(v, 0);
	}
	state.counters["peak_rss_kb"] = (double)peakRssKb();
	tsq_close(v);
}

} // namespace

// Each capture passes its Script into runScript and labels the benchmark with the second argument.
BENCHMARK_CAPTURE(runScript, fib, kFib)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScript, loops, kLoops)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScript, strings, kStrings)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScript, tables, kTables)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScript, methods, kMethods)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScript, closures, kClosures)->Unit(benchmark::kMillisecond);
BENCHMARK(cyclicGarbage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
