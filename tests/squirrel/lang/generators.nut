function gen(n) {
	for (local i = 0; i < n; i++) yield i * i
	return "done"
}
local g = gen(3)
print(g.getstatus())
print(resume g)
print(resume g + " " + resume g)
print(resume g + " " + g.getstatus())
try { resume g } catch (e) { print(e) }
// foreach iterates the yielded values, not the returned one
local s = ""
foreach (i, v in gen(4)) s += i + ":" + v + " "
print(s)
// try/catch blocks survive a yield
function guarded() {
	try {
		yield 1
		throw "inside"
	} catch (e) {
		yield "caught " + e
	}
}
foreach (v in guarded()) print(v)
// an exception escaping the body kills the generator
function failing() { yield 1; throw "gen error" }
local f = failing()
resume f
try { resume f } catch (e) { print(e + " " + f.getstatus()) }
// a generator cannot resume itself
function selfish() { yield resume ::current }
::current <- selfish()
try { resume ::current } catch (e) { print(e) }
try { resume 5 } catch (e) { print(e) }
// arguments, this and varargs are bound at the call
local obj = { k = "K", function items(...) { for (local i = 0; i < vargc; i++) yield k + vargv[i] } }
foreach (v in obj.items(1, 2)) print(v)
// calling through call() also yields a generator
print(typeof gen.call(this, 2))
// infinite generators are fine when not exhausted
function naturals() { local n = 0; while (true) yield n++ }
local nat = naturals()
local sum = 0
for (local i = 0; i < 1000; i++) sum += resume nat
print(sum)
