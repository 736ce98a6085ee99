// every operator applied to every pair of value kinds either works or raises
// a script error; the counts show how many combinations each operator accepts
class C { }
class M { function _add(o) { return 1 } function _cmp(o) { return 0 } function _tostring() { return "M" } }
function gen() { yield 1 }
local kept = {}
local values = [null, 0, 1, -1, 2.5, 0.0, true, false, "", "str", {}, [], [1], function() {}, type,
	C, C(), M(), gen(), newthread(gen), kept.weakref(), delegate { _add = function(o) { return 2 } } : {}]
local ops = {
	add = function(a, b) { return a + b }
	sub = function(a, b) { return a - b }
	mul = function(a, b) { return a * b }
	div = function(a, b) { return a / b }
	mod = function(a, b) { return a % b }
	band = function(a, b) { return a & b }
	shl = function(a, b) { return a << b }
	ushr = function(a, b) { return a >>> b }
	eq = function(a, b) { return a == b }
	lt = function(a, b) { return a < b }
	cmp = function(a, b) { return a <=> b }
	isin = function(a, b) { return a in b }
	inst = function(a, b) { return a instanceof b }
	get = function(a, b) { return a[b] }
	set = function(a, b) { a[b] = b; return a }
	slot = function(a, b) { a[b] <- 1; return a }
	del = function(a, b) { return delete a[b] }
	call = function(a, b) { return a(b) }
}
local names = []
foreach (k, v in ops) names.append(k)
names.sort()
foreach (name in names) {
	local op = ops[name], ok = 0, failed = 0
	foreach (a in values)
		foreach (b in values) {
			try { op(a, b); ok++ } catch (e) { failed++ }
		}
	print(name + " " + ok + " " + failed)
}
local unary = {
	neg = function(a) { return -a }
	not = function(a) { return !a }
	bnot = function(a) { return ~a }
	typeof_ = function(a) { return typeof a }
	clone_ = function(a) { return clone a }
	str = function(a) { return "" + a }
	iter = function(a) { foreach (x in a) {} return 0 }
	resume_ = function(a) { return resume a }
	weak = function(a) { return a.weakref() }
	tostr = function(a) { return a.tostring() }
}
names = []
foreach (k, v in unary) names.append(k)
names.sort()
foreach (name in names) {
	local op = unary[name], ok = 0, failed = 0
	foreach (a in values) {
		try { op(a); ok++ } catch (e) { failed++ }
	}
	print(name + " " + ok + " " + failed)
}
