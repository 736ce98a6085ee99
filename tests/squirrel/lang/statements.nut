// control flow
local out = ""
for (local i = 0; i < 10; i++) {
	if (i == 2) continue
	if (i == 6) break
	out += i
}
print(out)
local n = 0
while (n < 3) n++
print(n)
do { n-- } while (n > 0)
print(n)
local k = 0
do {
	k++
	if (k < 3) continue
	break
} while (true)
print(k)
// switch falls through until break
function sw(v) {
	local r = ""
	switch (v) {
	case 1: r += "one "
	case 2: r += "two "; break
	case "s": r += "str "; break
	case 9:
	case 10: r += "nine-ten "; break
	default: r += "default "
	}
	return r
}
print(sw(1) + "|" + sw(2) + "|" + sw("s") + "|" + sw(9) + "|" + sw(10) + "|" + sw(7))
// continue inside a switch continues the loop
local c = ""
foreach (v in [1, 2, 3]) {
	switch (v) {
	case 2: continue
	default: c += v
	}
	c += "."
}
print(c)
// if / else with ; before else
if (false) print("no"); else print("else branch")
if (1) print("a")
else print("b")
// nested loops with break
local pairs = 0
for (local i = 0; i < 5; i++)
	for (local j = 0; j < 5; j++) {
		if (j > i) break
		pairs++
	}
print(pairs)
// foreach over table, string
local t = { a = 1 }
foreach (key, val in t) print(key + "=" + val)
foreach (i, ch in "hi") print(i + ":" + ch)
// break out of try inside loop
for (local i = 0; i < 3; i++) {
	try { if (i == 1) break } catch (e) {}
}
try { throw "after" } catch (e) { print(e) }
// blocks scope locals
local z = 1
{ local z = 2; print(z) }
print(z)
// empty statements and multiple statements per line
;;; print("semi"); print("colons")
local f = function() { return 1 }; print(f())
class C {}; print("class ok")
