// foreach visits table slots in an order fixed by the key hashes and the
// insertion and deletion history; these cases pin that order
function keys(t)
{
	local s = ""
	foreach (k, v in t)
		s += (s == "" ? "" : " ") + k
	print(s)
}
function fill(t, prefix, from, to)
{
	for (local i = from; i < to; i++)
		t[prefix + i] <- i
	return t
}

keys({x = 1, y = 2, z = 3})
keys({a = 1, b = 2, c = 3, d = 4, e = 5})
// growth past 4, 8, 16 and 64 nodes
keys(fill({}, "k", 0, 4))
keys(fill({}, "k", 0, 7))
keys(fill({}, "k", 0, 13))
keys(fill({}, "key", 0, 70))
// integer, float and bool keys
local n = {}
foreach (i in [7, 3, -1, 12, 0, 5, 100000, -2147483647, 8, 4, 16, 1])
	n[i] <- true
keys(n)
local f = {}
foreach (x in [1.5, 2.75, -3.25, 0.5, 9.0, 4.0])
	f[x] <- 1
f[true] <- 1
f[false] <- 1
f[4] <- 1
keys(f)
// bytes above 0x7f count as negative characters
local hi = {}
foreach (s in ["\xe9t\xe9", "caf\xe9", "na\xefve", "\xff", "\x80\x81", "plain"])
	hi[s] <- s.len()
foreach (k, v in hi)
	print(k.len() + ":" + k[0])
// long keys hash only some of their bytes
local long = {}
for (local i = 0; i < 6; i++)
	long["a_long_key_of_some_seventy_characters_for_the_sampling_step_number_" + i] <- i
foreach (k, v in long)
	print(v)
// rawset and deletions, which shrink the table again
local d = fill({}, "s", 0, 20)
for (local i = 0; i < 20; i += 3)
	delete d["s" + i]
keys(d)
for (local i = 0; i < 17; i++)
	if (("s" + i) in d)
		delete d["s" + i]
keys(d)
d.rawset("t1", 1)
d.rawset("t2", 2)
d.rawset("s19", 3)
keys(d)
// replacing a value keeps the order
local r = {x = 1, y = 2, z = 3}
r.x = 10
r.z <- 30
keys(r)
// clones keep the source's node count and take its slots in its order
local big = fill({}, "c", 0, 40)
for (local i = 0; i < 36; i++)
	delete big["c" + i]
keys(big)
keys(clone big)
local small = fill({}, "q", 0, 5)
keys(clone small)
// classes: methods and fields share one member table in source order; a
// derived class starts from a copy of its base's
class A
{
	constructor() {}
	function PrintTesty() {}
	testy = 1
}
keys(A)
class B extends A
{
	extra = 2
	function more() {}
	zeta = 3
}
keys(B)
class E {}
keys(E)
