class Animal {
	name = null
	legs = 4
	static kingdom = "animalia"
	items = []
	constructor(n) { name = n }
	function speak() { return name + " says " + sound() }
	function sound() { return "..." }
	function describe() { return name + " has " + legs + " legs" }
}
class Bird extends Animal {
	legs = 2
	constructor(n) { Animal.constructor(n + " the bird") }
	function sound() { return "tweet" }
	function describe() { return "bird: " + Animal.describe() }
}
local a = Animal("rex")
local b = Bird("tweety")
print(a.speak() + " / " + b.speak())
print(b.describe())
print(a.kingdom + " " + Animal.kingdom + " " + b.kingdom)
print((b instanceof Bird) + " " + (b instanceof Animal) + " " + (a instanceof Bird))
print(typeof a + " " + typeof Animal + " " + (b.getclass() == Bird) + " " + (Bird.parent == Animal))
// fields are per instance, but initial references are shared
a.items.append(1)
print(b.items.len())
a.legs = 3
print(a.legs + " " + Animal("x").legs)
try { a.nosuch = 1 } catch (e) { print(e) }
try { a.kingdom = "x" } catch (e) { print(e) }
try { a.speak = 1 } catch (e) { print(e) }
try { a.newfield <- 1 } catch (e) { print(e) }
try { Animal.later <- 1 } catch (e) { print(e) }
try { 5 instanceof Animal } catch (e) { print(e) }
// a class without constructor ignores arguments
class NoCtor { v = 1 }
print(NoCtor(1, 2).v)
// members can be added until the first instance exists
class Open { }
Open.extra <- 5
function Open::method() { return extra * 2 }
print(Open().method())
// instance() skips the constructor; clone copies fields
class Counted { n = 0; constructor() { n = 100 } }
print(Counted.instance().n + " " + Counted().n)
local c1 = Counted()
c1.n = 7
local c2 = clone c1
c2.n++
print(c1.n + " " + c2.n)
// attributes
class Attr </ version = 2 /> {
	</ label = "X coordinate" /> x = 0
	function f() {}
}
print(Attr.getattributes(null).version + " " + Attr.getattributes("x").label + " " + Attr.getattributes("f"))
print(Attr.setattributes("x", "new").label + " " + Attr.getattributes("x"))
try { Attr.getattributes("none") } catch (e) { print(e) }
// foreach over a class lists members
local names = []
foreach (k, v in Attr) names.append(k)
names.sort()
print(names[0] + " " + names[1])
// metamethods
class Vec {
	x = 0; y = 0
	constructor(a, b) { x = a; y = b }
	function _add(o) { return Vec(x + o.x, y + o.y) }
	function _sub(o) { return Vec(x - o.x, y - o.y) }
	function _mul(k) { return Vec(x * k, y * k) }
	function _unm() { return Vec(-x, -y) }
	function _tostring() { return "(" + x + ", " + y + ")" }
	function _cmp(o) { return (x + y) <=> (o.x + o.y) }
	function _typeof() { return "Vec" }
	function _call(self, k) { return x * k }
	function _get(k) { if (k == "sum") return x + y; throw null }
	function _set(k, v) { if (k == "sum") { x = v; y = 0; return v } throw null }
	function _nexti(prev) { if (prev == null) return "x"; if (prev == "x") return "y"; return null }
	function _cloned(orig) { x = orig.x * 10 }
}
local v = Vec(1, 2) + Vec(3, 4)
print(v + " " + (v - Vec(1, 1)) + " " + (v * 2) + " " + (-v) + " " + typeof v)
print((Vec(1, 1) < Vec(2, 2)) + " " + (Vec(5, 5) > Vec(1, 1)) + " " + v(10) + " " + v.sum)
v.sum = 9
print(v)
try { v.nothing } catch (e) { print(e) }
foreach (k, val in v) print(k + "=" + val)
print(clone v)
print(Vec.rawin("x") + " " + v.rawin("_add") + " " + ("x" in v))
// a faulty _tostring falls back to the default text
class Bad { function _tostring() { throw "no" } }
print(typeof ("" + Bad()))
// _inherited and _newmember
class Base2 {
	function _inherited(attrs) { ::log.append("inherited") }
	function _newmember(name, value, attrs, isstatic) { ::log.append("member " + name); this[name] <- value }
}
::log <- []
try {
	class Derived2 extends Base2 { a = 1; function m() {} }
} catch (e) { ::log.append("err " + e) }
foreach (l in ::log) print(l)
// dotted class names
::ns <- {}
class ns.Widget { id = 3 }
print(ns.Widget().id)
try { local loc = 1; compilestring("local L = {}; class L {}")() } catch (e) { print(e) }
try { class E extends 5 {} } catch (e) { print(e) }
