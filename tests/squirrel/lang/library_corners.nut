// corners of the default delegates that scripts can see
::t <- {}
::a <- [1]
foreach (c in [
	["slice none", @() "hello".slice()],
	["slice one", @() "hello".slice(1)],
	["slice two", @() "hello".slice(1, -1)],
	["slice three", @() "hello".slice(1, 2, 3)],
	["find empty in empty", @() "".find("")],
	["find empty", @() "abc".find("")],
	["find empty at end", @() "abc".find("", 3)],
	["find empty inside", @() "abc".find("", 2)],
	["rawset", @() ::t.rawset("k", 1)],
	["rawset stored", @() ::t.k],
	["closure mask", @() [2, 1].sort(1)],
	["closure only", @() newthread(print)],
	["resize mask", @() [].resize("a")],
	["resize", @() (::a.resize(3, 0), ::a.len())],
]) {
	local r
	try { r = c[1](); r = r == null ? "null" : typeof r + " " + r } catch (e) { r = "error: " + e }
	print(c[0] + ": " + r)
}
