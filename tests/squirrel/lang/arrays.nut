function show(a) {
	local s = ""
	foreach (i, v in a) s += (i ? "," : "") + v
	return "[" + s + "]"
}
local a = [1 2, 3,]
print(a.len() + " " + show(a))
a.append(4); a.push(5)
print(show(a) + " " + a.top() + " " + a.pop() + " " + a.len())
a.insert(0, 0)
a.insert(a.len(), 9)
print(show(a))
print(a.remove(1) + " " + show(a))
a.resize(7, "x")
print(show(a))
a.resize(2)
print(show(a))
a.extend([7, 8])
a.reverse()
print(show(a))
print(show(a.slice(1)) + " " + show(a.slice(1, 3)) + " " + show(a.slice(-2)))
local b = array(3, 0)
b[1] = 5
print(show(b))
print(show(array(2)))
// errors
try { a[10] } catch (e) { print(e) }
try { a[-1] = 1 } catch (e) { print(e) }
try { [].pop() } catch (e) { print(e) }
try { [].top() } catch (e) { print(e) }
try { a.insert(99, 1) } catch (e) { print(e) }
try { a.remove(99) } catch (e) { print(e) }
try { a.remove("x") } catch (e) { print(e) }
try { a.resize(-1) } catch (e) { print(e) }
try { a.resize("x") } catch (e) { print(e) }
try { a.slice(-10) } catch (e) { print(e) }
try { a.foo <- 1 } catch (e) { print(e) }
// sort: default order and compare functions
local s = [5, 3.5, -1, 10, 2]
s.sort()
print(show(s))
s.sort(function(x, y) { return y <=> x })
print(show(s))
local words = ["pear", "Apple", "fig"]
words.sort()
print(show(words))
try { [1, "a"].sort() } catch (e) { print(e) }
try { [1, 2].sort(function(x, y) { return "bad" }) } catch (e) { print(e) }
try { [1, 2].sort(function(x, y) { throw "cmp failed" }) } catch (e) { print(e) }
try { [1, 2].sort(function(x, y) { throw 5 }) } catch (e) { print(e) }
// a comparator that changes the array is harmless
local m = [3, 1, 2]
m.sort(function(x, y) : (m) { m.clear(); return x <=> y })
print(show(m))
// clone is shallow
local inner = [1]
local outer = [inner]
local c = clone outer
c[0].append(2)
c.append(3)
print(inner.len() + " " + outer.len())
// 3.x helpers
print(show([1, 2, 3].map(function(x) { return x * 10 })))
print(show([1, 2, 3, 4].filter(function(i, x) { return x % 2 == 0 })))
print([1, 2, 3].reduce(function(acc, x) { return acc + x }))
print([5, 6].find(6))
print(a.weakref() == a.weakref())
// append, push and len called directly, through a copy of the function, on
// the wrong receiver, bound to another environment and with the wrong number
// of arguments
::d <- []
print(typeof d.append(1) + " " + typeof d.push(2) + " " + d.len() + " " + show(d))
::ap <- d.append
ap.call(d, 3)
print(d.len.call(d) + " " + show(d))
foreach (bad in [@() d.append(), @() d.append(1, 2), @() d.len(1), @() ap.call("s", 1),
                 @() [].len.call({}), @() d.append.bindenv({})(4)])
	try { bad(); print("no error") } catch (e) { print(e) }
print(show(d))
