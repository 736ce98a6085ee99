// default parameters are evaluated when the closure is created
local d = 10
local f = function(a, b = d, c = "x") { return a + "," + b + "," + c }
d = 20
print(f(1) + " " + f(1, 2) + " " + f(1, 2, 3))
try { f() } catch (e) { print(e) }
try { f(1, 2, 3, 4) } catch (e) { print(e) }
// varargs
function va(a, ...) {
	local s = a + ":" + vargc
	for (local i = 0; i < vargc; i++) s += " " + vargv[i]
	return s
}
print(va(1) + " | " + va(1, 2, 3))
function novarg() { return vargc }
print(novarg())
try { va(1, 2)[0]; (function(...) { return vargv[5] })(1) } catch (e) { print(e) }
try { (function(...) { return vargv["x"] })(1) } catch (e) { print(e) }
// free variables are copied when the closure is created
local x = 10
local g = function(a) : (x) { return a + x }
x = 1000
print(g(1))
local h = function() : (g) { return function() : (g) { return g(5) } }
print(h()())
// without a free-variable list, outer locals are not visible
glob <- "root value"
local glob = "local value"
function readsGlobal() { return glob }
print(readsGlobal())
// named functions create slots in `this`
function outer() {
	function inner() { return "inner" }
	return inner()
}
print(outer() + " " + ("inner" in getroottable()))
ns <- { sub = {} }
function ns::sub::deep(v) { return v * 2 }
print(ns.sub.deep(21))
// call, pcall, acall, pacall with explicit this
local obj = { name = "obj" }
function who(greeting) { return greeting + " " + name }
print(who.call(obj, "hi") + "; " + who.acall([obj, "hey"]) + "; " + who.pcall(obj, "yo") + "; " + who.pacall([obj, "sup"]))
// bindenv holds its environment
local env = { name = "bound" }
local bound = who.bindenv(env)
print(bound("hello") + " " + bound.call(obj, "still"))
// getinfos
local info = va.getinfos()
print(info.name + " " + info.native + " " + info.varargs + " " + info.parameters.len() + " " + info.parameters[2])
print(print.getinfos().native + " " + print.getinfos().name)
// recursion and deep tail calls
function fact(n) { return n <= 1 ? 1 : n * fact(n - 1) }
print(fact(10))
function count(n, acc) { if (n == 0) return acc; return count(n - 1, acc + 1) }
print(count(200000, 0))
function depth(n) { return n == 0 ? 0 : 1 + depth(n - 1) }
print(depth(10000))
// runaway recursion is a catchable error
function forever(n) { return 1 + forever(n + 1) }
try { forever(0) } catch (e) { print(e) }
print("still running")
// calling non-functions
try { local n = null; n() } catch (e) { print(e) }
try { (5)() } catch (e) { print(e) }
// function expressions used immediately, local functions and lambdas
print((function(v) { return v + 1 })(1))
local function lf(v) { return v * 3 }
print(lf(3))
local lam = @(a, b) a * b
print(lam(6, 7))
// compilestring
local chunk = compilestring("return 6 * 7")
print(chunk())
try { compilestring("return +") } catch (e) { print(e) }
local named = compilestring("local x = 1; return x.foo", "named.nut")
try { named() } catch (e) { print(e) }
// arguments may follow each other without commas, as array items do
function abc(a, b, c) { return a + "|" + b + "|" + c }
print(abc(1 2 3))
print(abc("x", [1 2].len() "z"))
print(abc(1, 2 3))
