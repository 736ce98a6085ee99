// the debug hook receives call, return and (with debug info) line events
::events <- []
function hook(event, src, line, name) {
	if (name == "traced") ::events.append(event.tochar() + line)
}
enabledebuginfo(true)
local f = compilestring("function traced(a) {\n local b = a + 1\n return b\n}\n", "traced.nut")
enabledebuginfo(false)
f()
setdebughook(hook)
traced(1)
setdebughook(null)
traced(2)
local s = ""
foreach (e in ::events) s += e + " "
print(s)
