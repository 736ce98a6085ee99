// regexp: syntax, the stop-at-next-element matching rule, captures, errors
function say(x) { print(x) }
function range(r) { return r == null ? "null" : r.begin + "-" + r.end }
function ranges(a) {
	if (a == null) return "null"
	local s = ""
	foreach (i, r in a) s += (i ? " " : "") + range(r)
	return s
}

local r = regexp("a.*b")
say(typeof r + " " + r.subexpcount())

// pattern, subject, search start: match() and search()
foreach (c in [
	["a.*b", "xaXbYbz", 0],
	["[0-9]+", "ab123cd", 0],
	["[0-9]+", "ab123cd", 4],
	["^abc$", "abc", 0],
	["^b", "abc", 0],
	["^b", "abc", 1],
	["b$", "abc", 0],
	["a|ab|x", "zab", 0],
	["\\d+\\.\\d*", "v3.14", 0],
	["[^a-c]+", "abcxyz", 0],
	["[a\\-z]+", "b-a-z", 0],
	["a{2,3}", "aaaa", 0],
	["a{2}", "aa", 0],
	["a{2,}b", "caaaab", 0],
	["x(?:ab)+y", "xababy", 0],
	["colou?r", "color", 0],
	["\\w+@\\w+\\.\\a+", "mail me@host.org now", 0],
	["\\bcat\\b", "concat cat", 0],
	["\\Bat", "cat", 0],
	["\\s\\S", "a  b", 0],
	["\\x\\X", "fg", 0],
	["\\l\\u", "aB", 0],
	["\\p\\P", ".a", 0],
	["\\.\\\\\\(", "x.\\(", 0],
	["[\\d\\s]+", "ab1 2c", 0],
	["a*", "bbb", 0],
	["a.*?b", "xaXbYbz", 0],
	[".*", "", 0],
	["z", "", 0],
	["abc", "ab", 0] ]) {
	local rx = regexp(c[0])
	say(c[0] + " ~ " + c[1] + ": " + rx.match(c[1]) + " " + range(rx.search(c[1], c[2])))
}

say(range(regexp("\\t\\n").search("a\t\n")) + " " + range(regexp("[\\t]").search(" \t")))

// groups are numbered by their '('; a group that took no part reports 0-0
foreach (c in [
	["(\\w+)\\s(\\w+)", "hello world"],
	["(a)(b)?c", "xac"],
	["((a)|(b))+", "ab"],
	["(?:x)(y)", "xy"],
	["k=(\\d+)", "a k=12 b"],
	["(q)", "none"],
	["a+(b)", "caab"] ]) {
	local rx = regexp(c[0])
	say(c[0] + " ~ " + c[1] + ": " + rx.subexpcount() + " " + ranges(rx.capture(c[1])))
}
say(ranges(regexp("(\\d)").capture("a1b2", 2)))

foreach (p in ["(ab", "[]", "[^]", "*a", "a{", "a{x}", "a{3,1}", "[b-a]", "ab)", "[abc", "x\\"]) {
	try { regexp(p); say(p + ": compiled") } catch (e) { say(p + ": " + e) }
}

// pathological patterns end with an error instead of exhausting the stack or hanging
local deep = ""
for (local i = 0; i < 600; i++) deep += "a+"
local subject = ""
for (local i = 0; i < 1000; i++) subject += "a"
try { say(regexp(deep).search(subject)) } catch (e) { say(e) }
// which patterns compile, first-iteration captures, the white-space boundary, lazy quantifiers
foreach (p in ["(", "[a", "a{2", "()", "a|", "^", "[a-]", ")", "*a", "\\", "a{3,1}", "x+?", "ax+?b", "", "a|b"]) {
	try { local r = regexp(p); print(p + " compiles " + (r.search("xaaab*a\\") != null)) } catch (e) { print(p + " : " + e) }
}
local c = regexp("(a|b)*c").capture("abbac")
print(c[1].begin + "-" + c[1].end)
print(regexp("\\bfoo").search("a foo") == null)
print(regexp("\\bfoo").search("foo bar").begin)
print(regexp("o\\b").search("foo bar") == null)
