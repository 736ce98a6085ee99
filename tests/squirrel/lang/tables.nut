local t = { a = 1, ["b" + "c"] = 2, function f() { return "f" }, "json": 3 }
print(t.a + " " + t.bc + " " + t.f() + " " + t.json + " " + t.len())
// integer and float keys are distinct
t[1] <- "int"
t[1.0] <- "float"
print(t[1] + " " + t[1.0])
try { t.missing } catch (e) { print(e) }
try { t.missing = 1 } catch (e) { print(e) }
try { t[null] <- 1 } catch (e) { print(e) }
try { delete t.nothere } catch (e) { print(e) }
print(t.rawget("a") + " " + t.rawin("a") + " " + t.rawin("zz"))
print(t.rawdelete("a") + " " + t.rawdelete("a"))
t.rawset("n", 5)
print(t.n)
// delegation: reads and existing slots go through the delegate
local base = { shared = 10, function hello() { return "hello " + name } }
local obj = delegate base : { name = "obj" }
print(obj.shared + " " + obj.hello() + " " + obj.parent.shared)
obj.shared = 11
print(base.shared + " " + obj.rawin("shared"))
obj.own <- 1
print(obj.rawin("own") + " " + base.rawin("own"))
print("shared" in obj)
print(obj.len())
// default delegate functions are found after own slots
local withLen = { len = function() { return 99 } }
print(withLen.len())
// metamethods live in the delegate
local meta = {
	_get = function(k) { if (k == "magic") return 42; throw null }
	_set = function(k, v) { ::log += k + "=" + v + ";" }
	_newslot = function(k, v) { ::log += "new " + k + ";" }
	_delslot = function(k) { return "deleted " + k }
	_tostring = function() { return "<meta table>" }
	_typeof = function() { return "mytype" }
	_add = function(o) { return "added " + o }
	_unm = function() { return "negated" }
	_call = function(self, x) { return "called with " + x }
	_cloned = function(orig) { ::log += "cloned;" }
	_cmp = function(o) { return 0 }
}
::log <- ""
local m = delegate meta : {}
print(m.magic)
try { m.other } catch (e) { print(e) }
m.x = 5
m.y <- 6
print(::log)
print(delete m.q)
print(m + " " + typeof m + " " + (m + 1) + " " + (-m) + " " + m(7))
// a failing metamethod reports the generic error
try { (delegate { _call = function(self) { throw "inner" } } : {})() } catch (e) { print(e) }
try { (delegate { _add = function(o) { throw "inner" } } : {}) + 1 } catch (e) { print(e) }
local mc = clone m
print(::log)
print(m <= mc)
// clone is shallow and shares the delegate
local src = { list = [1], d = 1 }
local cp = clone src
cp.d = 2
cp.list.append(2)
print(src.d + " " + src.list.len())
// delegate errors
try { delegate 1 : {} } catch (e) { print(e) }
try { delegate {} : 1 } catch (e) { print(e) }
local c1 = {}
local c2 = delegate c1 : {}
try { delegate c2 : c1 } catch (e) { print(e) }
try { (1).parent } catch (e) { print(e) }
// setdelegate / getdelegate
local sd = {}
sd.setdelegate({ z = 3 })
print(sd.z + " " + (sd.getdelegate().z))
// clear keeps the delegate
sd.q <- 1
sd.clear()
print(sd.len() + " " + sd.z)
// iteration sees every own slot once
local big = {}
for (local i = 0; i < 100; i++) big[i] <- i * 2
local sum = 0, count = 0
foreach (k, v in big) { sum += v; count++ }
print(count + " " + sum)
for (local i = 0; i < 100; i += 2) delete big[i]
count = 0
foreach (k, v in big) count++
print(count + " " + big.len())
