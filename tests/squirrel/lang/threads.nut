function worker(a, b) {
	print("start " + a + " " + b)
	local got = suspend("first")
	print("woke with " + got)
	got = deeper()
	print("woke again with " + got)
	return "finished"
}
function deeper() { return suspend("from deeper") }
local t = newthread(worker)
print(t.getstatus())
print(t.call(1, 2))
print(t.getstatus())
print(t.wakeup("x"))
print(t.wakeup("y"))
print(t.getstatus())
try { t.wakeup() } catch (e) { print(e) }
// a thread can be called again once idle
print(t.call(3, 4))
// errors inside the thread reach the caller
local bad = newthread(function() { throw "thread error" })
try { bad.call() } catch (e) { print("caught " + e) }
// a state machine with tail calls stays flat
function machine(n) {
	if (n % 1000 == 0) suspend(n)
	if (n == 5000) return "end"
	return machine(n + 1)
}
local m = newthread(machine)
local r = m.call(1)
local steps = 0
while (m.getstatus() == "suspended") { r = m.wakeup(); steps++ }
print(r + " after " + steps + " wakeups")
// suspending through a native call is refused
local viaNative = newthread(function() { local a = [2, 1]; a.sort(function(x, y) { suspend(0); return x <=> y }); return "sorted" })
try { viaNative.call() } catch (e) { print(e) }
try { newthread(print) } catch (e) { print(e) }
print(typeof t)
