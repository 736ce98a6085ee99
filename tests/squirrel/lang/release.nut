// what a script can see of release: objects only a finished call referenced
// are gone after collectgarbage(), and file data is on disk once written
R <- {}
function small(x) { return x }
local cases = {
	returned = function() { local t = {}; R.w <- t.weakref(); return 1 }
	tailcall = function() { local a, b, c, t = {}; R.w <- t.weakref(); return small(1) }
	unwound = function() { local a, b, c, t = {}; R.w <- t.weakref(); throw "x" }
	loop = function() { foreach (v in [{}]) R.w <- v.weakref(); return 1 }
}
foreach (name in ["returned", "tailcall", "unwound", "loop"])
{
	local run = function(f, z) {
		try { f() } catch (e) {}
		if (z) { local p, q, r, s, t, u, w, x; }
		collectgarbage()
		return R.w
	}
	print(name + " " + (run(cases[name], false) == null ? "freed" : "kept"))
}
local name = "release.tmp"
local f = file(name, "wb")
f.writen(0x44434241, 'i')
f = null
local g = file(name, "rb")
print(g.len())
local n = g.readn('i')
print(n == 0x44434241)
g = null
remove(name)
