// compile errors surface as strings through compilestring
local cases = [
	"local a = 1 local b = 2",
	"x = ",
	"local x; x <- 1",
	"local f = function() : (a) { a = 1 }",
	"local l = 1; delete l",
	"break",
	"continue",
	"switch (1) { case 1: continue }",
	"1 = 2",
	"local s = \"abc",
	"local s = \"a\nb\"",
	"local s = \"\\q\"",
	"local n = 0x123456789",
	"local n = 0789",
	"local c = ''",
	"local c = 'ab'",
	"/* open",
	"local n = 1e",
	"function f(a = 1, b) {}",
	"function f(a = 1, ...) {}",
	"class { }",
	"local t = { a = 1 b }",
	"enum E { A = x }",
	"foo(1,)",
	"local \x01 = 1",
	"a.b.c(",
	"(((((1)))",
	"function f() { print(1)",
	"switch (1) { case 1: print(1)",
	"const A = 1; A = 2;",
	"enum E { X } E.X++",
	"(1 + 2) = 3",
	"x <- 5 ++",
	"a++ ++",
	"a++\n++b",
	"f(1 2, 3)",
	"f(1;",
]
foreach (src in cases) {
	try { compilestring(src); print("compiled: " + src) } catch (e) { print(e) }
}
// nesting beyond the compiler's limit is an error, not a crash
local deep = ""
for (local i = 0; i < 1000; i++) deep += "("
deep += "1"
for (local i = 0; i < 1000; i++) deep += ")"
try { compilestring("return " + deep) } catch (e) { print(e) }
local blocks = ""
for (local i = 0; i < 1000; i++) blocks += "{"
try { compilestring(blocks) } catch (e) { print(e) }
local arrays = "return "
for (local i = 0; i < 1000; i++) arrays += "["
try { compilestring(arrays) } catch (e) { print(e) }
local calls = "return f"
for (local i = 0; i < 1000; i++) calls += "(f"
try { compilestring(calls) } catch (e) { print(e) }
local unary = "return "
for (local i = 0; i < 10000; i++) unary += "-"
try { compilestring(unary + "1") } catch (e) { print(e) }
// moderate nesting still compiles
local ok = ""
for (local i = 0; i < 50; i++) ok += "("
ok += "7"
for (local i = 0; i < 50; i++) ok += ")"
print(compilestring("return " + ok)())
