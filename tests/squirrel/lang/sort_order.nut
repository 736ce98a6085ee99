// array.sort is a heap sort: these cases pin where equal elements end up,
// how comparator results are read and what a bad comparator does
function show(a)
{
	local s = ""
	foreach (x in a)
		s += (s == "" ? "" : " ") + x
	print(s)
}
local scores = [[3, "a"], [1, "b"], [3, "c"], [2, "d"], [3, "e"], [1, "f"], [2, "g"], [3, "h"]]
scores.sort(function(p, q) { return p[0] - q[0] })
show(scores.map(function(p) { return p[1] }))
scores.sort(function(p, q) { return q[0] <=> p[0] })
show(scores.map(function(p) { return p[1] }))
// results are truncated to integers: 0.5 and -0.9 count as equal
local t = [5, 1, 4, 2, 3, 0]
t.sort(function(a, b) { return (a - b) * 0.1 })
show(t)
t.sort(function(a, b) { return a < b ? -1.5 : (a > b ? 1.5 : 0) })
show(t)
// without a comparator the ordinary comparison is used
local plain = [9, 2.5, -1, 7, 2.5, 0, 100, 3]
plain.sort()
show(plain)
local ints = [5, -3, 5, 0, 2147483647, -2147483647, 7, 0]
ints.sort()
show(ints)
local words = ["pear", "apple", "fig", "apple", "kiwi"]
words.sort()
show(words)
// a comparator that calls every element less than every other ends
local odd = [1, 2, 3, 4, 5]
odd.sort(function(a, b) { return -1 })
show(odd)
odd.sort(function(a, b) { return 1 })
show(odd)
foreach (bad in [function(a, b) { return "x" }, function(a, b) { return null }])
{
	try { [2, 1, 3].sort(bad) } catch (e) { print(e) }
}
local one = [1]
one.sort(function(a, b) { throw "never called" })
show(one)
