local t = { name = "target" }
local w = t.weakref()
print(typeof w + " " + w.ref().name + " " + (t.weakref() == w))
// containers read through weak references
local holder = { slot = w }
local list = [w]
print(holder.slot.name + " " + list[0].name + " " + typeof holder.rawget("slot"))
foreach (v in list) print(v.name)
// scalars are their own weak reference
print((5).weakref() + " " + (1.5).weakref() + " " + true.weakref())
// once unreachable and collected, the reference reads null
t = null
collectgarbage()
print(w.ref() + " " + holder.slot + " " + list[0])
// cycles are collected
local alive = { }
local wcycle = null
{
	local a = {}, b = {}
	a.other <- b
	b.other <- a
	wcycle = a.weakref()
}
print(collectgarbage() > 0)
print(wcycle.ref())
// a loop building cyclic garbage keeps running; earlier cycles are gone
local first = null
for (local i = 0; i < 20000; i++) {
	local x = { n = i }
	x.self <- x
	local arr = [x]
	x.arr <- arr
	if (i == 0) first = x.weakref()
}
collectgarbage()
print(first.ref())
// classes, instances and closures have weak references too; objects made
// inside a call are gone once it returned and the collector ran
class K { }
function weakPair() { local k = K(), f = function() {}; return [k.weakref(), f.weakref(), typeof k + " " + typeof f] }
local pair = weakPair()
print(pair[2])
collectgarbage()
print(pair[0] + " " + pair[1])
// bindenv holds its environment weakly
local env = { v = "env" }
local f = (function() { return this }).bindenv(env)
print(f().v)
env = null
collectgarbage()
print(f())
